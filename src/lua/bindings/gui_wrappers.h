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

// Registration step of the GUI classes (from the registration's end): frames
// that the engine deletes are forgotten by the script values naming them, and
// frames that a container or window owns are not deleted by the collector.
void tolua_kestrin_gui_open(lua_State *L);

#endif
