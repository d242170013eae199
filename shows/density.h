// The density: a whole factor on every show's iteration budget.  A run at
// density K takes the same generator draws, warm-up, framing and tests as at
// density 1 and only iterates K times as long, so its picture is the
// density-1 picture continued.  Larger screens need it: the budget is the
// same number of points at every size, so a screen of K times the area
// needs K times the points for the same share of lit pixels.
//
// The factor is read once, when a show is entered; its loop compares the
// iteration count with the product, held like the constant it replaces.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

namespace fracshow {

inline constexpr std::int32_t max_density = 10000;

// The area that density 1 is made for, the default screen's.
inline constexpr std::int64_t density_area = 640 * 480;

namespace detail {
inline std::int32_t show_density = 1;
}

// The factor the shows entered from now on take, 1..max_density.
inline void set_show_density(std::int32_t density) { detail::show_density = density; }
inline std::int32_t show_density() { return detail::show_density; }

// budget * density, or nothing when it would pass 2^31 - 1 (a show counts
// its iterations in 32 bits).
constexpr std::optional<std::int32_t> density_budget(std::int32_t budget, std::int64_t density)
{
    const std::int64_t product = static_cast<std::int64_t>(budget) * density;
    if (density < 1 || product > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(product);
}

// Calls run with the iteration budget of a show entered now: at density 1
// Budget as a constant, so that the show's loop is compiled exactly as it
// always was (with a count known to the compiler it lays the loop out
// otherwise, and the shows' loops are tuned to that layout), and the
// product, a number, at any other density.  The factor was checked against
// every show's budget when it was set.
template <std::int32_t Budget, class Run>
inline char within_entered_budget(Run run)
{
    if (detail::show_density == 1)
        return run(std::integral_constant<std::int32_t, Budget>{});
    return run(static_cast<std::int32_t>(Budget * detail::show_density));
}

// The density that gives a width x height screen about the default
// screen's share of lit pixels: its area over 640 x 480, rounded half up,
// at least 1.  1920 x 1080 is 6.75 of it, 7.
constexpr std::int32_t auto_density(std::int64_t width, std::int64_t height)
{
    const std::int64_t k = (width * height + density_area / 2) / density_area;
    return static_cast<std::int32_t>(k < 1 ? 1 : k);
}

} // namespace fracshow
