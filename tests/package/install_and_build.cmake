# Run by the "package" test (see CMakeLists.txt). Fails on the first step that fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(host_build ${WORK_DIR}/host-build)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${MELVO_BUILD_DIR} --prefix ${prefix})
foreach(file include/melvo/melvo.h include/melvo/internal/sdk/melvo_sdk_doorway.h lib/cmake/melvo/melvoConfig.cmake
             lib/pkgconfig/melvo.pc share/melvo/catalogue)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${HOST_SOURCE_DIR} -B ${host_build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${host_build})
run(${CMAKE_COMMAND} --install ${host_build})
# The installed host finds the installed resources; the source tree is not named.
run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${prefix}/bin/melvo-tiny-host ${prefix}/share/melvo)
if(NOT LAST_OUTPUT MATCHES "tiny host ok")
  message(FATAL_ERROR "the tiny host said: ${LAST_OUTPUT}")
endif()

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --cflags --libs melvo)
  if(NOT LAST_OUTPUT MATCHES "-lmelvo_sdk .*-lmelvo_platform_runtime" OR NOT LAST_OUTPUT MATCHES "include/melvo/internal")
    message(FATAL_ERROR "pkg-config melvo: ${LAST_OUTPUT}")
  endif()
endif()
