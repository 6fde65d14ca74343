// Who made an object: the frames and windows a script's constructor made, recorded by the object's address for as long as the object lives, so that every userdata of such an object is the script's, as its first one was.
#include "lua/bindings/object_life_private.h"

#include <string>
#include <unordered_map>

#include "lua/bindings/gui_editing_wrappers.h"
#include "lua/lua_manager.h"

using namespace object_life_detail;

namespace {

// A userdata of a frame can be collected while the frame lives on (its
// container or window holds it, and the collector lets it go), and the
// frame be pushed again later: what the script may do with the new userdata
// is read here, from the object, not from the userdata, which is new.
struct Made {
	lua_State *state; // the main thread of the state whose script made it
	std::string type; // the class it was made as
	bool collected; // Lua's collector frees it once no script holds it
};

// On the states' thread only (the GUI's): objects freed elsewhere are not
// looked up here, and none recorded here is freed elsewhere.
std::unordered_map<const void *, Made> &made_objects() {
	// (never destroyed: objects freed as the program exits may still ask)
	static std::unordered_map<const void *, Made> &made = *new std::unordered_map<const void *, Made>();
	return made;
}

// tolua.takeownership and tolua.releaseownership, under these keys.
char original_takeownership_key;
char original_releaseownership_key;

// Lua's collector owns the object now, or no longer: a userdata pushed later
// for a made object is handed to the collector as the script last said.
void note_ownership(lua_State *L, void *p_object) {
	if (!p_object) {
		return;
	}
	std::unordered_map<const void *, Made> &made = made_objects();
	auto found = made.find(p_object);
	if (found == made.end() || found->second.state != LuaManager::get_main_thread(L)) {
		return;
	}
	found->second.collected = tolua_kestrin_owned_by_script(L, p_object);
}

int guarded_ownership(lua_State *L, char *p_key) {
	void **box = box_of(L, 1);
	void *object = box ? *box : nullptr;
	int results = call_original(L, p_key);
	// (the original's results are on top, and stay there)
	note_ownership(L, object);
	return results;
}

int guarded_takeownership(lua_State *L) {
	return guarded_ownership(L, &original_takeownership_key);
}

int guarded_releaseownership(lua_State *L) {
	return guarded_ownership(L, &original_releaseownership_key);
}

} // namespace

void tolua_kestrin_made_by_script(lua_State *L, int p_index, const char *p_type, bool p_collected) {
	void **box = box_of(L, p_index);
	if (!box || !*box) {
		return;
	}
	made_objects()[*box] = Made{ LuaManager::get_main_thread(L), plain_type(p_type), p_collected };
}

namespace object_life_detail {

bool take_as_made(lua_State *L, void *p_object, const char *p_type) {
	std::unordered_map<const void *, Made> &made = made_objects();
	if (made.empty()) {
		return false;
	}
	auto found = made.find(p_object);
	// (the class test keeps a part of another object at the same address,
	// of a class of its own, a view)
	if (found == made.end() || found->second.state != LuaManager::get_main_thread(L) ||
			!tolua_kestrin_is_really(p_object, found->second.type.c_str(), p_type)) {
		return false;
	}
	if (found->second.collected) {
		// (an error here leaves the userdata the script's, not collected: the
		// object is left, never freed under another holder)
		tolua_register_gc(L, lua_gettop(L));
	}
	return true;
}

void forget_made(const void *p_object) {
	std::unordered_map<const void *, Made> &made = made_objects();
	if (!made.empty()) {
		made.erase(p_object);
	}
}

void forget_made_of(lua_State *p_main) {
	std::unordered_map<const void *, Made> &made = made_objects();
	for (auto it = made.begin(); it != made.end();) {
		if (it->second.state == p_main) {
			it = made.erase(it);
		} else {
			++it;
		}
	}
}

void open_made_records(lua_State *L) {
	guard(L, "tolua", "takeownership", guarded_takeownership, &original_takeownership_key);
	guard(L, "tolua", "releaseownership", guarded_releaseownership, &original_releaseownership_key);
}

} // namespace object_life_detail
