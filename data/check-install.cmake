# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into PREFIX and checks that each file landed where desktops look for it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
        bin/zelvet-text
        share/applications/zelvet-text.desktop
        share/icons/hicolor/scalable/apps/zelvet-text.svg
        share/metainfo/org.zelvet.ZelvetText.metainfo.xml)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/zelvet-text" RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
    message(FATAL_ERROR "bin/zelvet-text is not executable")
endif()
file(REMOVE_RECURSE "${PREFIX}")
