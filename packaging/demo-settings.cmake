# Writes the settings files of an installed program from the demo library's
# own lexivox.ini, so the password is written down in one place only:
#   DEMO_SETTINGS  the built demo's lexivox.ini
#   DEMO_OUT       the installed demo's lexivox.ini (read-only)
#   DEFAULT_IN     lexivox.ini.in,  DEFAULT_OUT  share/lexivox/lexivox.ini
file(STRINGS "${DEMO_SETTINGS}" lines)
set(LEXIVOX_DEFAULT_PASSWORD "")
foreach(line IN LISTS lines)
    if(line MATCHES "^password=(.*)$")
        set(LEXIVOX_DEFAULT_PASSWORD "${CMAKE_MATCH_1}")
    endif()
endforeach()
file(READ "${DEMO_SETTINGS}" demo)
# The demo is installed where learners may not write: use it read-only.
string(REGEX REPLACE "\\[library\\]\n" "[library]\nreadOnly=true\n" demo "${demo}")
file(WRITE "${DEMO_OUT}" "${demo}")
configure_file("${DEFAULT_IN}" "${DEFAULT_OUT}" @ONLY)
