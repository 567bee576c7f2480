# Authentication, the payloads service and the launch argument against stub services.
gs_add_test(tst_ServiceAuth SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceAuth.cpp LIBS gs_app_services gs_app_configs gs_fakes)
gs_add_test(tst_AppLaunchArgument SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppLaunchArgument.cpp LIBS gs_app_services gs_fakes)
