# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build directory; a cross build with cmake/aarch64-linux-gnu.cmake makes
# the arm64 package).

include(GNUInstallDirs)
# Directories made by the install are 0755 whatever the umask of the one who builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual pages and the changelog go in compressed, as man and Debian expect them; -n keeps
# the file's name and time out, so two builds of one source give the same bytes.
find_program(TRIWAVES_GZIP gzip REQUIRED)
function(triwaves_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${TRIWAVES_GZIP} ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
set(man_pages ${PROJECT_BINARY_DIR}/triwaves.1.gz ${PROJECT_BINARY_DIR}/door-on-stdio.1.gz)
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
triwaves_gzip(${PROJECT_SOURCE_DIR}/docs/triwaves.1 ${PROJECT_BINARY_DIR}/triwaves.1.gz)
triwaves_gzip(${PROJECT_SOURCE_DIR}/docs/door-on-stdio.1 ${PROJECT_BINARY_DIR}/door-on-stdio.1.gz)
triwaves_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog})
# The manual page's long form and the error codes, beside it where the manual page names them.
set(guides ${PROJECT_BINARY_DIR}/sysop-guide.md.gz ${PROJECT_BINARY_DIR}/error-codes.md.gz)
triwaves_gzip(${PROJECT_SOURCE_DIR}/docs/sysop-guide.md ${PROJECT_BINARY_DIR}/sysop-guide.md.gz)
triwaves_gzip(${PROJECT_SOURCE_DIR}/docs/error-codes.md ${PROJECT_BINARY_DIR}/error-codes.md.gz)
add_custom_target(triwaves_compressed_docs ALL DEPENDS ${man_pages} ${changelog} ${guides})

install(TARGETS triwaves RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The wrapper every recipe runs (it writes a guest's drop file for a caller that comes with no
# BBS in front), and the samples a sysop copies into the door directory.
install(PROGRAMS examples/recipes/door-on-stdio DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES TRIWAVES.cfg TRIWAVES.INS DESTINATION ${CMAKE_INSTALL_DATADIR}/triwaves OPTIONAL)
install(FILES packaging/copyright ${changelog} ${guides} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The recipes name the wrapper where the default install puts it; the installed copies name it
# where this install put it, so a sysop can use them as they are.
install(DIRECTORY examples/recipes/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/recipes
        PATTERN door-on-stdio EXCLUDE)
install(CODE "set(TRIWAVES_RECIPES \"${CMAKE_INSTALL_DOCDIR}/recipes\")
set(TRIWAVES_BINDIR \"${CMAKE_INSTALL_BINDIR}\")")
install(SCRIPT cmake/recipes_for_prefix.cmake)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME triwaves)

# --- the Debian package ------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME triwaves)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT
    "triwaves maintainers <maintainers@users.noreply.c-seed-713337ab.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "biorhythm door for Linux bulletin board systems")
set(CPACK_PACKAGE_DESCRIPTION
"A BBS starts the door for one caller who is already connected, on stdin and
stdout, a socket handle, a TCP connection or a serial line. It draws the
caller's physical, emotional and intellectual cycles day by day, compares two
birth dates, shows the same screen to the sysop, keeps the caller's time and
hands the line back. It reads DOOR.SYS, DOOR32.SYS, CALLINFO.BBS and
SFDOORS.DAT drop files.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(CMAKE_CROSSCOMPILING)
  # The package's architecture is the compiler's, not this machine's.
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_CXX_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # dpkg-shlibdeps finds the target's libraries only in the cross sysroot, and names the
  # cross packages they came in there; cmake/cross_depends.cmake turns those names into the
  # target's own when cpack runs.
  set(CPACK_TRIWAVES_DOOR ${PROJECT_BINARY_DIR}/triwaves)
  set(CPACK_TRIWAVES_OBJDUMP ${CMAKE_OBJDUMP})
  set(CPACK_TRIWAVES_LIBRARY_DIRS "")
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
    list(APPEND CPACK_TRIWAVES_LIBRARY_DIRS ${root}/lib)
  endforeach()
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cross_depends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)

# The package made from this build: its contents, a call from the unpacked files, lintian's
# verdict. Each reports skipped (77) where dpkg-deb or lintian is missing.
if(BUILD_TESTING)
  find_program(SYSTEM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  foreach(part IN ITEMS contents lintian)
    set(what "")
    if(part STREQUAL "lintian")
      set(what lintian)
    endif()
    add_test(NAME package.debian_${part}
             COMMAND ${SYSTEM_PYTHON3}
                     ${PROJECT_SOURCE_DIR}/tests/package/test_debian_package.py ${what})
    set_tests_properties(package.debian_${part} PROPERTIES
      ENVIRONMENT "TRIWAVES_BUILD=${PROJECT_BINARY_DIR};TRIWAVES_SOURCE=${PROJECT_SOURCE_DIR}"
      SKIP_RETURN_CODE 77 TIMEOUT 600)
  endforeach()
endif()
