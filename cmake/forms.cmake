# forms.cmake - the two forms of the library made from misc_objects.
#
# misc_usage gives a form what a program that links it needs: the folder of
# misc.h, in the build tree and once installed, and the build's switches.
# misc_shared_library makes the shared form, used for the installed
# libmisc.so and by the benchmark that times the shared library against the
# archive: the soname carries the major version (libmisc.so.1), the file the
# whole version (libmisc.so.1.0.0), cmake/misc.map keeps its exports to
# namespace misc, and the link leaves no undefined symbol to whoever loads
# it.
function(misc_usage name)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  foreach(def ${misc_interface_definitions})
    target_compile_definitions(${name} PUBLIC $<BUILD_INTERFACE:${def}>)
  endforeach()
endfunction()

function(misc_shared_library name)
  add_library(${name} SHARED $<TARGET_OBJECTS:misc_objects>)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME misc
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${name} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/misc.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/misc.map)
    if(NOT MISC_SANITIZE AND NOT MISC_TSAN)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  misc_usage(${name})
endfunction()
