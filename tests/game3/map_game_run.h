// One run of the game for the map reader's tests (a folder as "res://" holding its scripts and its SQLite or file object database, the object store, a script state and the floor registry), and the texts of the reader's reports.
#ifndef MAP_GAME_RUN_H
#define MAP_GAME_RUN_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_db_file.h"
#include "game3/map_data.h"
#include "game3/map_server_test_support.h"
#include "lua/bindings/gui_wrappers.h"
#include "lua/lua_manager.h"
#include "lua/script_lua.h"
#include "os/http_peer.h"
#include "os/resource_path.h"
#include "scene/nodes/scene_node.h"
#include "support/rooted_resources.h"
#include "support/sqlite_object_store.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

namespace map_test {

// The object databases a game may keep its content in.
enum Database {
	SQLITE_DATABASE, // "objects.db" in the folder
	FILE_DATABASE, // the object files of the folder "objects"
};

// One run of the game in a folder that holds its scripts, its object database
// and its level: an object store over that database, a script state whose
// "res://" is the folder, and the floor registry.
class GameRun {
	lua_State *L = nullptr;
	LuaManager *manager = nullptr;
	test_support::SQLiteStore *database = nullptr;
	IAPI_DB_File *file_database = nullptr;

public:
	IAPI_Persist *store = nullptr;
	Quorvel::MapData *data = nullptr;

	explicit GameRun(const std::string &p_folder, Database p_database = SQLITE_DATABASE) {
		test_support::ensure_memory_pools();
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		net_test::ensure_process_clock(); // the item scenes' timed areas read it
		test_support::resource_root() = p_folder;
		resource_path_set_translator(test_support::resources_in_folder);
		store = memnew(IAPI_Persist(nullptr));
		store->register_type("SceneNode", SceneNode::_iapi_default_instance_func);
		manager = new LuaManager; // registers the script type with the store
		L = manager->get_lua_state();
		if (p_database == SQLITE_DATABASE) {
			database = new test_support::SQLiteStore(p_folder + "/objects.db");
		} else {
			std::string objects = p_folder + "/objects";
			mkdir(objects.c_str(), 0755); // there already in a later run
			file_database = memnew(IAPI_DB_File(str(objects)));
			store->set_db(file_database);
		}
		data = memnew(Quorvel::MapData);
	}
	// What the run made goes before the state that its scripts live in.
	~GameRun() {
		memdelete(data);
		for (int i = 0; i < 4; i++) {
			lua_gc(L, LUA_GCCOLLECT, 0);
		}
		delete database;
		if (file_database) {
			store->set_db(nullptr);
			memdelete(file_database);
		}
		tolua_kestrin_gui_close(L);
		delete manager;
		lua_close(L);
		memdelete(store);
		resource_path_set_translator(nullptr);
	}
	GameRun(const GameRun &) = delete;
	GameRun &operator=(const GameRun &) = delete;

	// For a run over the SQLite database only.
	void sql(const char *p_statement) { database->first_value(p_statement); }

	// The state the run's scripts live in.
	lua_State *state() const { return L; }

	// Stores a new scene node at the path, with the script of the run's
	// folder as its script when one is named (stored at "scripts/" and the name).
	void store_scene(const char *p_path, const char *p_script = nullptr) {
		IRef<SceneNode> scene(memnew(SceneNode));
		if (p_script) {
			IRef<ScriptLua> script(memnew(ScriptLua));
			ASSERT_EQ(script->load(p_script), OK) << p_script;
			ASSERT_EQ(store->save(IAPIRef(script), str(std::string("scripts/") + p_script)), OK);
			scene->set("script", Variant(IObjRef(script)));
		}
		ASSERT_EQ(store->save(IAPIRef(scene), p_path), OK) << p_path;
	}

	// The registered pack stored at the path; null when none. (Scene nodes
	// are not cached: every load of the path makes a new one.)
	IAPIRef registered_pack(const char *p_path) {
		int id = store->get_db()->get_ID(p_path);
		for (int i = 0; id != -1 && i < data->get_content_pack_count(); i++) {
			IAPIRef pack = data->get_content_pack(i);
			if (!pack.is_null() && pack->get_ID() == id) {
				return pack;
			}
		}
		return IAPIRef();
	}
};

// "1 cell", "2 cells", as the map's reports count.
inline std::string count_text(size_t p_count, const std::string &p_thing) {
	return std::to_string(p_count) + " " + p_thing + (p_count == 1 ? "" : "s");
}

inline std::string place(int p_floor, int p_column, int p_row) {
	return "floor " + std::to_string(p_floor) + ", column " + std::to_string(p_column) + ", row " + std::to_string(p_row);
}

// The reports that tell what a load left out.
inline std::vector<std::string> loss_reports(const test_support::ReportCapture &p_reports) {
	std::vector<std::string> found;
	for (const std::string &t : p_reports.texts()) {
		if (t.find("cannot be loaded whole") != std::string::npos) {
			found.push_back(t);
		}
	}
	return found;
}

// Polls the service client until its request is no longer in progress;
// whether it is ready.
inline bool wait_for_reply(Quorvel::MapServer &p_server) {
	long long deadline = net_test::now_msec() + net_test::WAIT_MSEC;
	while (p_server.get_status() == Quorvel::MapServer::STATUS_IN_PROGRESS && net_test::now_msec() < deadline) {
		p_server.poll();
		net_test::nap();
	}
	return p_server.get_status() == Quorvel::MapServer::STATUS_READY;
}

// The cell at the place holds the floor of that number of the stored pack
// (the pack registered by the run), with that turn and those flags.
inline void expect_pack_cell(GameRun &p_run, const Quorvel::Map &p_map, const char *p_pack, int p_floor, int p_column,
		int p_row, int p_floor_number, int p_orientation, int p_flags) {
	Quorvel::Cell got = p_map.get_cell(p_floor, p_column, p_row);
	ASSERT_LT((int)got.floor_theme, p_run.data->get_floor_count());
	const Quorvel::FloorThemeModel &theme = p_run.data->get_floor(got.floor_theme);
	IAPIRef pack = p_run.data->find_content_pack(theme.content_pack);
	ASSERT_FALSE(pack.is_null());
	EXPECT_EQ(pack->get_ID(), p_run.store->get_db()->get_ID(p_pack));
	EXPECT_EQ(theme.floor_index, p_floor_number);
	EXPECT_EQ(got.floor_orientation, p_orientation);
	EXPECT_EQ(got.floor_flags, p_flags);
}

} // namespace map_test

#endif
