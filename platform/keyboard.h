// The console keyboard.
//
//   kbhit()  non-zero while a key is waiting; the key stays unread.  The shows
//            poll it once per iteration, so it is a countdown on the hot path:
//            the platform (window events, pacing, presenting, scripted keys) is
//            asked only when the countdown runs out.
//   getch()  waits for a key and returns its code 0..255 without echo; an
//            extended key gives 0, then its second code on the next call.
#pragma once

#include <cstdint>

namespace fracshow {

namespace detail {
struct KeyPoll {
    std::int64_t countdown = INT64_MAX; // fast answers left before the platform is asked
    int waiting = 0;                    // the answer while the countdown lasts
};
extern KeyPoll key_poll;
[[gnu::cold]] int kbhit_slow();
} // namespace detail

inline int kbhit() { return --detail::key_poll.countdown > 0 ? detail::key_poll.waiting : detail::kbhit_slow(); }

int getch();

} // namespace fracshow
