# Rules and file helpers of the health subsystem that need no widget.
kw_add_qtest(test_healthrules test_healthrules.cpp LIBS kw_health LABELS health)
kw_add_qtest(test_plainfile test_plainfile.cpp LIBS kw_files LABELS health)
