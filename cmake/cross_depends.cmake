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

# The cross packages carry shlibs files only, which ask for the sysroot's own versions (libc6
# 2.36) or none (libstdc++6). The symbol versions the door really binds to say more: glibc's
# GLIBC_x.y is the libc6 version that brought it; libstdc++'s GLIBCXX_ nodes map to package
# versions in this machine's libstdc++6 symbols file (the same compiler release as the cross one).
execute_process(COMMAND ${CPACK_TRIWAVES_OBJDUMP} -T ${CPACK_TRIWAVES_DOOR}
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
  message(FATAL_ERROR "${CPACK_TRIWAVES_OBJDUMP} -T ${CPACK_TRIWAVES_DOOR} failed")
endif()
string(REGEX MATCHALL "GLIBC_[0-9.]+" glibc_nodes "${dynamic}")
set(libc_needs "")
foreach(node IN LISTS glibc_nodes)
  string(REPLACE "GLIBC_" "" version ${node})
  if(version VERSION_GREATER libc_needs)
    set(libc_needs ${version})
  endif()
endforeach()
if(libc_needs)
  string(REGEX REPLACE "libc6( \\([^)]*\\))?" "libc6 (>= ${libc_needs})" depends "${depends}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE build_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg-query --control-path libstdc++6:${build_arch} symbols
                OUTPUT_VARIABLE symbols_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX MATCHALL "GLIBCXX_[0-9.]+" cxx_nodes "${dynamic}")
list(REMOVE_DUPLICATES cxx_nodes)
set(cxx_needs "")
if(symbols_file AND EXISTS "${symbols_file}")
  file(STRINGS ${symbols_file} node_lines REGEX "^ GLIBCXX_[0-9.]+@GLIBCXX_[0-9.]+ ")
  foreach(node IN LISTS cxx_nodes)
    foreach(line IN LISTS node_lines)
      if(line MATCHES "^ ${node}@${node} ([0-9.]+)")
        if(CMAKE_MATCH_1 VERSION_GREATER cxx_needs)
          set(cxx_needs ${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
  endforeach()
endif()
if(cxx_needs)
  string(REGEX REPLACE "libstdc\\+\\+6( \\([^)]*\\))?" "libstdc++6 (>= ${cxx_needs})" depends
         "${depends}")
elseif(cxx_nodes)
  message(FATAL_ERROR "no libstdc++6 version found for ${cxx_nodes} in '${symbols_file}'")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
