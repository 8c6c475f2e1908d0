# The month selection dialog.
add_library(pelmar41_reports_ui STATIC reports/CMonthSelectDlg.cpp reports/CMonthSelectDlg.h)
target_include_directories(pelmar41_reports_ui PUBLIC ${CMAKE_SOURCE_DIR}/reports ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_reports_ui PUBLIC Qt6::Widgets pelmar41_engine PRIVATE pelmar41_warnings)
