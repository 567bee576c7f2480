# The design overlay tool against a Figma API stub on loopback.
gs_add_test(tst_ToolsFigma SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ToolsFigma.cpp
    LIBS gs_support gs_fakes)
