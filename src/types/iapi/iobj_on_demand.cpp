// IObjOnDemand's load on first use.
#include "types/iapi/iobj_on_demand.h"

#include "types/iapi/iapi_persist.h"

void IObjOnDemand::set_ID(int p_id) {
	objid = p_id;
	loaded = false;
	ref.clear();
}

IObjRef IObjOnDemand::get() {
	if (loaded) {
		return ref;
	}
	ERR_FAIL_COND_V(objid==-1, IObjRef());
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	// Without a store nothing was attempted: a later call may still load.
	ERR_FAIL_COND_V(!store, IObjRef());
	ref = store->load(objid, IAPIRef());
	loaded = true;
	return ref;
}
