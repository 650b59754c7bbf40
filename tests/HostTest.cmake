# Builds the host programs of tests/data/host and runs them. By default it
# installs the built library into a folder of its own and builds the hosts
# against it in another folder (plain linking through find_package); with
# -DPROJECT_SOURCE=<project folder> the host of HOST_SOURCE adds the project's
# folder with add_subdirectory and builds the library in its own tree.
#   -DBUILD_DIR=<project build>  -DHOST_SOURCE=<host folder>  -DWORK=<scratch folder>
#   -DCXX=<compiler>  -DGENERATOR=<generator>  [-DLAUNCHER=<compiler launcher>]
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

set(launcher)
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER})
endif()
if(PROJECT_SOURCE)
  run(${CMAKE_COMMAND} -S "${HOST_SOURCE}" -B "${WORK}/build" -G "${GENERATOR}"
      -DCMAKE_CXX_COMPILER=${CXX} -DRKPLCCMP_SOURCE=${PROJECT_SOURCE} -DCMAKE_BUILD_TYPE=Debug ${launcher})
  run(${CMAKE_COMMAND} --build "${WORK}/build" --parallel 4 --target ident_host build_host expr_host)
else()
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK}/prefix")
  run(${CMAKE_COMMAND} -S "${HOST_SOURCE}" -B "${WORK}/build" -G "${GENERATOR}"
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Debug)
  run(${CMAKE_COMMAND} --build "${WORK}/build")
endif()
run("${WORK}/build/ident_host")
run("${WORK}/build/build_host")
run("${WORK}/build/expr_host")
