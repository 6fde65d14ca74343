// IObjOnDemand: names a stored object by id and loads it through the object store on first use.
#ifndef IOBJ_ON_DEMAND_H
#define IOBJ_ON_DEMAND_H

#include "types/iapi/iref.h"

// A value: copies share the loaded object (a strong handle) but not the load
// itself; loading through a copy leaves the original pending.
class IObjOnDemand {
	bool loaded = false; // a load was attempted for the current id
	int objid = OBJ_INVALID_ID;
	IObjRef ref; // the loaded object; empty before loading and after a failed load

public:
	IObjOnDemand() {}
	// Names the id; nothing is loaded yet.
	IObjOnDemand(int p_id) :
			objid(p_id) {}

	int get_ID() const { return objid; }
	// True when an id is named; the database is not consulted.
	bool is_valid() const { return objid != OBJ_INVALID_ID; }
	// Names a new id (also the same one) and releases what was loaded, so the
	// next get() loads again.
	void set_ID(int p_id);
	// The object, loaded through the store on the first call for the current
	// id; later calls return that result, an empty handle when it failed.
	IObjRef get();
	// True once get() has tried to load the current id.
	bool is_loaded() const { return loaded; }
};

#endif
