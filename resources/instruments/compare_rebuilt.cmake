# Rebuilds the instrument files into OUT and fails when any differs from the
# committed one in SOURCE.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PYTHON} ${SOURCE}/make_instruments.py ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "make_instruments.py failed")
endif()
foreach(name steirische.ins clubmodell.ins schwyzeroergeli.ins)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/${name} ${OUT}/${name} RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        message(FATAL_ERROR "${name} differs from what make_instruments.py builds")
    endif()
endforeach()
