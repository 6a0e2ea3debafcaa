# The account table reader over libmdb (mdbtools), on hosts without ADO. Defines
# brimvale_reader, with this host's BrimvaleToCSV, when libmdb is installed.
if(NOT WIN32)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(LIBMDB QUIET IMPORTED_TARGET libmdb)
  endif()
  if(LIBMDB_FOUND)
    include(${CMAKE_CURRENT_LIST_DIR}/contained_run.cmake)
    add_library(brimvale_reader STATIC
      ${CMAKE_CURRENT_LIST_DIR}/brimvale_to_csv_posix.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mdb_account_table.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mdb_long_value.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mdb_open.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mdb_page.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mdb_rows.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mdb_text.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mdb_value.cpp
    )
    target_link_libraries(brimvale_reader PUBLIC brimvale_core brimvale_files brimvale_contained PkgConfig::LIBMDB)
  else()
    message(STATUS "libmdb not found: no database reader on this host")
  endif()
endif()
