# Each room is compiled with the include path of the rooms it declares and
# no other: build/include/TARGET/ holds a link to the room's own folder and
# to the folders of the rooms it links (and those they link publicly), and
# is the target's only path into the source tree.  An include that crosses
# the house's lines, an inline function of an undeclared room among them,
# then fails to compile rather than passing because nothing calls into the
# room's library.

# The fracshow_ libraries target reaches by linking: its own links, and
# through them the public links of each.
function(fracshow_reached target out)
  set(seen)
  get_target_property(todo ${target} LINK_LIBRARIES)
  while(todo)
    list(POP_FRONT todo lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(NOT TARGET ${lib} OR NOT lib MATCHES "^fracshow_" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# rooms: the room folders of this build (the top-level CMakeLists.txt).
foreach(folder ${rooms})
  get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY|EXECUTABLE" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    set(stage ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${stage})
    file(MAKE_DIRECTORY ${stage})
    fracshow_reached(${target} reached)
    set(folders ${folder})
    foreach(lib ${reached})
      get_target_property(dir ${lib} SOURCE_DIR)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
      list(APPEND folders ${rel})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    foreach(f ${folders})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${f} ${stage}/${f} SYMBOLIC)
    endforeach()
    get_target_property(dirs ${target} INCLUDE_DIRECTORIES)
    if(NOT dirs)
      set(dirs)
    endif()
    list(REMOVE_ITEM dirs ${PROJECT_SOURCE_DIR})
    set_target_properties(${target} PROPERTIES INCLUDE_DIRECTORIES "${stage};${dirs}")
    set_property(GLOBAL APPEND PROPERTY FRACSHOW_ROOM_INCLUDES "${target}: ${folders}")
  endforeach()
endforeach()
