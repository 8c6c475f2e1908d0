# Installs the build into PREFIX and checks the layout and that the installed program runs.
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
file(READ "${PREFIX}/${DATADIR}/applications/pelmar41.desktop" desktop)
if(NOT desktop MATCHES "\nExec=pelmar41\n" OR NOT desktop MATCHES "\nIcon=pelmar41\n")
  message(FATAL_ERROR "the desktop file does not start pelmar41 with its icon")
endif()
file(REMOVE_RECURSE "${PREFIX}")
