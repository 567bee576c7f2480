gs_add_test(tst_SecretStore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SecretStore.cpp LIBS gs_support)
# The keyring round trip against a real Secret Service in a private D-Bus session and HOME,
# where the tools for one are installed; there it must not skip.
find_program(GS_DBUS_RUN_SESSION dbus-run-session)
find_program(GS_GNOME_KEYRING_DAEMON gnome-keyring-daemon)
if(GS_DBUS_RUN_SESSION AND GS_GNOME_KEYRING_DAEMON)
    add_test(NAME tst_SecretStore_keyring
        COMMAND ${GS_DBUS_RUN_SESSION} -- sh -c "home=$(mktemp -d) && export HOME=\"$home\" XDG_DATA_HOME=\"$home/.local/share\" && mkdir -p \"$HOME/.cache\" \"$XDG_DATA_HOME\" && printf pass | \"$1\" --unlock --components=secrets >/dev/null && \"$0\" keychainRoundTrip; rc=$?; rm -rf \"$home\"; exit $rc" $<TARGET_FILE:tst_SecretStore> ${GS_GNOME_KEYRING_DAEMON})
    set_tests_properties(tst_SecretStore_keyring PROPERTIES TIMEOUT 60
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GS_REQUIRE_KEYRING=1")
endif()
gs_add_test(tst_SecretChunkedBackend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_SecretChunkedBackend.cpp
    LIBS gs_support)
