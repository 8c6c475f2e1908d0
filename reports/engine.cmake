# The report engine: workbook model, automation objects, template reader, .xlsx export, showing
# the workbook on the desktop, the report frame and the month list. Qt Core only.
add_library(pelmar41_engine STATIC
  reports/Automation.cpp
  reports/DesktopViewer.cpp
  reports/MonthList.cpp
  reports/ReportFrame.cpp
  reports/RowHeights.cpp reports/RowHeights.h
  reports/SheetLayout.cpp
  reports/WorkbookModel.cpp
  reports/XlsxExport.cpp
)
target_include_directories(pelmar41_engine PUBLIC ${CMAKE_SOURCE_DIR}/reports)
target_link_libraries(pelmar41_engine
  PUBLIC Qt6::Core
  PRIVATE PkgConfig::XLSXWRITER pelmar41_warnings)
set_target_properties(pelmar41_engine PROPERTIES AUTOMOC OFF)
