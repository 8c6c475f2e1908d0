# Tests of the four reports: each built from small tables, exported and read back with openpyxl.
include(GoogleTest)
if(TARGET pelmar41_forms AND TARGET pelmar41_xlsx_test_support)
  add_executable(test_forms
    forms/Expected.h
    forms/FormsTestSupport.cpp forms/FormsTestSupport.h
    forms/ExceptionalEventsReportTest.cpp
    forms/ComplianceAssessmentReportTest.cpp
    forms/SummaryReportsTest.cpp)
  target_link_libraries(test_forms PRIVATE pelmar41_forms pelmar41_xlsx_test_support
                        GTest::gtest_main pelmar41_warnings)
  set_target_properties(test_forms PROPERTIES AUTOMOC OFF)
  add_dependencies(test_forms pelmar41_templates)
  gtest_discover_tests(test_forms DISCOVERY_MODE PRE_TEST PROPERTIES LABELS forms)
endif()
