gs_add_test(tst_AppContext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_AppContext.cpp LIBS gs_app_models)
gs_add_test(tst_LinkRecords SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_LinkRecords.cpp LIBS gs_app_models)
gs_add_test(tst_IsoDateTime SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_IsoDateTime.cpp LIBS gs_app_models)
gs_add_test(tst_ContextMessageScan SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ContextMessageScan.cpp LIBS gs_app_models)
