# Installation in the standard places and a Debian package built by CPack:
#   cmake --install build --prefix /usr        or        scripts/package
include(GNUInstallDirs)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
    return()
endif()

# Installing (and CPack) takes the programs as built: scripts/package builds
# first. Otherwise every package would first check all the tests' targets.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(QX57RV_APP_ID com.example.qx57.QX57RVConfig)
# The release date of the AppStream entry: the build's day, or the day
# SOURCE_DATE_EPOCH names for a reproducible build.
string(TIMESTAMP QX57RV_RELEASE_DATE "%Y-%m-%d" UTC)

install(TARGETS qx57rv-config qx57rv-cli qx57rv-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${QX57RV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${QX57RV_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${QX57RV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${QX57RV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Drawn by images/drawpictures.cpp from the window icon.
foreach(size 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/qx57rv-config-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME qx57rv-config.png)
endforeach()

# Manual pages carry the version and are installed compressed, as Debian
# wants them.
set(QX57RV_MAN_PAGES)
foreach(program qx57rv-config qx57rv-cli qx57rv-board)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    configure_file(${CMAKE_SOURCE_DIR}/man/${program}.1 ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
                       COMMAND gzip -9 -n -c ${page} > ${page}.gz
                       DEPENDS ${page}
                       COMMENT "Compressing the manual page of ${program}")
    list(APPEND QX57RV_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${QX57RV_MAN_PAGES})
install(FILES ${QX57RV_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx57rv-config)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QX57 Instruments")
set(CPACK_PACKAGE_CONTACT "QX57 Instruments <support@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configure, calibrate and monitor QX57-RV measurement boards")
set(CPACK_PACKAGE_DESCRIPTION
    "A Modbus RTU master for QX57-RVA, QX57-RVB and QX57-RVC measurement boards on a serial \
line such as a USB RS-485 adapter, with qx57rv-board, a virtual board on a pseudo-terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/qx57")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends comes from the binaries' libraries (dpkg-shlibdeps), not from a list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The production records need the SQLite driver, a plug-in no library
# dependency names; the PostgreSQL one only where a line shares a database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt${QX57RV_QT}sql${QX57RV_QT}-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt${QX57RV_QT}sql${QX57RV_QT}-psql")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
