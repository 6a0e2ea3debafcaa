# The libFuzzer targets and their smoke runs. Everything they link is built with coverage
# feedback, AddressSanitizer and UndefinedBehaviorSanitizer; a sanitizer report ends the run.
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  message(FATAL_ERROR "The fuzz targets need clang 16 or later (std::expected of libstdc++ 12); "
                      "configure with CMAKE_CXX_COMPILER=clang++-16")
endif()

set(_fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)
set(_fuzz_compile_options ${_fuzz_sanitizers} -fno-omit-frame-pointer)
# libstdc++ 12 offers std::expected only to compilers that announce C++20 concepts in full;
# clang 16 to 18 support all it needs but announce less.
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  list(APPEND _fuzz_compile_options -U__cpp_concepts -D__cpp_concepts=202002L
       -Wno-builtin-macro-redefined)
endif()

foreach(library brimvale_core brimvale_posix brimvale_mdb brimvale_host)
  if(TARGET ${library})
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${_fuzz_compile_options})
    target_link_options(${library} INTERFACE ${_fuzz_sanitizers})
  endif()
endforeach()

# Stack traces with file and line in the reports.
string(REGEX MATCH "^[0-9]+" _clang_major ${CMAKE_CXX_COMPILER_VERSION})
find_program(FUZZ_SYMBOLIZER NAMES llvm-symbolizer-${_clang_major} llvm-symbolizer
             HINTS /usr/lib/llvm-${_clang_major}/bin)

add_custom_target(fuzz_targets)
set(FUZZ_SMOKE_RUNS 20000 CACHE STRING "Runs of each fuzz target in its smoke test")
set(_fuzz_list "")

# add_fuzz_target(name [RUNS n] [OPTIONS flags...] SOURCES files... LIBRARIES targets...
#                 [SEEDS files or dirs...])
# Seeds: corpus/<name>/ and SEEDS; dictionary: <name>.dict when present.
function(add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RUNS" "OPTIONS;SOURCES;LIBRARIES;SEEDS")
  add_executable(${name} ${arg_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${_fuzz_compile_options})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${_fuzz_sanitizers})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} access2csv_test_support)
  add_dependencies(fuzz_targets ${name})

  set(options ${arg_OPTIONS})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
    list(APPEND options -dict=${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
  endif()
  set(runs ${FUZZ_SMOKE_RUNS})
  if(arg_RUNS)
    set(runs ${arg_RUNS})
  endif()
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} ${arg_SEEDS})
  add_test(NAME fuzz_${name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke.sh ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name}
                   ${CMAKE_CURRENT_BINARY_DIR}/artifacts/${name} ${seeds}
                   -- $<TARGET_FILE:${name}> -runs=${runs} ${options})
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz
                       ENVIRONMENT "ASAN_SYMBOLIZER_PATH=${FUZZ_SYMBOLIZER}")

  # For tests/fuzz/run.sh: name, binary, flags and seeds separated by "|", one target a line.
  string(JOIN " " flags ${options})
  string(JOIN " " seedList ${seeds})
  string(APPEND _fuzz_list "${name}|$<TARGET_FILE:${name}>|${flags}|${seedList}\n")
  set(_fuzz_list "${_fuzz_list}" PARENT_SCOPE)
endfunction()

add_fuzz_target(variant_text_fuzz
                RUNS 200000
                SOURCES variant_text_fuzz.cpp csv_dialect.cpp
                LIBRARIES brimvale_core)
add_fuzz_target(csv_record_fuzz
                OPTIONS -max_len=20000
                SOURCES csv_record_fuzz.cpp csv_dialect.cpp
                LIBRARIES brimvale_core)
add_fuzz_target(output_path_fuzz
                RUNS 200000
                SOURCES output_path_fuzz.cpp
                LIBRARIES brimvale_core)

# Inputs are whole databases, or changes to the fixtures; a run that loops shows as a timeout,
# one that grows without bound as running out of memory.
add_fuzz_target(mdb_reader_fuzz
                RUNS 3000
                OPTIONS -max_len=400000 -timeout=20 -rss_limit_mb=2048
                SOURCES mdb_reader_fuzz.cpp csv_dialect.cpp
                LIBRARIES brimvale_mdb
                SEEDS ${PROJECT_SOURCE_DIR}/tests/data/accounts.mdb
                      ${PROJECT_SOURCE_DIR}/tests/data/empty.mdb
                      ${PROJECT_SOURCE_DIR}/tests/data/moved_rows.mdb
                      ${PROJECT_SOURCE_DIR}/tests/data/types.accdb)
add_fuzz_target(mdb_patch_fuzz
                RUNS 20000
                OPTIONS -max_len=200 -timeout=20 -rss_limit_mb=2048
                SOURCES mdb_patch_fuzz.cpp csv_dialect.cpp
                LIBRARIES brimvale_mdb)
target_compile_definitions(mdb_patch_fuzz PRIVATE TEST_DATA_DIR="${ACCESS2CSV_TEST_DATA}")

# The encryption header of an encrypted Access 2007 and later database and its agile descriptor.
add_fuzz_target(encryption_header_fuzz
                RUNS 20000
                OPTIONS -max_len=4096 -timeout=20
                SOURCES encryption_header_fuzz.cpp
                LIBRARIES brimvale_mdb)

file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${_fuzz_list}")
