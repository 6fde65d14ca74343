// An object made for a script is owned by the frame that made it until Lua's collector (or the script, for an object it must delete) holds it.
#ifndef OWNED_PUSH_H
#define OWNED_PUSH_H

#include <type_traits>

#include <tolua++.h>

#include "gui/base/frame.h"
#include "gui/base/window.h"
#include "lua/bindings/object_life.h"
#include "os/memory.h"

// The push and the collector's registration allocate, and so can raise (a
// finaliser's error at the allocation, out of memory): until both are done
// the object is deleted again when the frame is unwound, and a userdata
// already made for it names nothing.
template <class T>
class OwnedUntilCollected {
	T *object;
	void **box = nullptr;

public:
	explicit OwnedUntilCollected(T *p_object) :
			object(p_object) {}
	// The userdata on top is the object's.
	void pushed(lua_State *L) { box = (void **)lua_touserdata(L, -1); }
	void handed_over() { object = nullptr; }
	~OwnedUntilCollected() {
		if (!object) {
			return;
		}
		if (box && *box == (void *)object) {
			*box = nullptr;
		}
		const void *address = object;
		memdelete(object);
		// (what it kept is let go: the freed hooks of the GUI's classes tell
		// it already, those of other classes do not)
		tolua_kestrin_object_freed(address);
	}
	OwnedUntilCollected(const OwnedUntilCollected &) = delete;
	OwnedUntilCollected &operator=(const OwnedUntilCollected &) = delete;
};

// Pushes an object just made with memnew as the usertype (nil for none);
// with p_collected, Lua's collector deletes it, else the script's delete.
// p_keeps records what the new object keeps (its userdata on top) while the
// push still owns it: an error there deletes it again, as one in the push.
template <class T, class Keeps>
void tolua_kestrin_push_owned(lua_State *L, T *p_object, const char *p_type, bool p_collected, Keeps p_keeps) {
	typedef typename std::remove_const<T>::type Plain;
	Plain *object = const_cast<Plain *>(p_object);
	if (!object) {
		lua_pushnil(L);
		return;
	}
	OwnedUntilCollected<Plain> owned(object);
	tolua_kestrin_pushusertype(L, (void *)object, p_type);
	if (lua_type(L, -1) != LUA_TUSERDATA) {
		return; // (no such type: nil, and the object goes)
	}
	owned.pushed(L);
	// (before the collector's registration: an error in them leaves no
	// registration of an object deleted again)
	p_keeps();
	if (p_collected) {
		tolua_register_gc(L, lua_gettop(L));
	}
	owned.handed_over();
	// A frame or window stays the script's whatever userdata names it later:
	// their frees are reported by the address of the frame or window, which
	// must be the object's, so that the record never outlives the object.
	if constexpr (std::is_base_of<GUI::Frame, Plain>::value) {
		if ((void *)static_cast<GUI::Frame *>(object) == (void *)object) {
			tolua_kestrin_made_by_script(L, lua_gettop(L), p_type, p_collected);
		}
	} else if constexpr (std::is_base_of<GUI::Window, Plain>::value) {
		if ((void *)static_cast<GUI::Window *>(object) == (void *)object) {
			tolua_kestrin_made_by_script(L, lua_gettop(L), p_type, p_collected);
		}
	}
}

template <class T>
void tolua_kestrin_push_owned(lua_State *L, T *p_object, const char *p_type, bool p_collected) {
	tolua_kestrin_push_owned(L, p_object, p_type, p_collected, []() {});
}

#endif
