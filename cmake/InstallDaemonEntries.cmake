# Run by `cmake --install` (through install(CODE)), so that the desktop entry
# names the program under the prefix given then, not the one configured. Set
# before it: CRASHMIME_HACK_DIR and CRASHMIME_DESKTOP_DIR (relative to the
# prefix), CRASHMIME_HACK_LINK (the staged link to the program),
# CRASHMIME_DESKTOP_IN, and CRASHMIME_STAGE (a folder in the build tree).
set(CRASHMIME_HACK_PROGRAM "${CMAKE_INSTALL_PREFIX}/${CRASHMIME_HACK_DIR}/crashmime")
# A folder of this install's own: installs into several prefixes may run at once.
string(RANDOM LENGTH 16 stage_name)
set(stage "${CRASHMIME_STAGE}/${stage_name}")
configure_file("${CRASHMIME_DESKTOP_IN}" "${stage}/crashmime.desktop" @ONLY)
# file(INSTALL) puts $DESTDIR before the destination and keeps a link a link.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CRASHMIME_HACK_DIR}" TYPE FILE FILES "${CRASHMIME_HACK_LINK}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${CRASHMIME_DESKTOP_DIR}" TYPE FILE
  FILES "${stage}/crashmime.desktop")
file(REMOVE_RECURSE "${stage}")
