// SlotReclaim: the hook through which the object store, as it runs low, has the script layer give back the slots of objects that only its garbage holds.
#ifndef SLOT_RECLAIM_H
#define SLOT_RECLAIM_H

// The store knows nothing of scripts: the script layer installs the hook
// while its state stands.
class SlotReclaim {
public:
	enum {
		// Free slots below which an allocation first runs the hook: what runs
		// meanwhile (a finaliser that makes an object) still finds a slot.
		RESERVE_SLOTS = 16,
	};

	// Null when no script state stands. Called by an allocation that finds
	// fewer than RESERVE_SLOTS free slots, on the allocating thread, before
	// the slot is searched. It may run code that takes and frees slots and
	// loads objects.
	static void (*hook)();

	// Runs the hook, when set, with any load running on this thread set
	// aside: what the hook runs loads as if on its own.
	static void run();
};

#endif
