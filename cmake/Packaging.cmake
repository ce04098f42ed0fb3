# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package). The desktop files carry the program's reverse-DNS name;
# the two file types are application/x-qvt-project (.zmk) and
# application/x-qvt-design (.zmkexp).
set(QVT_APP_ID org.qvt.Designer)
set(QVT_HOMEPAGE "https://qvt.example.org" CACHE STRING "Where the project is published (AppStream, package)")
set(linux_dir ${PROJECT_SOURCE_DIR}/resources/linux)

install(FILES ${linux_dir}/${QVT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_dir}/${QVT_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${QVT_APP_ID}.xml)
install(FILES ${linux_dir}/icons/${QVT_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${linux_dir}/icons/application-x-qvt-project.svg ${linux_dir}/icons/application-x-qvt-design.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
configure_file(${linux_dir}/${QVT_APP_ID}.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${QVT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${QVT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/examples/stockcount.zmk DESTINATION ${CMAKE_INSTALL_DATADIR}/qvt-designer/examples)

# Manual pages go in compressed, as Debian keeps them (-n: no name or time in
# the header, so the same page gives the same bytes).
set(man_pages)
foreach(page qvt.1 qvt-designer.1)
    set(source ${PROJECT_SOURCE_DIR}/resources/man/${page})
    set(packed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${packed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
        COMMAND sh -c "gzip -9n -c '${source}' > '${packed}'"
        DEPENDS ${source} VERBATIM)
    list(APPEND man_pages ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvt-designer)
set(CPACK_PACKAGE_VENDOR "The QVT designer developers")
set(CPACK_PACKAGE_CONTACT "The QVT designer developers <qvt-designer@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design tool for the QVT handheld data terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "Programs of the QVT handheld data terminal are drawn, not written: four state machines of items on a grid, \
linked by connections. The designer draws them, names the terminal's variables, lays out a printed label, \
compiles it all into one terminal image and uploads it over a serial line. The qvt command-line tool compiles, \
checks, renders and uploads projects without windows.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${QVT_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries come from the binaries themselves; the Qt platform plug-ins
# are loaded at run time, so no binary names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
