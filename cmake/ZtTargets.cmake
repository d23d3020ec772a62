# zt_subsystem(<name> [DEPENDS <lib>...] [EXCLUDE <regex>])
# Builds one static library from every .cpp below the current directory
# (an interface library while the directory has no sources yet).
function(zt_subsystem NAME)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${NAME} STATIC ${srcs})
    target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPENDS} Threads::Threads)
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPENDS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZT_ALL_LIBS ${NAME})
endfunction()

# zt_test_binary(<subsystem dir>)
# One GoogleTest binary per subsystem from tests/<dir>/**/*.cpp, linked
# against every library of the tree.
function(zt_test_binary DIR)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY ZT_ALL_LIBS)
  add_executable(test_${DIR} ${srcs})
  target_include_directories(test_${DIR} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${DIR} PRIVATE ${libs} GTest::gmock GTest::gtest_main Threads::Threads)
  # Tests load the system's shared objects from the module folder.
  target_compile_definitions(test_${DIR} PRIVATE ZT_MODULE_DIR="${ZT_MODULE_OUTPUT_DIR}")
  get_property(shared GLOBAL PROPERTY ZT_SHARED_OBJECTS)
  if(shared)
    add_dependencies(test_${DIR} ${shared})
  endif()
  # The decimal-comma locale some tests switch to, compiled into the build tree.
  target_compile_definitions(test_${DIR} PRIVATE ZT_TEST_LOCALE_DIR="${ZT_TEST_LOCALE_DIR}")
  add_dependencies(test_${DIR} zt_test_locale)
  gtest_discover_tests(test_${DIR} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# The one folder of the system's shared objects and executables, so that
# "beside this module" holds in tests and in the demo.
set(ZT_MODULE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/modules)

# zt_shared_object(<name> SOURCES <src>... LINK <lib>... EXPORTS <symbol>...)
# A shared object <name>.so in the module folder that exports only the named
# entry points: hidden visibility, a version script, and the static
# libraries' symbols kept local, so its copies of platform code never
# interpose on the host's.
function(zt_shared_object NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;EXPORTS" ${ARGN})
  add_library(${NAME} MODULE ${ARG_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${ARG_LINK})
  set_target_properties(${NAME} PROPERTIES PREFIX "" SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${ZT_MODULE_OUTPUT_DIR}
                                           C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  list(JOIN ARG_EXPORTS "; " exported)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.map)
  # Written only when its text changes: a rewrite on every configure would
  # relink the shared object on every build.
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global: ${exported};\n  local: *;\n};\n" @ONLY)
  target_link_options(${NAME} PRIVATE -Wl,--version-script=${script} -Wl,--exclude-libs,ALL)
  set_property(TARGET ${NAME} APPEND PROPERTY LINK_DEPENDS ${script})
  # Sanitizer runtimes resolve some symbols only in the host process.
  if(NOT ZT_SANITIZE)
    target_link_options(${NAME} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZT_SHARED_OBJECTS ${NAME})
endfunction()
