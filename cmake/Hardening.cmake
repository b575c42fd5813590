# The hardening a distribution builds its packages with: position-independent executables, a stack
# protector, checked string and memory functions, and a read-only relocation table bound at start-up.
# The sanitizer and fuzzing builds bring their own checks, and _FORTIFY_SOURCE would hide calls from
# AddressSanitizer, so they stay as they are.
option(REELWRIGHT_HARDEN "Build with the hardening flags of a distribution's packages" ON)

set(rw_package_grade OFF) # hardened and optimised: the build a package is made from
if(REELWRIGHT_HARDEN AND NOT REELWRIGHT_SANITIZE AND NOT REELWRIGHT_FUZZ)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(rw_package_grade ON)
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # The checked functions need the optimiser; without it glibc only warns, which -Werror makes fatal.
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
