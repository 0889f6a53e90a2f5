# Tests of this area; add targets with kw_add_qtest.
kw_add_qtest(test_smarttables test_smarttables.cpp LIBS kw_app)
kw_add_qtest(test_smartexport test_smartexport.cpp LIBS kw_app kw_testdialogs)
kw_add_qtest(test_smartdecode test_smartdecode.cpp LIBS kw_app)
kw_add_qtest(test_smartmenu test_smartmenu.cpp LIBS kw_app)
