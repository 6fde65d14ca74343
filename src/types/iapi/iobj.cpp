// IObj's slot owner registration and the owner's lock forwarding.
#include "types/iapi/iobj.h"

#include "types/typedefs.h"

IObjOwner *IObjOwner::singleton = nullptr;

void IObjOwner::lock() {
	if (singleton) {
		singleton->_lock();
	}
}

void IObjOwner::unlock() {
	if (singleton) {
		singleton->_unlock();
	}
}

IObjOwner::IObjOwner() {
	ERR_FAIL_COND(singleton && singleton!=this);
	singleton = this;
}

IObjOwner::~IObjOwner() {
	// A refused second owner must not unregister the one in charge: every
	// handle would then lose the slots it still holds.
	if (singleton == this) {
		singleton = nullptr;
	}
}
