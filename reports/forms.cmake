# The four reports as their paper forms give them, and the `pelmar41 report` subcommand.
add_library(pelmar41_forms STATIC
  reports/FormTables.cpp reports/FormTables.h
  reports/SummaryForm.cpp reports/SummaryForm.h
  reports/ReportForms.cpp reports/ReportForms.h
  reports/ExceptionalEventsReport.cpp
  reports/ComplianceAssessmentReport.cpp
  reports/MonthlySummaryReport.cpp
  reports/CumulativeMonthlySummaryReport.cpp
  reports/ReportCommand.cpp reports/ReportCommand.h
  reports/ReportShowHook.cpp reports/ReportShowHook.h
)
target_include_directories(pelmar41_forms PUBLIC ${CMAKE_SOURCE_DIR}/reports ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_forms
  PUBLIC pelmar41_engine pelmar41_protocol Qt6::Core
  PRIVATE pelmar41_warnings)
set_target_properties(pelmar41_forms PROPERTIES AUTOMOC OFF)
