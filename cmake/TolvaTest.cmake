# tolva_add_test(<path to test_<name>.cpp>)
# Builds one Qt Test program named after the file and registers it with CTest.
# A test that includes window code (a ui/ or app/ header, or the window test
# helpers) links the windows; every other test links the core alone.
# Every test runs without a display and in a scratch HOME, so nothing on the
# developer's machine is touched.
function(tolva_add_test source)
  get_filename_component(name ${source} NAME_WE)
  get_filename_component(dir ${source} DIRECTORY)
  get_filename_component(sub ${dir} NAME)
  set(target ${sub}_${name})
  add_executable(${target} ${source})
  file(STRINGS ${source} window_includes REGEX "#include \"(.*/ui/|app/|support/mainwindowrig|support/windowtesting)")
  if(window_includes)
    target_link_libraries(${target} PRIVATE tolva_testsupport_gui)
  else()
    target_link_libraries(${target} PRIVATE tolva_testsupport_core)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0"
    TIMEOUT 600)
endfunction()
