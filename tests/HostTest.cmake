# Installs the built library into a folder of its own, builds the host
# programs of tests/data/host against it in another folder (plain linking
# through find_package), and runs them.
#   -DBUILD_DIR=<project build>  -DHOST_SOURCE=<tests/data/host>  -DWORK=<scratch folder>
#   -DCXX=<compiler>  -DGENERATOR=<generator>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK}/prefix")
run(${CMAKE_COMMAND} -S "${HOST_SOURCE}" -B "${WORK}/build" -G "${GENERATOR}"
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build "${WORK}/build")
run("${WORK}/build/ident_host")
run("${WORK}/build/build_host")
run("${WORK}/build/expr_host")
