// SignalTarget: the base of every object whose member functions may be connected to signals.
#ifndef SIGNAL_TARGET_H
#define SIGNAL_TARGET_H

#include <stdint.h>

class SignalBase;

// Records which signals hold connections to this object, so that destroying the
// object drops them. Has no virtual operations: classes add it as a second base.
class SignalTarget {
	friend class SignalBase;

	struct RegistryEntry {
		int32_t count; // connections of this signal whose target is this object
		SignalBase *signal;
		RegistryEntry *next;
		// The one connection counted here while that is known (null once the
		// signal made a second one to this object), so that the signal finds it
		// without walking its whole list.
		void *connection;
		// The entry before this one (null at the head). Each connection keeps
		// its entry, so that dropping it unlinks the entry at once: an object
		// that thousands of signals reach (a tree all of whose items are
		// connected to it) is not searched once per connection that goes.
		RegistryEntry *prev;
	};

	// One entry per signal, the most recently registered signal first.
	RegistryEntry *registry = nullptr;
	uint32_t registry_size = 0;

public:
	SignalTarget() {}
	// A copy is a new object that no signal knows about: it starts unconnected,
	// and assignment leaves each side's connections where they are.
	SignalTarget(const SignalTarget &) {}
	SignalTarget &operator=(const SignalTarget &) { return *this; }

	// Detaches the object from every signal; it stays usable and may be connected again.
	void clear_connections();
	~SignalTarget();
};

#endif
