# The packages: a .deb for Debian 12 and one .zip per Windows bitness; scripts/package.sh makes
# them all from the preset builds.
set(CPACK_PACKAGE_NAME access2csv)
set(CPACK_PACKAGE_VENDOR "The access2csv authors")
set(CPACK_PACKAGE_CONTACT "The access2csv authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Convert Brimvale account databases (Access .mdb/.accdb) into brimvale.csv")
# CPack indents each line for the control file and turns the empty one into a paragraph break.
# Lines stay within 79 characters, and none may start with a dot, which Debian would read as a
# mark of its own.
set(CPACK_PACKAGE_DESCRIPTION
    "access2csv moves the customer accounts of a Brimvale account database (a
Microsoft Access database, an .mdb or .accdb file) into brimvale.csv, the file
that Quorlen's account import reads: UTF-8 with a byte-order mark, one line per
account under a fixed header of sixteen columns.

The package holds the window (access2csv), the command line (access2csv-cli)
and their manual pages, which say what to do about each message.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/dist/" "/\\\\.git")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_bitness win64)
  else()
    set(_bitness win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${_bitness})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The maintainer and the Debian revision are set in packaging/CMakeLists.txt, where the
  # changelog is made from them. The project has no home page, so the package names none.
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ACCESS2CSV_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${ACCESS2CSV_DEBIAN_RELEASE}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link, found by dpkg-shlibdeps; and Qt's platform plugins, which
  # Qt loads at run time, so that no link names them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
