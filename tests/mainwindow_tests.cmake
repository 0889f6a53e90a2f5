# The main window as the program builds it.
kw_add_qtest(test_mainwindow test_mainwindow.cpp LIBS kw_testwindow LABELS mainwindow)
# The window's side of the recorder: the alert box's hold, the unit, dropped rollovers, failures said.
kw_add_qtest(test_recorderlink test_recorderlink.cpp LIBS kw_testwindow LABELS mainwindow)
# Failed saves, appends and exports of the window's slots and the recorder, each said.
kw_add_qtest(test_savefailures test_savefailures.cpp LIBS kw_testwindow kw_testdialogs LABELS mainwindow)
