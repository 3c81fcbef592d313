cmake_minimum_required(VERSION 3.25)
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
# The hosts are built outside this build folder, as another project's would be: the library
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
set(so_name libmelvo.so.${MELVO_VERSION})
string(REGEX MATCH "^[0-9]+" so_major "${MELVO_VERSION}")
foreach(file include/melvo/melvo.h include/melvo/settings.h include/melvo/now_playing.h
             include/melvo/export.h lib/cmake/melvo/melvoConfig.cmake lib/pkgconfig/melvo.pc
             lib/pkgconfig/melvo-static.pc lib/libmelvo_sdk.a lib/libmelvo.so lib/libmelvo.so.${so_major} lib/${so_name}
             lib/.debug/${so_name}.debug share/melvo/catalogue share/melvo/seed bin/melvo-local-service
             bin/.debug/melvo-local-service.debug)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The public headers alone: a host's include path has nothing of the SDK's inside.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(header IN LISTS headers)
  if(NOT header MATCHES "^melvo/[a-z_]+\\.h$" OR NOT EXISTS ${PUBLIC_HEADERS_DIR}/${header})
    message(FATAL_ERROR "installed a header that is not a public one: include/${header}")
  endif()
endforeach()
run(${prefix}/bin/melvo-local-service --help)
if(NOT LAST_OUTPUT MATCHES "--socket-port")
  message(FATAL_ERROR "melvo-local-service --help said: ${LAST_OUTPUT}")
endif()

# The shared library: its name for the loader, its debug information apart (found through the
# link it keeps), and only the SDK's own symbols exported.
find_program(READELF readelf)
find_program(NM nm)
if(READELF)
  run(${READELF} --dynamic --section-headers ${prefix}/lib/${so_name})
  if(NOT LAST_OUTPUT MATCHES "\\(SONAME\\)[^\n]*\\[libmelvo\\.so\\.${so_major}\\]" OR NOT LAST_OUTPUT MATCHES "\\.gnu_debuglink"
     OR LAST_OUTPUT MATCHES "\\.debug_info")
    message(FATAL_ERROR "${so_name}: no soname libmelvo.so.${so_major}, no debug link or debug information kept:\n${LAST_OUTPUT}")
  endif()
  # The local service too keeps only a link to its debug information.
  run(${READELF} --section-headers ${prefix}/bin/melvo-local-service)
  if(NOT LAST_OUTPUT MATCHES "\\.gnu_debuglink" OR LAST_OUTPUT MATCHES "\\.debug_info")
    message(FATAL_ERROR "melvo-local-service: no debug link or debug information kept:\n${LAST_OUTPUT}")
  endif()
endif()
if(NM)
  run(${NM} --dynamic --defined-only --format=just-symbols ${prefix}/lib/${so_name})
  string(REPLACE "\n" ";" exported "${LAST_OUTPUT}")
  set(foreign ${exported})
  # Namespace melvo's functions and variables, their statics and guards, its types' information,
  # names, virtual tables and VTTs, the thunks of its virtual functions (cmake/melvo.map).
  list(FILTER foreign EXCLUDE REGEX "^_Z(Z|GV|GVZ)?N[KVRO]?[KVRO]?5melvo|^_ZT[ISVT]N5melvo|^_ZT[hvc].*5melvo|^$")
  if(foreign)
    list(SUBLIST foreign 0 10 some)
    message(FATAL_ERROR "${so_name} exports symbols that are not the SDK's: ${some}")
  endif()
  foreach(symbol _ZN5melvo15MelvoSDKDoorway7doorwayEv _ZN5melvo8platform5WorldC1ENS0_12WorldOptionsE
                 _ZTIN5melvo8platform17DataFolderRefusedE _ZN5melvo8platform10WindowHost9drawFrameERKNS0_10HostPixelsEfPSt6vectorINS0_9PixelRectESaIS6_EE)
    if(NOT symbol IN_LIST exported)
      message(FATAL_ERROR "${so_name} does not export ${symbol}")
    endif()
  endforeach()
  # Only what the public headers declare: each exported name is one of theirs (demangled), and of
  # the World only a host's side.
  find_program(CXXFILT c++filt)
  if(CXXFILT)
    list(LENGTH exported count)
    string(REPLACE ";" "\n" mangled "${exported}")
    file(WRITE ${WORK_DIR}/exported.txt "${mangled}\n")
    execute_process(COMMAND ${CXXFILT} INPUT_FILE ${WORK_DIR}/exported.txt OUTPUT_VARIABLE demangled)
    string(REPLACE "\n" ";" demangled "${demangled}")
    set(public_names
        "melvo::MelvoSDKDoorway($|::)" "melvo::VekMelvoDelegate" "melvo::VekMelvoScrollDelegate"
        "melvo::observeNotification\\(" "melvo::nowPlayingDetails\\(" "melvo::createVekTunesViewController\\("
        "melvo::worldClockNow\\(" "melvo::setScreenScale\\(" "melvo::makeHostWindow\\(" "melvo::resizeHostWindow\\(" "melvo::selectHostTab\\("
        "melvo::platform::World::(World|~World|exists|options|mainLoop)\\(" "melvo::platform::host_loop::"
        "melvo::platform::(DataFolderRefused|DataFolderInUse|DataFolderLockUnusable|WorldMisuse|NoWorld|SecondWorld)"
        "melvo::platform::Configuration($|::)" "melvo::platform::RunLoop" "melvo::platform::WindowHost($|::)"
        "melvo::platform::(logLevelName|setLogSink|setLogLevel|logLevel)\\(")
    set(outside "")
    foreach(name IN LISTS demangled)
      if(NOT name)
        continue()
      endif()
      string(REGEX REPLACE "^(typeinfo name for |typeinfo for |vtable for |VTT for |non-virtual thunk to |virtual thunk to )"
                           "" bare "${name}")
      set(known FALSE)
      foreach(public IN LISTS public_names)
        if(bare MATCHES "^${public}")
          set(known TRUE)
          break()
        endif()
      endforeach()
      if(NOT known)
        list(APPEND outside "${name}")
      endif()
    endforeach()
    if(outside)
      list(LENGTH outside outside_count)
      list(SUBLIST outside 0 20 some)
      string(REPLACE ";" "\n  " some "${some}")
      message(FATAL_ERROR "${so_name} exports ${outside_count} names no public header declares, e.g.:\n  ${some}")
    endif()
    message(STATUS "${so_name} exports ${count} symbols, each declared by a public header")
  endif()
endif()

# A tiny host that checks where the World finds its resources, built with find_package(melvo)
# (the shared library) and installed beside the package.
run(${CMAKE_COMMAND} -S ${HOST_SOURCE_DIR} -B ${host_build}/tiny -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${host_build}/tiny)
run(${CMAKE_COMMAND} --install ${host_build}/tiny)
# The installed host finds the installed resources (and the shared library, by its run path) and
# runs against the installed local service; the source tree is not named.
run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${prefix}/bin/melvo-tiny-host ${prefix}/bin/melvo-local-service
    ${prefix}/share/melvo)
if(NOT LAST_OUTPUT MATCHES "tiny host ok")
  message(FATAL_ERROR "the tiny host said: ${LAST_OUTPUT}\n${LAST_ERROR}")
endif()
# Run from its own build folder it finds the resources of the package whose shared library it runs
# with (moved since it was installed), and never the source tree.
run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${host_build}/tiny/melvo-tiny-host --resources ${prefix}/share/melvo)
if(NOT LAST_OUTPUT MATCHES "tiny host ok")
  message(FATAL_ERROR "the tiny host in its build folder said: ${LAST_OUTPUT}\n${LAST_ERROR}")
endif()
# A host's misuse is refused with the exceptions the headers name, thrown in the library and caught
# in the host.
run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${host_build}/tiny/melvo-tiny-host --misuse)
if(NOT LAST_OUTPUT MATCHES "tiny host ok")
  message(FATAL_ERROR "the tiny host's misuse: ${LAST_OUTPUT}\n${LAST_ERROR}")
endif()

# The host of the README's "The host loop", as a new user writes it: its main.cpp and
# CMakeLists.txt taken from the README, built in an empty folder both ways, then run against the
# installed local service: it starts a song through the doorway with a deep link, plays it into a
# WAV file and prints its now-playing information.
file(READ ${README} readme)
function(readme_block after language out)
  string(FIND "${readme}" "${after}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the README has no \"${after}\"")
  endif()
  string(SUBSTRING "${readme}" ${at} -1 rest)
  string(FIND "${rest}" "```${language}\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "the README has no ${language} block after \"${after}\"")
  endif()
  string(LENGTH "```${language}\n" fence)
  math(EXPR start "${start} + ${fence}")
  string(SUBSTRING "${rest}" ${start} -1 rest)
  string(FIND "${rest}" "```" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()
readme_block("A whole host, `main.cpp`" cpp readme_main)
readme_block("and its `CMakeLists.txt`:" cmake readme_lists)
set(readme_host ${host_build}/readme-host)
file(WRITE ${readme_host}/main.cpp "${readme_main}")
file(WRITE ${readme_host}/CMakeLists.txt "${readme_lists}")

# Runs a README host against the installed service in a folder of its own (its data and the WAV
# file it writes) and checks what it printed and wrote.
function(run_readme_host program what)
  set(run_dir ${host_build}/run-${what})
  file(MAKE_DIRECTORY ${run_dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR XDG_DATA_HOME=${run_dir}/data
                          sh ${RUN_WITH_SERVICE} ${prefix}/bin/melvo-local-service ${program}
                  WORKING_DIRECTORY ${run_dir} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT out MATCHES "now playing: \"Lanterns on the Water\" by [^\n]+ position ([0-9.]+) s")
    message(FATAL_ERROR "the README's host (${what}) said: ${out}\n${err}")
  endif()
  if(CMAKE_MATCH_1 LESS 3)
    message(FATAL_ERROR "the README's host (${what}) stopped at ${CMAKE_MATCH_1} s: ${out}")
  endif()
  # About 3 s of 16-bit stereo sound: the file was written as the song played, and closed.
  file(SIZE ${run_dir}/my-host.wav wav_bytes)
  file(READ ${run_dir}/my-host.wav wav_header LIMIT 8 HEX)
  if(wav_bytes LESS 400000 OR NOT wav_header MATCHES "^52494646")
    message(FATAL_ERROR "the README's host (${what}) wrote ${wav_bytes} bytes (${wav_header}) into my-host.wav")
  endif()
  message(STATUS "README host (${what}): ${out}")
endfunction()

# Two copies of a README host started at once: on one data folder (the same program twice), one
# plays and the other is refused, saying which process holds the folder, and exits 1 (no abort);
# two programs of one name in two folders never share one, and both play.
function(run_readme_host_twice program what)
  set(run_dir ${host_build}/twice-${what})
  file(REMOVE_RECURSE ${run_dir})
  file(MAKE_DIRECTORY ${run_dir}/a ${run_dir}/b ${run_dir}/c ${run_dir}/d ${run_dir}/data)
  # Two programs of one name: the same file linked into two folders (a program's own data folder
  # follows the path it runs from).
  get_filename_component(name ${program} NAME)
  file(CREATE_LINK ${program} ${run_dir}/c/${name} COPY_ON_ERROR)
  file(CREATE_LINK ${program} ${run_dir}/d/${name} COPY_ON_ERROR)
  foreach(pair "${program};a;${program};b" "${run_dir}/c/${name};c;${run_dir}/d/${name};d")
    list(GET pair 0 host_a)
    list(GET pair 1 dir_a)
    list(GET pair 2 host_b)
    list(GET pair 3 dir_b)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR XDG_DATA_HOME=${run_dir}/data
                            sh ${RUN_TWO_WITH_SERVICE} ${prefix}/bin/melvo-local-service ${host_a} ${run_dir}/${dir_a}
                            ${host_b} ${run_dir}/${dir_b} RESULT_VARIABLE result)
    set(played 0)
    set(refused 0)
    foreach(dir ${dir_a} ${dir_b})
      file(READ ${run_dir}/${dir}/status status)
      file(READ ${run_dir}/${dir}/out out)
      file(READ ${run_dir}/${dir}/err err)
      string(STRIP "${status}" status)
      if(status EQUAL 0 AND out MATCHES "now playing: \"Lanterns on the Water\"")
        math(EXPR played "${played} + 1")
      elseif(status EQUAL 1 AND err MATCHES "is in use by process [0-9]+" AND NOT err MATCHES "terminate called")
        math(EXPR refused "${refused} + 1")
      else()
        message(FATAL_ERROR "the README's host (${what}, ${dir}, two at once) ended ${status}: ${out}\n${err}")
      endif()
    endforeach()
    if(dir_a STREQUAL "a" AND NOT (played EQUAL 1 AND refused EQUAL 1))
      message(FATAL_ERROR "the README's host (${what}) twice on one folder: ${played} played, ${refused} refused")
    elseif(dir_a STREQUAL "c" AND NOT played EQUAL 2)
      message(FATAL_ERROR "two README hosts (${what}) of one name in two folders: ${played} played")
    endif()
  endforeach()
  message(STATUS "README host (${what}) twice at once: one refused on one folder; two of one name both played")
endfunction()

foreach(way shared static)
  set(static_libs OFF)
  if(way STREQUAL "static")
    set(static_libs ON)
  endif()
  run(${CMAKE_COMMAND} -S ${readme_host} -B ${readme_host}/build-${way} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
      -DMELVO_USE_STATIC_LIBS=${static_libs} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  run(${CMAKE_COMMAND} --build ${readme_host}/build-${way})
  if(READELF)
    run(${READELF} --dynamic ${readme_host}/build-${way}/my-host)
    string(FIND "${LAST_OUTPUT}" "[libmelvo.so.${so_major}]" needs)
    if((way STREQUAL "shared" AND needs LESS 0) OR (way STREQUAL "static" AND NOT needs LESS 0))
      message(FATAL_ERROR "the ${way} README host's needed libraries: ${LAST_OUTPUT}")
    endif()
  endif()
  run_readme_host(${readme_host}/build-${way}/my-host cmake-${way})
  run_readme_host_twice(${readme_host}/build-${way}/my-host cmake-${way})
endforeach()

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
  foreach(module melvo melvo-static)
    run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --cflags --libs ${module})
    set(flags "${LAST_OUTPUT}")
    if(flags MATCHES "internal" OR NOT flags MATCHES "-I${prefix}[^ \n]*include")
      message(FATAL_ERROR "pkg-config ${module}: ${flags}")
    endif()
    if(module STREQUAL "melvo" AND NOT flags MATCHES "-lmelvo( |\n|$)")
      message(FATAL_ERROR "pkg-config melvo names no shared library: ${flags}")
    endif()
    if(module STREQUAL "melvo-static" AND NOT flags MATCHES "-lmelvo_sdk .*-lmelvo_platform_runtime")
      message(FATAL_ERROR "pkg-config melvo-static: ${flags}")
    endif()
    # Every folder it names is the moved package's.
    string(REGEX MATCHALL "-[IL][^ \n]+|-Wl,-rpath,[^ \n]+" folders "${flags}")
    foreach(flag IN LISTS folders)
      string(REGEX REPLACE "^(-[IL]|-Wl,-rpath,)" "" folder "${flag}")
      if(NOT IS_DIRECTORY "${folder}" OR NOT folder MATCHES "^${prefix}")
        # Flags of the dependencies (system folders) are left alone; ours must exist.
        if(folder MATCHES "melvo|${WORK_DIR}")
          message(FATAL_ERROR "pkg-config ${module} names ${folder}, not a folder of ${prefix}")
        endif()
      endif()
    endforeach()
    # A host linked with what pkg-config says, as the README shows (static libraries: their order
    # counts): the README's with the shared library, run against the service; the tiny one with
    # the static libraries.
    separate_arguments(pc_flags UNIX_COMMAND "${flags}")
    if(module STREQUAL "melvo")
      run(${CXX_COMPILER} ${cxx_flags} -std=c++20 ${readme_host}/main.cpp -o ${host_build}/my-host-pc ${pc_flags})
      run_readme_host(${host_build}/my-host-pc pkg-config)
    else()
      run(${CXX_COMPILER} ${cxx_flags} -std=c++20 ${HOST_SOURCE_DIR}/main.cpp -o ${host_build}/melvo-tiny-host-pc
          ${pc_flags})
      run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${host_build}/melvo-tiny-host-pc --no-resources)
      string(REGEX MATCHALL "no resources folder at" said "${LAST_ERROR}")
      list(LENGTH said times)
      if(NOT LAST_OUTPUT MATCHES "tiny host ok" OR NOT times EQUAL 1)
        message(FATAL_ERROR "the static tiny host in its build folder said: ${LAST_OUTPUT}\n${LAST_ERROR}")
      endif()
      run(${CMAKE_COMMAND} -E env --unset=MELVO_SOURCE_DIR ${host_build}/melvo-tiny-host-pc --misuse)
    endif()
  endforeach()
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --variable=resourcesdir melvo)
  string(STRIP "${LAST_OUTPUT}" resources)
  if(NOT IS_DIRECTORY "${resources}/catalogue")
    message(FATAL_ERROR "pkg-config melvo's resourcesdir: ${resources}")
  endif()
endif()

file(REMOVE_RECURSE ${host_build})
