#include "shows/shows.h"
namespace fracshow {
char ofrac(char) { return 27; }
}
