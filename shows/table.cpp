// The show table held to the build's list of the shows' sources
// (shows/CMakeLists.txt): the same names in the same order, so that a show
// in one and not in the other fails to build, rather than to run in the web
// build, whose list of functions that may pause is made from the build's.
#include "shows/table.h"

namespace fracshow {

namespace {

constexpr bool is_the_build_list(std::string_view list)
{
    for (std::size_t i = 0; i < show_table.size(); ++i) {
        const std::string_view name = show_table[i].name;
        if (list.substr(0, name.size()) != name)
            return false;
        list.remove_prefix(name.size());
        if (list.empty())
            return i + 1 == show_table.size();
        if (list[0] != ',')
            return false;
        list.remove_prefix(1);
    }
    return false;
}

static_assert(is_the_build_list(FRACSHOW_SHOW_LIST),
              "shows/CMakeLists.txt must name the shows of the table, in the table's order");

} // namespace

} // namespace fracshow
