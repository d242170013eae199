# Each room's library is linked whole into a program of its own, beside only
# what the room declares it links, so that a call into a room it does not
# declare (an include that crossed the house's lines) fails the build.  The
# programs also show what each room needs at run time: only the display
# modules' code may need SDL2 or X11, and the X11 module's no SDL2
# (tests/house_test.sh reads them).  The modules' code is in object
# libraries, every object of which is linked.
set(FRACSHOW_ROOMS fracshow_system fracshow_platform fracshow_files fracshow_shows fracshow_capture
  fracshow_display_shared fracshow_display fracshow_core fracshow_cli fracshow_gallery)
set(FRACSHOW_MODULE_ROOMS fracshow_display_sdl fracshow_display_x11 fracshow_display_layer)
if(TARGET fracshow_video_av)
  list(APPEND FRACSHOW_MODULE_ROOMS fracshow_video_av)
endif()
foreach(room ${FRACSHOW_ROOMS} ${FRACSHOW_MODULE_ROOMS})
  add_executable(${room}_links ${CMAKE_CURRENT_LIST_DIR}/room_check.cpp)
  if(room IN_LIST FRACSHOW_MODULE_ROOMS)
    target_link_libraries(${room}_links PRIVATE ${room})
  else()
    target_link_libraries(${room}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${room}>")
  endif()
  # A shared library the room does not use must not be recorded either.
  target_link_options(${room}_links PRIVATE -Wl,--no-as-needed)
  set_target_properties(${room}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/rooms)
endforeach()
