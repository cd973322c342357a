# Installing and packaging: `cmake --install` (or the Debian package that
# `make package` builds with CPack) puts the programs into <prefix>/bin and
# the shipped content into <prefix>/share/slipdeck, laid out like a program
# folder (Data/, Image/, Config.ini, 使用说明.txt). The programs find it
# there relative to themselves; each user's data lives in a folder of their
# own, never under the installed tree.

include(GNUInstallDirs)

set(SLIP_PACKAGE_MAINTAINER "Veltra <slipdeck@veltra.example>"
  CACHE STRING "Maintainer of the Debian package: name and address")

set(slip_pkg_dir ${CMAKE_BINARY_DIR}/packaging)
set(slip_icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)

# The program's icon, drawn by the program's own code in every size.
set(slip_icons)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND slip_icons ${slip_icon_dir}/${size}x${size}/apps/slipdeck.png)
endforeach()
add_custom_command(
  OUTPUT ${slip_icons}
  COMMAND slipdeck-mkdata --icons ${slip_icon_dir}
  DEPENDS slipdeck-mkdata
  COMMENT "Drawing the program icon"
  VERBATIM)
add_custom_target(slipicons ALL DEPENDS ${slip_icons})

configure_file(${CMAKE_CURRENT_LIST_DIR}/slipdeck.metainfo.xml ${slip_pkg_dir}/slipdeck.metainfo.xml @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${slip_pkg_dir}/changelog @ONLY)
# A Debian changelog is compressed without a time stamp (same bytes each build).
execute_process(
  COMMAND gzip -9 -n -c ${slip_pkg_dir}/changelog
  OUTPUT_FILE ${slip_pkg_dir}/changelog.gz
  RESULT_VARIABLE slip_gzip_rc)
if(NOT slip_gzip_rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${slip_pkg_dir}/changelog")
endif()

# Manual pages, English and Chinese, compressed without a time stamp.
set(slip_man_src ${CMAKE_CURRENT_LIST_DIR}/man)
set(slip_man_pages)
foreach(lang_dir "" "zh_CN/")
  file(GLOB pages CONFIGURE_DEPENDS ${slip_man_src}/${lang_dir}*.1)
  foreach(page ${pages})
    get_filename_component(name ${page} NAME)
    set(out ${slip_pkg_dir}/man/${lang_dir}man1/${name}.gz)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${slip_pkg_dir}/man/${lang_dir}man1
      COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${page} ${out}
      DEPENDS ${page}
      VERBATIM)
    list(APPEND slip_man_pages ${out})
  endforeach()
endforeach()
add_custom_target(slipman ALL DEPENDS ${slip_man_pages})
install(DIRECTORY ${slip_pkg_dir}/man/ DESTINATION ${CMAKE_INSTALL_MANDIR})
# The user manual with its screenshots, where the help window looks for it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/manual/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/slipdeck/manual)

set(slip_share ${CMAKE_INSTALL_DATADIR}/slipdeck)
install(TARGETS slipdeck slipdeck-print slipdeck-address slipdeck-proof slipdeck-mkdata RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/data/EPData.ini ${CMAKE_BINARY_DIR}/data/Template.a01
  DESTINATION ${slip_share}/Data)
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/Image/ DESTINATION ${slip_share}/Image)
install(FILES ${CMAKE_BINARY_DIR}/data/Config.ini ${CMAKE_BINARY_DIR}/data/使用说明.txt DESTINATION ${slip_share})
install(FILES ${PROJECT_SOURCE_DIR}/data/fonts/slipdeck-fonts.conf DESTINATION ${slip_share}/fonts)
install(DIRECTORY ${slip_icon_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/slipdeck.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${slip_pkg_dir}/slipdeck.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${slip_pkg_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/slipdeck)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slipdeck)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SLIP_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fill in Chinese bank bills and waybills and print them onto forms")
set(CPACK_PACKAGE_DESCRIPTION
  "Slipdeck lets an office clerk fill in Chinese bank bills (acceptance drafts,
cheques, deposit, wire-transfer and cash slips, overseas remittances, custom
bills) and express waybills on screen, and print them, text only, at exact
positions onto pre-printed paper forms, usually on a dot-matrix printer.
It comes with templates and a layout designer, an address book,
dictionaries, print-offset calibration, bill history with export,
spreadsheet import, address parsing and batch printing.

Each user keeps their data in a folder of their own; installing or
upgrading the package never touches it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the programs themselves (dpkg-shlibdeps); what they
# load or call at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fontconfig, cups-client, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, fonts-arphic-ukai, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "printer-driver-gutenprint, printer-driver-cups-pdf")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_THREADS 0)
include(CPack)
