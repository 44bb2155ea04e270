# mvd_add_tests(<prefix> <library>): one test program <prefix>_tests made of
# every source file in the calling folder's tests/ directory, linked against
# <library>. One program per folder keeps the sanitizer build's links few and
# its size small.
function(mvd_add_tests prefix library)
    if(NOT MVD_BUILD_TESTS)
        return()
    endif()
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(NOT test_sources)
        return()
    endif()
    set(target ${prefix}_tests)
    add_executable(${target} ${test_sources} ${CMAKE_SOURCE_DIR}/testsupport/LeakSuppressions.cpp)
    target_link_libraries(${target} PRIVATE ${library} GTest::gtest GTest::gtest_main ${ARGN})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testsupport)
    target_compile_definitions(${target} PRIVATE
        MVD_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata"
        MVD_BINARY_DIR="${CMAKE_BINARY_DIR}"
        MVD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        MVD_ORVILLO_FONT_FILE="${CMAKE_BINARY_DIR}/fonts/Orvillo.otf")
    if(prefix MATCHES "^(mainwindow|app|bench|controls|dialogs_.*)$")
        # Suites that drive windows and dialogs: run once more in a release
        # build, where freed memory is handed straight back.
        mvd_add_test_suites(${target} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS windows)
        set_property(GLOBAL APPEND PROPERTY MVD_WINDOW_TEST_PROGRAMS ${target})
    else()
        mvd_add_test_suites(${target} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# mvd_add_test_suites(<target> [<property> <value>]...): registers one CTest
# test per GoogleTest suite of <target>, run as `<target> --gtest_filter=Suite.*`
# with the given test properties. The suites are listed after each link, as
# gtest_discover_tests does. A process per suite rather than per test case:
# under the sanitizers a process start and the leak check at its end cost
# 0.2-0.5 s, which for 1,600 cases outweighed the tests themselves. A failing
# case is named in the suite's output.
function(mvd_add_test_suites target)
    set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D SUITES_FILE=${suites_file}
            -P ${CMAKE_SOURCE_DIR}/cmake/MelvardListSuites.cmake
        BYPRODUCTS ${suites_file}
        VERBATIM)
    string(REPLACE ";" " " properties "${ARGN}")
    file(WRITE ${include_file}
        "set(mvd_suite_properties ${properties})\n"
        "include(\"${CMAKE_SOURCE_DIR}/cmake/TestTimeouts.cmake\")\n"
        "if(EXISTS \"${suites_file}\")\n"
        "  include(\"${suites_file}\")\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# mvd_apply_test_timeouts(): gives every test of the calling folder that has
# none its time limit from cmake/TestTimeouts.cmake, so that a hang fails the
# run with the test's name. Call it at the end of a folder that adds tests.
function(mvd_apply_test_timeouts)
    include(${CMAKE_SOURCE_DIR}/cmake/TestTimeouts.cmake)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT timeout)
        if(NOT timeout)
            mvd_test_timeout(${test} timeout)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
        endif()
    endforeach()
endfunction()
