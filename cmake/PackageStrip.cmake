# Run by cpack on the staged files before it makes the package: drops the compiler's identification
# from the executables, as a distribution's strip does. cpack then moves their debug information into
# the -dbgsym package and strips the rest.
cmake_policy(SET CMP0009 NEW) # links are not followed
file(GLOB_RECURSE rw_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS rw_staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_RW_OBJCOPY}" --remove-section=.comment --remove-section=.note "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
