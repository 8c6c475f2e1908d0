# Tests of the application shell: the real widgets on the offscreen platform, and the command line.

# Helpers any widget test can use: main() with an offscreen QApplication and private settings,
# a recorder of the program's messages and a watcher that acts on modal dialogs.
add_library(pelmar41_gui_test_support STATIC
  ${CMAKE_SOURCE_DIR}/tests/app/GuiTestMain.cpp
  ${CMAKE_SOURCE_DIR}/tests/app/GuiTestSupport.cpp
  ${CMAKE_SOURCE_DIR}/tests/app/GuiTestSupport.h)
target_include_directories(pelmar41_gui_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_gui_test_support
  PUBLIC pelmar41_gui GTest::gtest Qt6::Test
  PRIVATE pelmar41_warnings)

add_executable(test_app
  ${CMAKE_SOURCE_DIR}/tests/app/GuiTestSupportTest.cpp
  ${CMAKE_SOURCE_DIR}/tests/app/MessageDlgTest.cpp
  ${CMAKE_SOURCE_DIR}/tests/app/ShellTest.cpp)
target_link_libraries(test_app PRIVATE pelmar41_gui_test_support pelmar41_warnings)
gtest_discover_tests(test_app DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS app)

add_executable(test_app_cli ${CMAKE_SOURCE_DIR}/tests/app/CommandLineTest.cpp)
target_compile_definitions(test_app_cli PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>"
                                                PELMAR41_VERSION="${PROJECT_VERSION}")
target_link_libraries(test_app_cli PRIVATE Qt6::Core GTest::gtest_main pelmar41_warnings)
add_dependencies(test_app_cli pelmar41)
gtest_discover_tests(test_app_cli DISCOVERY_MODE PRE_TEST PROPERTIES LABELS app)

# `cmake --install` lays out the executable, its link, the desktop file and the icons.
add_test(NAME app_install
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
          -DPREFIX=${CMAKE_BINARY_DIR}/install-check
          -DBINDIR=${CMAKE_INSTALL_BINDIR} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
          -DDATADIR=${CMAKE_INSTALL_DATADIR}
          -P ${CMAKE_SOURCE_DIR}/tests/app/InstallCheck.cmake)
set_tests_properties(app_install PROPERTIES LABELS app)
