# mvd_add_tests(<prefix> <library>): one test executable per source file in
# the calling folder's tests/ directory, linked against <library>.
function(mvd_add_tests prefix library)
    if(NOT MVD_BUILD_TESTS)
        return()
    endif()
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    foreach(source IN LISTS test_sources)
        get_filename_component(name ${source} NAME_WE)
        set(target ${prefix}_${name})
        add_executable(${target} ${source} ${CMAKE_SOURCE_DIR}/testsupport/LeakSuppressions.cpp)
        target_link_libraries(${target} PRIVATE ${library} GTest::gtest GTest::gtest_main ${ARGN})
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testsupport)
        target_compile_definitions(${target} PRIVATE
            MVD_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata"
            MVD_BINARY_DIR="${CMAKE_BINARY_DIR}"
            MVD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            MVD_ORVILLO_FONT_FILE="${CMAKE_BINARY_DIR}/fonts/Orvillo.otf")
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()
