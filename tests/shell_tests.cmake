# Main window shell and resource bundle.
kw_add_qtest(test_shell test_shell.cpp LIBS kw_testwindow LABELS shell)
