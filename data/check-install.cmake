# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into PREFIX and checks that each file landed where desktops look for it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(paths
    bin/zelvet-text
    share/applications/zelvet-text.desktop
    share/icons/hicolor/scalable/apps/zelvet-text.svg
    share/metainfo/org.zelvet.ZelvetText.metainfo.xml
    share/man/man1/zelvet-text.1)
foreach(size IN LISTS ICON_SIZES)
    list(APPEND paths share/icons/hicolor/${size}x${size}/apps/zelvet-text.png)
endforeach()
foreach(path IN LISTS paths)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/zelvet-text" RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
    message(FATAL_ERROR "bin/zelvet-text is not executable")
endif()
# The program needs only system libraries; a RUNPATH would let a stray folder shadow them.
file(READ_ELF "${PREFIX}/bin/zelvet-text" RUNPATH runpath RPATH rpath)
if(runpath OR rpath)
    message(FATAL_ERROR "bin/zelvet-text carries a library path: ${runpath}${rpath}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
