# The tools page and its settings file.
kw_add_qtest(test_toolsmenu test_toolsmenu.cpp LIBS kw_app LABELS tools)
kw_add_qtest(test_toolsettings test_toolsettings.cpp LIBS kw_app LABELS tools)
