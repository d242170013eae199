#include "platform/display.h"

namespace fracshow {

namespace {
class Unavailable final : public Display {
public:
    bool open(std::string& why) override
    {
        why = "no window support yet";
        return false;
    }
    void close() override {}
    void pump(std::deque<int>&, bool&) override {}
    void wait(int) override {}
    void present(Screen&) override {}
    double refresh_rate() const override { return 60; }
};
} // namespace

std::unique_ptr<Display> make_window_display(const WindowConfig&) { return std::make_unique<Unavailable>(); }

} // namespace fracshow
