/*
 * Reads the command line into Options in two stages: CLI11 stores the raw values, then the checks
 * below it convert them and fill the platform settings. An empty result means carry on; a number
 * is the exit status the caller should return, 0 after help or version and 2 for a bad command
 * line. Some values are written straight into options while parsing, so after a failure it may be
 * partly filled.
 */
#include "driver/options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <limits>

namespace fracshow {

namespace {

// Digits only: a sign, a space or an empty string is refused, and value is left untouched on
// failure.
bool parse_int(const std::string& s, std::int64_t& value)
{
    if (s.empty() || s.size() > 19)
        return false;
    std::int64_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
    }
    value = v;
    return true;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The size test comes first, because the subtraction would wrap round for an s shorter than
    // tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// Turns the text of --keys into key codes, one char each: "q\r" typed with the backslash gives two
// codes, q and 13. A bad escape anywhere makes the whole text fail, with no partial result.
std::optional<std::string> parse_keys(const std::string& text)
{
    std::string codes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            codes += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has none and
        // is an error.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'r': codes += '\r'; break;
        case 'n': codes += '\n'; break;
        case 't': codes += '\t'; break;
        case 'b': codes += '\b'; break;
        case 'e': codes += '\x1b'; break;
        case '0': codes += '\0'; break;
        case '\\': codes += '\\'; break;
        case 'x': {
            // Exactly two hex digits are needed, so \x41 gives 65, the letter A, while \x4 at the
            // end of the text is refused. The loop's own step passes the second digit after i
            // moves by 2.
            const std::string hex = text.substr(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[1])))
                return std::nullopt;
            codes += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return codes;
}

std::optional<int> parse_options(int argc, char** argv, Options& options)
{
    CLI::App app{"fracshow: an endless show of random fractals on a 640x480, 16-colour screen.\n"
                 "Any key ends it.",
                 "fracshow"};
    app.set_version_flag("--version", std::string("fracshow ") + FRACSHOW_VERSION);
    app.get_formatter()->column_width(30);

    PlatformConfig& pc = options.platform;
    std::string clock, rate = "20000", keys;
    // The starting values -1 and, for turns, 0 stand for not given; both lie outside what the
    // checks accept.
    std::int64_t key_after = -1;
    long turns = 0;
    int scale = 0;
    bool headless = false;

    app.add_flag("--headless", headless, "No window: draw in memory only, unpaced (needs --key-after or --turns; default: a window)");
    app.add_option("--clock", clock, "Virtual clock: the n-th reading of the clock is START + floor(n / RATE) (default: the real clock)")
        ->type_name("START:RATE");
    app.add_option("--key-after", key_after, "A key is waiting after N keyboard polls, 0 from the start (default: the real keyboard)")
        ->type_name("N");
    app.add_option("--turns", turns, "End the rotation after N turns (default: endless)")->type_name("N");
    app.add_option("--screenshot", options.screenshot, "When the rotation ends, write the screen to FILE, .png or .pcx (default: none)")
        ->type_name("FILE");
    app.add_flag("-v,--verbose", options.verbose, "One line per turn on standard error (default: off)");
    app.add_option("--rate", rate, "Window: iterations per second, or max for unpaced")->capture_default_str()->type_name("N|max");
    app.add_option("--scale", scale, "Window: whole scale factor, 0 the largest that fits the desktop")->capture_default_str()
        ->type_name("N");
    app.add_flag("--fullscreen", pc.display.fullscreen, "Window: fill the whole desktop (default: off)");
    app.add_flag("--hold", options.hold, "Window: keep the last picture until a key or close (default: off)");
    app.add_flag("--capture", options.capture, "The key s saves the picture as a PCX file, its name typed on screen (default: off)");
    app.add_option("--keys", keys, "Scripted key codes that reading the keyboard returns in order, then Enter once they run out; "
                   "reading the key of --key-after makes the next one wait N polls; escapes \\r \\n \\t \\b \\e \\0 \\xHH (default: none)")
        ->type_name("TEXT");

    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "fracshow: %s (see --help)\n", message.c_str());
        return std::optional<int>(2);
    };

    // Help and version requests are exceptions derived from ParseError too, so they must be caught
    // before it; app.exit prints their text and gives 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }

    // For "100:50" start is 100 and rate is 50. A second colon falls into the rate part and fails
    // as a non-digit. START may be 2147483647 but not one more, and a rate of 0 is refused because
    // readings are divided by it.
    if (!clock.empty()) {
        const auto colon = clock.find(':');
        VirtualClock vc;
        if (colon == std::string::npos || !parse_int(clock.substr(0, colon), vc.start) ||
            !parse_int(clock.substr(colon + 1), vc.rate) || vc.start > std::numeric_limits<std::int32_t>::max() ||
            vc.rate < 1)
            return fail("--clock: expected START:RATE with 0 <= START < 2^31 and RATE >= 1, got '" + clock + "'");
        pc.clock = vc;
    }
    // count tells an explicit -1, which is an error, from the untouched default of the same value.
    if (app.count("--key-after") > 0 && key_after < 0)
        return fail("--key-after: expected a whole number >= 0");
    if (key_after >= 0)
        pc.key_after = key_after;
    // An explicit 0 is refused here, so the 0 left below can only mean that no limit was asked
    // for.
    if (app.count("--turns") > 0 && turns < 1)
        return fail("--turns: expected a whole number >= 1");
    if (turns > 0)
        options.turns = turns;
    if (scale < 0 || scale > 16)
        return fail("--scale: expected a whole number from 0 to 16");
    // A rate of 0 is the stored form of max, which is why a typed 0 is turned down instead of
    // quietly meaning unpaced.
    if (rate == "max") {
        pc.rate = 0;
    } else {
        std::int64_t r = 0;
        if (!parse_int(rate, r) || r < 1)
            return fail("--rate: expected a positive whole number or max, got '" + rate + "'");
        pc.rate = static_cast<double>(r);
    }
    pc.display.scale = scale;
    if (headless)
        pc.display.kind = DisplayKind::none;
    // An empty --keys text counts as no script, and pc.keys keeps its default.
    if (!keys.empty()) {
        const auto codes = parse_keys(keys);
        if (!codes)
            return fail("--keys: bad escape in '" + keys + "'");
        pc.keys = *codes;
    }
    // The comparison is case-sensitive, so out.PNG is refused. Checking now reports a bad name
    // before the show runs, not after it.
    if (!options.screenshot.empty() && !ends_with(options.screenshot, ".png") && !ends_with(options.screenshot, ".pcx"))
        return fail("--screenshot: the file name must end in .png or .pcx, got '" + options.screenshot + "'");
    // Comes last because it needs the display kind, key_after and turns already settled above.
    if (pc.headless() && !pc.key_after && !options.turns)
        return fail("--headless needs --key-after or --turns, or it would never end");
    return std::nullopt;
}

} // namespace fracshow
