# Installing and the Debian package. `cmake --install` lays out the program folder under
# <prefix>/lib/reelwright with links to it on the PATH, the manual pages, the manual, the desktop's menu
# entry, icon and software-centre description, and the copyright and changelog; `cpack -G DEB` makes
# a package for /usr from the same rules.
include(GNUInstallDirs)
set(rw_install_dir ${CMAKE_INSTALL_LIBDIR}/reelwright)
set(rw_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/reelwright)
set(rw_help_dir ${CMAKE_INSTALL_DATADIR}/help/C/reelwright)
set(rw_app_id org.reelwright.reelwright)
install(CODE "include(\"${CMAKE_CURRENT_LIST_DIR}/InstallLink.cmake\")")

# The program folder. The encoder is whatever ffmpeg CMake found; a package wants the one its
# dependency installs, so build it with -DREELWRIGHT_FFMPEG=/usr/bin/ffmpeg if another comes first.
install(FILES ${rw_profiles} DESTINATION ${rw_install_dir}/Profiles)
install(CODE "rw_install_link(\"${REELWRIGHT_FFMPEG}\" \"${rw_install_dir}/wmaspi.dll\")")
install(TARGETS reelwright-cli RUNTIME DESTINATION ${rw_install_dir})
set(rw_commands reelwright-cli)
if(REELWRIGHT_WITH_WIDGETS)
  install(TARGETS reelwright RUNTIME DESTINATION ${rw_install_dir})
  list(APPEND rw_commands reelwright)
endif()
# Commands on the PATH; each program finds its folder through the link.
foreach(command IN LISTS rw_commands)
  install(CODE "rw_install_link(\"${rw_install_dir}/${command}\" \"${CMAKE_INSTALL_BINDIR}/${command}\")")
endforeach()

# The manual is data for every architecture and belongs with the desktop's help; the Help button
# still finds it in the program folder, through links.
install(FILES data/Reelhelp.html DESTINATION ${rw_help_dir})
install(DIRECTORY data/help/ DESTINATION ${rw_help_dir}/Reelhelp)
install(CODE "rw_install_link(\"${rw_help_dir}/Reelhelp.html\" \"${rw_install_dir}/Reelhelp.html\")")
install(CODE "rw_install_link(\"${rw_help_dir}/Reelhelp\" \"${rw_install_dir}/Reelhelp\")")

# Manual pages carry the version; they and the changelog are installed compressed, as Debian wants
# them (-n: no name or time stamp, so the same source makes the same file).
find_program(RW_GZIP gzip REQUIRED)
set(rw_doc_build ${CMAKE_BINARY_DIR}/doc)
set(rw_compressed)
foreach(command IN LISTS rw_commands)
  configure_file(data/man/${command}.1.in ${rw_doc_build}/${command}.1 @ONLY)
  list(APPEND rw_compressed ${rw_doc_build}/${command}.1)
  install(FILES ${rw_doc_build}/${command}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(data/package/changelog ${rw_doc_build}/changelog COPYONLY)
list(APPEND rw_compressed ${rw_doc_build}/changelog)
set(rw_compressed_outputs)
foreach(file IN LISTS rw_compressed)
  add_custom_command(OUTPUT ${file}.gz COMMAND ${RW_GZIP} -9nkf ${file} DEPENDS ${file} VERBATIM)
  list(APPEND rw_compressed_outputs ${file}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${rw_compressed_outputs})
install(FILES data/package/copyright ${rw_doc_build}/changelog.gz DESTINATION ${rw_doc_dir})

if(NOT REELWRIGHT_WITH_WIDGETS)
  return()
endif()

# The desktop's menu entry, icon and software-centre description.
install(FILES data/desktop/${rw_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/desktop/${rw_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/reelwright.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${rw_app_id}.svg)
install(FILES data/icons/reelwright.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME ${rw_app_id}.png)

# cpack -G DEB: a package for /usr that pulls in the encoder and the preview's plugins. The
# executables go in stripped; their debug information goes into reelwright-dbgsym.
set(CPACK_PACKAGE_NAME reelwright)
set(CPACK_PACKAGE_VENDOR "The Reelwright developers")
set(CPACK_PACKAGE_CONTACT "The Reelwright developers <maintainers@users.noreply.c-seed-c4950469.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Batch video converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Reelwright converts many videos one after another. Collect the files in a
task list (the open dialog, whole folders and their subfolders, drag and drop,
or the command line), pick a conversion profile and an output folder, give
tasks new names and clip ranges, and press Start. The list shows every task's
status and progress, the elapsed and the remaining time; a failed file is
marked as failed, with the encoder's last words. Several files can be
converted at the same time, and nothing is written over an existing file
unless you choose to overwrite.

Profiles for MP4, MKV, WebM, MOV, AVI, MPEG, WMV, FLV, 3GP, Ogg, animated GIF
and MP3 come with it; every encoder switch of a profile can be changed, and
own profiles saved. The conversions are done by ffmpeg; a preview pane plays
the chosen file.

The package also holds reelwright-cli, which converts with the same profiles
from a terminal or a script.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://reelwright.org/)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_RW_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, qt6-qpa-plugins, libqt6multimedia6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav")
include(CPack)
