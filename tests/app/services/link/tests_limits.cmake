# The message listener against oversized, deeply nested and personal bodies (no broker).
gs_add_test(tst_ServiceRabbitLimits
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceRabbitLimits.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LinkTestEnvironment.h
    LIBS gs_app_services gs_fakes)
target_include_directories(tst_ServiceRabbitLimits PRIVATE ${CMAKE_CURRENT_LIST_DIR})
