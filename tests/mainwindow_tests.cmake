# The main window as the program builds it.
kw_add_qtest(test_mainwindow test_mainwindow.cpp LIBS kw_testwindow LABELS mainwindow)
# The window's side of the recorder: the alert box's hold, the unit, dropped rollovers.
kw_add_qtest(test_recorderlink test_recorderlink.cpp LIBS kw_testwindow LABELS mainwindow)
