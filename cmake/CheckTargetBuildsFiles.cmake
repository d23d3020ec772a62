# cmake -DNINJA=<ninja> -DBUILD=<build folder> -DTARGET=<target> -DFILES=<a;b;...> -P CheckTargetBuildsFiles.cmake
# Building TARGET alone builds every one of FILES: the commands ninja runs
# for it, from a clean folder, include the one that writes each file.
execute_process(COMMAND ${NINJA} -C ${BUILD} -t commands ${TARGET} OUTPUT_VARIABLE commands RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja cannot list the commands of ${TARGET}")
endif()
set(missing "")
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH relative ${BUILD} ${file})
  string(FIND "${commands}" " -o ${relative} " at)
  if(at EQUAL -1)
    list(APPEND missing ${relative})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "building ${TARGET} alone does not build: ${missing}")
endif()
