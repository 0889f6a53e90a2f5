# Secure erase: command lines and rules, the sequence and the start slot, over the
# stand-in hdparm and time of erase/standin.sh and reports of the real hdparm.
set(KW_ERASE_DEFINES
  KW_ERASE_STANDIN="${CMAKE_CURRENT_SOURCE_DIR}/erase/standin.sh"
  KW_ERASE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/erase")

kw_add_qtest(test_erasecommands test_erasecommands.cpp LIBS kw_tools LABELS erase)
target_compile_definitions(test_erasecommands PRIVATE ${KW_ERASE_DEFINES})

kw_add_qtest(test_erasesequence test_erasesequence.cpp LIBS kw_tools LABELS erase)
target_compile_definitions(test_erasesequence PRIVATE ${KW_ERASE_DEFINES})

kw_add_qtest(test_eraseslot test_eraseslot.cpp LIBS kw_testwindow LABELS erase)
target_compile_definitions(test_eraseslot PRIVATE ${KW_ERASE_DEFINES})
