# What an installed tree holds: the program, its assets beside it (it looks for
# "<program folder>/assets"), the third-party notices, and where the platform allows the Qt
# libraries and QML modules it needs. `cmake --install <build> --prefix <folder>` makes it;
# `cpack` in the build folder packs it (a .tar.gz on Linux, an NSIS installer on Windows).
include(GNUInstallDirs)

install(TARGETS guest-screen
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(DIRECTORY "${GS_ASSETS_DIR}/" DESTINATION "${CMAKE_INSTALL_BINDIR}/assets"
    COMPONENT program)
install(FILES "${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES.txt"
    DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)

# Qt's deployment: on Windows (shared Qt from vcpkg) it runs windeployqt, which copies the Qt
# DLLs, the plug-ins and the QML modules the QML files import, and writes qt.conf. Qt 6.4
# cannot deploy the runtime on Linux: there the installed program uses the system's Qt
# (Debian's packages, listed in README.md), and the script only says so. Our own QML modules
# are linked into the program, so there is nothing of ours to deploy.
qt_generate_deploy_qml_app_script(
    TARGET guest-screen
    FILENAME_VARIABLE GS_DEPLOY_SCRIPT
    NO_UNSUPPORTED_PLATFORM_ERROR)
install(SCRIPT "${GS_DEPLOY_SCRIPT}" COMPONENT program)

if(WIN32)
    # windeployqt knows only Qt's own DLLs: rabbitmq-c, libqrencode, zint and QtKeychain come
    # from the dependency scan, out of the folders the program was linked from.
    install(CODE [[
        file(GET_RUNTIME_DEPENDENCIES
            EXECUTABLES "$<TARGET_FILE:guest-screen>"
            RESOLVED_DEPENDENCIES_VAR gs_resolved
            UNRESOLVED_DEPENDENCIES_VAR gs_unresolved
            PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
            POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*" ".*/Qt6[^/]*\\.dll$"
            DIRECTORIES "$<TARGET_FILE_DIR:guest-screen>" $ENV{PATH})
        foreach(gs_dll IN LISTS gs_resolved)
            file(INSTALL "${gs_dll}" DESTINATION "${CMAKE_INSTALL_PREFIX}/bin")
        endforeach()
    ]] COMPONENT program)
endif()

set(CPACK_PACKAGE_NAME "guest-screen")
set(CPACK_PACKAGE_VENDOR "GuestScreen")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Customer-facing guest screen beside a point-of-sale terminal")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "GuestScreen")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES.txt")
# Written as given into CPack's configuration: the NSIS lines below keep their backslashes.
set(CPACK_VERBATIM_VARIABLES ON)
if(WIN32)
    set(CPACK_GENERATOR "NSIS")
    set(CPACK_NSIS_PACKAGE_NAME "Guest screen")
    set(CPACK_NSIS_DISPLAY_NAME "Guest screen ${PROJECT_VERSION}")
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\guest-screen.exe")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # A silent install ("/S") of many tills: a guest-screen.ini lying beside the installer is
    # copied beside the program, where the program reads it first. An upgrade without one
    # keeps the file already there (the uninstaller leaves it).
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  IfFileExists "$EXEDIR\guest-screen.ini" 0 +2
    CopyFiles /SILENT "$EXEDIR\guest-screen.ini" "$INSTDIR\bin"
]])
    set(CPACK_NSIS_CREATE_ICONS_EXTRA [[
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Guest screen.lnk" "$INSTDIR\bin\guest-screen.exe"
]])
    set(CPACK_NSIS_DELETE_ICONS_EXTRA [[
  Delete "$SMPROGRAMS\$MUI_TEMP\Guest screen.lnk"
]])
else()
    set(CPACK_GENERATOR "TGZ")
    set(CPACK_SYSTEM_NAME "linux-${CMAKE_SYSTEM_PROCESSOR}")
endif()
include(CPack)
