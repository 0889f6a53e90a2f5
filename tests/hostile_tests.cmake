# Drives with hostile text fields, through the whole main window.
kw_add_qtest(test_hostiledrives test_hostiledrives.cpp LIBS kw_testwindow kw_testdialogs
  LABELS hostile)
