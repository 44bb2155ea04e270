# mvd_add_tests(<prefix> <library>): one test program <prefix>_tests made of
# every source file in the calling folder's tests/ directory, linked against
# <library>. ctest still runs each test case in a process of its own; one
# program per folder keeps the sanitizer build's links few and its size small.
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
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
