// SaveLoadState: what the saves and loads running on a thread keep while they run (nesting, refusals, the objects and arrays being written, the load's session), and the scopes that give script code the engine calls a state of its own.
#ifndef SAVE_LOAD_STATE_H
#define SAVE_LOAD_STATE_H

#include <stdint.h>

#include <new>

#include "os/memory.h"
#include "types/reentry_guard.h"

class IAPI;
class IAPI_LoadSession;
struct VariantSerialize_SavedObject;
struct IAPI_InstancedScene;
template <class T>
class List;

// One state per thread, read by the byte form's writers and readers, the
// property block, the object store's loads and the walk of dependencies.
//
// Every save or load made inside another is made by script code that the
// engine called (a getter, a pack's or a scene's script, a slot): each call
// of the engine into script code sets the running state aside for a fresh
// one while it runs (Aside), so such a save or load counts its own nesting
// and refusals, walks its own objects and arrays and is bounded as one load,
// and reaches the one around it only through its answer. Script code that
// writes or reads through the very stream of the operation that called it
// (a stream's own override, an object's serialize override) goes on with
// that operation instead (Continuation).
//
// A Lua error that unwinds the scopes of a save or a load runs their
// destructors, which put back what each changed outside its frame.
class SaveLoadState {
public:
	class Aside;
	class Continuation;

	struct Walks {
		uint32_t write_refusals = 0;
		int write_depth = 0;
		int read_depth = 0;
		// The nesting of this state and of every one set aside under it.
		int total_depth = 0;
		int operations = 0; // saves and loads that watch script errors (ScriptErrors::Save)
		// ScriptErrors' marks when the first of those operations began.
		uint64_t errors_at_start = 0;
		uint64_t serials_at_start = 0;
		ReentryStack<MID> arrays; // variant arrays being written
		ReentryStack<const void *> objects; // objects being written
		ReentryStack<const void *> streams; // streams written or read through
		ReentryStack<int> loads; // stored ids being loaded
		ReentryStack<const IAPI *> dependencies; // objects whose dependencies are collected
		// Variant arrays whose text form is being made: a text form that
		// script code makes meanwhile (an object's type asked of an override)
		// is one of its own, and the same array comes out whole in it.
		ReentryStack<MID> text_forms;
		IAPI_LoadSession *load_session = nullptr; // the outermost load's
		// Stored references that values read so far met and read as null,
		// their objects not loaded (IAPI_LoadSession::get_lost_count).
		int lost_references = 0;
		// Sets that refused a stored property naming what the object lacks
		// (IAPI::refuse_stored); it only grows, and a reader compares.
		uint32_t refused_sets = 0;
		// The object that IAPI::deserialize is handing a stored property
		// (IAPI::is_setting_stored); null outside that set.
		const IAPI *stored_set = nullptr;
		// The object a database save writes before it has an id, and the id
		// the save gives it (VariantSerialize::SavedObject).
		VariantSerialize_SavedObject *saved_object = nullptr;
		// The stored scenes the running database save's block instances
		// (IAPI_InstancingCheck), null while no save watches them.
		List<IAPI_InstancedScene> *instanced = nullptr;
		// The stored scenes that the block being scanned instances: the read
		// then makes no object and loads none (IAPI_InstancingCheck).
		List<IAPI_InstancedScene> *instancing_scan = nullptr;
	};

	// The running state of this thread.
	static Walks &current();

	// Enters a save or a load of the running state until end_operation. True
	// when it is the state's outermost one: no other save or load of the
	// state is under way (a load inside a save, or one the read of a stored
	// reference starts, is part of the one around it). Ended by the
	// destructor of the scope that holds the operation.
	static bool begin_operation() {
		Walks &s = current();
		bool outermost = s.operations == 0 && s.streams.depth() == 0 && !s.load_session;
		s.operations++;
		return outermost;
	}
	// Ends the operation of begin_operation.
	static void end_operation() {
		current().operations--;
	}

private:
	// The state of the scope (that of the thread's first, null).
	static Walks &state_of(Aside *p_scope);

	// The thread's first state, and the scope whose state runs (null: the
	// first). Constant-initialised and trivially destroyed: reached without
	// a thread_local's initialisation call.
	static thread_local Walks first;
	static thread_local Aside *running;
};

inline thread_local SaveLoadState::Walks SaveLoadState::first;
inline thread_local SaveLoadState::Aside *SaveLoadState::running = nullptr;

// Sets the running state aside for a fresh one for the life of the scope:
// made by every call of the engine into script code. Cheap: the fresh state
// is made in the scope only when a save or a load asks for it, and the one
// set aside stays where it is.
class SaveLoadState::Aside {
	friend class SaveLoadState;
	friend class SaveLoadState::Continuation;

	Aside *outer;
	Walks *made = nullptr;
	alignas(Walks) unsigned char room[sizeof(Walks)];

	Aside(const Aside &) = delete;
	Aside &operator=(const Aside &) = delete;

	Walks &walks() {
		if (!made) {
			int total = state_of(outer).total_depth;
			made = new (room) Walks();
			made->total_depth = total;
		}
		return *made;
	}

public:
	Aside() :
			outer(running) { running = this; }
	~Aside() {
		running = outer;
	}
};

inline SaveLoadState::Walks &SaveLoadState::state_of(Aside *p_scope) {
	return p_scope ? p_scope->walks() : first;
}

inline SaveLoadState::Walks &SaveLoadState::current() {
	return state_of(running);
}

// A write or read through p_stream: where no save or load of the running
// state writes or reads through a stream and the state set aside for it
// does through p_stream, that one goes on for the life of the scope (the
// fresh one waits meanwhile, untouched).
class SaveLoadState::Continuation {
	Aside *resumed = nullptr;

	Continuation(const Continuation &) = delete;
	Continuation &operator=(const Continuation &) = delete;

public:
	explicit Continuation(const void *p_stream) {
		Aside *scope = running;
		if (scope && (!scope->made || scope->made->streams.depth() == 0) &&
				state_of(scope->outer).streams.has(p_stream)) {
			resumed = scope;
			running = scope->outer;
		}
	}
	~Continuation() {
		if (resumed) {
			running = resumed;
		}
	}
};

#endif
