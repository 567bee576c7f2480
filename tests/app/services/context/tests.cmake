gs_add_test(tst_ServiceAppContext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceAppContext.cpp
    LIBS gs_app_services)
