// The show sources compiled again against the baseline platform of
// bench/plain/platform/: plain counters for the clock and the keyboard, a
// bare array for the screen (cmake/show_copies.cmake).  Each copy lives in a
// namespace of its own, so it links beside the real shows: fracshow_plain
// as the shows are built here, fracshow_software with the shows computing
// in the software extended type (where FRACSHOW_SOFTWARE_SHOWS is set).
#pragma once

#include <cstddef>
#include <cstdint>

// What a copy offers, in namespace copy::plain.
#define FRACSHOW_PLAIN_COPY(copy)                                                                                      \
    namespace copy::plain {                                                                                            \
    /* The copy of the show in row index of the show table. */                                                        \
    char (*show(std::size_t index))(char);                                                                             \
    /* From now on the clock answers `now`. */                                                                         \
    void set_clock(std::int32_t now);                                                                                  \
    /* Iterations begun since the last call, counted as the platform counts them. */                                  \
    std::int64_t take_iterations();                                                                                    \
    /* 640 x 480, row by row */                                                                                        \
    const std::uint8_t* screen();                                                                                      \
    }

FRACSHOW_PLAIN_COPY(fracshow_plain)
FRACSHOW_PLAIN_COPY(fracshow_software)

#undef FRACSHOW_PLAIN_COPY

namespace fracshow_bench {

// A copy, for the code that runs either.
struct PlainCopy {
    char (*(*show)(std::size_t index))(char);
    void (*set_clock)(std::int32_t now);
    std::int64_t (*take_iterations)();
    const std::uint8_t* (*screen)();
};

inline constexpr PlainCopy x87_copy{fracshow_plain::plain::show, fracshow_plain::plain::set_clock,
                                    fracshow_plain::plain::take_iterations, fracshow_plain::plain::screen};
#if FRACSHOW_SOFTWARE_SHOWS
inline constexpr PlainCopy software_copy{fracshow_software::plain::show, fracshow_software::plain::set_clock,
                                         fracshow_software::plain::take_iterations, fracshow_software::plain::screen};
#endif

} // namespace fracshow_bench
