# Each room's library is linked whole into a program of its own, beside only
# what the room declares it links, so that a call into a room it does not
# declare (an include that crossed the house's lines) fails the build.  The
# programs also show what each room needs at run time: only the display
# library may need SDL2 or X11 (tests/house_test.sh reads them).
set(FRACSHOW_ROOMS fracshow_system fracshow_platform fracshow_files fracshow_shows fracshow_capture
  fracshow_display_shared fracshow_display fracshow_core fracshow_cli fracshow_gallery)
foreach(room ${FRACSHOW_ROOMS})
  add_executable(${room}_links ${CMAKE_CURRENT_LIST_DIR}/room_check.cpp)
  target_link_libraries(${room}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${room}>")
  # A shared library the room does not use must not be recorded either.
  target_link_options(${room}_links PRIVATE -Wl,--no-as-needed)
  set_target_properties(${room}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/rooms)
endforeach()
