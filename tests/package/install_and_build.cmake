# Run by the "package" test (see CMakeLists.txt). Fails on the first step that fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
  set(LAST_ERROR "${err}" PARENT_SCOPE)
endfunction()

# The package is installed into one prefix and then moved to another, so nothing of it may rely
# on the prefix it was configured with or installed into.
set(staging ${WORK_DIR}/staging)
set(prefix ${WORK_DIR}/moved)
# The host is built outside this build folder, as another project's would be: the library
# gives the source tree's resources to the programs of its own build folder only.
set(temp_dir /tmp)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp_dir "$ENV{TMPDIR}")
endif()
string(RANDOM LENGTH 8 suffix)
set(host_build ${temp_dir}/melvo-package-host-${suffix})
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${MELVO_BUILD_DIR} --prefix ${staging})
file(RENAME ${staging} ${prefix})
foreach(file include/melvo/melvo.h include/melvo/settings.h include/melvo/internal/sdk/melvo_sdk_doorway.h
             lib/cmake/melvo/melvoConfig.cmake lib/pkgconfig/melvo.pc share/melvo/catalogue share/melvo/seed
             bin/melvo-local-service)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
run(${prefix}/bin/melvo-local-service --help)
if(NOT LAST_OUTPUT MATCHES "--socket-port")
  message(FATAL_ERROR "melvo-local-service --help said: ${LAST_OUTPUT}")
endif()

run(${CMAKE_COMMAND} -S ${HOST_SOURCE_DIR} -B ${host_build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${host_build})
run(${CMAKE_COMMAND} --install ${host_build})
# The installed host finds the installed resources and runs against the installed local service;
# the source tree is not named.
run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${prefix}/bin/melvo-tiny-host ${prefix}/bin/melvo-local-service
    ${prefix}/share/melvo)
if(NOT LAST_OUTPUT MATCHES "tiny host ok")
  message(FATAL_ERROR "the tiny host said: ${LAST_OUTPUT}\n${LAST_ERROR}")
endif()
# Run from its own build folder it finds no resources, says so once, and never uses the source tree.
run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${host_build}/melvo-tiny-host --no-resources)
string(REGEX MATCHALL "no resources folder at" said "${LAST_ERROR}")
list(LENGTH said times)
if(NOT LAST_OUTPUT MATCHES "tiny host ok" OR NOT times EQUAL 1)
  message(FATAL_ERROR "the tiny host in its build folder said: ${LAST_OUTPUT}\n${LAST_ERROR}")
endif()

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --cflags --libs melvo)
  if(NOT LAST_OUTPUT MATCHES "-lmelvo_sdk .*-lmelvo_platform_runtime" OR NOT LAST_OUTPUT MATCHES "include/melvo/internal")
    message(FATAL_ERROR "pkg-config melvo: ${LAST_OUTPUT}")
  endif()
  # Every folder it names is the moved package's.
  string(REGEX MATCHALL "-[IL][^ \n]+" folders "${LAST_OUTPUT}")
  foreach(flag IN LISTS folders)
    string(SUBSTRING "${flag}" 2 -1 folder)
    if(NOT IS_DIRECTORY "${folder}" OR NOT folder MATCHES "^${prefix}")
      # Flags of the dependencies (system folders) are left alone; ours must exist.
      if(folder MATCHES "melvo|${WORK_DIR}")
        message(FATAL_ERROR "pkg-config melvo names ${folder}, not a folder of ${prefix}")
      endif()
    endif()
  endforeach()
  # A host linked with what pkg-config says, as the README shows (static libraries: their order counts).
  separate_arguments(pc_flags UNIX_COMMAND "${LAST_OUTPUT}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
  run(${CXX_COMPILER} ${cxx_flags} -std=c++20 ${HOST_SOURCE_DIR}/main.cpp -o ${host_build}/melvo-tiny-host-pc ${pc_flags})
  run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${host_build}/melvo-tiny-host-pc --no-resources)
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --variable=resourcesdir melvo)
  string(STRIP "${LAST_OUTPUT}" resources)
  if(NOT IS_DIRECTORY "${resources}/catalogue")
    message(FATAL_ERROR "pkg-config melvo's resourcesdir: ${resources}")
  endif()
endif()

file(REMOVE_RECURSE ${host_build})
