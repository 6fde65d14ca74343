// The GUI script functions written by hand: XPM text given as a table of lines, and the names the generated wrappers need.
#ifndef GUI_WRAPPERS_H
#define GUI_WRAPPERS_H

#include <lua.hpp>

#include "gui/base/gui_types.h"

// The style box's drawing method is registered as "Method2<const Rect&,GUI::Painter*>".
typedef GUI::Rect Rect;

// Painter:load_xpm(lines): a table of strings, one per line of the XPM body;
// its length is the number of lines, so data announcing more lines is refused.
#define TOLUA_DISABLE_tolua_kestrin_GUI_Painter_load_xpm00
int tolua_kestrin_GUI_Painter_load_xpm00(lua_State *L);

// Skin:get_stylebox(index) and Skin:get_color(index): read-only copies, so a
// script changes a skin only through its setters; a negative index reads entry 0.
#define TOLUA_DISABLE_tolua_kestrin_GUI_Skin_get_stylebox00
#define TOLUA_DISABLE_tolua_kestrin_GUI_Skin_get_color00
int tolua_kestrin_GUI_Skin_get_stylebox00(lua_State *L);
int tolua_kestrin_GUI_Skin_get_color00(lua_State *L);

// The channels of a GUI.Color are plain bytes: a number assigned to one keeps
// its low 8 bits (300 gives 44, -1 gives 255); a number that is no finite value gives 0.
#define TOLUA_DISABLE_tolua_set_GUI__Color_unsigned_r
#define TOLUA_DISABLE_tolua_set_GUI__Color_unsigned_g
#define TOLUA_DISABLE_tolua_set_GUI__Color_unsigned_b
#define TOLUA_DISABLE_tolua_set_GUI__Color_unsigned_a
int tolua_set_GUI__Color_unsigned_r(lua_State *L);
int tolua_set_GUI__Color_unsigned_g(lua_State *L);
int tolua_set_GUI__Color_unsigned_b(lua_State *L);
int tolua_set_GUI__Color_unsigned_a(lua_State *L);

// ChildIterator:get() and its * operator: the frame, or nil when the frame
// the iterator was made on is gone.
#define TOLUA_DISABLE_tolua_kestrin_GUI_ChildIterator_get00
#define TOLUA_DISABLE_tolua_kestrin_GUI_ChildIterator__mul00
int tolua_kestrin_GUI_ChildIterator_get00(lua_State *L);
int tolua_kestrin_GUI_ChildIterator__mul00(lua_State *L);

// FileSystem:instance_func(): a new file system from the installed factory,
// owned by the script value; nil while no factory is installed.
#define TOLUA_DISABLE_tolua_kestrin_GUI_FileSystem_instance_func00
int tolua_kestrin_GUI_FileSystem_instance_func00(lua_State *L);

// Registration step of the GUI classes (from the registration's end): frames
// that the engine deletes are forgotten by the script values naming them, and
// frames that a container or window owns are not deleted by the collector.
void tolua_kestrin_gui_open(lua_State *L);

// The state will run no more (its owner lets it go without closing it): the
// frames the engine deletes from now on, and the objects freed, are not
// looked up in it.
void tolua_kestrin_gui_close(lua_State *L);

// The kinds of object whose frees the engine tells the GUI's bindings of.
enum ToluaKestrinGuiFreed {
	TOLUA_KESTRIN_GUI_FRAME,
	TOLUA_KESTRIN_GUI_WINDOW,
	TOLUA_KESTRIN_GUI_ITEM, // a tree's item
	TOLUA_KESTRIN_GUI_RANGE,
	TOLUA_KESTRIN_GUI_ELEMENT, // a container's element
};

// The object's script values (of the kind's classes) in every state the GUI
// was registered in no longer name it, nor do their views: the engine is
// freeing it. They are cut off before anything of it is freed, whatever Lua
// error lands; such an error waits for the running script.
void tolua_kestrin_gui_forget(void *p_object, int p_kind);

#endif
