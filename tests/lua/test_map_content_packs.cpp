// A map built from a real content pack (a stored scene node with its script) in an SQLite object database: written to a file and read into a fresh registry it gives back its cells and its item with its properties; a map never makes script objects or foreign types from the paths it names; a level bigger than the object store saves through a pack that loads its scenes at every ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_item_scene.h"
#include "lua/script_lua_test_support.h"
#include "scene/nodes/scene_node.h"
#include "support/lua_fixture.h"

using Quorvel::MapData;
using script_lua_test::ScriptTest;
using script_lua_test::SQLiteStore;
using test_support::lua_fixture;
using test_support::ReportCapture;

namespace {

struct PlacedCell {
	int floor, column, row, floor_index, orientation, flags;
	bool operator==(const PlacedCell &o) const {
		return std::tie(floor, column, row, floor_index, orientation, flags) ==
				std::tie(o.floor, o.column, o.row, o.floor_index, o.orientation, o.flags);
	}
};

const std::vector<PlacedCell> CELLS = {
	{ 0, 0, 0, 0, 0, 0 }, { 0, 3, 0, 1, 3, 5 }, { 0, 2, 2, 0, 1, 0 }, { 1, 1, 3, 1, 2, 63 }, { 1, 3, 3, 0, 0, 1 },
};

std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the objects made of its type: the proof that a map did not make one.
class Probe : public IAPI {
	IOBJ_TYPE(Probe, IAPI);

public:
	static int made;
	static IAPIRef instance_func(const String &, const Table<String, Variant> &) {
		made++;
		return IAPIRef(memnew(Probe));
	}
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
};
int Probe::made = 0;

class MapContentPacks : public ScriptTest {
protected:
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		ScriptTest::SetUp();
		store = IAPI_Persist::get_singleton();
		register_once("SceneNode", SceneNode::_iapi_default_instance_func);
		register_once("Probe", Probe::instance_func);
		// The pack registers itself and its two floors when asked, and finds its
		// floors and its one item by the stored paths the map names them by.
		resources.write("pack.lua", lua_fixture("lua/map_content_packs/pack.lua"));
		// An item whose one editable property lives in its script.
		resources.write("lamp.lua", lua_fixture("lua/map_content_packs/lamp.lua"));
		// A pack that loads a floor's scene at every ask, and counts the asks.
		resources.write("loading_pack.lua", lua_fixture("lua/map_content_packs/loading_pack.lua"));
	}
	void TearDown() override {
		collect();
		ScriptTest::TearDown();
	}

	// The pack, its two floor scenes and the lamp, stored.
	void store_content() {
		store_scene("packs/stone/block");
		store_scene("packs/stone/slab");
		store_scene("packs/stone", stored_script("pack.lua", "scripts/pack"));
		store_scene("packs/stone/lamp", stored_script("lamp.lua", "scripts/lamp"));
	}

	// Writes the map of CELLS with the lamp at floor 1, column 2, row 1, turned
	// twice, its brightness 7, through a registry of its own.
	void write_map(const std::string &p_file) {
		MapData data;
		IRef<Quorvel::Map> map(memnew(Quorvel::Map(2, 2, 2, 4, 4)));
		map->set_map_data(&data);
		IAPIRef pack = store->load("packs/stone");
		ASSERT_FALSE(pack.is_null());
		pack->call("load_map_data", List<Variant>());
		int first = data.get_pack_index(pack);
		ASSERT_GE(first, 0);
		for (const PlacedCell &c : CELLS) {
			Quorvel::Cell cell;
			cell.floor_theme = (uint16_t)(first + c.floor_index);
			cell.floor_orientation = c.orientation;
			cell.floor_flags = c.flags;
			map->set_cell(c.floor, c.column, c.row, &cell);
		}
		IRef<Quorvel::MapItemScene> lamp(memnew(Quorvel::MapItemScene));
		ASSERT_FALSE(store->load(store->get_db()->get_ID("packs/stone/lamp"), IAPIRef(lamp)).is_null());
		Quorvel::Item item;
		item.node = lamp;
		item.content_pack = pack;
		item.points = 3;
		item.orientation = 2;
		map->add_item(1, 2, 1, item);
		lamp->set("brightness", Variant(7));
		ASSERT_EQ(map->serialize_to_file(String(p_file.c_str())), OK);
		map->clear();
	}

	// Moves the object at the path aside and stores in its place a script
	// whose file appends "ran" to the calls when it runs; the loader then
	// forgets the file, so that loading the stored script would run it again.
	void put_script_at(SQLiteStore &p_database, const std::string &p_path) {
		resources.write("evil.lua", "table.insert(calls, 'ran') class('Evil') return Evil\n");
		p_database.first_value(("UPDATE objects SET path = '/" + p_path + "_before' WHERE path = '/" + p_path + "'").c_str());
		lua("calls = {}");
		{
			IRef<ScriptLua> evil(memnew(ScriptLua));
			ASSERT_EQ(evil->load("evil.lua"), OK);
			ASSERT_EQ(calls(), "ran") << "loading the script runs its file";
			ASSERT_EQ(store->save(IAPIRef(evil), String(p_path.c_str())), OK);
		}
		collect();
		lua("for k in pairs(_global_scripts) do _global_scripts[k] = nil end calls = {}");
	}
	// How often the reading of the map file into a fresh map reported the
	// text; what it leaves out makes the load answer ERR_INVALID_DATA.
	int read_reporting(const std::string &p_file, MapData &p_data, IRef<Quorvel::Map> &r_map, const char *p_text) {
		r_map = IRef<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 1, 1, 1)));
		r_map->set_map_data(&p_data);
		ReportCapture reports;
		EXPECT_EQ(r_map->load_from_file(String(p_file.c_str())), ERR_INVALID_DATA);
		std::vector<std::string> texts = reports.texts();
		return (int)std::count(texts.begin(), texts.end(), p_text);
	}

	std::vector<PlacedCell> cells_of(const IRef<Quorvel::Map> &p_map, int p_first) {
		std::vector<PlacedCell> out;
		for (int f = 0; f < p_map->get_floor_count(); f++) {
			for (int r = 0; r < p_map->get_row_count(); r++) {
				for (int c = 0; c < p_map->get_column_count(); c++) {
					Quorvel::Cell cell = p_map->get_cell(f, c, r);
					if (!cell.is_empty()) {
						out.push_back({ f, c, r, cell.floor_theme - p_first, cell.floor_orientation, cell.floor_flags });
					}
				}
			}
		}
		return out;
	}
};

std::vector<PlacedCell> sorted(std::vector<PlacedCell> p_cells) {
	std::sort(p_cells.begin(), p_cells.end(), [](const PlacedCell &a, const PlacedCell &b) {
		return std::tie(a.floor, a.row, a.column) < std::tie(b.floor, b.row, b.column);
	});
	return p_cells;
}

} // namespace

TEST_F(MapContentPacks, AMapOfAStoredPackReadsBackItsCellsAndItemIntoAFreshRegistry) {
	SQLiteStore database(resources / "objects.db");
	store_content();
	const std::string first_file = resources / "first.map";
	write_map(first_file);
	collect();
	lua("calls = {}");

	MapData data;
	IRef<Quorvel::Map> map(memnew(Quorvel::Map(2, 2, 1, 1, 1)));
	map->set_map_data(&data);
	{
		ReportCapture no_renderer; // the bundles are built without one
		ASSERT_EQ(map->load_from_file(String(first_file.c_str())), OK);
	}
	EXPECT_EQ(calls(), "load_map_data") << "the pack was loaded anew and registered itself";
	ASSERT_EQ(data.get_content_pack_count(), 1);
	int first = data.get_pack_index(data.get_content_pack(0));
	EXPECT_EQ(map->get_floor_count(), 2);
	EXPECT_EQ(map->get_column_count(), 4);
	EXPECT_EQ(map->get_row_count(), 4);
	EXPECT_TRUE(cells_of(map, first) == sorted(CELLS));

	ASSERT_TRUE(map->has_item(1, 2, 1));
	Quorvel::Item item = map->get_item(1, 2, 1);
	EXPECT_EQ(item.orientation, 2u);
	EXPECT_EQ(item.points, 3);
	EXPECT_TRUE(item.content_pack == data.get_content_pack(0));
	ASSERT_FALSE(item.node.is_null());
	EXPECT_EQ(item.node->get("brightness").get_real(), 7);
	EXPECT_EQ(map->get_item_map().size(), 1u);

	const std::string second_file = resources / "second.map";
	ASSERT_EQ(map->serialize_to_file(String(second_file.c_str())), OK);
	EXPECT_EQ(read_file(second_file), read_file(first_file));
	map->clear();
}

TEST_F(MapContentPacks, APackPathHoldingAScriptOrAForeignTypeIsNeverLoaded) {
	SQLiteStore database(resources / "objects.db");
	store_content();
	const std::string file = resources / "map.map";
	write_map(file);
	collect();
	// The pack's path now names something else: a script whose file would
	// run when loaded, or an object of a type maps never hold.
	put_script_at(database, "packs/stone");
	const int made_before = Probe::made;
	for (int round = 0; round < 2; round++) {
		if (round == 1) {
			database.first_value("DELETE FROM objects WHERE path = '/packs/stone'");
			ASSERT_EQ(store->save(IAPIRef(memnew(Probe)), "packs/stone"), OK);
		}
		MapData data;
		IRef<Quorvel::Map> map;
		EXPECT_EQ(read_reporting(file, data, map, "Condition ' !is_map_content(cpid) ' failed."), 1) << "round " << round;
		EXPECT_EQ(calls(), "") << "round " << round;
		EXPECT_EQ(Probe::made, made_before) << "round " << round;
		EXPECT_EQ(data.get_content_pack_count(), 0);
		EXPECT_TRUE(cells_of(map, 0).empty()) << "round " << round;
		EXPECT_FALSE(map->has_item(1, 2, 1));
		map->clear();
	}
}

TEST_F(MapContentPacks, AnItemNameHoldingAScriptIsNeverLoaded) {
	SQLiteStore database(resources / "objects.db");
	store_content();
	const std::string file = resources / "map.map";
	write_map(file);
	collect();
	put_script_at(database, "packs/stone/lamp");
	MapData data;
	IRef<Quorvel::Map> map;
	EXPECT_EQ(read_reporting(file, data, map, "Condition ' !is_map_content(id) ' failed."), 1);
	EXPECT_EQ(calls(), "load_map_data") << "the pack was read; the script under the item's name was not";
	EXPECT_FALSE(map->has_item(1, 2, 1));
	EXPECT_EQ(cells_of(map, data.get_pack_index(data.get_content_pack(0))).size(), CELLS.size());
	map->clear();
}

// An editor keeps the item as the item scene it placed: saved under the
// item's name, stored of the item scene's own type, it is what the map
// reads as the item again.
TEST_F(MapContentPacks, AnItemSceneSavedUnderTheItemsNameIsReadAsTheItem) {
	SQLiteStore database(resources / "objects.db");
	store_content();
	const std::string file = resources / "map.map";
	write_map(file);
	collect();
	database.first_value("UPDATE objects SET path = '/packs/stone/lamp_before' WHERE path = '/packs/stone/lamp'");
	{
		IRef<Quorvel::MapItemScene> edited(memnew(Quorvel::MapItemScene));
		ASSERT_FALSE(store->load("packs/stone/lamp_before", IAPIRef(edited)).is_null());
		ASSERT_EQ(store->save(IAPIRef(edited), "packs/stone/lamp"), OK);
	}
	collect();
	ASSERT_EQ(database.first_value("SELECT type FROM objects WHERE path = '/packs/stone/lamp'"), "Quorvel::MapItemScene");
	MapData data;
	IRef<Quorvel::Map> map(memnew(Quorvel::Map(2, 2, 1, 1, 1)));
	map->set_map_data(&data);
	{
		ReportCapture no_renderer; // the bundles are built without one
		ASSERT_EQ(map->load_from_file(String(file.c_str())), OK);
	}
	ASSERT_TRUE(map->has_item(1, 2, 1));
	Quorvel::Item item = map->get_item(1, 2, 1);
	ASSERT_FALSE(item.node.is_null());
	EXPECT_EQ(item.node->get("brightness").get_real(), 7);
	map->clear();
}

// A level of more cells than the object store has slots, written through a
// pack whose script loads the floor's stored scene whenever it is asked: each
// of the pack's two floors is asked for once per write, and the level reads
// back whole, every cell on the floor, turn and flags it was given.
TEST_F(MapContentPacks, ALevelBiggerThanTheStoreSavesThroughAPackThatLoadsAtEveryAsk) {
	SQLiteStore database(resources / "objects.db");
	store_scene("packs/stone/block");
	store_scene("packs/stone/slab");
	store_scene("packs/stone", stored_script("loading_pack.lua", "scripts/loading_pack"));
	const int floors = 2, columns = 130, rows = 130;
	ASSERT_GT(floors * columns * rows, (int)IAPI_Persist::MAX_IAPIREFS);
	// Each cell's floor (0 or 1 within the pack), turn and flags, from its place.
	auto expected = [](int f, int c, int r) {
		return PlacedCell{ f, c, r, (f + c + r) % 2, (c + 2 * r) % 4, (3 * c + r + f) % 64 };
	};
	const std::string file = resources / "big.map";
	{
		MapData data;
		IRef<Quorvel::Map> map(memnew(Quorvel::Map(2, 2, floors, columns, rows)));
		map->set_map_data(&data);
		IAPIRef pack = store->load("packs/stone");
		ASSERT_FALSE(pack.is_null());
		pack->call("load_map_data", List<Variant>());
		int first = data.get_pack_index(pack);
		ASSERT_GE(first, 0);
		for (int f = 0; f < floors; f++) {
			for (int r = 0; r < rows; r++) {
				for (int c = 0; c < columns; c++) {
					PlacedCell want = expected(f, c, r);
					Quorvel::Cell cell;
					cell.floor_theme = (uint16_t)(first + want.floor_index);
					cell.floor_orientation = want.orientation;
					cell.floor_flags = want.flags;
					map->set_cell(f, c, r, &cell);
				}
			}
		}
		for (int write = 0; write < 2; write++) {
			lua("calls = {}");
			ASSERT_EQ(map->serialize_to_file(String(file.c_str())), OK) << "write " << write;
			EXPECT_EQ(calls(), "floors/0/scene,floors/1/scene") << "write " << write << ": one ask for each floor of the pack";
		}
		map->clear();
	}
	collect();

	MapData data;
	IRef<Quorvel::Map> map(memnew(Quorvel::Map(2, 2, 1, 1, 1)));
	map->set_map_data(&data);
	{
		ReportCapture no_renderer; // the bundles are built without one
		ASSERT_EQ(map->load_from_file(String(file.c_str())), OK);
	}
	ASSERT_EQ(data.get_content_pack_count(), 1);
	int first = data.get_pack_index(data.get_content_pack(0));
	std::vector<PlacedCell> want;
	for (int f = 0; f < floors; f++) {
		for (int r = 0; r < rows; r++) {
			for (int c = 0; c < columns; c++) {
				want.push_back(expected(f, c, r));
			}
		}
	}
	std::vector<PlacedCell> got = cells_of(map, first);
	ASSERT_EQ(got.size(), want.size());
	EXPECT_TRUE(sorted(got) == sorted(want));
	map->clear();
}
