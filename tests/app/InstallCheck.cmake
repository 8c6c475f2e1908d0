# Installs the build into PREFIX and checks the layout, that the installed program runs, and that
# it finds the report templates installed beside it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
        "${LIBDIR}/pelmar41/pelmar41"
        "${BINDIR}/pelmar41"
        "${DATADIR}/applications/pelmar41.desktop"
        "${DATADIR}/icons/hicolor/256x256/apps/pelmar41.png"
        "${DATADIR}/icons/hicolor/scalable/apps/pelmar41.svg")
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
if(NOT IS_SYMLINK "${PREFIX}/${BINDIR}/pelmar41")
  message(FATAL_ERROR "${BINDIR}/pelmar41 is not a link to the program")
endif()
execute_process(COMMAND "${PREFIX}/${BINDIR}/pelmar41" --version
                RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out MATCHES "^Pelmar41 ")
  message(FATAL_ERROR "the installed pelmar41 --version gave ${result}: ${out}")
endif()
# The four report templates lie beside the installed program ...
foreach(template
        "Exceptional Interlock Events.xls"
        "Compliance Assessment Reports.xls"
        "Montyly Summary Report.xls"
        "Cumulative Montyly Summary Report.xls")
  if(NOT EXISTS "${PREFIX}/${LIBDIR}/pelmar41/${template}")
    message(FATAL_ERROR "not installed beside the program: ${template}")
  endif()
endforeach()
# ... and the installed command finds them from any working folder, through its link.
set(elsewhere "${PREFIX}/elsewhere")
file(MAKE_DIRECTORY "${elsewhere}")
file(WRITE "${elsewhere}/log.txt"
     "ALCOHOL INTERLOCK                \r\n"
     "C INTERLOCK S/N: P41A00000012345\r\n"
     "Z2025-03-14 08:15:02 BP 0.023mg/L +23.5C\r\n")
execute_process(COMMAND "${PREFIX}/${BINDIR}/pelmar41" report exceptional --log log.txt
                        --out report.xlsx
                WORKING_DIRECTORY "${elsewhere}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS "${elsewhere}/report.xlsx")
  message(FATAL_ERROR "the installed pelmar41 report gave ${result}: ${out}${err}")
endif()
file(READ "${elsewhere}/report.xlsx" zipStart LIMIT 4 HEX)
if(NOT zipStart STREQUAL "504b0304")
  message(FATAL_ERROR "the installed pelmar41 report wrote no .xlsx (it starts ${zipStart})")
endif()
file(READ "${PREFIX}/${DATADIR}/applications/pelmar41.desktop" desktop)
if(NOT desktop MATCHES "\nExec=pelmar41\n" OR NOT desktop MATCHES "\nIcon=pelmar41\n")
  message(FATAL_ERROR "the desktop file does not start pelmar41 with its icon")
endif()
file(REMOVE_RECURSE "${PREFIX}")
