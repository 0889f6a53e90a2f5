# System-details page: row rules over captured outputs, the page over stand-in
# commands (sysdetails/standin.sh), the real commands and fake drives.
kw_add_qtest(test_machinedetails test_machinedetails.cpp LIBS kw_app LABELS sysdetails)

# Plays a command that survives its kill; built without sanitizers, since it
# traces itself and ends without running any exit handler of theirs.
add_executable(kw_unkillable sysdetails/unkillable.cpp)
kw_strict_warnings(kw_unkillable)
target_compile_options(kw_unkillable PRIVATE -fno-sanitize=all)
target_link_options(kw_unkillable PRIVATE -fno-sanitize=all)

kw_add_qtest(test_sysdetailsmenu test_sysdetailsmenu.cpp LIBS kw_testwindow LABELS sysdetails)
target_compile_definitions(test_sysdetailsmenu PRIVATE
  KW_STANDIN="${CMAKE_CURRENT_SOURCE_DIR}/sysdetails/standin.sh"
  KW_UNKILLABLE="$<TARGET_FILE:kw_unkillable>")
add_dependencies(test_sysdetailsmenu kw_unkillable)

# Command output limits and the search path of every command.
kw_add_qtest(test_commands test_commands.cpp LIBS kw_app LABELS sysdetails)
