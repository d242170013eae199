#include "shows/shows.h"
namespace fracshow {
char leafauto(char) { return 27; }
}
