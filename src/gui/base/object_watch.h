// ObjectWatch: kept on the stack by an object's own code that calls out and touches the object afterwards, so that the code stops once a slot or an override destroyed the object.
#ifndef GUI_OBJECT_WATCH_H
#define GUI_OBJECT_WATCH_H

#include <stdint.h>


namespace GUI {

// A signal's slots, or a hook a script overrides, may destroy the object that
// called them: its destructor marks every watch of it, and the code that
// called out asks gone() before it touches the object again. The watches
// form one list on the stack, innermost first (the GUI runs on one thread),
// not a pointer that the object keeps: the list's head comes back as a watch
// ends, by a return or a Lua error unwinding it, so that no object is left
// naming a frame that is gone.
class ObjectWatch {
	const void *object;
	bool destroyed;
	ObjectWatch *outer;
	static inline ObjectWatch *innermost = nullptr;

public:
	explicit ObjectWatch(const void *p_object) :
			object(p_object),
			destroyed(false),
			outer(innermost) {
		innermost = this;
	}
	~ObjectWatch() {
		innermost = outer;
	}
	// True once the watched object was destroyed.
	bool gone() const { return destroyed; }
	// Called by the watched class's destructor.
	static void object_destroyed(const void *p_object) {
		for (ObjectWatch *w = innermost; w; w = w->outer) {
			if (w->object == p_object) {
				w->destroyed = true;
			}
		}
	}
	// True while a watch of the object runs (and the object was not destroyed).
	static bool watched(const void *p_object) {
		for (const ObjectWatch *w = innermost; w; w = w->outer) {
			if (w->object == p_object && !w->destroyed) {
				return true;
			}
		}
		return false;
	}
	ObjectWatch(const ObjectWatch &) = delete;
	ObjectWatch &operator=(const ObjectWatch &) = delete;
};

} // namespace GUI

#endif
