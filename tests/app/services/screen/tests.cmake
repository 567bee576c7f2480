gs_add_test(tst_ServiceDisplayScale
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceDisplayScale.cpp
    LIBS gs_app_services)
gs_add_test(tst_ServiceAssets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceAssets.cpp
    LIBS gs_app_services)
gs_add_test(tst_ServiceDishImages
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ServiceDishImages.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DishImageTestServer.h
    LIBS gs_app_services gs_fakes)
gs_add_test(tst_DishImageProvider
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_DishImageProvider.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DishImageTestServer.h
    LIBS gs_app gs_fakes Qt6::Quick)
foreach(t tst_ServiceDisplayScale tst_ServiceAssets tst_ServiceDishImages tst_DishImageProvider)
    target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endforeach()
