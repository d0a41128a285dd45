# cmake --install: the programs, the shared libraries, the documentation and
# the examples in their usual places under the prefix, and the desktop
# entry with its icon, so that Corvane appears in the desktop's menu.
#
#   PREFIX/bin/corvane, corvane-db
#   PREFIX/lib/libqwin.so, libqdbserv.so, libcorvane_platform.so
#   PREFIX/share/doc/corvane/        README, the language and the window
#                                    system's references, examples/
#   PREFIX/share/applications/corvane.desktop
#   PREFIX/share/icons/hicolor/{scalable,48x48,256x256}/apps/corvane.*
include(GNUInstallDirs)

# The programs load the libraries from ../lib beside themselves (dlopen), so
# the libraries go to lib/ whatever the distribution's multiarch folder is.
set(CORVANE_INSTALL_LIB lib)
set_target_properties(corvane corvane-db PROPERTIES INSTALL_RPATH "$ORIGIN/../${CORVANE_INSTALL_LIB}")
set_target_properties(qwin qdbserv corvane_platform PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS corvane corvane-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qwin qdbserv corvane_platform LIBRARY DESTINATION ${CORVANE_INSTALL_LIB})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples OPTIONAL)

set(corvane_resources ${CMAKE_SOURCE_DIR}/qedit/resources)
install(FILES ${corvane_resources}/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${corvane_resources}/corvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${corvane_resources}/corvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME corvane.png)
endforeach()
