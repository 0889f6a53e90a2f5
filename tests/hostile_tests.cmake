# Drives with hostile text fields, through the whole main window.
kw_add_qtest(test_hostiledrives test_hostiledrives.cpp LIBS kw_testwindow kw_testdialogs
  LABELS hostile)
# Drive and file text shown as plain text, in labels and boxes.
kw_add_qtest(test_plaintext test_plaintext.cpp LIBS kw_testwindow LABELS hostile)
