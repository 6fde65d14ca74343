// The services benchmark programs start as the program has them after start-up: the object store, and a Lua state with the script API.
#ifndef TEST_SUPPORT_BENCH_SERVICES_H
#define TEST_SUPPORT_BENCH_SERVICES_H

#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "lua/lua_manager.h"
#include "types/iapi/iapi_persist.h"

namespace test_support {

// The engine's mutexes and the object store, the owner of every object slot.
inline IAPI_Persist *start_object_store() {
	Mutex_SDL::set_as_default();
	return memnew(IAPI_Persist(nullptr));
}

// The object store, the files and the manager's Lua state with the script
// API; they stay until the process ends, as in the program.
inline lua_State *start_script_state() {
	start_object_store();
	FileAccessPosix::set_as_default();
	LuaManager *manager = memnew(LuaManager);
	return manager->get_lua_state();
}

} // namespace test_support

#endif
