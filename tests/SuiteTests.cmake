# Read by ctest before it runs the tests: lists the suites of one test program and adds a test
# for each, which runs the suite's cases in one process. Starting a sanitized Qt program costs
# more than most single cases, so a process per case would spend the run on start-ups.
# Set by the including file: VELTAR_SUITE_PROGRAM (the test program), VELTAR_SUITE_PREFIX.
if(NOT EXISTS "${VELTAR_SUITE_PROGRAM}")
  add_test("${VELTAR_SUITE_PREFIX}_NOT_BUILT" "${VELTAR_SUITE_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${VELTAR_SUITE_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  # A program that cannot list its cases still gets a test, which fails with its output.
  add_test("${VELTAR_SUITE_PREFIX}_LIST_FAILED" "${VELTAR_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suites start in the first column and end with a dot; their cases are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${VELTAR_SUITE_PREFIX}.${suite}" "${VELTAR_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${VELTAR_SUITE_PREFIX}.${suite}" PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
endforeach()
