# cmake -DLOCALEDEF=<program> -DOUT=<folder> -P CompileTestLocale.cmake
# Compiles de_DE.UTF-8 (a locale that writes a decimal comma) into OUT from
# the C library's locale sources, then writes OUT/stamp. Without the sources
# the folder stays empty and the tests that need the locale skip.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
if(LOCALEDEF)
  execute_process(COMMAND ${LOCALEDEF} -i de_DE -f UTF-8 ${OUT}/de_DE.UTF-8 RESULT_VARIABLE result
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0 AND NOT EXISTS ${OUT}/de_DE.UTF-8/LC_NUMERIC)
    message(STATUS "de_DE.UTF-8 could not be compiled; the decimal-comma tests will skip")
  endif()
endif()
file(WRITE ${OUT}/stamp "")
