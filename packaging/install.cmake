# What `cmake --install` lays out under the prefix and what `make package` packs (a .deb and a
# .tar.gz): the two programs, their manual pages, the door-directory template that
# `kelvar --init` copies (share/kelvar/door), the question source, and the sysop's guide.
#
# The template and the compressed manual pages are built in the build tree too (share/...), so the
# door in the build tree finds its template as an installed one does.

set(KELVAR_STAGE ${CMAKE_BINARY_DIR}/share)
set(KELVAR_TEMPLATE ${KELVAR_STAGE}/kelvar/door)
set(KELVAR_TEMPLATE_FILES QT01.DAT 0009.DAT 0002.DAT HELP.DAT 0006.DAT 0005.DAT SYSOP.CFG)

set(KELVAR_STAGED "")
foreach(name ${KELVAR_TEMPLATE_FILES})
  add_custom_command(OUTPUT ${KELVAR_TEMPLATE}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/${name} ${KELVAR_TEMPLATE}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${name})
  list(APPEND KELVAR_STAGED ${KELVAR_TEMPLATE}/${name})
endforeach()
# SYSOP.CFG sends the bulletins to the door directory's bulletins folder until the sysop names
# the BBS's own.
add_custom_command(OUTPUT ${KELVAR_TEMPLATE}/KELVAR.DAT
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVAR_TEMPLATE}/bulletins
  COMMAND kelvar-questions import ${CMAKE_SOURCE_DIR}/data/questions.txt
          ${KELVAR_TEMPLATE}/KELVAR.DAT >/dev/null
  DEPENDS kelvar-questions ${CMAKE_SOURCE_DIR}/data/questions.txt
  COMMENT "Building the question file KELVAR.DAT")
list(APPEND KELVAR_STAGED ${KELVAR_TEMPLATE}/KELVAR.DAT)

# Manual pages and the package's changelog, compressed as Debian keeps them.
foreach(page man/kelvar.6 man/kelvar-questions.1 packaging/changelog)
  get_filename_component(name ${page} NAME)
  if(name MATCHES "\\.([0-9])$")
    set(out ${KELVAR_STAGE}/man/man${CMAKE_MATCH_1}/${name}.gz)
  else()
    set(out ${KELVAR_STAGE}/doc/kelvar/${name}.gz)
  endif()
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/${page} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/${page})
  list(APPEND KELVAR_STAGED ${out})
endforeach()

add_custom_target(kelvar-share ALL DEPENDS ${KELVAR_STAGED})

install(TARGETS kelvar kelvar-questions RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${KELVAR_TEMPLATE} DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvar)
install(FILES ${CMAKE_SOURCE_DIR}/data/questions.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvar)
install(FILES ${KELVAR_STAGE}/man/man6/kelvar.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KELVAR_STAGE}/man/man1/kelvar-questions.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/SYSOP.md ${CMAKE_SOURCE_DIR}/README.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright ${KELVAR_STAGE}/doc/kelvar/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME screens-and-questions.md)
install(FILES ${CMAKE_SOURCE_DIR}/data/samples/DOOR.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# One DOOR.CFG per BBS, as kelvar --init DIR --bbs NAME writes it, and the log rotation.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kelvar)

set(CPACK_PACKAGE_NAME kelvar)
set(CPACK_PACKAGE_VENDOR "Kelvar Trivia")
set(CPACK_PACKAGE_CONTACT "Kelvar Trivia <kelvar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiple-choice trivia door game for BBSes")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kelvar)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME kelvar-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary line comes first by itself (CPACK_PACKAGE_DESCRIPTION_SUMMARY).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelvar Trivia is a door: a bulletin-board system starts it for one caller,
who answers questions A to D for points and a place on the monthly top
ten, published as two bulletins. It reads ten drop-file formats, DOOR32.SYS
among them, and takes the caller on standard I/O, a socket the BBS hands
over (with telnet where the BBS leaves that to the door), a loopback
connection or a serial line, converting its screens for UTF-8 callers. The
sysop watches and steers headless doors with kelvar monitor, and every
failure is reported to the system log.
.
kelvar --init lays out a door directory; kelvar-questions builds the
question file from text.")
include(CPack)
