# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry hands files to the program (%F) and offers the same MIME types that the
# AppStream record says it provides, in the same order.
file(STRINGS "${DESKTOP}" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=zelvet-text %F")
    message(FATAL_ERROR "the desktop entry does not pass the files: ${exec}")
endif()
file(READ "${DESKTOP}" entry)
string(REGEX MATCH "\nMimeType=[^\n]*" mime "${entry}")
string(REGEX REPLACE "^\nMimeType=|;$" "" mime "${mime}")
string(REPLACE ";" "\n" entry_types "${mime}")

file(READ "${METAINFO}" metainfo)
string(REGEX MATCHALL "<mediatype>[^<]*</mediatype>" provided "${metainfo}")
set(record_types "")
foreach(item IN LISTS provided)
    string(REGEX REPLACE "</?mediatype>" "" item "${item}")
    string(APPEND record_types "${item}\n")
endforeach()
string(STRIP "${record_types}" record_types)

if(entry_types STREQUAL "" OR NOT entry_types MATCHES "^text/plain\n")
    message(FATAL_ERROR "the desktop entry does not start its MIME types with text/plain: ${mime}")
endif()
if(NOT entry_types STREQUAL record_types)
    message(FATAL_ERROR "desktop entry:\n${entry_types}\nAppStream record:\n${record_types}")
endif()
