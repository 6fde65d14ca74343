// IAPI_DB: the singleton of the object databases and the id setter they share.
#include "types/iapi/iapi_db.h"

#include <atomic>

#include "types/singleton_chain.h"

IAPI_DB *IAPI_DB::singleton = nullptr;
unsigned long long IAPI_DB::last_serial = 0;

namespace {

std::atomic<uint64_t> ids_given{ 0 };

} // namespace

IAPI_DB::IAPI_DB() :
		serial(++last_serial) {
	singleton_chain_enter(singleton, this, &IAPI_DB::previous);
}

IAPI_DB::~IAPI_DB() {
	// The map model asks the singleton for paths: a destroyed back end must
	// not answer, and one a script made and dropped gives back the start-up's.
	singleton_chain_leave(singleton, this, &IAPI_DB::previous);
}

bool IAPI_DB::is_serial_live(unsigned long long p_serial) {
	// Every database alive stands on the singleton's chain.
	for (const IAPI_DB *db = singleton; db; db = db->previous) {
		if (db->serial == p_serial) {
			return true;
		}
	}
	return false;
}

void IAPI_DB::iapi_set_objid(IRef<IAPI> p_object, int p_id) {
	IAPI *obj = p_object.ptr(); // an empty handle reports here
	if (!obj) {
		return;
	}
	obj->set_ID(p_id);
	ids_given.fetch_add(1, std::memory_order_relaxed);
}

uint64_t IAPI_DB::get_ids_given() {
	return ids_given.load(std::memory_order_relaxed);
}
