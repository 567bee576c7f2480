# The shell scripts' own behaviour (no build products needed).
find_program(GS_BASH bash)
find_program(GS_SETSID setsid)
if(GS_BASH AND GS_SETSID)
    add_test(NAME tst_run_group
        COMMAND ${GS_BASH} ${CMAKE_CURRENT_LIST_DIR}/tst_run_group.sh ${CMAKE_SOURCE_DIR})
    set_tests_properties(tst_run_group PROPERTIES TIMEOUT 60 LABELS "scripts")
endif()

# The installed tree and the package (needs the program built).
if(GS_BASH)
    add_test(NAME tst_install
        COMMAND ${GS_BASH} ${CMAKE_CURRENT_LIST_DIR}/tst_install.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(tst_install PROPERTIES TIMEOUT 240 LABELS "scripts;install")
endif()
