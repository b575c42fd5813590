# Included by the install script: rw_install_link(<target> <link>) makes the symbolic link <link> to
# <target>, both paths below the install prefix unless absolute. Within one top-level folder the link
# is relative, as distributions want it, so an installed tree still works when it is moved or
# unpacked elsewhere; across top-level folders it stays absolute.
function(rw_install_link target link)
  cmake_path(ABSOLUTE_PATH link BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE OUTPUT_VARIABLE link)
  cmake_path(ABSOLUTE_PATH target BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE OUTPUT_VARIABLE target)
  cmake_path(GET link PARENT_PATH link_dir)
  string(REGEX MATCH "^/[^/]*" link_top "${link}")
  string(REGEX MATCH "^/[^/]*" target_top "${target}")
  set(value "${target}")
  if(link_top STREQUAL target_top)
    file(RELATIVE_PATH value "${link_dir}" "${target}")
  endif()

  set(path "$ENV{DESTDIR}${link}")
  # An older install may hold a real folder where the link goes now.
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(REMOVE_RECURSE "${path}")
  endif()
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${link_dir}")
  message(STATUS "Installing: ${path} -> ${value}")
  file(CREATE_LINK "${value}" "${path}" SYMBOLIC)
endfunction()
