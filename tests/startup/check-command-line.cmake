# SPDX-License-Identifier: GPL-3.0-or-later
# Runs PROGRAM with options that end it at once; Qt's own -platform is given on the command line
# (not in the environment) and must be taken out before our options are read. PLATFORM empty runs
# it with no display at all.
set(PLATFORM -platform offscreen)
function(run_program expected_status expected_out expected_err)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM --unset=DISPLAY
                            --unset=WAYLAND_DISPLAY ${PROGRAM} ${PLATFORM} ${ARGN}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    if(NOT status STREQUAL expected_status)
        message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}\n${out}${err}")
    endif()
    if(NOT out MATCHES "${expected_out}")
        message(FATAL_ERROR "${ARGN}: standard output\n${out}\ndoes not match ${expected_out}")
    endif()
    if(NOT err MATCHES "${expected_err}")
        message(FATAL_ERROR "${ARGN}: standard error\n${err}\ndoes not match ${expected_err}")
    endif()
endfunction()

run_program(0 "^Zelvet Text v1\\.0\n$" "" --version)
run_program(0 "^Usage: [^\n]*zelvet-text \\[options\\] \\[FILE\\.\\.\\.\\]\n" "" --help)
run_program(0 "-platform " "" --help-all)
run_program(2 "^$" "Unknown option 'bogus'\\.\nUsage: [^\n]*zelvet-text " notes.txt --bogus)

# Help and version need no display.
set(PLATFORM "")
run_program(0 "^Zelvet Text v1\\.0\n$" "" --version)
run_program(0 "^Zelvet Text v1\\.0\n$" "" -v)
run_program(0 "^Usage: [^\n]*zelvet-text \\[options\\] \\[FILE\\.\\.\\.\\]\n" "" --help)

# Without a display a wrong option still gets the usage; anything else says what is missing
# instead of aborting, also for names after "--" that look like Qt's options.
run_program(2 "^$" "Unknown option 'bogus'\\.\nUsage: [^\n]*zelvet-text " notes.txt --bogus)
run_program(1 "^$" "^Zelvet Text needs a graphical session" notes.txt)
run_program(1 "^$" "^Zelvet Text needs a graphical session" -- -display x.txt)
