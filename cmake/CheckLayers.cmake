# Run at build time (cmake -P) with ROOT (the source tree), QT_HEADERS (the folder that holds
# QtCore/, QtWidgets/, ...) and STAMP. Every source folder may include only what its row below
# allows; a folder takes the row of the longest folder prefix that names it.
#
# A row: "<folder> : <permitted...>". A permitted entry is
#   - a project path prefix ("telephony/tapi/"), matched against the included path; an include
#     without a folder ("line_script.h") counts as the file beside the includer, or as a
#     generated header of that name ("vorbel_version.h") when there is no such file;
#   - Qt:<Module>, a Qt module whose headers may be used (<QString> is allowed when
#     QtCore/QString exists, <QtCore/QString> likewise).
# Other <...> includes are the C++ library, POSIX and the system libraries, allowed everywhere.
set(qt_gui "Qt:Core Qt:Gui Qt:Widgets Qt:Network Qt:PrintSupport Qt:DBus")
set(layers
    "telephony/tapi : telephony/tapi/ Qt:Core Qt:Network"
    "telephony/tapi/providers/modem : telephony/tapi/ Qt:Core Qt:Network Qt:SerialPort"
    "telephony/diagnostics : telephony/diagnostics/ telephony/tapi/ Qt:Core"
    # telephony/line and telephony/call are one component and one target (vorbel_line): the line
    # and its call objects reach into each other.
    "telephony/line : telephony/line/ telephony/call/ telephony/diagnostics/ telephony/tapi/ Qt:Core"
    "telephony/call : telephony/line/ telephony/call/ telephony/diagnostics/ telephony/tapi/ Qt:Core"
    "app/core : app/core/ Qt:Core Qt:Network"
    "app/mqtt : app/mqtt/ app/core/ Qt:Core Qt:Network"
    "app/station : app/station/ app/mqtt/ app/core/ telephony/line/ telephony/call/ telephony/diagnostics/ telephony/tapi/ Qt:Core Qt:Network"
    "app/update : app/update/ app/core/ vorbel_version.h vorbel_update_keys.h Qt:Core Qt:Network"
    "app/platform : app/platform/ telephony/diagnostics/ telephony/tapi/ Qt:Core Qt:Gui Qt:Widgets Qt:PrintSupport"
    "app/window : app/ telephony/ vorbel_version.h ${qt_gui}"
    "app : app/ telephony/ vorbel_version.h ${qt_gui}"
    "tools : tools/ app/core/ app/update/ telephony/ vorbel_version.h Qt:Core Qt:Network")

# folder -> permitted entries, as variables allow_<folder with / as _>
set(folders)
foreach(row IN LISTS layers)
    string(REGEX MATCH "^([^ ]+) : (.*)$" _ "${row}")
    set(folder ${CMAKE_MATCH_1})
    string(REPLACE " " ";" permitted "${CMAKE_MATCH_2}")
    string(REPLACE "/" "_" key ${folder})
    set(allow_${key} ${permitted})
    list(APPEND folders ${folder})
endforeach()

function(row_of relative out)
    set(best "")
    foreach(folder IN LISTS folders)
        string(LENGTH "${folder}" n)
        string(SUBSTRING "${relative}" 0 ${n} head)
        string(LENGTH "${best}" bn)
        if(head STREQUAL folder AND n GREATER bn)
            set(best ${folder})
        endif()
    endforeach()
    set(${out} ${best} PARENT_SCOPE)
endfunction()

set(failures)
file(GLOB_RECURSE sources RELATIVE ${ROOT}
    ${ROOT}/telephony/*.h ${ROOT}/telephony/*.cpp ${ROOT}/app/*.h ${ROOT}/app/*.cpp
    ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp)
foreach(f IN LISTS sources)
    row_of(${f} folder)
    if(NOT folder)
        list(APPEND failures "${f}: no row in cmake/CheckLayers.cmake for its folder")
        continue()
    endif()
    string(REPLACE "/" "_" key ${folder})
    set(permitted ${allow_${key}})
    get_filename_component(dir ${f} DIRECTORY)
    file(STRINGS ${ROOT}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        string(REGEX MATCH "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]" _ "${line}")
        set(kind "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        set(ok FALSE)
        if(kind STREQUAL "<")
            if(name MATCHES "^Qt([A-Za-z]+)/")
                set(modules ${CMAKE_MATCH_1})
                set(header ${name})
                string(REGEX REPLACE "^Qt[A-Za-z]+/" "" name "${name}")
            elseif(name MATCHES "^Q[A-Za-z]")
                set(modules)
            else()
                continue() # the C++ library, POSIX, system libraries
            endif()
            foreach(entry IN LISTS permitted)
                if(entry MATCHES "^Qt:(.+)$")
                    set(module ${CMAKE_MATCH_1})
                    if((NOT modules OR modules STREQUAL module)
                       AND EXISTS ${QT_HEADERS}/Qt${module}/${name})
                        set(ok TRUE)
                    endif()
                endif()
            endforeach()
        else()
            if(NOT name MATCHES "/" AND EXISTS ${ROOT}/${dir}/${name})
                set(name ${dir}/${name})
            endif()
            foreach(entry IN LISTS permitted)
                if(NOT entry MATCHES "^Qt:")
                    string(LENGTH "${entry}" n)
                    string(SUBSTRING "${name}" 0 ${n} head)
                    if(head STREQUAL entry)
                        set(ok TRUE)
                    endif()
                endif()
            endforeach()
        endif()
        if(NOT ok)
            string(STRIP "${line}" shown)
            list(APPEND failures "${f}: ${folder}/ may not use ${shown}")
        endif()
    endforeach()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Layer check failed (allowed includes per folder: cmake/CheckLayers.cmake):\n  ${text}")
endif()
file(WRITE ${STAMP} "ok\n")
