// A gallery.tsv and the pages' names of a gallery's folder: every line the
// manifest keeps writes back as itself (a line read is one the index could
// have written), and the names of pages it would remove are page names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gallery/index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fracshow;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<GalleryEntry> entries = parse_gallery_manifest(text);
    for (const GalleryEntry& e : entries)
        if (e.width < 1 || e.height < 1 || e.density < 1 || e.supersample < 1 ||
            e.lit > static_cast<std::uint64_t>(e.width) * static_cast<std::uint64_t>(e.height))
            __builtin_trap();
    const std::vector<GalleryEntry> again = parse_gallery_manifest(gallery_manifest(entries));
    if (again.size() != entries.size() || gallery_manifest(again) != gallery_manifest(entries))
        __builtin_trap();
    (void)is_gallery_page(text.substr(0, 256));
    (void)written_by_gallery(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
