# Shared build rules: warnings, sanitizers, third-party targets, and the helpers every folder uses.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MOZJS REQUIRED mozjs-102)
# The engine's headers, declared by hand: its pkg-config flags are a bare -isystem, which an imported target
# gives as an include directory on the first configure and as a compile flag on every later one (so every
# object would compile again). Only the engine library and the programs that reach the engine directly use it.
pkg_get_variable(MOZJS_INCLUDEDIR mozjs-102 includedir)
find_path(CP_MOZJS_INCLUDE_DIR jsapi.h HINTS ${MOZJS_INCLUDEDIR} PATH_SUFFIXES mozjs-102 NO_DEFAULT_PATH REQUIRED)
add_library(cp_mozjs INTERFACE)
target_include_directories(cp_mozjs SYSTEM INTERFACE ${CP_MOZJS_INCLUDE_DIR})
target_link_libraries(cp_mozjs INTERFACE ${MOZJS_LINK_LIBRARIES})
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)
if(CARDPLEXA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(CARDPLEXA_BENCH)
  find_package(benchmark REQUIRED)
endif()

# cpp-httplib: tests use it for real loopback HTTP(S) servers.
# Debian ships it as a compiled library: take its flags from pkg-config so the header matches the build.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(cp_httplib INTERFACE)
target_link_libraries(cp_httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

# Units of binder declarations (the *Reflection.cpp files, the bindings' wrappers) are the heaviest: line tables
# only for their debug information even where the rest takes full (stack traces keep file and line; about a
# quarter less time, 40 % less memory), and their own job pool, so that -j$(nproc) does not run more of them at
# once than memory holds.
cmake_host_system_information(RESULT cp_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR cp_heavy_jobs "${cp_memory_mb} / 3072")
if(cp_heavy_jobs LESS 1)
  set(cp_heavy_jobs 1)
endif()
math(EXPR cp_link_jobs "${cp_memory_mb} / 2048")
if(cp_link_jobs LESS 1)
  set(cp_link_jobs 1)
endif()
set_property(GLOBAL PROPERTY JOB_POOLS cp_heavy=${cp_heavy_jobs} cp_link=${cp_link_jobs})
set(CMAKE_JOB_POOL_LINK cp_link)
add_library(cp_declarations INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(cp_declarations INTERFACE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endif()
# cp_heavy_units(<target>...): the target's units join the heavy pool and take the declarations' settings.
function(cp_heavy_units)
  foreach(t IN LISTS ARGN)
    set_property(TARGET ${t} PROPERTY JOB_POOL_COMPILE cp_heavy)
    target_link_libraries(${t} PRIVATE cp_declarations)
    # Quarter batches in a unity build: four of the bindings' wrapper units took over a minute together in the
    # sanitizer preset.
    math(EXPR batch "(${CARDPLEXA_UNITY_BATCH} + 3) / 4")
    set_property(TARGET ${t} PROPERTY UNITY_BUILD_BATCH_SIZE ${batch})
  endforeach()
endfunction()

# Unity builds: a target's units compile in batches, one compiler run per batch, so the headers they share
# (gtest, nlohmann-json, the engine's, the binder's templates) are parsed and their inline code made once per
# batch instead of once per unit. The heaviest units stay alone, so that no compiler run grows past a minute or
# its memory past what the heavy pool allows: the reflection declarations (their own object library), and units
# that include Asio/Beast, directly or through the WebSocket headers named below (the tests' debugger client and
# WebSocket server are compiled once, in tests/helpers, and their headers are light).
option(CARDPLEXA_UNITY "Compile each target's units in batches (unity build)" ON)
# The default preset takes 16 (its units are the lightest: about 4 % less processor time for the build than 8).
set(CARDPLEXA_UNITY_BATCH 8 CACHE STRING "Units per batch of a unity build")
set(cp_unity_alone_regex
    "^#[ \t]*include[ \t]*[<\"][^\">]*(boost/(asio|beast)[/.]|WebSocket(Connection|Internal)\\.h)")
# cp_unity(<target>...): the target's units compile in batches (with CARDPLEXA_UNITY), but for the heavy ones.
function(cp_unity)
  if(NOT CARDPLEXA_UNITY)
    return()
  endif()
  foreach(t IN LISTS ARGN)
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${CARDPLEXA_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ takes every unit of a batch but the first for a header, and warns of a test fixture or a member type
      # from the unit's anonymous namespace as if a header declared it.
      target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
    endif()
    get_target_property(srcs ${t} SOURCES)
    foreach(src IN LISTS srcs)
      if(src MATCHES "\\.(cpp|c)$" AND EXISTS "${src}")
        file(STRINGS "${src}" heavy REGEX "${cp_unity_alone_regex}" LIMIT_COUNT 1)
        if(heavy)
          set_property(SOURCE "${src}" TARGET_DIRECTORY ${t} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# cp_unity_together(<target> [UNSANITIZED] <file>...): in a unity build these units of the current folder, kept out
# of the batches for their weight, compile as one: units that drive the same heavy fixture then make its templates
# once (two or three such test units took 35-75 % of their time apart).
# Not with g++'s sanitizers: there two debugger test units apart take 1.25 GB each, together 1.56 GB (with clang's,
# 1.03 GB apart and 1.24 GB together). UNSANITIZED: not with any sanitizer, where such units take about twice the
# time they take in the default preset.
function(cp_unity_together target)
  cmake_parse_arguments(ARG "UNSANITIZED" "" "" ${ARGN})
  if(NOT CARDPLEXA_UNITY OR (CARDPLEXA_SANITIZE AND (ARG_UNSANITIZED OR CMAKE_CXX_COMPILER_ID STREQUAL "GNU")))
    return()
  endif()
  set(content "")
  set(names "")
  foreach(f IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(n ${f} NAME_WE)
    string(APPEND names "_${n}")
    string(APPEND content "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${f}\"\n")
  endforeach()
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/together${names}.cpp)
  # Each member names its unit, so that per-file options (cp_optimise_moderately) reach the unit it compiles in.
  foreach(f IN LISTS ARG_UNPARSED_ARGUMENTS)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTY HEADER_FILE_ONLY ON)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTY CP_TOGETHER_UNIT ${unit})
  endforeach()
  file(CONFIGURE OUTPUT ${unit} CONTENT "${content}")
  target_sources(${target} PRIVATE ${unit})
  set_property(SOURCE ${unit} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# cp_unity_batch_at_most(<n> <target>...): no more than n units per batch for these targets (the file-local
# names of their units clash in larger batches).
function(cp_unity_batch_at_most n)
  foreach(t IN LISTS ARGN)
    get_target_property(batch ${t} UNITY_BUILD_BATCH_SIZE)
    if(batch GREATER n)
      set_property(TARGET ${t} PROPERTY UNITY_BUILD_BATCH_SIZE ${n})
    endif()
  endforeach()
endfunction()

# cp_unity_alone(<file>...): these units of the current folder compile on their own in a unity build (their
# file-local names, or a file-wide using-directive, clash with those of another unit of the target).
function(cp_unity_alone)
  foreach(f IN LISTS ARGN)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# Programs link with lld: the test programs' links take a fraction of the time and memory of the default linker.
option(CARDPLEXA_LLD "Link with lld (scripts/install-deps installs it)" ON)
if(CARDPLEXA_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld CP_HAVE_LLD)
  if(NOT CP_HAVE_LLD)
    message(FATAL_ERROR "lld is not installed: run scripts/install-deps, or configure with -DCARDPLEXA_LLD=OFF")
  endif()
  add_link_options(-fuse-ld=lld)
endif()

# Thin archives: a library lists its objects instead of holding a second copy of them.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Debug sections are compressed, in objects and programs: the build folders take a fraction of the disk.
add_compile_options(-gz)
add_link_options(-gz)

# g++ collects its garbage first at 384 MB of heap instead of 128 MB: fewer collections, about 4 % less time per
# unit for about 100 MB more memory. Not with sanitizers, whose units are the largest.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CARDPLEXA_SANITIZE)
  add_compile_options(--param=ggc-min-heapsize=393216)
endif()

# The host's stack traces take their frames' names from the debug information, where clang's line tables only
# (-g1) name no function unless asked to.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fdebug-info-for-profiling)
endif()

add_library(cp_warnings INTERFACE)
target_compile_options(cp_warnings INTERFACE -Wall -Wextra $<$<BOOL:${CARDPLEXA_WERROR}>:-Werror>)

if(CARDPLEXA_SANITIZE)
  # vptr checks need RTTI, which the script engine's library is built without.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

# Position-independent code, as the player ships; the sanitizer presets' programs are position-dependent, where a
# program's dynamic relocations alone were 70 MB.
if(CARDPLEXA_SANITIZE)
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  add_link_options(-no-pie)
else()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# cp_harness_debug_info(<target>): line tables only for a test or benchmark program's own units (a third less
# time and memory for them), even where the system's code takes full debug information (the presets give it line
# tables only too). Failures and stack traces keep file and line, and the level of debug information does not change
# the code the compiler makes.
function(cp_harness_debug_info target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
endfunction()

# cp_library(<target> [DEPS ...]): a static library of every .cpp/.c below the current folder.
# Files named *Reflection.cpp hold declarations for the script reflection path: they are linked into every
# program that links the library, even when nothing refers to them (a type reached only by scripts).
function(cp_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(decls ${srcs})
  list(FILTER decls INCLUDE REGEX "Reflection\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "Reflection\\.cpp$")
  add_library(${name} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY CP_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE cp_warnings)
  cp_unity(${name})
  if(decls)
    add_library(${name}_reflection OBJECT ${decls})
    target_include_directories(${name}_reflection PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_reflection PRIVATE ${ARG_DEPS} cp_warnings cp_declarations)
    # Reflection-path declarations only: the binder makes no static-wrapper callers for them.
    target_compile_definitions(${name}_reflection PRIVATE JASPEL_REFLECTION_UNIT)
    # The reflection path's types are those that scripts reach by name and nothing in the host calls; a call there
    # is a dispatch by the arguments' kinds in the binder (at -O2), then these units' conversions. At -Og these
    # units cost two fifths less time than at -O2, and the binding benchmark's reflected call did not move
    # against -O1.
    cp_optimise_lightly(${name}_reflection)
    # A program that reaches no script (a fuzz target) sets CP_NO_REFLECTION and links without them.
    target_link_libraries(${name} INTERFACE
      "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:CP_NO_REFLECTION>>>:$<TARGET_OBJECTS:${name}_reflection>>")
    set_property(TARGET ${name}_reflection PROPERTY JOB_POOL_COMPILE cp_heavy)
  endif()
endfunction()

# The project libraries `target` links, directly or through other libraries, in `out`.
function(cp_linked_libraries target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" lib "${lib}")
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(TARGET ${lib} AND NOT lib IN_LIST seen)
        get_target_property(type ${lib} TYPE)
        get_target_property(dir ${lib} SOURCE_DIR)
        if(type STREQUAL "STATIC_LIBRARY" AND dir MATCHES "^${PROJECT_SOURCE_DIR}/")
          list(APPEND seen ${lib})
          list(APPEND todo ${lib})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# cp_optimise_lightly(<target>): -Og in the default preset, for code whose speed is not the host's: the test programs'
# own units (the system code they check keeps its -O2 in its libraries; -Og compiles in a seventh less time than -O1,
# and than -O0) and the stand-ins for the maker's SDKs and Android (no benchmark runs through them; at -O2 they cost
# nearly twice the processor time); also the reflection path's declarations (see cp_library).
function(cp_optimise_lightly target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  endif()
endfunction()

# cp_optimise_moderately(<target> [SOURCES <file>...]): -O1 in the default preset, for system code that runs rarely
# or waits on the network: the account bridge (its operations are a user's logins, payments and shares), the
# startup sequence (once per start), the debugger's server (only with a debugger attached) and the WebSocket
# client. At -O1 such a unit compiles in 20-35 % less time than at -O2.
function(cp_optimise_moderately target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  if(ARG_SOURCES)
    # A file compiled in a unit with others gets the option on that unit: call this after the folder's
    # cp_unity_together().
    set(units "")
    foreach(f IN LISTS ARG_SOURCES)
      get_filename_component(f ${f} ABSOLUTE)
      get_property(together SOURCE ${f} PROPERTY CP_TOGETHER_UNIT)
      if(together)
        list(APPEND units ${together})
      else()
        list(APPEND units ${f})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES units)
    set_property(SOURCE ${units} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                 $<$<CONFIG:RelWithDebInfo>:-O1>)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  endif()
endfunction()

# cp_test_unit_options(<target>): the flags of a test program's own units, also for the helpers compiled once for
# all programs (tests/helpers).
function(cp_test_unit_options target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE cp_warnings)
  cp_harness_debug_info(${target})
  cp_optimise_lightly(${target})
endfunction()

# cp_test(<name> [SUITES] [FIRST] [DEPS ...] [ALONE <test>...]): one GoogleTest program of every .cpp in the current test
# folder. Every test ends by putting the process-wide state back: the program links the shared reset
# (tests/helpers/ProcessState.cpp) and the reset part of each library it has (tests/helpers/reset), each compiled
# once for all programs. ctest starts the program once per test; SUITES: once per test suite (much faster: a start
# of these programs costs a third of a second), for a program whose tests pass together in one process; ALONE:
# these tests once each, outside their suite; FIRST: its tests start before the others' (the long end-to-end runs,
# which else start last and end the stage alone). The label (the program's name) lets a preset pick whole programs,
# as the GC-stress run does.
function(cp_test name)
  cmake_parse_arguments(ARG "SUITES;FIRST" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    CP_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CP_BINARY_DIR="${PROJECT_BINARY_DIR}")
  cp_test_unit_options(${name})
  cp_unity(${name})
  cp_linked_libraries(${name} libs)
  target_link_libraries(${name} PRIVATE cp_process_state)
  foreach(lib IN LISTS libs)
    if(TARGET cp_reset_${lib})
      target_link_libraries(${name} PRIVATE cp_reset_${lib})
    endif()
  endforeach()
  set(each EACH)
  if(ARG_SUITES)
    set(each "")
  endif()
  set(cost "")
  if(ARG_FIRST)
    set(cost "COST 1000")
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
       "cmake_policy(PUSH)\ncmake_policy(VERSION 3.25)\n\
include([==[${PROJECT_SOURCE_DIR}/tests/helpers/AddSuites.cmake]==])\n\
cp_add_suites(PROGRAM [==[$<TARGET_FILE:${name}>]==] LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==] \
LABEL ${name} TIMEOUT 600 ${cost} ${each} ALONE ${ARG_ALONE})\ncmake_policy(POP)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# cp_bench(<name> SOURCES ... DEPS ...): one Google Benchmark program.
function(cp_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark cp_warnings)
  cp_harness_debug_info(${name})
endfunction()

# cp_fuzz(<name> SOURCES ... DEPS ... HOT ...): a libFuzzer target (clang, fuzz preset). The fuzz preset compiles
# at -O0 (half the time of -O1); the target's own units and what HOT names, the code its inputs run through, compile
# at -O1, where a target runs several times as many inputs in its time. HOT names libraries, or single units as .cpp
# paths from the project root: such a unit leaves its unity batch (the batches after it change), and it helps only
# where its inline and template code is its own (the linker keeps one copy of each, maybe a library's -O0 one: the
# JSON parser's code needs all of account at -O1). The target links with --gc-sections (the preset makes a section
# per function and dead-strippable sanitizer globals): the code it only links drops out, and with it most coverage
# counters, which libFuzzer scans after every input.
function(cp_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;HOT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -O1 -fsanitize=fuzzer)
  # (cp_fuzz runs only in the fuzz preset; CMake drops a repeated -O1 of two targets naming one library.)
  foreach(hot IN LISTS ARG_HOT)
    if(hot MATCHES "\\.cpp$")
      # The unit's options are set in the folder whose CMakeLists.txt makes its library (it leaves its batch).
      get_filename_component(dir ${PROJECT_SOURCE_DIR}/${hot} DIRECTORY)
      while(NOT EXISTS ${dir}/CMakeLists.txt)
        get_filename_component(dir ${dir} DIRECTORY)
      endwhile()
      set_property(SOURCE ${PROJECT_SOURCE_DIR}/${hot} DIRECTORY ${dir} PROPERTY COMPILE_OPTIONS -O1)
    else()
      target_compile_options(${hot} PRIVATE -O1)
    endif()
  endforeach()
  target_link_options(${name} PRIVATE -fsanitize=fuzzer -Wl,--gc-sections)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} cp_warnings)
  # The inputs reach parsers, never a script: the script-only declarations stay out (and out of the build).
  set_property(TARGET ${name} PROPERTY CP_NO_REFLECTION ON)
endfunction()

# cp_add_child_folders(): adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(cp_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
