# The main window as the program builds it.
kw_add_qtest(test_mainwindow test_mainwindow.cpp LIBS kw_testwindow LABELS mainwindow)
