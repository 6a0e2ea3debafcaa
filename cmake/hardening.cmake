# The hardening that Debian builds its packages with (dpkg-buildflags with hardening=+all on
# Debian 12): a stack protector, fortified libc calls, position-independent executables, and a
# read-only relocation table bound at start (relro with bindnow). Every target of the build gets
# it, so that the tests run the code as the package ships it.
#
# Left out of the fuzzing build, whose sanitizers do their own checking and where fortified
# calls would hide accesses from them.

option(ACCESS2CSV_HARDENING "Build with Debian's hardening flags (Linux)" ON)

if(ACCESS2CSV_HARDENING AND NOT ACCESS2CSV_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Fortified calls need the optimiser (glibc warns without it), so a Debug build goes without.
  # Undefined first, for compilers that define a level of their own.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
