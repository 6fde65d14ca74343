// The dialogs' script functions written by hand: giving a file dialog a file system of the script's.
#ifndef GUI_DIALOG_WRAPPERS_H
#define GUI_DIALOG_WRAPPERS_H

#include <lua.hpp>

// FileDialog:set_custom_filesystem(fs, own): the dialog browses through the
// file system and keeps its script value alive for as long as it uses it, so
// the script cannot delete it under the dialog. The engine never deletes a
// file system that a script holds: with "own" the script's collector takes it
// over instead, and deletes it once neither the script nor a dialog uses it.
// nil is ignored, as the engine ignores a null file system.
#define TOLUA_DISABLE_tolua_kestrin_GUI_FileDialog_set_custom_filesystem00
int tolua_kestrin_GUI_FileDialog_set_custom_filesystem00(lua_State *L);

#endif
