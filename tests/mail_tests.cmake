# The test mail, against a real SMTP server on 127.0.0.1 that each test starts.
find_package(Qt5 REQUIRED COMPONENTS Network)
kw_add_qtest(test_testmail test_testmail.cpp LIBS kw_testwindow Qt5::Network LABELS mail)
target_compile_definitions(test_testmail PRIVATE
  KW_SMTP_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/support/smtpserver.py")

kw_add_qtest(test_curlondemand test_curlondemand.cpp LIBS kw_tools LABELS mail)
target_include_directories(test_curlondemand PRIVATE
  $<TARGET_PROPERTY:PkgConfig::CURL,INTERFACE_INCLUDE_DIRECTORIES>)
