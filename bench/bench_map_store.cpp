// A map's stored block written as every store writes it: 10 floors of 100 x 100 cells, every other cell filled from 40 floor themes of 4 content packs, each floor and pack named by its path in a file object database; into memory (uploads and the local map store) and to a map file; and a level of 17,000 cells through a pack script that loads its floor's scene at every ask, written and read back.
#include <benchmark/benchmark.h>
#include <lauxlib.h>

#include <stdio.h>

#include <set>
#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "fileio/serializer_array.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "lua/lua_manager.h"
#include "lua/script_lua.h"
#include "os/memory.h"
#include "scene/nodes/scene_node.h"
#include "support/bench_main.h"
#include "support/sqlite_object_store.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"

namespace {

using Quorvel::Cell;
using Quorvel::FloorThemeModel;
using Quorvel::Map;
using Quorvel::MapData;

const int PACKS = 4, FLOORS_PER_PACK = 10;

// The store, its database and the registry the map's themes come from,
// kept for the program.
struct Content {
	test_support::TempFolder folder;
	IAPI_DB_File *db = nullptr;
	MapData *data = nullptr;

	Content() {
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
		// The store saves only what it can make again, as the program's does.
		store->register_type("IAPIData", IAPIData::instance_func);
		db = memnew(IAPI_DB_File(String(folder.path().c_str())));
		store->set_db(db);
		data = memnew(MapData);
		for (int p = 0; p < PACKS; p++) {
			IAPIRef pack(memnew(IAPIData));
			for (int f = 0; f < FLOORS_PER_PACK; f++) {
				IAPIRef scene(memnew(IAPIData));
				store->save(scene, "floors/" + String::num(p * FLOORS_PER_PACK + f, 0));
				pack->set("floors/" + String::num(f, 0) + "/scene", Variant(IRef<IObj>(scene)));
			}
			store->save(pack, "packs/" + String::num(p, 0));
			data->add_content_pack(pack);
			for (int f = 0; f < FLOORS_PER_PACK; f++) {
				FloorThemeModel theme;
				theme.content_pack = p;
				theme.floor_index = f;
				data->add_floor(theme);
			}
		}
	}
};

Content &content() {
	static Content *c = new Content;
	return *c;
}

IRef<Map> half_filled_map() {
	MapData *data = content().data; // the store first: a map lives in one of its slots
	IRef<Map> map = iref_from_new<Map>(memnew(Map(2, 2, 10, 100, 100)));
	map->set_map_data(data);
	Cell c;
	for (int f = 0; f < 10; f++) {
		for (int r = 0; r < 100; r++) {
			for (int col = (f + r) % 2; col < 100; col += 2) {
				c.floor_theme = (uint16_t)((f * 7 + r + col) % (PACKS * FLOORS_PER_PACK));
				map->set_cell(f, col, r, &c);
			}
		}
	}
	return map;
}

void BM_MapBlockInMemory(benchmark::State &state) {
	IRef<Map> map = half_filled_map();
	for (auto _ : state) {
		SerializerArray writer;
		Error err = map->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE);
		if (err != OK) {
			state.SkipWithError("the map was not written");
			break;
		}
		benchmark::DoNotOptimize(writer.get_array().size());
	}
	state.SetItemsProcessed(state.iterations() * 10 * 100 * 50);
}
BENCHMARK(BM_MapBlockInMemory)->Unit(benchmark::kMillisecond);

void BM_MapFile(benchmark::State &state) {
	IRef<Map> map = half_filled_map();
	String path = String((content().folder.path() + "/level.map").c_str());
	for (auto _ : state) {
		if (map->serialize_to_file(path) != OK) {
			state.SkipWithError("the map file was not written");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * 10 * 100 * 50);
}
BENCHMARK(BM_MapFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first reports of each text say why a row fails; the rest are only counted.
long long reports_seen = 0;
void print_first_reports(const char *p_file, int p_line, const char *p_text) {
	static std::set<std::string> printed;
	reports_seen++;
	if (printed.size() < 8 && printed.insert(p_text).second) {
		fprintf(stderr, "%s:%d: %s\n", p_file, p_line, p_text);
	}
}

// A pack as a script author first writes it: a stored scene node whose script
// loads the floor's stored scene from the SQL object database each time it is
// asked for it (the tests' loading_pack.lua), and a map of 17,000 of its cells, both
// floors used. Made on first use; the SQL database is the store's while the
// row runs.
struct ScriptedContent {
	lua_State *L = nullptr;
	test_support::SQLiteStore *database = nullptr;
	IAPI_DB *sql_db = nullptr; // the database the SQLite store installed
	IRef<Map> map;

	ScriptedContent() {
		Content &files = content();
		IAPI_Persist *store = IAPI_Persist::get_singleton();
		store->register_type("SceneNode", SceneNode::_iapi_default_instance_func);
		L = memnew(LuaManager)->get_lua_state();
		luaL_dostring(L, "calls = {}");
		database = new test_support::SQLiteStore(files.folder.path() + "/objects.db");
		sql_db = store->get_db();
		store->save(IAPIRef(memnew(SceneNode)), "packs/stone/block");
		store->save(IAPIRef(memnew(SceneNode)), "packs/stone/slab");
		IRef<ScriptLua> script(memnew(ScriptLua));
		script->load(KESTRIN_SOURCE_DIR "/tests/lua/map_content_packs/loading_pack.lua");
		store->save(IAPIRef(script), "scripts/pack");
		IRef<SceneNode> pack(memnew(SceneNode));
		pack->set("script", Variant(IObjRef(script)));
		store->save(IAPIRef(pack), "packs/stone");
		// The pack registers itself with the one registry, the other rows' too.
		MapData *data = files.data;
		pack->call("load_map_data", List<Variant>());
		int first = data->get_pack_index(IAPIRef(pack));
		map = iref_from_new<Map>(memnew(Map(2, 2, 2, 100, 85)));
		map->set_map_data(data);
		Cell c;
		for (int f = 0; f < 2; f++) {
			for (int r = 0; r < 85; r++) {
				for (int col = 0; col < 100; col++) {
					c.floor_theme = (uint16_t)(first + (f + r + col) % 2);
					map->set_cell(f, col, r, &c);
				}
			}
		}
		store->set_db(files.db);
	}
};

ScriptedContent &scripted_content() {
	static ScriptedContent *c = new ScriptedContent;
	return *c;
}

// The pack's asks so far (its script notes each in the global table "calls").
int lua_asks(lua_State *L) {
	lua_getglobal(L, "calls");
	int asks = (int)lua_objlen(L, -1);
	lua_pop(L, 1);
	return asks;
}

void BM_MapFile_PackScriptLoadingAtEachAsk(benchmark::State &state) {
	PrintErrorFunc outer_reports = print_error_func;
	print_error_func = print_first_reports;
	ScriptedContent &s = scripted_content();
	IAPI_Persist::get_singleton()->set_db(s.sql_db);
	String path = String((content().folder.path() + "/scripted.map").c_str());
	int asks = lua_asks(s.L);
	for (auto _ : state) {
		Error err = s.map->serialize_to_file(path);
		if (err != OK) {
			state.SkipWithError(("the map file was not written: error " + std::to_string((int)err)).c_str());
			break;
		}
	}
	state.counters["asks_per_write"] = state.iterations() ? (double)(lua_asks(s.L) - asks) / (double)state.iterations() : 0;
	IAPI_Persist::get_singleton()->set_db(content().db);
	print_error_func = outer_reports;
	state.counters["reports"] = (double)reports_seen;
	state.SetItemsProcessed(state.iterations() * 17000);
}
BENCHMARK(BM_MapFile_PackScriptLoadingAtEachAsk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 17,000 cells read back as the map service reads a download: each read
// loads the pack anew and asks its script for every cell's floor. The reads
// made are printed at the end, for instruction counts per read.
long long reads_made = 0;
void BM_MapRead_PackScript(benchmark::State &state) {
	PrintErrorFunc outer_reports = print_error_func;
	print_error_func = print_first_reports;
	ScriptedContent &s = scripted_content();
	IAPI_Persist::get_singleton()->set_db(s.sql_db);
	SerializerArray writer;
	if (s.map->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE) != OK) {
		state.SkipWithError("the map was not written");
	}
	DVector<uint8_t> bytes = writer.get_array();
	bytes.read_lock();
	for (auto _ : state) {
		IRef<Map> map = iref_from_new<Map>(memnew(Map(2, 2, 1, 1, 1)));
		map->set_map_data(content().data);
		DeserializerBuffer reader(bytes.read(), bytes.size());
		Error err = map->read_whole(&reader);
		reads_made++;
		if (err != OK || map->get_cell(1, 99, 84).is_empty()) {
			state.SkipWithError(("the map was not read whole: error " + std::to_string((int)err)).c_str());
			break;
		}
	}
	bytes.read_unlock();
	IAPI_Persist::get_singleton()->set_db(content().db);
	print_error_func = outer_reports;
	state.counters["reports"] = (double)reports_seen;
	state.SetItemsProcessed(state.iterations() * 17000);
}
BENCHMARK(BM_MapRead_PackScript)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
	int status = test_support::benchmark_main(argc, argv);
	if (reads_made) {
		fprintf(stderr, "map reads made: %lld\n", reads_made);
	}
	return status;
}
