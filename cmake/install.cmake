# Install rules and the Debian package for vask.
# Included at the end of the top CMakeLists.txt, after the vask target exists.
include(GNUInstallDirs)

install(TARGETS vask RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/vask.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vask developers")
set(CPACK_PACKAGE_CONTACT "vask developers <vask@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch editor for every file of one type in one folder, driven by menus")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vask developers <vask@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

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
