// What a fresh state registers, as the program makes it, recorded once for the test program.
#ifndef PROGRAM_REGISTRATION_H
#define PROGRAM_REGISTRATION_H

#include "lua/bindings/registration_recorder.h"
#include "lua/lua_test_support.h"

namespace registration {

inline void open_manager_state(void *p_manager) {
	static_cast<LuaManager *>(p_manager)->create_lua_state();
}

// One registration of a fresh state, shared by every test that reads it.
inline const Registered &program_registration() {
	static Registered r = [] {
		lua_test::ensure_services();
		// The state stays open after the manager goes, as in the program; the
		// manager's factory would otherwise outlive the case as a singleton.
		LuaManager *manager = new LuaManager;
		Registered recorded = record(open_manager_state, manager);
		delete manager;
		return recorded;
	}();
	return r;
}

} // namespace registration

#endif
