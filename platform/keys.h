// The keyboard behind kbhit and getch: the countdown of polls that kbhit
// answers on its fast path (keyboard.h), with --key-after's key and the poll
// report at their counts, and the keys that wait to be read, typed or
// scripted (--keys).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace fracshow {

class PollCountdown {
public:
    // key_after: see PlatformConfig.
    explicit PollCountdown(std::optional<std::int64_t> key_after) : key_after_(key_after) {}

    // --key-after's count starts afresh (the platform is installed); arm follows.
    void start()
    {
        calls_ = 0;
        set_ = 0;
    }
    // The kbhit calls answered since the count started, or since getch read
    // --key-after's key; those of the countdown under way too.
    std::int64_t calls() const { return calls_ + (set_ - detail::key_poll.countdown); }
    // The kbhit calls answered since install, skipped ones too.
    std::int64_t polls() const { return polls_before_ + calls(); }

    // The next countdown: slice calls, or fewer where --key-after's key or
    // the next poll report is due sooner.
    void arm(std::int64_t slice);
    // arm in the middle of a countdown: the calls made of it count as if it had run out.
    void rearm(std::int64_t slice)
    {
        calls_ = calls();
        arm(slice);
    }
    // See Platform::skip_polls.
    void skip(std::int64_t n);

    // The countdown ran out: the real polls it held (calls), and whether it
    // was a run of skipped polls, after which pacing starts afresh.
    struct Run {
        std::int64_t calls;
        bool skipped;
    };
    Run run_out();
    // kbhit answers --key-after's key: more than key_after calls were counted.
    bool key_after_reached() const { return key_after_ && calls_ > *key_after_; }
    // getch reads --key-after's key, if it waits: the next one waits
    // key_after polls from here, as the first did from the start.  True
    // when it did; arm follows.
    bool read_key_after();
    // What kbhit answers until the countdown runs out.
    static void answer(int waiting) { detail::key_poll.waiting = waiting; }

    // See Platform::report_polls; rearm follows.
    void report_polls(std::function<void(std::int64_t calls)> report, std::int64_t every);
    // See Platform::next_poll_report.
    void next_report_in(std::int64_t calls) { report_every_ = std::max<std::int64_t>(calls, 1); }
    // At the end of a countdown: the report, if one is due.
    void report() const
    {
        if (report_)
            report_(calls_);
    }

private:
    std::optional<std::int64_t> key_after_;
    std::int64_t calls_ = 0;        // kbhit calls answered before the current countdown
    std::int64_t set_ = 0;          // the countdown last set
    std::int64_t polls_before_ = 0; // polls() at the last reset of --key-after's count
    bool skipping_ = false;         // the countdown is a run of skipped polls
    std::function<void(std::int64_t)> report_;
    std::int64_t report_every_ = 0;
};

// The keys waiting to be read: those the display handed over, then the script's.
class KeyQueue {
public:
    explicit KeyQueue(std::string script) : script_(std::move(script)) {}

    // The keys the display handed over, not yet read.
    std::deque<int>& waiting() { return waiting_; }
    bool none_waiting() const { return waiting_.empty(); }
    // The next key to read, -1 when none waits and the script is done.
    int next();
    // A key waits or the script has more.
    bool any_left() const { return !waiting_.empty() || pos_ < script_.size(); }

private:
    std::deque<int> waiting_;
    std::string script_;
    std::size_t pos_ = 0;
};

} // namespace fracshow
