# cmake -DSOURCE_DIR=<checkout> -P FormatCheck.cmake: fails when a C++ file differs from what
# the pinned clang-format makes of it; skipped where that version is not installed.
set(pinned clang-format-19)
find_program(CLANG_FORMAT ${pinned})
if(NOT CLANG_FORMAT)
    message("Skipped: ${pinned} is not installed")
    return()
endif()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
    ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Formatting differs from ${pinned}; run: ${pinned} -i <file>")
endif()
