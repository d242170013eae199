# The web build compiles the PNG format's C libraries to WebAssembly itself,
# from Debian's sources of the versions the native build links, which
# scripts/install-deps web unpacks into web/deps: zlib and libpng, which
# writes the file around the image data, and libdeflate, which compresses it.
# They take the names of the native build's packages, so that the files
# room links the same either way.
enable_language(C)
set(FRACSHOW_WEB_DEPS ${PROJECT_SOURCE_DIR}/web/deps CACHE PATH "Debian's sources of zlib, libpng and libdeflate")
foreach(src zlib libpng1.6 libdeflate)
  if(NOT EXISTS ${FRACSHOW_WEB_DEPS}/${src})
    message(FATAL_ERROR "no sources of ${src} in ${FRACSHOW_WEB_DEPS}: run scripts/install-deps web")
  endif()
endforeach()

set(z ${FRACSHOW_WEB_DEPS}/zlib)
add_library(web_zlib STATIC
  ${z}/adler32.c ${z}/compress.c ${z}/crc32.c ${z}/deflate.c ${z}/infback.c ${z}/inffast.c ${z}/inflate.c
  ${z}/inftrees.c ${z}/trees.c ${z}/uncompr.c ${z}/zutil.c)
target_include_directories(web_zlib SYSTEM PUBLIC ${z})

set(p ${FRACSHOW_WEB_DEPS}/libpng1.6)
configure_file(${p}/scripts/pnglibconf.h.prebuilt ${CMAKE_BINARY_DIR}/libpng/pnglibconf.h COPYONLY)
add_library(web_png STATIC
  ${p}/png.c ${p}/pngerror.c ${p}/pngget.c ${p}/pngmem.c ${p}/pngpread.c ${p}/pngread.c ${p}/pngrio.c
  ${p}/pngrtran.c ${p}/pngrutil.c ${p}/pngset.c ${p}/pngtrans.c ${p}/pngwio.c ${p}/pngwrite.c ${p}/pngwtran.c
  ${p}/pngwutil.c)
target_include_directories(web_png SYSTEM PUBLIC ${p} ${CMAKE_BINARY_DIR}/libpng)
target_link_libraries(web_png PUBLIC web_zlib)

set(d ${FRACSHOW_WEB_DEPS}/libdeflate)
add_library(web_deflate STATIC
  ${d}/lib/adler32.c ${d}/lib/crc32.c ${d}/lib/deflate_compress.c ${d}/lib/utils.c ${d}/lib/zlib_compress.c)
target_include_directories(web_deflate SYSTEM PUBLIC ${d})

foreach(lib web_zlib web_png web_deflate)
  target_compile_options(${lib} PRIVATE -w) # their code, their warnings
endforeach()
add_library(PNG::PNG ALIAS web_png)
add_library(PkgConfig::DEFLATE ALIAS web_deflate)
