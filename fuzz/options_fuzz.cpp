// The command line: the bytes split at every NUL into words, parsed into a
// request as the program parses its own; and the bytes as --keys' value.
// A refusal is one line and status 2; the parser never crashes, whatever
// the words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "program/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fracshow;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)parse_keys(text);
    std::vector<std::string> words = {"fracshow"};
    for (std::size_t start = 0; start <= text.size() && words.size() < 64;) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    Request request;
    const auto status = parse_options(static_cast<int>(words.size()), argv.data(), request);
    if (status && *status != 0 && *status != 1 && *status != 2)
        __builtin_trap();
    return 0;
}
