gs_add_test(tst_Registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_Registry.cpp LIBS gs_registry)
