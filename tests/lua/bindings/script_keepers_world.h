// The world a keeper's script (lua/bindings/script_api_keepers/) runs in: its globals, the file system and broad phase it expects, and the scripts loaded for one keeper.
#ifndef LUA_SCRIPT_KEEPERS_WORLD_H
#define LUA_SCRIPT_KEEPERS_WORLD_H

#include <ctype.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "gui/base/file_system.h"
#include "gui_bindings/file_system_dir_access.h"
#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace script_keepers {

// The globals a keeper's script may set.
#define SCRIPT_KEEPER_GLOBALS \
	"make, drop, use, free, kept_names, result, painter, timer, skin, w, root, button, dialog, fs, " \
	"range, world, body, phase, registry, map, render_registry, render, parent, client, database, " \
	"access, config, out_file, writer, in_file, reader, window, loader, translator, reached"

// A keeper's label as a name: every character but letters and digits made the joint.
inline std::string words_joined(const char *p_label, char p_joint) {
	std::string name;
	for (const char *c = p_label; *c; c++) {
		name += isalnum((unsigned char)*c) ? *c : p_joint;
	}
	return name;
}

class KeeperWorld : public script_volume_test::ScriptWorldTest {
protected:
	TempFolder folder;
	GUI::FileSystem::InstanceFunc saved_file_system = GUI::FileSystem::instance_func;

	explicit KeeperWorld(const char *p_globals) :
			ScriptWorldTest(p_globals) {
		FileSystem_DirAccess::set_as_default();
	}
	~KeeperWorld() override { GUI::FileSystem::instance_func = saved_file_system; }

	// The range owners' script, then the keeper's own (its label, words joined by '_').
	void load_keeper(const char *p_label) {
		lua(test_support::lua_fixture("lua/bindings/script_api_keepers/range_owner_in_a_window.lua"));
		lua(test_support::lua_fixture("lua/bindings/script_api_keepers/" + words_joined(p_label, '_') + ".lua"));
	}
};

} // namespace script_keepers

#endif
