# The health page, its files and its chart.
kw_add_qtest(test_healthmenu test_healthmenu.cpp LIBS kw_app LABELS health)
kw_add_qtest(test_healthfiles test_healthfiles.cpp LIBS kw_app kw_testdialogs LABELS health)
kw_add_qtest(test_healthchart test_healthchart.cpp LIBS kw_app LABELS health)
