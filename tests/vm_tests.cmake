# Real-kernel test: the drive layer under qemu against emulated SATA drives and a virtio
# SCSI disk. Skipped (77) where qemu or a kernel is missing; CI installs both.
add_executable(vm_check vm/vm_check.cpp)
target_link_libraries(vm_check PRIVATE kw_drive PkgConfig::BLKID Qt5::Core)
kw_strict_warnings(vm_check)
add_test(NAME vm
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/vm/run_vm.sh $<TARGET_FILE:vm_check>
          ${CMAKE_CURRENT_BINARY_DIR}/vm-work)
set_tests_properties(vm PROPERTIES LABELS vm TIMEOUT 900 SKIP_RETURN_CODE 77)
