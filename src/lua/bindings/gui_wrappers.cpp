// The GUI script functions written by hand, and what keeps script values of frames and windows sound: a frame or window the engine deletes is forgotten by every script value naming it, and the collector leaves frames and windows that a container or window owns alone.
#include "lua/bindings/gui_wrappers.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <vector>

#include "gui/base/container.h"
#include "gui/base/file_system.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/widgets/range_owner.h"
#include "lua/bindings/binding_support.h"
#include "lua/bindings/gui_tree_wrappers.h"
#include "lua/bindings/object_life.h"
#include "lua/bindings/object_life_private.h"
#include "lua/lua_manager.h"
#include "lua/lua_protected_run.h"
#include "os/memory.h"

namespace {

// The main states the GUI was registered in. States are never closed, so the list stays valid.
std::vector<lua_State *> &gui_states() {
	static std::vector<lua_State *> states;
	return states;
}

// The registry holds, under this key, for each kind of object the engine
// frees (ToluaKestrinGuiFreed, at kind + 1), the tables of userdata by address
// that a userdata of such an object can be in: those of the kind's classes,
// each table once. Made at registration, so that the lookups of a free are
// raw reads.
char freed_uboxes_key;

// Stack room for the lookups of a free: the tables, what was found and the
// cut-off's walk of the views.
const int FORGET_ROOM = TOLUA_KESTRIN_CUT_OFF_ROOM + 16;
// The userdata of one object found in one state, at most (one per table of
// userdata by address; a class registered before its base has a table of its
// own). Past it one is still cut off, without its records.
const int FOUND_MAX = 8;

// The records of the userdata cut off, the whole frame: each is recorded as
// deleted and its views with it, whatever error lands (the first goes on).
void record_cut_off(lua_State *L, void *p_data) {
	(void)p_data;
	int count = lua_gettop(L);
	int first_error = 0;
	for (int i = 1; i <= count; i++) {
		tolua_kestrin_forget_deleted(L, i, true);
		if (!first_error && !lua_isnil(L, -1)) {
			first_error = lua_gettop(L);
		} else {
			lua_pop(L, 1);
		}
	}
	if (first_error) {
		lua_pushvalue(L, first_error);
		lua_error(L);
	}
}

// Growing the stack needs memory: tried again while an error stops it (an
// armed error stops one try), in a protected call.
bool room_to_forget(lua_State *L) {
	for (int attempt = 0; attempt < 3; attempt++) {
		if (lua_checkstack_unraised(L, FORGET_ROOM, true)) {
			return true;
		}
	}
	return false;
}

// The object's userdata in the state, if it has any, no longer name it, nor do
// their views. Run as the engine frees the object (a destructor, a clear's
// loop), where no Lua error may leave or stop the free: every userdata is cut
// off first by raw reads and writes that no error can stop, so that none is
// left naming freed memory; then the records of why follow in a protected
// call, whose error waits for the running script.
void forget_object(lua_State *L, void *p_object, int p_kind) {
	int top = lua_gettop(L);
	if (!room_to_forget(L)) {
		return; // (no memory for a few stack slots, three times over)
	}
	lua_pushlightuserdata(L, &freed_uboxes_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_istable(L, -1)) {
		lua_rawgeti(L, -1, p_kind + 1);
	}
	if (!lua_istable(L, -1)) {
		lua_settop(L, top);
		return;
	}
	int uboxes = lua_gettop(L);
	int found = 0;
	for (int i = 1;; i++) {
		lua_rawgeti(L, uboxes, i);
		if (!lua_istable(L, -1)) {
			break;
		}
		lua_pushlightuserdata(L, p_object);
		lua_rawget(L, -2);
		void **box = object_life_detail::box_of(L, -1);
		if (box && *box == p_object) {
			tolua_kestrin_cut_off(L, -1);
			if (found < FOUND_MAX) {
				lua_insert(L, top + 1 + found);
				found++;
				uboxes++;
			}
		}
		lua_settop(L, uboxes);
	}
	lua_settop(L, top + found);
	if (found) {
		int status = lua_run_unraised_protected(L, found, record_cut_off, nullptr);
		if (status != 0) {
			lua_keep_unraised_error(L, status);
		}
	}
	lua_settop(L, top);
}

// Lists the tables of userdata by address of the types (and their const
// forms) for the kind, each once.
void list_freed_uboxes(lua_State *L, int p_kind, const std::vector<std::string> &p_types) {
	int top = lua_gettop(L);
	lua_pushlightuserdata(L, &freed_uboxes_key);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushlightuserdata(L, &freed_uboxes_key);
		lua_pushvalue(L, -2);
		lua_rawset(L, LUA_REGISTRYINDEX);
	}
	int kinds = lua_gettop(L);
	lua_newtable(L);
	int list = lua_gettop(L);
	lua_newtable(L);
	int listed = lua_gettop(L); // (ubox -> true)
	int count = 0;
	for (const std::string &type : p_types) {
		for (const char *form : { "", "const " }) {
			lua_pushstring(L, (std::string(form) + type).c_str());
			lua_rawget(L, LUA_REGISTRYINDEX);
			if (object_life_detail::is_engine_metatable(L, -1)) {
				lua_pushstring(L, "tolua_ubox");
				lua_rawget(L, -2);
				if (!lua_istable(L, -1)) {
					lua_pop(L, 1);
					lua_pushstring(L, "tolua_ubox");
					lua_rawget(L, LUA_REGISTRYINDEX);
				}
				if (lua_istable(L, -1)) {
					lua_pushvalue(L, -1);
					lua_rawget(L, listed);
					bool known = lua_toboolean(L, -1);
					lua_pop(L, 1);
					if (!known) {
						lua_pushvalue(L, -1);
						lua_pushboolean(L, 1);
						lua_rawset(L, listed);
						lua_pushvalue(L, -1);
						lua_rawseti(L, list, ++count);
					}
				}
			}
			lua_settop(L, listed);
		}
	}
	lua_pushvalue(L, list);
	lua_rawseti(L, kinds, p_kind + 1);
	lua_settop(L, top);
}

// The registered classes that are the base or derive from it, by tolua++'s
// table of bases: every frame class, however late it was added to the
// bindings, is found, instead of a hand-kept list that a new widget can miss.
std::vector<std::string> registered_types_of(lua_State *L, const char *p_base) {
	std::vector<std::string> types;
	int top = lua_gettop(L);
	lua_pushstring(L, "tolua_super");
	lua_rawget(L, LUA_REGISTRYINDEX);
	int supers = lua_gettop(L);
	lua_pushnil(L);
	while (lua_next(L, LUA_REGISTRYINDEX)) {
		// key at -2, value at -1
		if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
			const char *name = lua_tostring(L, -2);
			bool is_const = strncmp(name, "const ", 6) == 0;
			bool derives = strcmp(name, p_base) == 0;
			if (!is_const && !derives && lua_istable(L, supers)) {
				lua_pushvalue(L, -1);
				lua_rawget(L, supers);
				if (lua_istable(L, -1)) {
					lua_getfield(L, -1, p_base);
					derives = lua_toboolean(L, -1);
					lua_pop(L, 1);
				}
				lua_pop(L, 1);
			}
			if (derives && !is_const) {
				types.push_back(name);
			}
		}
		lua_pop(L, 1);
	}
	lua_settop(L, top);
	return types;
}

std::vector<std::string> &frame_types() {
	static std::vector<std::string> types;
	return types;
}

std::vector<std::string> &window_types() {
	static std::vector<std::string> types;
	return types;
}

// Adds the types not yet listed (every state registers the same classes).
void add_types(std::vector<std::string> &r_list, const std::vector<std::string> &p_found) {
	for (const std::string &t : p_found) {
		if (std::find(r_list.begin(), r_list.end(), t) == r_list.end()) {
			r_list.push_back(t);
		}
	}
}

void frame_destroyed(GUI::Frame *p_frame) {
	tolua_kestrin_gui_forget((void *)p_frame, TOLUA_KESTRIN_GUI_FRAME);
}

void window_destroyed(GUI::Window *p_window) {
	tolua_kestrin_gui_forget((void *)p_window, TOLUA_KESTRIN_GUI_WINDOW);
}

// The collector of the window classes: a child window belongs to its parent, which deletes it (and,
// as every collector, it leaves a window the engine is running to a later collection).
int collect_window(lua_State *L) {
	GUI::Window *window = (GUI::Window *)tolua_tousertype(L, 1, 0);
	if (tolua_kestrin_collect_later(L, tolua_kestrin_in_use(window), &collect_window)) {
		return 0;
	}
	if (window && !window->get_parent()) {
		GUI::Window::delete_when_idle(window);
	}
	return 0;
}

// Ranges that a range owner or a scroll container deletes.
void range_destroyed(GUI::RangeBase *p_range) {
	tolua_kestrin_gui_forget((void *)p_range, TOLUA_KESTRIN_GUI_RANGE);
}

void element_destroyed(GUI::Container::Element *p_element) {
	tolua_kestrin_gui_forget((void *)p_element, TOLUA_KESTRIN_GUI_ELEMENT);
}

int child_iterator_frame(lua_State *L, const char *p_function) {
	tolua_Error err;
	if (!tolua_kestrin_isusertype(L, 1, "const GUI::ChildIterator", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		char text[96];
		snprintf(text, sizeof(text), "#ferror in function '%s'.", p_function);
		tolua_error(L, text, &err);
		return 0;
	}
	const GUI::ChildIterator *self = (const GUI::ChildIterator *)tolua_kestrin_tousertype(L, 1, 0);
	GUI::Frame *frame = self && GUI::Frame::exists(self->frame) ? self->frame : nullptr;
	tolua_kestrin_push_result(L, (void *)frame, "GUI::Frame", TOLUA_KESTRIN_BORROWED);
	return 1;
}

// Whether the engine owns the frame: a container holds it, or a window has it as its root.
bool owned_by_engine(GUI::Frame *p_frame) {
	if (p_frame->get_parent()) {
		return true;
	}
	GUI::Window *w = p_frame->get_window();
	return w && (GUI::Frame *)w->get_root_frame() == p_frame;
}

// Whether the frame the collected userdata at 1 names is still the one it was
// made for. A frame its window freed in this same collection (the window's
// collector ran first) could not be cut off from this userdata, as the
// collector had already taken the userdata out of the table by address; and
// a frame made since at that address has a userdata of its own there.
bool is_frame_of_userdata(lua_State *L, GUI::Frame *p_frame) {
	if (!GUI::Frame::exists(p_frame)) {
		return false;
	}
	int top = lua_gettop(L);
	object_life_detail::push_ubox_of(L, 1);
	bool other = false;
	if (lua_istable(L, -1)) {
		lua_pushlightuserdata(L, (void *)p_frame);
		lua_rawget(L, -2);
		other = !lua_isnil(L, -1) && !lua_rawequal(L, -1, 1);
	}
	lua_settop(L, top);
	return !other;
}

// The collector of every frame class: a frame the engine owns is let go, not deleted.
int collect_frame(lua_State *L) {
	GUI::Frame *frame = (GUI::Frame *)tolua_tousertype(L, 1, 0);
	if (frame && !is_frame_of_userdata(L, frame)) {
		return 0;
	}
	if (tolua_kestrin_collect_later(L, tolua_kestrin_in_use(frame), &collect_frame)) {
		return 0;
	}
	if (frame && !owned_by_engine(frame)) {
		GUI::Frame::delete_when_idle(frame);
	}
	return 0;
}

template <class T>
int collect_copy(lua_State *L) {
	T *value = (T *)tolua_tousertype(L, 1, 0);
	if (value) {
		memdelete(value);
	}
	return 0;
}

// The skin a getter is called on and the entry index, converted to unsigned as the engine takes it.
const GUI::Skin *skin_getter_args(lua_State *L, const char *p_function, unsigned int *r_index) {
	tolua_Error err;
	if (!tolua_kestrin_isusertype(L, 1, "const GUI::Skin", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
			!tolua_isnoobj(L, 3, &err)) {
		// (Lua errors jump past destructors: the texts live on the stack.)
		char text[96];
		snprintf(text, sizeof(text), "#ferror in function '%s'.", p_function);
		tolua_error(L, text, &err);
		return nullptr;
	}
	const GUI::Skin *self = (const GUI::Skin *)tolua_kestrin_tousertype(L, 1, 0);
	if (!self) {
		char text[96];
		snprintf(text, sizeof(text), "invalid 'self' in function '%s'", p_function);
		tolua_error(L, text, nullptr);
		return nullptr;
	}
	*r_index = tolua_kestrin_tonumber<unsigned int>(L, 2, 0);
	return self;
}

template <class T>
void push_read_only_copy(lua_State *L, const T &p_value, const char *p_type) {
	tolua_kestrin_push_owned(L, memnew(T(p_value)), p_type, true);
}

uint8_t low_byte(lua_Number p_value) {
	if (!isfinite(p_value)) {
		return 0;
	}
	double m = fmod(trunc(p_value), 256.0);
	if (m < 0) {
		m += 256.0;
	}
	return (uint8_t)m;
}

int set_channel(lua_State *L, uint8_t GUI::Color::*p_channel, const char *p_name) {
	GUI::Color *self = (GUI::Color *)tolua_kestrin_member_self(L, "GUI::Color", p_name);
	tolua_Error err;
	if (!self) {
		char text[96];
		snprintf(text, sizeof(text), "invalid 'self' in accessing variable '%s'", p_name);
		tolua_error(L, text, nullptr);
		return 0;
	}
	if (!tolua_isnumber(L, 2, 0, &err)) {
		tolua_error(L, "#vinvalid type in variable assignment.", &err);
		return 0;
	}
	self->*p_channel = low_byte(lua_tonumber(L, 2));
	return 0;
}

} // namespace

namespace {

// The table's lines handed to the painter; the array is gone before the
// wrapper returns, since a deferred error then jumps past destructors.
int load_xpm_lines(lua_State *L, GUI::Painter *p_painter, int p_count) {
	// The strings stay referenced by the table for the call.
	std::vector<const char *> lines;
	lines.reserve((size_t)p_count);
	for (int i = 1; i <= p_count; i++) {
		lua_rawgeti(L, 2, i);
		lines.push_back(lua_tostring(L, -1));
		lua_pop(L, 1);
	}
	return p_painter->load_xpm(lines.data(), p_count);
}

} // namespace

int tolua_kestrin_GUI_ChildIterator_get00(lua_State *L) {
	return child_iterator_frame(L, "get");
}

int tolua_kestrin_GUI_ChildIterator__mul00(lua_State *L) {
	return child_iterator_frame(L, ".mul");
}

int tolua_kestrin_GUI_Skin_get_stylebox00(lua_State *L) {
	unsigned int index = 0;
	const GUI::Skin *self = skin_getter_args(L, "get_stylebox", &index);
	push_read_only_copy(L, self->get_stylebox(index), "const GUI::StyleBox");
	return 1;
}

int tolua_kestrin_GUI_Skin_get_color00(lua_State *L) {
	unsigned int index = 0;
	const GUI::Skin *self = skin_getter_args(L, "get_color", &index);
	push_read_only_copy(L, self->get_color(index), "const GUI::Color");
	return 1;
}

int tolua_set_GUI__Color_unsigned_r(lua_State *L) {
	return set_channel(L, &GUI::Color::r, "r");
}
int tolua_set_GUI__Color_unsigned_g(lua_State *L) {
	return set_channel(L, &GUI::Color::g, "g");
}
int tolua_set_GUI__Color_unsigned_b(lua_State *L) {
	return set_channel(L, &GUI::Color::b, "b");
}
int tolua_set_GUI__Color_unsigned_a(lua_State *L) {
	return set_channel(L, &GUI::Color::a, "a");
}

void tolua_kestrin_gui_forget(void *p_object, int p_kind) {
	for (lua_State *L : gui_states()) {
		forget_object(L, p_object, p_kind);
	}
}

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
	GUI::RangeOwner::range_destroy_hook = &range_destroyed;
	GUI::Container::Element::destroy_hook = &element_destroyed;
	GUI::Window::destroy_hook = &window_destroyed;
	// What a frame or window keeps (a window's painter, timer and skin, a
	// range owner's range) is let go once it is freed, whoever frees it.
	GUI::Frame::freed_hook = &tolua_kestrin_object_freed;
	GUI::Window::freed_hook = &tolua_kestrin_object_freed;
	tolua_kestrin_gui_tree_open(L);
	add_types(window_types(), registered_types_of(L, "GUI::Window"));
	add_types(frame_types(), registered_types_of(L, "GUI::Frame"));
	for (const std::string &type : window_types()) {
		tolua_kestrin_set_collector(L, type.c_str(), &collect_window);
	}
	for (const std::string &type : frame_types()) {
		tolua_kestrin_set_collector(L, type.c_str(), &collect_frame);
	}
	// The classes of one hierarchy need not share tolua++'s table of values by
	// address (a class registered before its base gets a table of its own):
	// each kind's tables are listed.
	std::vector<std::string> ranges = { "GUI::RangeBase", "GUI::Range", "GUI::Lua__RangeBase" };
	add_types(ranges, registered_types_of(L, "GUI::RangeBase"));
	std::vector<std::string> items = { "GUI::TreeItem" };
	add_types(items, registered_types_of(L, "GUI::TreeItem"));
	list_freed_uboxes(L, TOLUA_KESTRIN_GUI_FRAME, frame_types());
	list_freed_uboxes(L, TOLUA_KESTRIN_GUI_WINDOW, window_types());
	list_freed_uboxes(L, TOLUA_KESTRIN_GUI_ITEM, items);
	list_freed_uboxes(L, TOLUA_KESTRIN_GUI_RANGE, ranges);
	list_freed_uboxes(L, TOLUA_KESTRIN_GUI_ELEMENT, { "GUI::Container::Element" });
	// The getters' copies are collected in their const form too.
	tolua_kestrin_set_collector(L, "GUI::StyleBox", &collect_copy<GUI::StyleBox>);
	tolua_kestrin_set_collector(L, "GUI::Color", &collect_copy<GUI::Color>);
}

void tolua_kestrin_gui_close(lua_State *L) {
	lua_State *main = LuaManager::get_main_thread(L);
	std::vector<lua_State *> &states = gui_states();
	states.erase(std::remove(states.begin(), states.end(), main), states.end());
	tolua_kestrin_close_life(L);
}

int tolua_kestrin_GUI_FileSystem_instance_func00(lua_State *L) {
	tolua_Error err;
	if (!tolua_isusertable(L, 1, "GUI::FileSystem", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
		tolua_error(L, "#ferror in function 'instance_func'.", &err);
		return 0;
	}
	GUI::FileSystem *fs = GUI::FileSystem::instance_func ? GUI::FileSystem::instance_func() : nullptr;
	if (!fs) {
		lua_pushnil(L);
		return 1;
	}
	// (the script's to delete once the call returns)
	tolua_kestrin_push_owned(L, fs, "GUI::FileSystem", false);
	return 1;
}

int tolua_kestrin_GUI_Painter_load_xpm00(lua_State *L) {
	tolua_Error err;
	bool usable = tolua_kestrin_isusertype(L, 1, "GUI::Painter", 0, &err);
	if (usable && !lua_istable(L, 2)) {
		err.index = 2;
		err.array = 0;
		err.type = "table";
		usable = false;
	}
	if (!usable || !tolua_isnoobj(L, 3, &err)) {
		tolua_error(L, "#ferror in function 'load_xpm'.", &err);
		return 0;
	}
	GUI::Painter *self = (GUI::Painter *)tolua_kestrin_tousertype(L, 1, 0);
	if (!self) {
		tolua_error(L, "invalid 'self' in function 'load_xpm'", nullptr);
		return 0;
	}
	int count = (int)lua_objlen(L, 2);
	// Every line is checked before anything is allocated: a Lua error jumps past destructors.
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, 2, i);
		bool is_text = lua_type(L, -1) == LUA_TSTRING;
		lua_pop(L, 1);
		if (!is_text) {
			luaL_error(L, "load_xpm: line %d is not a string", i);
			return 0;
		}
	}
	tolua_kestrin_changing(L, 1);
	int id = load_xpm_lines(L, self, count);
	lua_pushnumber(L, (lua_Number)id);
	// A script painter's missing operation reports here, as a generated wrapper's would.
	return tolua_kestrin_return(L, 1);
}
