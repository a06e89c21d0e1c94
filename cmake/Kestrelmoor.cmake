# ---- How fast a build is ----
# A fresh build is mostly the parsing of Qt's headers (about 8 s of every test
# file) and, with full debug information, the linking of ~130 programs. So:
# precompiled headers for every layer and one per test folder, line tables in
# place of full debug information where nobody debugs, and a faster linker
# when one is installed.

# "Quick": optimized like a release, with line tables only: backtraces and the
# sanitizers' reports still name files and lines, the objects are a sixth of
# RelWithDebInfo's. scripts/build.sh (CI, scripts/run) uses it; configure
# RelWithDebInfo (or Debug) to debug.
# project() has already made an empty cache entry for a build type it does not
# know: fill it, unless someone set flags of their own.
if(NOT CMAKE_CXX_FLAGS_QUICK)
  set(CMAKE_CXX_FLAGS_QUICK "-O2 -g1 -DNDEBUG" CACHE STRING "C++ flags of the Quick build type" FORCE)
endif()
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_QUICK "" CACHE STRING "Linker flags of the Quick build type")
endforeach()
mark_as_advanced(CMAKE_CXX_FLAGS_QUICK CMAKE_EXE_LINKER_FLAGS_QUICK CMAKE_SHARED_LINKER_FLAGS_QUICK
                 CMAKE_MODULE_LINKER_FLAGS_QUICK)

# The linker: mold, else lld, else the compiler's default. Debian packages
# both (scripts/deps.sh installs mold); neither is needed to build.
set(KESTRELMOOR_LINKER "auto" CACHE STRING "auto (mold, else lld, else the default), mold, lld or default")
if(NOT KESTRELMOOR_LINKER STREQUAL "default")
  include(CheckLinkerFlag)
  if(KESTRELMOOR_LINKER STREQUAL "auto")
    set(candidates mold lld)
  else()
    set(candidates ${KESTRELMOOR_LINKER})
  endif()
  foreach(linker IN LISTS candidates)
    check_linker_flag(CXX "-fuse-ld=${linker}" KESTRELMOOR_LINKER_${linker})
    if(KESTRELMOOR_LINKER_${linker})
      add_link_options("-fuse-ld=${linker}")
      message(STATUS "Linking with ${linker}")
      break()
    endif()
  endforeach()
endif()

# A build under AddressSanitizer and UndefinedBehaviorSanitizer: the tests'
# build (scripts/test). Undefined behaviour stops the program, so a test
# cannot pass over it.
option(KESTRELMOOR_SANITIZE "Build with -fsanitize=address,undefined" OFF)
# -O0: instrumented code is slow to optimize (the simdjson reader takes twice
# as long at -O1), and the tests do little heavy work of their own.
set(KESTRELMOOR_SANITIZE_OPTIMIZATION "-O0" CACHE STRING "Optimization flag of the sanitized build")
set(KESTRELMOOR_TEST_ENVIRONMENT "")
if(KESTRELMOOR_SANITIZE)
  add_compile_options(${KESTRELMOOR_SANITIZE_OPTIMIZATION} -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Coroutines still asleep when a program ends hold their frames: leaks are
  # not looked for.
  set(KESTRELMOOR_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" "UBSAN_OPTIONS=print_stacktrace=1")
endif()

# The layers (and the tests' support code) are static libraries, except in the
# sanitized build: there every program linked its own instrumented copy of every
# layer it uses (about 140 MB a test program, some 15 GB for the suite, more
# disk than a build machine may have). Shared, each layer is on disk once.
if(KESTRELMOOR_SANITIZE)
  set(KESTRELMOOR_LIBRARY_TYPE SHARED)
else()
  set(KESTRELMOOR_LIBRARY_TYPE STATIC)
endif()

# One library per folder under src/. Sources are picked up by glob so that
# adding a file never means editing a shared list.
function(kestrel_warnings target)
  # Designated initializers that leave members at their defaults are idiomatic here.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# kestrel_layer(<name> [OWN_PCH] [DEPS <targets...>] [PCH <headers...>])
# PCH lists the heavy framework headers of a layer, compiled once for it.
function(kestrel_layer name)
  cmake_parse_arguments(ARG "OWN_PCH" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(kestrel_${name} ${KESTRELMOOR_LIBRARY_TYPE} ${sources})
    if(KESTRELMOOR_LIBRARY_TYPE STREQUAL "SHARED")
      set_property(GLOBAL APPEND PROPERTY KESTRELMOOR_LAYER_DIRS ${CMAKE_CURRENT_BINARY_DIR})
      # Everything is exported by default; a per-layer <name>_EXPORTS macro
      # would only keep the layers from sharing a precompiled header.
      set_target_properties(kestrel_${name} PROPERTIES DEFINE_SYMBOL "")
    endif()
    target_include_directories(kestrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kestrel_${name} PUBLIC ${ARG_DEPS})
    kestrel_warnings(kestrel_${name})
    # Every layer uses Qt Core; the widget layers name their heavier headers.
    if(NOT ARG_PCH)
      set(ARG_PCH <QtCore>)
    endif()
    # Layers naming the same headers share one precompiled header, made by the
    # first of them: each is a few hundred megabytes on disk and seconds to build.
    # OWN_PCH: the layer adds definitions of its own (GCC refuses a header
    # precompiled with other macros), so it neither shares nor lends one.
    string(MAKE_C_IDENTIFIER "${ARG_PCH}" pch_key)
    get_property(pch_donor GLOBAL PROPERTY KESTRELMOOR_PCH_${pch_key})
    if(ARG_OWN_PCH)
      target_precompile_headers(kestrel_${name} PRIVATE ${ARG_PCH})
    elseif(pch_donor)
      target_precompile_headers(kestrel_${name} REUSE_FROM ${pch_donor})
    else()
      target_precompile_headers(kestrel_${name} PRIVATE ${ARG_PCH})
      set_property(GLOBAL PROPERTY KESTRELMOOR_PCH_${pch_key} kestrel_${name})
    endif()
  else()
    # A layer still being started has headers only (or nothing yet).
    add_library(kestrel_${name} INTERFACE)
    target_include_directories(kestrel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kestrel_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Every tests/<folder>/tst_*.cpp becomes one test program linked with the
# folder's layer (and whatever is passed in LIBS). The programs share one
# precompiled header of Qt's headers (QtCore, QtTest and PCH) per list of
# headers, built once by a small donor target with the same flags.
#
# The test programs' own code is compiled without optimization: it is most of
# what the build compiles, and runs for moments; the layers it tests, the
# fake servers and the benchmarks stay optimized.
set(KESTRELMOOR_TESTS_OPTIMIZATION "-O0" CACHE STRING "Optimization flag of the test programs' own code")
# Qt Test defines each program's source and build folder, for QFINDTESTDATA,
# which no test uses; a definition that differs between folders would keep
# them from sharing a precompiled header.
get_target_property(test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${test_definitions}")
function(kestrel_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS;PCH" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  if(NOT test_sources)
    return()
  endif()
  # Folders naming the same headers share the first one's donor.
  string(MAKE_C_IDENTIFIER "tests ${ARG_PCH}" pch_key)
  get_property(pch_donor GLOBAL PROPERTY KESTRELMOOR_PCH_${pch_key})
  if(NOT pch_donor)
    set(pch_donor ${folder}_tests_pch)
    set_property(GLOBAL PROPERTY KESTRELMOOR_PCH_${pch_key} ${pch_donor})
    set(donor_source ${CMAKE_CURRENT_BINARY_DIR}/${pch_donor}.cpp)
    if(NOT EXISTS ${donor_source})
      file(WRITE ${donor_source} "// Builds the precompiled header of the tests.\n")
    endif()
    add_library(${pch_donor} OBJECT ${donor_source})
    set_target_properties(${pch_donor} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${pch_donor} PRIVATE kestrel_${folder} Qt6::Test ${ARG_LIBS})
    target_include_directories(${pch_donor} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    kestrel_warnings(${pch_donor})
    # The same flags as the programs that reuse its header.
    target_compile_options(${pch_donor} PRIVATE ${KESTRELMOOR_TESTS_OPTIMIZATION})
    target_precompile_headers(${pch_donor} PRIVATE <QtCore> <QtTest> ${ARG_PCH})
  endif()

  foreach(src IN LISTS test_sources)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "^tst_" "" stem ${stem})
    set(target ${folder}_${stem})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE kestrel_${folder} Qt6::Test ${ARG_LIBS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${target} PRIVATE ${KESTRELMOOR_TESTS_OPTIMIZATION})
    target_precompile_headers(${target} REUSE_FROM ${pch_donor})
    # A test file includes its own moc output: the target's moc compilation
    # unit is empty, and loading the precompiled header would be all its cost.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    kestrel_warnings(${target})
    add_test(NAME ${target} COMMAND ${target})
    # A test whose name ends in "_x11" needs a real X display (Xvfb): pointer,
    # keys, the hot key, the tray. Every other test runs offscreen.
    if(stem MATCHES "_x11$")
      set(platform xcb)
    else()
      set(platform offscreen)
    endif()
    set(environment "QT_QPA_PLATFORM=${platform}" "QT_LOGGING_RULES=qt.qpa.*=false" ${KESTRELMOOR_TEST_ENVIRONMENT})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "${environment}" TIMEOUT 300 LABELS ${folder})
    if(platform STREQUAL "xcb")
      # One display for all: windows of another test would take the pointer,
      # the keyboard or the focus. Tests on the X display run one at a time.
      set_tests_properties(${target} PROPERTIES RESOURCE_LOCK x11_display)
    endif()
  endforeach()
endfunction()
