// A display for the in-process tests of the platform: it opens at once,
// has no size of its own, takes no events, never waits or sleeps and shows
// nothing.  A test overrides what it watches.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/display.h"

namespace fracshow {

class IdleDisplay : public Display {
public:
    bool open(int /*w*/, int /*h*/, std::string& /*why*/) override { return true; }
    bool native_size(int& /*w*/, int& /*h*/, std::string& why) override
    {
        why = "no size of its own";
        return false;
    }
    void resize_screen(int /*w*/, int /*h*/) override {}
    void close() override {}
    void pump(std::deque<int>& /*keys*/, bool& /*closed*/) override {}
    void wait(int /*timeout_ms*/) override {}
    void sleep(std::int64_t /*ns*/) override {}
    void present(const Screen& /*screen*/) override {}
    double refresh_rate() const override { return 60; }
};

} // namespace fracshow
