# Windows: the two programs with the Qt libraries and plug-ins windeployqt
# gathers beside them, and an installer made by CPack (NSIS by default, WiX
# with `cpack -G WIX`). Not built on the Linux machines; see the README.
#   cmake --install build --prefix C:/qx57rv      or      cpack --preset windows-msvc-qt6
install(TARGETS qx57rv-config qx57rv-cli RUNTIME DESTINATION bin)

# windeployqt sits beside qmake in the Qt installation the build found.
get_target_property(QX57RV_QMAKE Qt::qmake IMPORTED_LOCATION)
get_filename_component(QX57RV_QT_BIN "${QX57RV_QMAKE}" DIRECTORY)
find_program(QX57RV_WINDEPLOYQT windeployqt HINTS "${QX57RV_QT_BIN}" REQUIRED)
# At install time, into the folder being installed (CPack's staging folder
# too). The SQL drivers come with Qt Sql: SQLite for the production records,
# PostgreSQL where a line shares a database (its client DLLs must be on the
# PATH of the bench PC). windeployqt also adds the compiler's runtime: the
# MinGW DLLs, or with MSVC the Visual C++ redistributable's installer.
install(CODE "
    execute_process(
        COMMAND \"${QX57RV_WINDEPLOYQT}\" --release --no-translations
                \"\${CMAKE_INSTALL_PREFIX}/bin/qx57rv-config.exe\"
                \"\${CMAKE_INSTALL_PREFIX}/bin/qx57rv-cli.exe\"
        COMMAND_ERROR_IS_FATAL ANY)
")
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "QX57RV Config")
set(CPACK_PACKAGE_VENDOR "QX57")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configures, calibrates and monitors QX57-RV measurement boards")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "QX57RV Config")
set(CPACK_PACKAGE_EXECUTABLES "qx57rv-config;QX57RV Config")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH ON)
# WiX needs one fixed upgrade code, so that a new version replaces the old.
set(CPACK_WIX_UPGRADE_GUID "6F1C7A52-3E0B-4C1D-9A57-2B8E5D57A0C1")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
