# Signals: the program, and a program built like it over a fake drive bus and the
# stand-in hdparm and time, signalled as children.
add_executable(kw_quitprogram quit/quitprogram.cpp)
target_link_libraries(kw_quitprogram PRIVATE kw_app kw_testsupport)
kw_strict_warnings(kw_quitprogram)

kw_add_qtest(test_quitsignals test_quitsignals.cpp LIBS kw_tools Qt5::Widgets LABELS signals)
target_compile_definitions(test_quitsignals PRIVATE ${KW_ERASE_DEFINES}
  KW_QUIT_PROGRAM="$<TARGET_FILE:kw_quitprogram>"
  KW_PROGRAM="$<TARGET_FILE:kestrelwatch>")
add_dependencies(test_quitsignals kw_quitprogram kestrelwatch)
