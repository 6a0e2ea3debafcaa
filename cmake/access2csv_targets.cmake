# What every target of this project shares: its warnings, and which headers it may include.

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

# Headers are spelled from the project root ("brimvale/core/csv_writer.h"), and a library offers
# its folder's headers (or only FILES, for a folder that holds other targets' folders) to what
# links it. The compiler finds every header from the root; access2csv_include_walls, called
# once every target exists, makes the build check that each target includes only headers that
# it links.
function(access2csv_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(arg_FILES)
    list(TRANSFORM arg_FILES PREPEND "${folder}/" OUTPUT_VARIABLE offered)
  else()
    set(offered "${folder}/")
  endif()
  set_property(TARGET ${target} PROPERTY ACCESS2CSV_OFFERS ${offered})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
  else()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# The headers that `target` may include: those its libraries offer, through every PUBLIC link
# on from there (a PRIVATE link of a library keeps its headers to that library).
function(_access2csv_offered target links result)
  set(seen "")
  set(offered "")
  get_target_property(own ${target} ACCESS2CSV_OFFERS)
  if(own)
    list(APPEND offered ${own})
  endif()
  set(queue ${links})
  while(queue)
    list(POP_FRONT queue library)
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    get_target_property(aliased ${library} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(offers ${library} ACCESS2CSV_OFFERS)
    if(offers)
      list(APPEND offered ${offers})
    endif()
    get_target_property(passed ${library} INTERFACE_LINK_LIBRARIES)
    if(passed)
      # $<LINK_ONLY:x> is a PRIVATE link of a static library: linked, but not included.
      list(FILTER passed EXCLUDE REGEX "^\\$<")
      list(APPEND queue ${passed})
    endif()
  endwhile()
  set(${result} ${offered} PARENT_SCOPE)
endfunction()

# Every C++ target defined under `directory` and its subfolders.
function(_access2csv_targets_under directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _access2csv_targets_under(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# The include wall: before each target of this project compiles, the build checks what its
# sources include (cmake/check_includes.cmake), and fails on a header of a library that the
# target does not link.
function(access2csv_include_walls)
  _access2csv_targets_under(${PROJECT_SOURCE_DIR} targets)
  if(WIN32)
    set(windows TRUE)
  else()
    set(windows FALSE)
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(directory ${target} SOURCE_DIR)
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${directory})
    if(where MATCHES "^\\.\\.")
      continue()  # GoogleTest and other folders outside the project
    endif()
    get_target_property(sources ${target} SOURCES)
    set(checked "")
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|cc|h)$" AND NOT source MATCHES "^\\$<")
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${directory})
        if(EXISTS ${source})
          list(APPEND checked ${source})
        endif()
      endif()
    endforeach()
    if(NOT checked)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    _access2csv_offered(${target} "${links}" offered)

    set(base ${CMAKE_BINARY_DIR}/include-walls/${target})
    file(GENERATE OUTPUT ${base}.arguments.cmake CONTENT
         "set(TARGET \"${target}\")
set(ROOT \"${PROJECT_SOURCE_DIR}\")
set(SOURCES \"${checked}\")
set(ALLOWED \"${offered}\")
set(WINDOWS ${windows})
set(STAMP \"${base}.checked\")
set(DEPFILE \"${base}.d\")
")
    add_custom_command(
      OUTPUT ${base}.checked
      COMMAND ${CMAKE_COMMAND} -DARGUMENTS=${base}.arguments.cmake
              -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake ${base}.arguments.cmake
      DEPFILE ${base}.d
      COMMENT "Checking the headers that ${target} includes"
      VERBATIM)
    add_custom_target(${target}_include_wall DEPENDS ${base}.checked)
    add_dependencies(${target} ${target}_include_wall)
  endforeach()
endfunction()
