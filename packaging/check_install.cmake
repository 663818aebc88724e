# Installs a build into a scratch prefix and checks what landed where:
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -DBINDIR=... -DDATADIR=... -DMANDIR=...
#         -DSOURCE_DIR=... -P check_install.cmake
set(id app.cellgrain.Cellgrain)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

function(expect_file path)
    if(NOT EXISTS ${PREFIX}/${path} OR IS_DIRECTORY ${PREFIX}/${path})
        message(SEND_ERROR "not installed: ${path}")
    endif()
endfunction()

expect_file(${BINDIR}/cellgrain)
expect_file(${BINDIR}/cellgrain-cli)
expect_file(${DATADIR}/applications/${id}.desktop)
expect_file(${DATADIR}/metainfo/${id}.metainfo.xml)
expect_file(${DATADIR}/icons/hicolor/scalable/apps/${id}.svg)
expect_file(${MANDIR}/man1/cellgrain.1.gz)
expect_file(${MANDIR}/man1/cellgrain-cli.1.gz)
expect_file(${DATADIR}/bash-completion/completions/cellgrain-cli)

# The installed completion loads in bash and completes the companion's commands.
find_program(bash bash)
if(bash)
    execute_process(COMMAND ${bash} -c "source \"$1\" && COMP_WORDS=(cellgrain-cli con) \
COMP_CWORD=1 && _cellgrain_cli && echo \"\${COMPREPLY[*]}\""
        bash ${PREFIX}/${DATADIR}/bash-completion/completions/cellgrain-cli
        OUTPUT_VARIABLE said RESULT_VARIABLE status)
    if(status OR NOT said STREQUAL "containing\n")
        message(SEND_ERROR "the bash completion completed \"con\" as \"${said}\"")
    endif()
endif()

# The program folder of the installed program: the samples, and exactly one splash picture (the
# splash shows the first file of its folder, so a second one would make the choice arbitrary).
file(GLOB samples ${PREFIX}/${DATADIR}/cellgrain/Samples/*.xls*)
if(NOT samples)
    message(SEND_ERROR "no sample workbooks in ${DATADIR}/cellgrain/Samples")
endif()
file(GLOB splash ${PREFIX}/${DATADIR}/cellgrain/Splash/*)
list(LENGTH splash count)
if(NOT count EQUAL 1)
    message(SEND_ERROR "${DATADIR}/cellgrain/Splash holds ${count} files, not one picture")
endif()

# The installed companion runs from its new place and says the build's version.
execute_process(COMMAND ${PREFIX}/${BINDIR}/cellgrain-cli --version
    OUTPUT_VARIABLE said RESULT_VARIABLE status)
if(status OR NOT said STREQUAL "cellgrain-cli ${VERSION}\n")
    message(SEND_ERROR "cellgrain-cli --version said \"${said}\" (status ${status})")
endif()

# The metadata and the manual pages name the same version as the build.
file(READ ${PREFIX}/${DATADIR}/metainfo/${id}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release version=\"${VERSION}\"")
    message(SEND_ERROR "the AppStream metadata has no release ${VERSION}")
endif()
foreach(page cellgrain.1 cellgrain-cli.1)
    file(READ ${SOURCE_DIR}/${page} man)
    if(NOT man MATCHES "\"Cellgrain ${VERSION}\"")
        message(SEND_ERROR "the manual page ${page} is not for version ${VERSION}")
    endif()
endforeach()

# The desktop entry starts the installed program and shows the installed icon.
file(READ ${PREFIX}/${DATADIR}/applications/${id}.desktop entry)
if(NOT entry MATCHES "\nExec=cellgrain\n" OR NOT entry MATCHES "\nIcon=${id}\n")
    message(SEND_ERROR "the desktop entry doesn't start cellgrain with the icon ${id}")
endif()

find_program(GROFF groff)
if(GROFF)
    foreach(page cellgrain.1 cellgrain-cli.1)
        execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${SOURCE_DIR}/${page}
            ERROR_VARIABLE warnings RESULT_VARIABLE status)
        if(status OR warnings)
            message(SEND_ERROR "groff finds fault with the manual page ${page}:\n${warnings}")
        endif()
    endforeach()
else()
    message(STATUS "groff not installed: the manual pages' markup is not checked")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/${DATADIR}/applications/${id}.desktop
        OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE status)
    if(status OR report)
        message(SEND_ERROR "desktop-file-validate:\n${report}")
    endif()
else()
    message(STATUS "desktop-file-validate not installed: the desktop entry is not validated")
endif()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --no-color
            ${PREFIX}/${DATADIR}/metainfo/${id}.metainfo.xml
        OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE status)
    if(status)
        message(SEND_ERROR "appstreamcli validate:\n${report}")
    endif()
else()
    message(STATUS "appstreamcli not installed: the AppStream metadata is not validated")
endif()

file(REMOVE_RECURSE ${PREFIX})
