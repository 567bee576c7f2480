gs_add_test(tst_ServiceLogSender SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceLogSender.cpp
    LIBS gs_app_services Qt6::HttpServer)
