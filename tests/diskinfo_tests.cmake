# Tests of this area; add targets with kw_add_qtest.
kw_add_qtest(test_roundgauge test_roundgauge.cpp LIBS kw_app LABELS diskinfo)
kw_add_qtest(test_diskinfomenu test_diskinfomenu.cpp LIBS kw_app LABELS diskinfo)
