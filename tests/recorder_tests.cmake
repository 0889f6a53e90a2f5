# The recorder thread and its alert checks; scripts/test --tsan runs them (label recorder)
# under ThreadSanitizer.
kw_add_qtest(test_alertcheck test_alertcheck.cpp LIBS kw_health LABELS recorder)
kw_add_qtest(test_healthrecoder test_healthrecoder.cpp LIBS kw_health LABELS recorder)
add_custom_target(recorder_tests DEPENDS test_alertcheck test_healthrecoder)
set_property(TEST test_alertcheck test_healthrecoder APPEND PROPERTY ENVIRONMENT
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tsan.supp")
