# The report templates: workbooks in the XML Spreadsheet 2003 format holding each report's page
# layout. They lie beside the executable, as built (copied into PELMAR41_BIN_DIR) and as installed
# (app/app.cmake installs every *.xls of that folder beside the executable).
set(PELMAR41_TEMPLATES
  "Exceptional Interlock Events.xls"
  "Compliance Assessment Reports.xls"
  "Montyly Summary Report.xls"
  "Cumulative Montyly Summary Report.xls"
)
set(_pelmar41_template_copies)
foreach(_template IN LISTS PELMAR41_TEMPLATES)
  add_custom_command(
    OUTPUT "${PELMAR41_BIN_DIR}/${_template}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PELMAR41_BIN_DIR}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/res/${_template}"
            "${PELMAR41_BIN_DIR}/${_template}"
    DEPENDS "${CMAKE_SOURCE_DIR}/res/${_template}"
    COMMENT "Report template ${_template}"
    VERBATIM)
  list(APPEND _pelmar41_template_copies "${PELMAR41_BIN_DIR}/${_template}")
endforeach()
add_custom_target(pelmar41_templates ALL DEPENDS ${_pelmar41_template_copies})
if(TARGET pelmar41_engine)
  add_dependencies(pelmar41_engine pelmar41_templates)
endif()
