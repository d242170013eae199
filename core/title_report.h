// The running picture's name in the window's title, shared by the shells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/pictures.h"
#include "platform/platform.h"
#include "shows/report.h"

namespace fracshow {

// Names the running picture in the window's title as soon as its show has
// taken its seed, and passes everything on to the report installed before.
// The shell sets show to the turn's show before the show is entered.
class TitleReport final : public ShowReport {
public:
    explicit TitleReport(Platform& platform) : platform_(platform), previous_(install_show_report(this)) {}
    ~TitleReport() override { install_show_report(previous_); }
    TitleReport(const TitleReport&) = delete;
    TitleReport& operator=(const TitleReport&) = delete;

    void entered(std::uint16_t seed) override
    {
        if (previous_ != nullptr)
            previous_->entered(seed);
        name = picture_name(show, seed);
        paused = false;
        if (on_entered)
            on_entered(name);
        show_title();
    }
    // The title again, as place and paused say now.
    void show_title()
    {
        const std::string where = place + (paused ? (place.empty() ? "paused" : ", paused") : "");
        platform_.set_title(where.empty() ? "fracshow: " + name : name + " (" + where + ") - fracshow");
    }
    void run_ended(std::int32_t q, char bd) override
    {
        if (previous_ != nullptr)
            previous_->run_ended(q, bd);
    }

    const char* show = "";
    std::string place; // in the viewer, "3 of 7": the title then reads "NAME (3 of 7) - fracshow"
    bool paused = false; // the viewer holds the picture: "NAME (3 of 7, paused) - fracshow"
    std::string name; // the name of the last picture entered
    std::function<void(const std::string& name)> on_entered; // called with it as it is entered

private:
    Platform& platform_;
    ShowReport* previous_;
};

} // namespace fracshow
