# Drive access: pass-through, drive reads, device list and space, against the fake drive.
kw_add_qtest(test_ata test_ata.cpp LABELS drive)
# The once-only warning is per process, so it has a process of its own.
kw_add_qtest(test_sensewarning test_sensewarning.cpp LABELS drive)
kw_add_qtest(test_drivereads test_drivereads.cpp LABELS drive)
kw_add_qtest(test_devices test_devices.cpp LABELS drive)
kw_add_qtest(test_fakedrive test_fakedrive.cpp LABELS drive)
