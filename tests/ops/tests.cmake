# The operations dashboard's queries against the log lines the program really writes.
gs_add_test(tst_OpsDashboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_OpsDashboard.cpp
    LIBS gs_app_services gs_app_configs)
