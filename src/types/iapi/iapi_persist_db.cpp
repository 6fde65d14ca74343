// IAPI_Persist: saving and loading through the object database.
#include "types/iapi/iapi_persist.h"

// Without a database nothing can be saved or loaded. Reading and writing
// through one arrive with the database interface; until then a set database
// is refused as well, so nothing is reported as saved or loaded.

Error IAPI_Persist::save(IAPIRef p_obj, String p_path) {
	(void)p_obj;
	(void)p_path;
	ERR_FAIL_COND_V(!db, ERR_UNCONFIGURED);
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

IAPIRef IAPI_Persist::load(String p_path, IAPIRef p_instance) {
	(void)p_path;
	(void)p_instance;
	ERR_FAIL_COND_V(!db, IAPIRef());
	ERR_FAIL_V(IAPIRef());
}

IAPIRef IAPI_Persist::load(int p_id, IAPIRef p_instance) {
	(void)p_id;
	(void)p_instance;
	ERR_FAIL_COND_V(!db, IAPIRef());
	ERR_FAIL_V(IAPIRef());
}
