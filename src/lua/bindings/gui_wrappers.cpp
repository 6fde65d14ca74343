// The GUI script functions written by hand, and what keeps script values of frames sound: a frame a container or window deletes is forgotten by every script value naming it, and the collector leaves frames that a container or window owns alone.
#include "lua/bindings/gui_wrappers.h"

#include <vector>

#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "gui/base/window.h"
#include "lua/bindings/binding_support.h"
#include "lua/bindings/object_life.h"
#include "lua/lua_manager.h"

namespace {

// The main states the GUI was registered in. States are never closed, so the list stays valid.
std::vector<lua_State *> &gui_states() {
	static std::vector<lua_State *> states;
	return states;
}

// The frame's script value in the state, if it has one, no longer names it.
void forget_frame(lua_State *L, GUI::Frame *p_frame) {
	int top = lua_gettop(L);
	luaL_getmetatable(L, "GUI::Frame");
	if (lua_istable(L, -1)) {
		lua_pushstring(L, "tolua_ubox");
		lua_rawget(L, -2);
		if (lua_istable(L, -1)) {
			lua_pushlightuserdata(L, (void *)p_frame);
			lua_rawget(L, -2);
			if (lua_isuserdata(L, -1)) {
				tolua_kestrin_detach(L, lua_gettop(L));
			}
		}
	}
	lua_settop(L, top);
}

void frame_destroyed(GUI::Frame *p_frame) {
	for (lua_State *L : gui_states()) {
		forget_frame(L, p_frame);
	}
}

// Whether the engine owns the frame: a container holds it, or a window has it as its root.
bool owned_by_engine(GUI::Frame *p_frame) {
	if (p_frame->get_parent()) {
		return true;
	}
	GUI::Window *w = p_frame->get_window();
	return w && (GUI::Frame *)w->get_root_frame() == p_frame;
}

// The collector of every frame class: a frame the engine owns is let go, not deleted.
int collect_frame(lua_State *L) {
	GUI::Frame *frame = (GUI::Frame *)tolua_tousertype(L, 1, 0);
	if (frame && !owned_by_engine(frame)) {
		delete frame;
	}
	return 0;
}

const char *const frame_types[] = {
	"GUI::Frame", "GUI::Widget", "GUI::Container", "GUI::Lua__Frame", "GUI::Lua__Widget", "GUI::Lua__Container",
};

} // namespace

void tolua_kestrin_gui_open(lua_State *L) {
	lua_State *main = LuaManager::get_main_thread(L);
	std::vector<lua_State *> &states = gui_states();
	bool known = false;
	for (lua_State *s : states) {
		known = known || s == main;
	}
	if (!known) {
		states.push_back(main);
	}
	GUI::Frame::destroy_hook = &frame_destroyed;
	for (const char *type : frame_types) {
		tolua_kestrin_set_collector(L, type, &collect_frame);
	}
}

int tolua_kestrin_GUI_Painter_load_xpm00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isusertype(L, 1, "GUI::Painter", 0, &err) || !lua_istable(L, 2) || !tolua_isnoobj(L, 3, &err)) {
		tolua_error(L, "#ferror in function 'load_xpm'.", &err);
		return 0;
	}
	GUI::Painter *self = (GUI::Painter *)tolua_kestrin_tousertype(L, 1, 0);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'load_xpm'", nullptr);
		return 0;
	}
	int count = (int)lua_objlen(L, 2);
	std::vector<const char *> lines;
	lines.reserve((size_t)count);
	// The strings stay referenced by the table for the call.
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, 2, i);
		if (lua_type(L, -1) != LUA_TSTRING) {
			lua_pop(L, 1);
			luaL_error(L, "load_xpm: line %d is not a string", i);
			return 0;
		}
		lines.push_back(lua_tostring(L, -1));
		lua_pop(L, 1);
	}
	tolua_kestrin_changing(L, 1);
	int id = self->load_xpm(lines.data(), count);
	lua_pushnumber(L, (lua_Number)id);
	return 1;
}
