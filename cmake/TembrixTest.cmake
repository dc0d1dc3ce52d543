# The tests of one folder build into one Qt Test program; CTest runs each class of it as a
# test of its own, by passing the class name to the program's main (tests/support).
#
# tembrix_add_test_program(<program>
#     LIBS <libraries>...
#     [SOURCES <shared test sources>...]
#     TESTS <ctest name> <tst_file.cpp> ...        run offscreen
#     [ONSCREEN <ctest name> <tst_file.cpp> ...])  run under Xvfb on the xcb platform
#
# Each test file registers its class with TEMBRIX_TEST(Class); the class name is read from
# there. Every test gets an explicit CTest timeout (TIMEOUT, 600 s unless given).
find_program(XVFB_RUN xvfb-run)

function(tembrix_add_test_program program)
    cmake_parse_arguments(T "" "TIMEOUT" "LIBS;SOURCES;TESTS;ONSCREEN" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set(files)
    set(registered)
    foreach(kind TESTS ONSCREEN)
        set(pairs ${T_${kind}})
        while(pairs)
            list(POP_FRONT pairs name file)
            list(APPEND files ${file})
            file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} line REGEX "^TEMBRIX_TEST\\([A-Za-z0-9_]+\\)")
            string(REGEX REPLACE "^TEMBRIX_TEST\\(([A-Za-z0-9_]+)\\).*" "\\1" class "${line}")
            if(NOT class)
                message(FATAL_ERROR "${file} registers no test class with TEMBRIX_TEST")
            endif()
            if(kind STREQUAL "TESTS")
                add_test(NAME ${name} COMMAND ${program} ${class})
                set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT})
            elseif(XVFB_RUN)
                add_test(NAME ${name}
                         COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" $<TARGET_FILE:${program}> ${class})
                # The xcb platform keeps its connection for the whole run; its suppression must see
                # through frame-pointer-less libraries, so only these tests take the slow unwinder.
                # libxkbcommon reads X's unterminated names with strndup, which strict string
                # checks take for an overflow.
                set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT
                    "QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/onscreen.supp:print_suppressions=0")
            endif()
        endwhile()
    endforeach()
    add_executable(${program} ${files} ${T_SOURCES})
    target_link_libraries(${program} PRIVATE tembrix_testmain Qt6::Test ${T_LIBS})
endfunction()
