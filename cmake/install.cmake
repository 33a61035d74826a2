# Install rules and the packages for vask: a Debian package on POSIX, a zip
# for Windows. Included at the end of the top CMakeLists.txt, after the vask
# target exists.
set(CPACK_PACKAGE_NAME vask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vask developers")
set(CPACK_PACKAGE_CONTACT "vask developers <vask@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch editor for every file of one type in one folder, driven by menus")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # vask-VERSION-win64.zip: one folder holding the program, the README, the
  # manual (the same text the manual page is made from, as Windows has no man)
  # and the licence; nothing to install beyond unpacking it.
  install(TARGETS vask RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/manual.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vask-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS vask RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian policy wants manual pages compressed; man reads them either way.
# -n keeps the name and time out of the archive, so builds are reproducible.
find_program(VASK_GZIP gzip REQUIRED)
set(VASK_MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/vask.1.gz)
add_custom_command(
  OUTPUT ${VASK_MAN_PAGE_GZ}
  COMMAND ${VASK_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/doc/vask.1 > ${VASK_MAN_PAGE_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/vask.1
  VERBATIM)
add_custom_target(vask_man_page ALL DEPENDS ${VASK_MAN_PAGE_GZ})
install(FILES ${VASK_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vask developers <vask@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# dpkg-shlibdeps (from dpkg-dev) works out the library dependencies from the
# binary itself; CPack also needs `file` to find the binaries to ask about.
# Without them, name the two libraries a g++ build links.
find_program(VASK_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VASK_FILE_COMMAND file)
if(VASK_DPKG_SHLIBDEPS AND VASK_FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()

include(CPack)
