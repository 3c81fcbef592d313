# Helpers shared by every folder's CMakeLists.txt.
#
# melvo_library(<name> [DEPS ...] [SOURCES ...])
#   A static library `melvo_<name>` from every .cpp file in the calling folder (and the
#   SOURCES given). Headers are included as "platform/runtime/world.h" etc. from src/. With
#   MELVO_SHARED_LIBRARY its objects are position-independent, so that the same objects make
#   the static library and libmelvo.so (cmake/melvo_package.cmake): nothing compiles twice.
#
# melvo_install_debug_apart(<destination> <file> <permissions>...)
#   After the file is installed into <prefix>/<destination>: its debug information goes to
#   <destination>/.debug/<file>.debug (compressed), which debuggers find by the link the file keeps
#   to it, and the file keeps none; the file gets the permissions given again.
#
# melvo_test(<name> [DEPS ...])
#   A GoogleTest binary `test_<name>` from every *_test.cpp in the calling folder, linked
#   with gtest_main and tests/support, registered with CTest as one test.
find_package(Threads REQUIRED)
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-semantic-interposition MELVO_HAVE_NO_SEMANTIC_INTERPOSITION)

option(MELVO_UNITY "Compile each library and test program in a few batches of its sources" ON)

# Debug information names the sources by their paths from the project root ("src/platform/...",
# the build folder "build/test"), never by the folder of the checkout that compiled them: an
# object the compiler cache made in one clone serves every other (scripts/ccache-env), and gdb
# finds the sources of whichever checkout it is started in (or is pointed at with
# `directory <checkout>`). The cache hands the compiler the sources' and include folders' paths
# relative to the build folder ("../../src/..."), so that prefix is mapped as well as the root's;
# neither flag enters the cache's hash with the checkout's folder. __FILE__ is left as it is.
file(RELATIVE_PATH _melvo_root_from_build ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" _melvo_root_from_build "${_melvo_root_from_build}")
add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(_melvo_root_from_build)
  add_compile_options(-fdebug-prefix-map=${_melvo_root_from_build}/=)
endif()

# Unity batches: the sources of a target go into four groups chosen by a hash of the file
# name (the first byte of its MD5, modulo 4), so a file added later joins one group and never
# moves the others; a test program's go into two (modulo 2). Parsing the headers every file
# includes (the JSON library, the SDK's own, in a test the test framework) is most of a batch's
# time once its code is compiled: four batches compile a library in about half the time eight
# took, and two a test program (unoptimised) in about a third.
# Names local to a
# source file (anonymous namespaces, statics, namespace-scope constants, macros) must
# therefore differ from those of the other files of its batch; the file_local_names test
# (scripts/check_file_local_names.py) reports those that do not, batches on or off.
#
# The batch files are written here rather than by CMake's UNITY_BUILD, which includes each
# source by its absolute path: a clone in another folder would then compile batches of other
# text and miss the compiler cache for all of them. Ours include each source by its path from
# the project root (found through -iquote <root>, which the cache makes relative), so every
# checkout writes the same batches. A source with options of its own (melvo_beast_sources,
# per-file definitions) compiles on its own, as with CMake's batches. The batches are made when
# the folder's CMakeLists.txt is done, so that options set after the target count.
function(_melvo_unity target)
  if(NOT MELVO_UNITY)
    return()
  endif()
  set(_count 4)
  if(ARGC GREATER 1)
    set(_count ${ARGV1})
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _melvo_unity_batches [[${target}]] ${_count})")
endfunction()

function(_melvo_unity_batches target count)
  get_target_property(_srcs ${target} SOURCES)
  set(_kept "")
  set(_groups "")
  foreach(_src ${_srcs})
    get_filename_component(_abs ${_src} ABSOLUTE)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
    # Generated sources and those outside the tree keep their own translation unit.
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${_abs}" NORMALIZE _alone)
    if(NOT _src MATCHES "\\.cpp$" OR _rel MATCHES "^\\.\\./")
      set(_alone TRUE)
    endif()
    foreach(_prop COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(_value ${_src} ${_prop})
      if(_value)
        set(_alone TRUE)
      endif()
    endforeach()
    if(_alone)
      list(APPEND _kept ${_src})
      continue()
    endif()
    get_filename_component(_name ${_src} NAME)
    string(MD5 _hash ${_name})
    string(SUBSTRING ${_hash} 0 2 _byte)
    math(EXPR _group "0x${_byte} % ${count}")
    list(APPEND _groups ${_group})
    string(APPEND _batch${_group} "#include \"${_rel}\"\n")
  endforeach()
  list(REMOVE_DUPLICATES _groups)
  list(SORT _groups)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  foreach(_group ${_groups})
    set(_file ${_dir}/unity_batch${_group}_cxx.cxx)
    set(_old "")
    if(EXISTS ${_file})
      file(READ ${_file} _old)
    endif()
    # Rewritten only when it changes, so a new configuration recompiles nothing.
    if(NOT _old STREQUAL _batch${_group})
      file(WRITE ${_file} "${_batch${_group}}")
    endif()
    list(APPEND _kept ${_file})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${_kept})
  target_compile_options(${target} PRIVATE "SHELL:-iquote ${PROJECT_SOURCE_DIR}")
endfunction()

# melvo_beast_sources(<file> ...)
#   The files that instantiate a Beast websocket stream (in the calling folder). Their code is
#   almost all Beast's and Asio's templates: a debug build compiles them unoptimised (each on its
#   own, having options of its own), and a sanitizer build leaves out the dynamic-type check
#   (vptr) on top of the three the whole sanitizer build leaves out (CMakeLists.txt). In a -O0
#   build those checks multiplied the files' code twofold and their static data fortyfold,
#   costing minutes to compile and to link into every program; the address checks and the
#   other undefined-behaviour checks stay.
function(melvo_beast_sources)
  set(_options "$<$<CONFIG:Debug>:-O0>")
  if(MELVO_SANITIZE)
    list(APPEND _options "-fno-sanitize=vptr")
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${_options}")
endfunction()

function(melvo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs AND NOT ARG_SOURCES)
    # A folder whose sources are not written yet still gives a linkable library.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/melvo_${name}_empty.cpp "")
    set(_srcs ${CMAKE_CURRENT_BINARY_DIR}/melvo_${name}_empty.cpp)
  endif()
  add_library(melvo_${name} STATIC ${_srcs} ${ARG_SOURCES})
  # The internal headers include the public ones (include/melvo), which declare what a host calls.
  # The installed package has the public headers alone.
  target_include_directories(melvo_${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
                                                   $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                                   $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(melvo_${name} PUBLIC ${ARG_DEPS})
  # The tree's own code (its libraries and what links them here: tests, the demo, the benchmarks)
  # sees the SDK's side of the public classes (melvo/world.h); an installed host does not.
  target_compile_definitions(melvo_${name} PUBLIC $<BUILD_INTERFACE:MELVO_SDK_INTERNAL>)
  # Only what the public headers declare, marked MELVO_API (melvo/export.h), is exported by the
  # shared library made of these objects; the rest stays inside it, and calls to it bind within.
  target_compile_options(melvo_${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  if(MELVO_SHARED_LIBRARY)
    set_target_properties(melvo_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # A position-independent function of default visibility may be replaced by another
    # object's at load time, so the compiler would neither inline it nor call it directly within
    # its own file; the library's functions are never replaced, so its code stays as a
    # program's (and the shared library binds its calls to itself).
    if(MELVO_HAVE_NO_SEMANTIC_INTERPOSITION)
      target_compile_options(melvo_${name} PRIVATE -fno-semantic-interposition)
    endif()
  endif()
  _melvo_unity(melvo_${name})
  # Every library is part of the installed package (cmake/melvo_package.cmake), lowest first.
  set_property(GLOBAL APPEND PROPERTY MELVO_LIBRARIES melvo_${name})
endfunction()

function(melvo_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _srcs AND NOT ARG_SOURCES)
    return()
  endif()
  add_executable(test_${name} ${_srcs} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} melvo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  _melvo_unity(test_${name} 2)
  # A test program's own sources compile unoptimised in a debug build: their run time goes to
  # the library code they call, while optimising their many assertions cost most of their
  # compile time (the libraries keep the build type's level).
  target_compile_options(test_${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "MELVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

function(melvo_install_debug_apart destination file)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  set(_permissions ${ARGN})
  install(CODE "
    set(_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    file(MAKE_DIRECTORY \"\${_dir}/.debug\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug --compress-debug-sections
                            \"\${_dir}/${file}\" \"\${_dir}/.debug/${file}.debug\"
                    RESULT_VARIABLE _kept)
    if(_kept EQUAL 0)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug \"--add-gnu-debuglink=\${_dir}/.debug/${file}.debug\"
                              \"\${_dir}/${file}\" RESULT_VARIABLE _stripped)
    endif()
    if(NOT _kept EQUAL 0 OR NOT _stripped EQUAL 0)
      message(FATAL_ERROR \"the debug information of ${file} could not be set apart\")
    endif()
    # The tool writes new files: the file's mode is the installed one again, its debug file data.
    file(CHMOD \"\${_dir}/${file}\" FILE_PERMISSIONS ${_permissions})
    file(CHMOD \"\${_dir}/.debug/${file}.debug\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    message(STATUS \"Debug information of ${file}: \${_dir}/.debug/${file}.debug\")
  ")
endfunction()
