/*
 * Writes a screenshot under a temporary name and renames it once complete, so a failed write
 * leaves an earlier file at path alone.
 */
#include "platform/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/png_encode.h"

namespace fracshow {

bool write_png(const Screen& screen, const std::string& path, std::string& why)
{
    const std::string temp = path + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = encode_png(out, screen, why);
    // Buffered bytes may fail only here or at fclose; testing ok last keeps the first reason in
    // why.
    if (std::fflush(out) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(out) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, path, ec);
        if (ec) {
            why = ec.message();
            ok = false;
        }
    }
    // Reusing ec is harmless: why already holds the rename's message.
    if (!ok)
        std::filesystem::remove(temp, ec);
    return ok;
}

} // namespace fracshow
