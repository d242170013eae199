# The show sources compiled again against bench/plain/platform/ (plain
# counters for the clock and the keyboard, a bare array for the screen),
# each copy with its namespace renamed so that it links beside the real
# shows:
#   fracshow_plain_shows     as the shows are built here: the bench's
#                            baseline
#   fracshow_software_shows  with long double in software (-mlong-double-128,
#                            GCC on x86-64), so that the shows compute in the
#                            software extended type of the web build and
#                            arm64, natively: a test holds their pictures to
#                            the x87's, and the bench times them beside it
get_target_property(shows fracshow_shows FRACSHOW_SHOWS)
list(TRANSFORM shows REPLACE "^(.+)$" "${PROJECT_SOURCE_DIR}/shows/\\1.cpp" OUTPUT_VARIABLE show_sources)
set(plain_dir ${PROJECT_SOURCE_DIR}/bench/plain)

add_library(fracshow_plain_shows OBJECT ${show_sources} ${plain_dir}/plain_platform.cpp)
target_include_directories(fracshow_plain_shows BEFORE PRIVATE ${plain_dir} ${PROJECT_SOURCE_DIR})
target_compile_definitions(fracshow_plain_shows PRIVATE fracshow=fracshow_plain)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  add_library(fracshow_software_shows OBJECT ${show_sources} ${plain_dir}/plain_platform.cpp
    ${PROJECT_SOURCE_DIR}/x87/x87_quad.cpp)
  target_include_directories(fracshow_software_shows BEFORE PRIVATE ${plain_dir} ${PROJECT_SOURCE_DIR})
  target_compile_definitions(fracshow_software_shows PRIVATE fracshow=fracshow_software)
  target_compile_options(fracshow_software_shows PRIVATE -mlong-double-128)
endif()
