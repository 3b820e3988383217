# The tests' scratch folders (TMPDIR) live under one root per build: emptied
# before the tests and after them by the two fixtures below, so a test that
# was killed (by a timeout, say) leaves nothing behind once the run ends,
# and a run that was itself cut short is cleared by the next. A RAM file
# system when the machine has room in one: the crash tests flush thousands
# of times, and a flush there costs nothing while what a SIGKILL leaves is
# the same. Otherwise a folder in the build tree.
if(NOT DEFINED TOLVA_TEST_TMPDIR)
  set(test_tmp_parent "${CMAKE_BINARY_DIR}")
  if(IS_DIRECTORY /dev/shm)
    execute_process(COMMAND df -Pk /dev/shm OUTPUT_VARIABLE shm_df RESULT_VARIABLE shm_rc ERROR_QUIET)
    if(shm_rc EQUAL 0 AND shm_df MATCHES "\n[^ ]+ +[0-9]+ +[0-9]+ +([0-9]+)")
      if(CMAKE_MATCH_1 GREATER 2000000) # kilobytes: the parallel crash tests' files with room to spare
        set(test_tmp_parent /dev/shm)
      endif()
    endif()
  endif()
  set(TOLVA_TEST_TMPDIR "${test_tmp_parent}"
      CACHE PATH "Folder that holds the tests' scratch root (a folder of their own, emptied before and after a run)")
endif()
# The root is always a folder of the tests' own inside it, named after the
# build directory, so emptying it can never touch anything else.
string(SHA1 build_id "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${build_id}" 0 12 build_id)
set(TOLVA_TEST_TMPROOT "${TOLVA_TEST_TMPDIR}/tolva-tests-${build_id}")
add_test(NAME tolva_test_tmpdir_setup
         COMMAND ${CMAKE_COMMAND} -DROOT=${TOLVA_TEST_TMPROOT} -P ${CMAKE_CURRENT_LIST_DIR}/TestTempRoot.cmake)
add_test(NAME tolva_test_tmpdir_cleanup
         COMMAND ${CMAKE_COMMAND} -DROOT=${TOLVA_TEST_TMPROOT} -DREMOVE_ONLY=ON
                 -P ${CMAKE_CURRENT_LIST_DIR}/TestTempRoot.cmake)
set_tests_properties(tolva_test_tmpdir_setup PROPERTIES FIXTURES_SETUP tolva_tmpdir)
set_tests_properties(tolva_test_tmpdir_cleanup PROPERTIES FIXTURES_CLEANUP tolva_tmpdir)

# Two watchdogs, the inner one first. Qt Test's ends a program stuck past
# QTEST_FUNCTION_TIMEOUT and names the function it is in, with a stack
# trace. Qt 6.4's watchdog is not restarted between functions (two functions
# of 3 s each end at 5 s), so it bounds the whole program: the slowest, the
# crash tests under the sanitizers, take about two minutes on a loaded
# machine, and nine minutes means a hang. CTest's TIMEOUT sits above it, for
# a hang outside Qt Test's reach, so Qt's report comes first whenever it can.
set(TOLVA_QTEST_FUNCTION_TIMEOUT_MS 540000)
set(TOLVA_CTEST_TIMEOUT_S 600)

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
  set(env "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0;TMPDIR=${TOLVA_TEST_TMPROOT}"
          "QTEST_FUNCTION_TIMEOUT=${TOLVA_QTEST_FUNCTION_TIMEOUT_MS}")
  if(TOLVA_SANITIZE)
    # Leaks inside the system's own libraries (fontconfig's caches, Qt's
    # plugin loader) are not ours; everything else is reported.
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  endif()
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${TOLVA_CTEST_TIMEOUT_S}
                                             FIXTURES_REQUIRED tolva_tmpdir)
endfunction()
