# The library as a dependency of other projects.
#
# - melvo_shared (libmelvo.so, with MELVO_SHARED_LIBRARY): the whole SDK in one shared library,
#   made of the static libraries' own objects (whole archives), exporting what the public headers
#   declare (marked MELVO_API, melvo/export.h; the libraries compile with hidden visibility) and
#   nothing of what is linked into it (cmake/melvo.map).
# - melvo_static: an interface target that brings every internal static library (and, in a
#   sanitizer build, the sanitizer runtime at link time).
# - melvo::melvo: in this build, the static libraries (the build's own programs link those); in
#   the installed package, the shared library unless the host sets MELVO_USE_STATIC_LIBS
#   (melvoConfig.cmake). Either brings the public headers of include/melvo/, which include no
#   internal header.
# - install(): the shared library (its debug information apart, in <libdir>/.debug/), the static
#   libraries, include/melvo/ (the public headers alone), the
#   resources in <datadir>/melvo, a CMake package (find_package(melvo) -> melvo::melvo, and
#   melvo_RESOURCES_DIR) and two pkg-config files (melvo.pc: the shared library; melvo-static.pc:
#   the static ones; both with the variable resourcesdir). All find their prefix from where they
#   are, so the package may be installed into any prefix or moved after.
#
# The third-party packages the static libraries link are found again by the installed package
# (cmake/melvoDependencies.cmake): a library that links a new package adds it there too.
include(CMakePackageConfigHelpers)

get_property(_melvo_libraries GLOBAL PROPERTY MELVO_LIBRARIES)
set(_melvo_include_dirs $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

add_library(melvo_static INTERFACE)
target_link_libraries(melvo_static INTERFACE melvo_sdk)
target_include_directories(melvo_static INTERFACE ${_melvo_include_dirs})
if(MELVO_SANITIZE)
  target_link_options(melvo_static INTERFACE -fsanitize=address,undefined)
endif()
add_library(melvo INTERFACE)
add_library(melvo::melvo ALIAS melvo)
target_link_libraries(melvo INTERFACE melvo_static)

set(_melvo_exported melvo_static ${_melvo_libraries})
if(MELVO_SHARED_LIBRARY)
  # One source file: the library's code is all in the archives linked whole below.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/melvo_shared_library.cpp
       CONTENT "// libmelvo.so is made of the static libraries' objects.\n")
  add_library(melvo_shared SHARED ${PROJECT_BINARY_DIR}/melvo_shared_library.cpp)
  set_target_properties(melvo_shared PROPERTIES OUTPUT_NAME melvo VERSION ${PROJECT_VERSION}
                                                SOVERSION ${PROJECT_VERSION_MAJOR}
                                                LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/melvo.map)
  # Every object of every library, whether or not another one calls it (a host may call any),
  # then the libraries again in the usual way for the third-party libraries they link (their
  # objects are all in already, so nothing is taken twice).
  set(_melvo_archives "")
  foreach(_lib IN LISTS _melvo_libraries)
    list(APPEND _melvo_archives $<TARGET_FILE:${_lib}>)
  endforeach()
  target_link_libraries(melvo_shared PRIVATE -Wl,--whole-archive ${_melvo_archives} -Wl,--no-whole-archive
                                             ${_melvo_libraries})
  # Only the SDK's own symbols are exported: the copies of the C++ library's and the header-only
  # libraries' templates compiled into it stay inside, and the host's own copies serve the host.
  # Every symbol must resolve here or in a library the SDK names (a sanitizer build leaves the
  # sanitizers' symbols to the program's runtime), and a library nothing is used from is not named.
  target_link_options(melvo_shared PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/melvo.map
                                           LINKER:--as-needed $<$<NOT:$<BOOL:${MELVO_SANITIZE}>>:LINKER:-z,defs>)
  target_include_directories(melvo_shared INTERFACE ${_melvo_include_dirs})
  target_compile_features(melvo_shared INTERFACE cxx_std_20)
  if(MELVO_SANITIZE)
    # The library's objects call the sanitizers' runtime, which the program carries.
    target_link_options(melvo_shared INTERFACE -fsanitize=address,undefined)
  endif()
  list(APPEND _melvo_exported melvo_shared)
endif()

install(TARGETS ${_melvo_exported} EXPORT melvoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(MELVO_SHARED_LIBRARY)
  # The installed shared library carries no debug information: it goes to
  # <libdir>/.debug/libmelvo.so.<version>.debug. The build folder's library keeps its own.
  melvo_install_debug_apart(${CMAKE_INSTALL_LIBDIR} libmelvo.so.${PROJECT_VERSION} OWNER_READ OWNER_WRITE
                            OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/melvo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/melvo)

set(_melvo_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/melvo)
install(EXPORT melvoTargets NAMESPACE melvo:: DESTINATION ${_melvo_cmake_dir})
set(MELVO_CONFIG_RESOURCES_DIR ${CMAKE_INSTALL_DATADIR}/melvo)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/melvoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/melvoConfig.cmake INSTALL_DESTINATION ${_melvo_cmake_dir}
                              PATH_VARS MELVO_CONFIG_RESOURCES_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/melvoConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/melvoConfig.cmake ${PROJECT_BINARY_DIR}/melvoConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/melvoDependencies.cmake
        DESTINATION ${_melvo_cmake_dir})

# pkg-config: static libraries, so the dependents come before what they depend on. The order is
# worked out from the libraries' links (the sdk links layers added after it, so the order of
# adding is not enough): each library after everything it links, then the whole list reversed.
set(_melvo_pc_order "")
function(_melvo_pc_visit lib)
  if(lib IN_LIST _melvo_pc_order OR NOT lib IN_LIST _melvo_libraries)
    return()
  endif()
  get_target_property(_deps ${lib} LINK_LIBRARIES)
  foreach(_dep IN LISTS _deps)
    _melvo_pc_visit("${_dep}")
  endforeach()
  list(APPEND _melvo_pc_order ${lib})
  set(_melvo_pc_order "${_melvo_pc_order}" PARENT_SCOPE)
endfunction()
foreach(_lib IN LISTS _melvo_libraries)
  _melvo_pc_visit(${_lib})
endforeach()
set(_melvo_pc_libs "")
foreach(_lib IN LISTS _melvo_pc_order)
  set(_melvo_pc_libs "-l${_lib} ${_melvo_pc_libs}")
endforeach()
set(_melvo_pc_sanitize "")
if(MELVO_SANITIZE)
  set(_melvo_pc_sanitize " -fsanitize=address,undefined")
endif()
# The prefix is found from where the file is (${pcfiledir}), so the package works wherever it is
# installed (cmake --install --prefix P) or moved, not only at the configure-time prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(MELVO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _melvo_pc_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" _melvo_pc_up "${_melvo_pc_up}")
  set(MELVO_PC_PREFIX "\${pcfiledir}/${_melvo_pc_up}")
endif()
# The third-party packages of the static libraries; the shared library names its own.
set(MELVO_PC_STATIC_REQUIRES "nettle cairo freetype2 harfbuzz icu-uc icu-i18n libcurl openssl sqlite3 libpsl libavformat libavcodec libswresample libswscale libavutil libpulse-simple libpulse libsystemd")
set(MELVO_PC_STATIC_LIBS "-L\${libdir} ${_melvo_pc_libs}-pthread${_melvo_pc_sanitize}")

set(MELVO_PC_DESCRIPTION "(static libraries)")
set(MELVO_PC_REQUIRES "${MELVO_PC_STATIC_REQUIRES}")
set(MELVO_PC_LIBS "${MELVO_PC_STATIC_LIBS}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/melvo.pc.in ${PROJECT_BINARY_DIR}/melvo-static.pc @ONLY)
if(MELVO_SHARED_LIBRARY)
  # The program finds the library where pkg-config found it (the run path), wherever the
  # package was installed; a package moved after the program was linked needs LD_LIBRARY_PATH.
  set(MELVO_PC_DESCRIPTION "(shared library)")
  set(MELVO_PC_REQUIRES "")
  set(MELVO_PC_LIBS "-L\${libdir} -Wl,-rpath,\${libdir} -lmelvo${_melvo_pc_sanitize}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/melvo.pc.in ${PROJECT_BINARY_DIR}/melvo.pc @ONLY)
else()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/melvo.pc.in ${PROJECT_BINARY_DIR}/melvo.pc @ONLY)
endif()
install(FILES ${PROJECT_BINARY_DIR}/melvo.pc ${PROJECT_BINARY_DIR}/melvo-static.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
