gs_add_test(tst_DesignConverters SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DesignConverters.cpp
    LIBS gs_app_plume_text)
gs_add_test(tst_DesignConfig SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DesignConfig.cpp
    LIBS gs_app_plume)
gs_add_test(tst_ServicePlumeDesign SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServicePlumeDesign.cpp
    LIBS gs_app_plume_text)
gs_add_test(tst_ServicePlumeBuildConfig
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServicePlumeBuildConfig.cpp
    LIBS gs_app_plume Qt6::HttpServer)
gs_add_test(tst_ServicePlumeDebug SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServicePlumeDebug.cpp
    LIBS gs_app_plume)
