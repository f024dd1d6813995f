# The module's sources, compiled once into an object library that both module
# builds and the tests use.
file(GLOB MODULE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/saver/*.cpp
  ${CMAKE_SOURCE_DIR}/screens/*.cpp
  ${CMAKE_SOURCE_DIR}/config/*.cpp)
# The version word belongs to the R5 build alone.
set(MODULE_R5_SOURCES ${CMAKE_SOURCE_DIR}/saver/SaverVersion.cpp)
list(REMOVE_ITEM MODULE_SOURCES ${MODULE_R5_SOURCES})

# The built-in pictures of the Amiga, Atari ST and Sad Mac screens: each is
# drawn by its program under assets/images/ into a byte array at build time.
find_package(Python3 3.7 REQUIRED COMPONENTS Interpreter)
file(GLOB PICTURE_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/images/*.py)
set(PICTURE_SOURCES)
foreach(picture Amiga Atari SadMac)
  set(source ${CMAKE_BINARY_DIR}/pictures/${picture}Picture.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/assets/images/generate.py ${picture} ${source}
    DEPENDS ${PICTURE_PROGRAMS}
    COMMENT "Drawing the ${picture} picture"
    VERBATIM)
  list(APPEND PICTURE_SOURCES ${source})
endforeach()

add_library(crashmime_module_objects OBJECT ${MODULE_SOURCES} ${PICTURE_SOURCES})
target_include_directories(crashmime_module_objects PUBLIC
  ${CMAKE_SOURCE_DIR}/saver ${CMAKE_SOURCE_DIR}/screens ${CMAKE_SOURCE_DIR}/config
  ${CMAKE_SOURCE_DIR}/platform/include)
set_target_properties(crashmime_module_objects PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The module icon: a text pixel map under assets/, turned into the icon block
# that each module file carries in its own ELF section, where BNodeInfo finds it.
set(CRASHMIME_ICON_MAP ${CMAKE_SOURCE_DIR}/assets/icon/crashmime-icon.txt)
set(CRASHMIME_ICON_BLOCK ${CMAKE_BINARY_DIR}/assets/crashmime-icon.kicn)
set(CRASHMIME_ICON_SECTION .kit.icons)
# The tool takes the colour map and the icon block format from the kits'
# sources, without the rest of the kits.
add_executable(crashmime_icontool ${CMAKE_SOURCE_DIR}/tools/icon/IconTool.cpp
  ${CMAKE_SOURCE_DIR}/platform/interface/drawing/ColorMap.cpp ${CMAKE_SOURCE_DIR}/platform/storage/IconBlock.cpp)
target_link_libraries(crashmime_icontool PRIVATE kit_internal)
set_target_properties(crashmime_icontool PROPERTIES OUTPUT_NAME crashmime-icontool)
add_custom_command(OUTPUT ${CRASHMIME_ICON_BLOCK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets
  COMMAND crashmime_icontool ${CRASHMIME_ICON_MAP} ${CRASHMIME_ICON_BLOCK}
  DEPENDS crashmime_icontool ${CRASHMIME_ICON_MAP}
  COMMENT "Building the module icon")
add_custom_target(crashmime_icon_block DEPENDS ${CRASHMIME_ICON_BLOCK})

# Rewrites a linked module's RUNPATH in place with CMake's own ELF editor
# (which pads with NULs when the new path is shorter), then stages the copy to
# install with the installed RUNPATH. CMake ends the build-tree RUNPATH with an
# empty entry, room for its install-time rewrite; the loader reads an empty
# entry as the current directory, so it is cut off here.
set(CRASHMIME_RUNPATH_SCRIPT ${CMAKE_BINARY_DIR}/cmake/ModuleRunpath.cmake)
file(WRITE ${CRASHMIME_RUNPATH_SCRIPT}.in [=[
file(RPATH_CHANGE FILE "${MODULE}" OLD_RPATH "${LINKED}" NEW_RPATH "${BUILD}")
configure_file("${MODULE}" "${STAGED}" COPYONLY)
file(RPATH_CHANGE FILE "${STAGED}" OLD_RPATH "${BUILD}" NEW_RPATH "${INSTALLED}")
]=])
configure_file(${CRASHMIME_RUNPATH_SCRIPT}.in ${CRASHMIME_RUNPATH_SCRIPT} COPYONLY)

# The kits sit in lib/ beside modules/ in the build tree, and one level above
# lib/crashmime/modules once installed.
set(CRASHMIME_MODULE_BUILD_RUNPATH "$ORIGIN/../lib")
set(CRASHMIME_MODULE_INSTALL_RUNPATH "$ORIGIN/..")
set(CRASHMIME_MODULE_INSTALL_STAGE ${CMAKE_BINARY_DIR}/modules-install)

# crashmime_add_module(TARGET FILE <name> EXPORTS <symbols...> KITS <targets...> [SOURCES <files...>])
# One module build: the file (also its SONAME) in ${CRASHMIME_MODULE_DIR}, the
# kits it needs in that order, and nothing exported beyond EXPORTS.
function(crashmime_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FILE" "EXPORTS;KITS;SOURCES")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  list(JOIN ARG_EXPORTS "; " exported)
  file(WRITE ${map}.in "{\n  global: ${exported};\n  local: *;\n};\n")
  configure_file(${map}.in ${map} COPYONLY)

  # Named by file, so that the needed libraries come out in the order given
  # rather than sorted by their dependencies on each other.
  set(kit_files)
  foreach(kit IN LISTS ARG_KITS)
    list(APPEND kit_files $<TARGET_LINKER_FILE:${kit}>)
  endforeach()

  add_library(${target} SHARED $<TARGET_OBJECTS:crashmime_module_objects> ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  # The kits' modules keep every library they name, used or not (libnet).
  target_link_options(${target} PRIVATE LINKER:--no-as-needed LINKER:--version-script=${map})
  target_link_libraries(${target} PRIVATE ${kit_files})
  add_dependencies(${target} ${ARG_KITS} crashmime_icon_block)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${ARG_FILE}" PREFIX "" SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CRASHMIME_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map}
    BUILD_RPATH_USE_ORIGIN ON
    BUILD_RPATH "${CRASHMIME_MODULE_BUILD_RUNPATH}")

  # The icon goes into the file itself, so copies and installs keep it; the
  # installed copy is staged with its own RUNPATH.
  set(staged ${CRASHMIME_MODULE_INSTALL_STAGE}/${ARG_FILE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY}
      --add-section ${CRASHMIME_ICON_SECTION}=${CRASHMIME_ICON_BLOCK}
      --set-section-flags ${CRASHMIME_ICON_SECTION}=noload,readonly
      $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CRASHMIME_MODULE_INSTALL_STAGE}
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DSTAGED=${staged}
      -DLINKED=${CRASHMIME_MODULE_BUILD_RUNPATH}: -DBUILD=${CRASHMIME_MODULE_BUILD_RUNPATH}
      -DINSTALLED=${CRASHMIME_MODULE_INSTALL_RUNPATH} -P ${CRASHMIME_RUNPATH_SCRIPT}
    COMMENT "Embedding the icon in ${ARG_FILE}"
    VERBATIM)
  # Read, not run: the loader maps a module as a shared library (mode 0644).
  install(FILES ${staged} DESTINATION lib/crashmime/modules
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

crashmime_add_module(crashmime_module_r5
  FILE "Crashmime for BeOS R5"
  EXPORTS instantiate_screen_saver saverVersionID
  KITS be screensaver net root
  SOURCES ${MODULE_R5_SOURCES})

# BScreenSaver comes from the program that loads this build: it links no
# screen saver kit and leaves those symbols for the loader to bind.
crashmime_add_module(crashmime_module_r45
  FILE "Crashmime for BeOS R4.5.x"
  EXPORTS instantiate_screen_saver
  KITS be net root)
