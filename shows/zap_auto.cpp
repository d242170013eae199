#include "shows/shows.h"
namespace fracshow {
char zap_auto(char) { return 27; }
}
