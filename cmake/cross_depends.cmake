# Read by cpack for a cross-built package: Depends from the shared libraries the door needs,
# found with dpkg-shlibdeps in the cross sysroot. Debian's cross library packages carry the
# target's shlibs under their own names (libgcc-s1-arm64-cross, libc6:arm64); on the target
# the same libraries come in libgcc-s1 and libc6.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(dirs "")
foreach(dir IN LISTS CPACK_TRIWAVES_LIBRARY_DIRS)
  list(APPEND dirs -l${dir})
endforeach()
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(TOUCH ${work}/debian/control)
execute_process(COMMAND dpkg-shlibdeps -O ${dirs} ${CPACK_TRIWAVES_DOOR}
                WORKING_DIRECTORY ${work} RESULT_VARIABLE failed
                OUTPUT_VARIABLE found ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT found MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${CPACK_TRIWAVES_DOOR}: ${errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${found}")
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
string(REGEX REPLACE "-${arch}-cross|:${arch}" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
