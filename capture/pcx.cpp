/*
 * Copies the active screen into an image, puts the getpalette colours in its palette and hands it
 * to the shared image writer.
 */
#include "capture/pcx.h"

#include "files/image_format.h"
#include "platform/graphics.h"

namespace fracshow {

bool write_pcx_file(const std::string& path, std::string& why)
{
    palettetype pal;
    getpalette(&pal);
    Image image = screen_image(*detail::active_screen);
    for (std::size_t i = 0; i < image.palette.size(); ++i)
        image.palette[i] = static_cast<std::uint8_t>(pal.colors[i]);
    // Looked up once, on the first save.
    static const ImageFormat& pcx = *image_format_of(".pcx");
    return write_image(pcx, path, image, why);
}

} // namespace fracshow
