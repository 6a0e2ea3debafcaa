# What every target of this project shares: its warnings, and how its headers are found.

# -Wall -Wextra on every target of ours (never on GoogleTest or Qt's generated code), as errors
# when ACCESS2CSV_WERROR is on. CONVERSION adds -Wconversion, for the targets that hold to it.
function(access2csv_warnings target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CONVERSION" "" "")
  # g++ 12 warns about members left out of designated initializers, which is what they are for.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(arg_CONVERSION)
    # The same warning on both compilers: clang's -Wconversion also takes in sign conversions,
    # which g++ leaves to -Wsign-conversion.
    target_compile_options(${target} PRIVATE -Wconversion
                           $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
  endif()
  if(ACCESS2CSV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Headers are spelled from the project root ("brimvale/core/csv_writer.h"). Each target sees its
# own folder's headers (or only FILES, for a folder that holds other targets' folders) and
# those of what it links, through an include directory of its own in the build tree that holds
# links to them alone: never the project root, so no product code reaches tests/ or a folder
# it does not link.
function(access2csv_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  if(arg_FILES)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS arg_FILES)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
