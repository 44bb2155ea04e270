# Run as a script after a test program is linked: lists its GoogleTest suites
# and writes one add_test per suite to SUITES_FILE, which the build folder's
# CTest file includes. Properties come from `mvd_suite_properties`, set by
# the including file; the time limit from cmake/TestTimeouts.cmake.
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result
    TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # A suite line starts at column 0 and ends with a dot, perhaps followed by
    # a comment naming the type parameter; test cases are indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND script
            "add_test([=[${suite}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "mvd_test_timeout([=[${suite}]=] mvd_suite_timeout)\n"
            "set_tests_properties([=[${suite}]=] PROPERTIES \${mvd_suite_properties} TIMEOUT \${mvd_suite_timeout})\n")
    endif()
endforeach()
file(WRITE "${SUITES_FILE}" "${script}")
