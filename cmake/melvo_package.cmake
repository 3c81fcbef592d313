# The library as a dependency of other projects.
#
# - melvo::melvo: one target that brings every internal library (and, in a sanitizer build,
#   the sanitizer runtime at link time), the public headers of include/melvo/ and the internal
#   headers they include.
# - install(): the static libraries, include/melvo/ (public) and include/melvo/internal/ (the
#   src/ tree's headers), the resources in <datadir>/melvo, a CMake package
#   (find_package(melvo) -> melvo::melvo, and melvo_RESOURCES_DIR) and a pkg-config file
#   (melvo.pc, with the variable resourcesdir). Both find their prefix from where they are, so
#   the package may be installed into any prefix or moved after.
#
# The third-party packages the libraries link are found again by the installed package
# (cmake/melvoDependencies.cmake): a library that links a new package adds it there too.
include(CMakePackageConfigHelpers)

get_property(_melvo_libraries GLOBAL PROPERTY MELVO_LIBRARIES)

add_library(melvo INTERFACE)
add_library(melvo::melvo ALIAS melvo)
target_link_libraries(melvo INTERFACE melvo_sdk)
target_include_directories(melvo INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
if(MELVO_SANITIZE)
  target_link_options(melvo INTERFACE -fsanitize=address,undefined)
endif()

install(TARGETS melvo ${_melvo_libraries} EXPORT melvoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/melvo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${MELVO_INSTALL_INTERNAL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/melvo)

set(_melvo_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/melvo)
install(EXPORT melvoTargets NAMESPACE melvo:: DESTINATION ${_melvo_cmake_dir})
set(MELVO_CONFIG_RESOURCES_DIR ${CMAKE_INSTALL_DATADIR}/melvo)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/melvoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/melvoConfig.cmake INSTALL_DESTINATION ${_melvo_cmake_dir}
                              PATH_VARS MELVO_CONFIG_RESOURCES_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/melvoConfigVersion.cmake VERSION 1.2.0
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
set(MELVO_PC_LIBS "${_melvo_pc_libs}")
if(MELVO_SANITIZE)
  string(APPEND MELVO_PC_LIBS " -fsanitize=address,undefined")
endif()
# The prefix is found from where melvo.pc is (${pcfiledir}), so the package works wherever it is
# installed (cmake --install --prefix P) or moved, not only at the configure-time prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(MELVO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _melvo_pc_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" _melvo_pc_up "${_melvo_pc_up}")
  set(MELVO_PC_PREFIX "\${pcfiledir}/${_melvo_pc_up}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/melvo.pc.in ${PROJECT_BINARY_DIR}/melvo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/melvo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
