#include "capture/pcx.h"

namespace fracshow {

bool write_pcx_file(const std::string&, std::string& why)
{
    why = "PCX output is not available yet";
    return false;
}

} // namespace fracshow
