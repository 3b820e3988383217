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
    tolva_pch_reuse(${target} tolva_testsupport_gui_pch)
  else()
    target_link_libraries(${target} PRIVATE tolva_testsupport_core)
    tolva_pch_reuse(${target} tolva_testsupport_core)
  endif()
  # A test's moc output is included by the test itself, so the file AUTOMOC
  # adds is empty; with the header it would spend seconds loading it.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${target} COMMAND ${target})
  set(env "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0")
  if(TOLVA_SANITIZE)
    # Leaks inside the system's own libraries (fontconfig's caches, Qt's
    # plugin loader) are not ours; everything else is reported.
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  endif()
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
