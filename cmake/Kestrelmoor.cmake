# One library per folder under src/. Sources are picked up by glob so that
# adding a file never means editing a shared list.
function(kestrel_warnings target)
  # Designated initializers that leave members at their defaults are idiomatic here.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# kestrel_layer(<name> [DEPS <targets...>] [PCH <headers...>])
# PCH lists the heavy framework headers of a layer, compiled once for it.
function(kestrel_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(kestrel_${name} STATIC ${sources})
    target_include_directories(kestrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kestrel_${name} PUBLIC ${ARG_DEPS})
    kestrel_warnings(kestrel_${name})
    if(ARG_PCH)
      target_precompile_headers(kestrel_${name} PRIVATE ${ARG_PCH})
    endif()
  else()
    # A layer still being started has headers only (or nothing yet).
    add_library(kestrel_${name} INTERFACE)
    target_include_directories(kestrel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kestrel_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Every tests/<folder>/tst_*.cpp becomes one test program linked with the
# folder's layer (and whatever is passed in LIBS).
function(kestrel_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "^tst_" "" stem ${stem})
    set(target ${folder}_${stem})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE kestrel_${folder} Qt6::Test ${ARG_LIBS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    kestrel_warnings(${target})
    add_test(NAME ${target} COMMAND ${target})
    # A test whose name ends in "_x11" needs a real X display (Xvfb): pointer,
    # keys, the hot key, the tray. Every other test runs offscreen.
    if(stem MATCHES "_x11$")
      set(platform xcb)
    else()
      set(platform offscreen)
    endif()
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=${platform};QT_LOGGING_RULES=qt.qpa.*=false"
      TIMEOUT 300 LABELS ${folder})
    # The pointer, the keyboard focus and the stacking of windows belong to
    # the whole display: tests that use them never run side by side.
    if(stem MATCHES "_x11$")
      set_tests_properties(${target} PROPERTIES RESOURCE_LOCK x11_display)
    endif()
  endforeach()
endfunction()
