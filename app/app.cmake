# Application shell: the frame, the view with its command table, the dialogs of the shell, the
# message dialog, and the pelmar41 executable. Included after every other area's fragment.

add_library(pelmar41_gui STATIC
  app/AppIdentity.h
  app/CAboutDlg.cpp app/CAboutDlg.h
  app/CCmdTarget.h
  app/CMainFrame.cpp app/CMainFrame.h
  app/CTavrinApp.cpp app/CTavrinApp.h
  app/CTavrinDoc.h
  app/CTavrinView.cpp app/CTavrinView.h
  app/CommandIds.h
  app/CommandLine.cpp app/CommandLine.h
  app/DialogUnits.h
  app/Subcommands.cpp
  app/ViewReportCommands.cpp
  app/ViewSettings.cpp app/ViewSettings.h
  app/ViewUploadCommands.cpp
  upload/CMessageDlg.cpp upload/CMessageDlg.h
  reports/ReportTables.h
)
target_include_directories(pelmar41_gui PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(pelmar41_gui PUBLIC PELMAR41_VERSION="${PROJECT_VERSION}")
target_link_libraries(pelmar41_gui
  PUBLIC Qt6::Widgets Qt6::PrintSupport
  PRIVATE pelmar41_warnings)
# The other areas' libraries, as far as they exist.
foreach(_part pelmar41_protocol pelmar41_link pelmar41_engine pelmar41_forms
              pelmar41_upload_ui pelmar41_reports_ui)
  if(TARGET ${_part})
    target_link_libraries(pelmar41_gui PUBLIC ${_part})
  endif()
endforeach()
qt_add_resources(pelmar41_gui pelmar41_icons PREFIX /pelmar41 BASE res FILES res/pelmar41.png)

add_executable(pelmar41 app/main.cpp)
target_link_libraries(pelmar41 PRIVATE pelmar41_gui pelmar41_warnings)

# Installed layout: the executable and the files that lie beside it (report templates) share
# one folder under lib/; bin/pelmar41 is a link to it, the program finds its templates through
# its real location.
set(PELMAR41_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/pelmar41)
install(TARGETS pelmar41 RUNTIME DESTINATION ${PELMAR41_INSTALL_APPDIR})
install(DIRECTORY ${PELMAR41_BIN_DIR}/ DESTINATION ${PELMAR41_INSTALL_APPDIR}
        FILES_MATCHING PATTERN "*.xls")
file(RELATIVE_PATH _pelmar41_link_target /${CMAKE_INSTALL_BINDIR} /${PELMAR41_INSTALL_APPDIR}/pelmar41)
install(CODE "
  set(_bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bindir}\")
  file(CREATE_LINK \"${_pelmar41_link_target}\" \"\${_bindir}/pelmar41\" SYMBOLIC)
  message(STATUS \"Installing: \${_bindir}/pelmar41 -> ${_pelmar41_link_target}\")
")
install(FILES res/pelmar41.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/pelmar41.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES res/pelmar41.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
