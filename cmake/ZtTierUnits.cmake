# zt_tier_units(<unit> <body> <tier macro> TIERS <tier>...
#               [DEFINES <line>...] [DEFINES_<n> <line>...]
#               [INCLUDES <header>...] [INCLUDES_<n> <header>...])
# Writes one translation unit per tier into the build folder,
# <unit>_t<n>.cpp, which defines <tier macro> as n, the given macros
# ("NAME value") and includes the given headers (the tier's own first, then
# those of every tier) and then the body <body>; its paths are relative to
# the top of the tree. The tier token "4+5" makes tier 4's unit build the
# body a second time as tier 5 (same flags, tier 5's names).
# The unit's file name goes to ZT_TIER_UNITS_<n> (tier 4's for "4+5"), which
# the tier libraries compile with that tier's flags.
function(zt_tier_units UNIT BODY MACRO)
  set(multi TIERS DEFINES INCLUDES)
  foreach(tier 1 2 3 4)
    list(APPEND multi DEFINES_${tier} INCLUDES_${tier})
  endforeach()
  cmake_parse_arguments(ARG "" "" "${multi}" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_TIERS)
    message(FATAL_ERROR "zt_tier_units(${UNIT}): bad arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  foreach(token IN LISTS ARG_TIERS)
    if(token STREQUAL "4+5")
      set(tier 4)
      set(again ON)
    elseif(token MATCHES "^[1-4]$")
      set(tier ${token})
      set(again OFF)
    else()
      message(FATAL_ERROR "zt_tier_units(${UNIT}): no tier ${token}")
    endif()
    set(text "// Generated from primitives/tiers/tier_units.cmake: ${UNIT}, tier ${token}.\n")
    string(APPEND text "#define ${MACRO} ${tier}\n")
    foreach(line IN LISTS ARG_DEFINES ARG_DEFINES_${tier})
      string(APPEND text "#define ${line}\n")
    endforeach()
    foreach(header IN LISTS ARG_INCLUDES_${tier} ARG_INCLUDES)
      string(APPEND text "#include \"${header}\"\n")
    endforeach()
    string(APPEND text "#include \"${BODY}\"\n")
    if(again)
      string(APPEND text "#undef ${MACRO}\n#define ${MACRO} 5\n#include \"${BODY}\"\n")
    endif()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/tiers/${UNIT}_t${tier}.cpp)
    # Rewritten only when its text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
    set_property(GLOBAL APPEND PROPERTY ZT_TIER_UNITS_${tier} ${file})
  endforeach()
endfunction()
