# Real-kernel test: the drive layer and the program's main window under qemu against
# emulated SATA drives and a virtio SCSI disk. Skipped (77) where qemu or a kernel is
# missing; CI installs both.
add_library(vm_checks STATIC vm/vmchecks.cpp vm/vmchecks.h)
target_include_directories(vm_checks PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/vm)
target_link_libraries(vm_checks PUBLIC Qt5::Core)
kw_strict_warnings(vm_checks)

add_executable(vm_check vm/vm_check.cpp)
target_link_libraries(vm_check PRIVATE vm_checks kw_drive PkgConfig::BLKID)
kw_strict_warnings(vm_check)

# Links what the program links.
add_executable(vm_window_check vm/vm_window_check.cpp)
target_include_directories(vm_window_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(vm_window_check PRIVATE vm_checks kw_app)
kw_strict_warnings(vm_window_check)

# The window loads the offscreen platform and, for its icon, the ICO image format.
add_test(NAME vm
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/vm/run_vm.sh $<TARGET_FILE:vm_check>
          $<TARGET_FILE:vm_window_check> ${CMAKE_CURRENT_BINARY_DIR}/vm-work
          $<TARGET_FILE:Qt5::QOffscreenIntegrationPlugin> $<TARGET_FILE:Qt5::QICOPlugin>)
set_tests_properties(vm PROPERTIES LABELS vm TIMEOUT 900 SKIP_RETURN_CODE 77)
