# `cpack -G DEB` (in the build directory) makes a Debian package of the install rules:
# installed under /usr, stripped, its library dependencies found by dpkg-shlibdeps.
set(CORVANE_MAINTAINER "Corvane maintainers <corvane@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

configure_file(packaging/changelog.in changelog.in @ONLY)
add_custom_command(OUTPUT changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E copy changelog.in changelog
                   COMMAND gzip -9 -n -f changelog
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.in VERBATIM)
add_custom_target(corvane_changelog ALL DEPENDS changelog.gz)
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Blue Wave mail packets to QWK, and replies both ways")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvane converts between the two offline-mail packet formats of bulletin-board
systems: a Blue Wave mail packet becomes a QWK mail packet, and reply packets
convert both ways. It reads packet archives of any format libarchive reads
and writes zip archives, or works on the loose files of a packet for mail
doors and batch files. Its output is byte-exact for other readers and doors.")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program opens libarchive by name when the archive form needs it, which dpkg-shlibdeps
# cannot see; the rest it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13 (>= 3.6)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /\\.git/ /build)
include(CPack)
