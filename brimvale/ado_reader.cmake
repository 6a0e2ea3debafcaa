# The Windows reader: ADO over COM automation. Included by brimvale/CMakeLists.txt.
if(WIN32)
  add_library(brimvale_reader STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ado_call.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ado_connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ado_object.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ado_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/brimvale_to_csv_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/com_excepinfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/com_variant.cpp
  )
  target_link_libraries(brimvale_reader PUBLIC brimvale_core brimvale_files ole32 oleaut32 uuid)
endif()
