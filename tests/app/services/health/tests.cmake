gs_add_test(tst_ServiceConnectionHealth SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceConnectionHealth.cpp
    LIBS gs_app_services)
gs_add_test(tst_OrderStaleMark SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_OrderStaleMark.cpp
    LIBS gs_app_services)
