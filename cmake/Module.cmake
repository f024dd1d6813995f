# The module's sources, compiled once into an object library that both module
# builds and the tests use.
file(GLOB MODULE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/saver/*.cpp
  ${CMAKE_SOURCE_DIR}/screens/*.cpp
  ${CMAKE_SOURCE_DIR}/config/*.cpp)
add_library(crashmime_module_objects OBJECT ${MODULE_SOURCES})
target_include_directories(crashmime_module_objects PUBLIC
  ${CMAKE_SOURCE_DIR}/saver ${CMAKE_SOURCE_DIR}/screens ${CMAKE_SOURCE_DIR}/config
  ${CMAKE_SOURCE_DIR}/platform/include)
set_target_properties(crashmime_module_objects PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
