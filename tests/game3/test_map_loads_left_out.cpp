// Every part of a stored level that a load leaves out (a cell, an item, a content pack, a floor's grid, the size, the skybox, the gameplay script) makes the map file's, the local store's and a download's reader place the rest and answer ERR_INVALID_DATA with one report, and the level's file stays as it was for the game to keep.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game3/hopper_level.h"
#include "game3/map.h"
#include "game3/map_block_writer.h"
#include "game3/map_game_run.h"
#include "game3/map_item_scene.h"
#include "game3/map_item_test_support.h"
#include "game3/map_server.h"
#include "game3/map_server_test_support.h"
#include "support/bytes.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/global_vars.h"

using namespace hopper_level;
using map_test::BlockWriter;
using map_test::count_text;
using map_test::expect_pack_cell;
using map_test::GameRun;
using map_test::wait_for_reply;
using map_test::loss_reports;
using map_test::place;
using Quorvel::Cell;
using Quorvel::Map;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

typedef IRef<Map> MapRef;

// The number that the error table gives ERR_INVALID_DATA.
const int INVALID_DATA_NUMBER = 24;

// What the game's database stores: the pack, its two floors and two items,
// and the sky. The stored paths, as the object store gives them.
const char *const PACK = "/packs/hopper";
const char *const FLOOR_SCENES[] = { "/packs/hopper/stone", "/packs/hopper/slab" };
const char *const ITEM_SCENES[] = { "/packs/hopper/spring", "/packs/hopper/bell" };
const char *const SKY = "/skies/dusk";
// A stored object that is no scene node: the pack's script.
const char *const NOT_A_SCENE = "/scripts/hopper.lua";
const char *const RENAME_PACK = "UPDATE objects SET path = '/packs/hopper2' WHERE path = '/packs/hopper'";

const std::set<int> EVERY_CELL = { 0, 1, 2, 3, 4, 5 };

// The bell's place in ITEMS.
const int BELL = 1;

// A quarter-turn count as the turn it makes, 0 to 3.
int turn_of(long long p_count) {
	return (int)(((p_count % 4) + 4) % 4);
}

// The stored block's fields as the map's writer fills them for the level
// above, in the writer's order; a row changes one of them.
struct StoredLevel {
	float size[3] = { COLUMNS, FLOORS, ROWS };
	std::vector<std::string> packs = { PACK };
	std::vector<int> floor_packs = { 0, 0 };
	std::vector<std::string> floor_names = { FLOOR_SCENES[0], FLOOR_SCENES[1] };
	std::vector<int> item_packs = { 0, 0 };
	std::vector<std::string> item_names = { ITEM_SCENES[0], ITEM_SCENES[1] };
	std::vector<std::pair<std::string, std::vector<int> > > grids; // "floor/" and the number, and the grid
	struct Entry {
		int key, name_position, orientation;
	};
	std::vector<Entry> items;
	std::string skybox = SKY;
	std::string gameplay_script = "game.lua";
	std::set<std::string> numbers; // texts stored as the number 7 instead
	std::set<std::string> nils; // texts stored as nil instead
	std::vector<int> nil_item_keys; // item entries stored as nil, as an earlier writer gave items a resize left off
	int bell_lamp = -1; // with an id, the bell's properties refer to that stored object

	StoredLevel() {
		for (int f = 0; f < FLOORS; f++) {
			grids.push_back({ "floor/" + std::to_string(f), grid_of(f) });
		}
		for (const LevelItem &i : ITEMS) {
			items.push_back({ key_of(i.floor, i.column, i.row), i.kind, i.orientation });
		}
	}
	std::string bytes(bool p_memory_form) const {
		BlockWriter w(p_memory_form);
		w.name("Quorvel::Map");
		w.name("size");
		w.vector3(size[0], size[1], size[2]);
		w.name("cp_index");
		w.string_array(packs);
		w.name("floor_cp_index");
		w.int_array(floor_packs);
		w.name("floor_name_index");
		w.string_array(floor_names);
		w.name("item_cp_index");
		w.int_array(item_packs);
		w.name("item_name_index");
		w.string_array(item_names);
		for (const auto &grid : grids) {
			w.name(grid.first);
			w.int_array(grid.second);
		}
		for (const Entry &e : items) {
			std::string name = "item/" + std::to_string(e.key);
			w.name(name);
			w.int_pair(e.name_position, e.orientation);
			// The item scenes declare no editable values.
			w.name(name + "/properties");
			if (bell_lamp >= 0 && &e == &items[BELL]) {
				w.u8(24);
				w.u32(2);
				w.text("lamp");
				w.stored_reference((uint32_t)bell_lamp);
			} else {
				w.nil();
			}
		}
		for (int key : nil_item_keys) {
			std::string name = "item/" + std::to_string(key);
			w.name(name);
			w.nil();
			w.name(name + "/properties");
			w.nil();
		}
		for (const char *text : { "name", "description" }) {
			w.name(text);
			w.text(std::string("the hopper's ") + text);
		}
		for (const std::pair<const char *, std::string> &text :
				{ std::make_pair("skybox", skybox), std::make_pair("song", std::string("hop")),
						std::make_pair("gameplay_script", gameplay_script) }) {
			w.name(text.first);
			if (numbers.count(text.first)) {
				w.integer(7);
			} else if (nils.count(text.first)) {
				w.nil();
			} else {
				w.text(text.second);
			}
		}
		w.name("");
		return w.bytes();
	}
};

// A stored level whole but for one field (or a database or script of the run
// changed), and what every reader must make of it.
struct Row {
	const char *what;
	std::function<void(StoredLevel &)> spoil;
	std::set<int> cells_lost; // places in CELLS
	std::set<int> items_lost; // places in ITEMS
	bool sky_lost;
	bool script_lost;
	const char *first; // what the one report of the losses names first; null: no report
	Error answer;
	// The changes of the run.
	const char *sql = nullptr;
	const char *game_load = ""; // what game.lua runs as it loads
	const char *game_start = ""; // what its constructor runs
	bool size_refused = false; // the map keeps its size of 1 x 1 x 1
	int bell_turn = ITEMS[BELL].orientation;
	bool floorless = false; // the map is left without floors
};

std::vector<Row> rows() {
	const std::set<int> NO_CELL, NO_ITEM;
	const std::set<int> THE_BELL = { BELL };
	auto none = [](StoredLevel &) {};
	return {
		{ "the level as stored", none, NO_CELL, NO_ITEM, false, false, nullptr, OK },
		{ "a grid entry whose count says 5 where 2 remain", [](StoredLevel &l) { l.grids[0].second[5] = 5; }, { 2, 3 },
				NO_ITEM, false, false, "the grid of floor 0 breaks off at row 1, whose entry claims 5 cells where 2 remain",
				ERR_INVALID_DATA },
		{ "a grid for floor/3 on a map of 2 floors", [](StoredLevel &l) { l.grids[1].first = "floor/3"; }, { 4, 5 }, NO_ITEM,
				false, false, "the grid of floor 3 lies beyond the map's 2 floors", ERR_INVALID_DATA },
		{ "a grid entry for row 5 on a map of 3 rows", [](StoredLevel &l) { l.grids[1].second[0] = 5; }, { 4, 5 }, NO_ITEM,
				false, false, "the cell at floor 1, column 1, row 5 lies beyond the map's 3 rows", ERR_INVALID_DATA },
		{ "a grid word naming position 9 of a floor list of 2",
				[](StoredLevel &l) { l.grids[0].second[3] = word_of(9, 1, 4, 2); }, { 1 }, NO_ITEM, false, false,
				"the cell at floor 0, column 1, row 0 names position 9 of a floor list of 2", ERR_INVALID_DATA },
		{ "a size of 300 columns, which the map refuses", [](StoredLevel &l) { l.size[0] = 300; }, { 1, 2, 3, 4, 5 },
				{ 0, 1 }, false, false, "the size (300, 2, 3) is refused", ERR_INVALID_DATA, nullptr, "", "", true },
		{ "an item whose scene the database does not hold", [](StoredLevel &l) { l.item_names[1] = "/packs/hopper/puddle"; },
				NO_CELL, THE_BELL, false, false,
				"the item at floor 0, column 3, row 2 names the item \"/packs/hopper/puddle\", which is not stored in the object database",
				ERR_INVALID_DATA },
		{ "an item whose stored object is not a scene node", [](StoredLevel &l) { l.item_names[1] = NOT_A_SCENE; }, NO_CELL,
				THE_BELL, false, false,
				"the item at floor 0, column 3, row 2 names the item \"/scripts/hopper.lua\", whose stored object is not a scene node",
				ERR_INVALID_DATA },
		{ "an item key naming column 9 of 4", [](StoredLevel &l) { l.items[BELL].key = key_of(0, 9, 2); }, NO_CELL, THE_BELL,
				false, false, "the item \"item/133376\" names no place on the map's 2 floors of 4 columns and 3 rows",
				ERR_INVALID_DATA },
		{ "an item naming position 5 of an item list of 2", [](StoredLevel &l) { l.items[BELL].name_position = 5; }, NO_CELL,
				THE_BELL, false, false, "the item at floor 0, column 3, row 2 names position 5 of an item list of 2",
				ERR_INVALID_DATA },
		{ "an item_cp_index naming pack 4 of 1", [](StoredLevel &l) { l.item_packs[0] = 4; }, NO_CELL, { 0, 1 }, false, false,
				"the item at floor 1, column 2, row 1 names the item \"/packs/hopper/spring\", for which the map names no "
				"content pack that loaded",
				ERR_INVALID_DATA },
		{ "an item turned 1,000,000 quarter turns", [](StoredLevel &l) { l.items[BELL].orientation = 1000000; }, NO_CELL,
				NO_ITEM, false, false, nullptr, OK, nullptr, "", "", false, turn_of(1000000) },
		{ "an item turned -1 quarter turns", [](StoredLevel &l) { l.items[BELL].orientation = -1; }, NO_CELL, NO_ITEM, false,
				false, nullptr, OK, nullptr, "", "", false, turn_of(-1) },
		{ "a skybox the database does not hold", [](StoredLevel &l) { l.skybox = "/skies/dawn"; }, NO_CELL, NO_ITEM, true,
				false, "the skybox \"/skies/dawn\" is not stored in the object database", ERR_INVALID_DATA },
		{ "a skybox that is not a scene node", [](StoredLevel &l) { l.skybox = NOT_A_SCENE; }, NO_CELL, NO_ITEM, true, false,
				"the skybox \"/scripts/hopper.lua\" is not a scene node", ERR_INVALID_DATA },
		{ "a skybox stored as a number", [](StoredLevel &l) { l.numbers.insert("skybox"); }, NO_CELL, NO_ITEM, true, false,
				"the skybox is not a path", ERR_INVALID_DATA },
		{ "a gameplay script stored as a number", [](StoredLevel &l) { l.numbers.insert("gameplay_script"); }, NO_CELL,
				NO_ITEM, false, true, "the gameplay script is not a name", ERR_INVALID_DATA },
		// Nil, as the empty text, stands for none.
		{ "a skybox stored as nil, a level without a sky", [](StoredLevel &l) { l.nils.insert("skybox"); }, NO_CELL, NO_ITEM,
				true, false, nullptr, OK },
		{ "a gameplay script stored as nil, a level without one", [](StoredLevel &l) { l.nils.insert("gameplay_script"); },
				NO_CELL, NO_ITEM, false, true, nullptr, OK },
		{ "a size of (0, 0, 0), a map without floors, with the level's grids and items",
				[](StoredLevel &l) { l.size[0] = l.size[1] = l.size[2] = 0; }, EVERY_CELL, { 0, 1 }, false, false,
				"the grid of floor 0 lies beyond the map's 0 floors", ERR_INVALID_DATA, nullptr, "", "", false,
				ITEMS[BELL].orientation, true },
		{ "item entries stored as nil, off the map and on it", [](StoredLevel &l) {
			 l.nil_item_keys = { key_of(FLOORS, 0, 0), key_of(0, COLUMNS, ROWS), key_of(0, 0, 0) };
		 }, NO_CELL, NO_ITEM, false, false, nullptr, OK },
		{ "an item's properties that refer to a stored object that is gone",
				[](StoredLevel &l) { l.bell_lamp = 987654; }, NO_CELL, NO_ITEM, false, false,
				"/properties\" refers to 1 stored object that could not be loaded", ERR_INVALID_DATA },
		{ "a size of (0, 2, 3), which the map refuses", [](StoredLevel &l) { l.size[0] = 0; }, { 1, 2, 3, 4, 5 }, { 0, 1 },
				false, false, "the size (0, 2, 3) is refused", ERR_INVALID_DATA, nullptr, "", "", true },
		{ "a gameplay script that set_script refuses", [](StoredLevel &l) { l.gameplay_script = "../outside.lua"; }, NO_CELL,
				NO_ITEM, false, true, "the gameplay script \"../outside.lua\" names no script of the game's own",
				ERR_INVALID_DATA },
		{ "a gameplay script that fails to load", none, NO_CELL, NO_ITEM, false, true,
				"the gameplay script \"game.lua\" did not load", ERR_INVALID_DATA, nullptr, "error(\"game load slip\")" },
		// The map keeps the script whose constructor failed; the failure alone makes the answer.
		{ "a gameplay script whose constructor raises", none, NO_CELL, NO_ITEM, false, false, nullptr, ERR_INVALID_DATA,
				nullptr, "", "error('game start slip')" },
		{ "a content pack that the database holds under another name", none, EVERY_CELL, { 0, 1 }, false, false,
				"the content pack \"/packs/hopper\" is not stored in the object database", ERR_INVALID_DATA, RENAME_PACK },
	};
}

class MapLoadsLeftOut : public testing::Test {
protected:
	TempFolder folder; // the game's installed database and scripts
	net_test::HttpPeer peer;
	GlobalVars *vars = nullptr; // where the map service's path prefix is set

	void SetUp() override {
		test_support::ensure_memory_pools();
		vars = memnew(GlobalVars);
		vars->set("http_base_path", "/maps");
		net_test::ensure_network_services();
		ASSERT_TRUE(peer.start()) << "the Python map service did not start";
		write_scripts(folder, "", "");
		GameRun run(folder.path());
		hopper_level::store_pack(run);
	}

	void TearDown() override { memdelete(vars); }

	static void write_scripts(const TempFolder &p_folder, const char *p_game_load, const char *p_game_start) {
		hopper_level::write_scripts(p_folder, p_game_load, p_game_start);
		p_folder.make_dir("local");
	}
	// A later run's folder: the game's database, its scripts as the row has them.
	void prepare_run(const TempFolder &p_run, const char *p_game_load = "", const char *p_game_start = "") {
		p_run.write("objects.db", folder.read("objects.db"));
		write_scripts(p_run, p_game_load, p_game_start);
	}

	Quorvel::MapServer server() { return Quorvel::MapServer("127.0.0.1", peer.port(), "alice", "open sesame"); }


	// The three readers of a stored level, each given the run's folder, where
	// the level file is "level.map" and the local store holds it as map 7,
	// and the bytes a download brings.
	struct Reader {
		const char *name;
		std::function<Error(MapLoadsLeftOut &, const TempFolder &, const std::string &, const MapRef &)> load;
	};
	static std::vector<Reader> readers() {
		return {
			{ "load_from_file",
					[](MapLoadsLeftOut &, const TempFolder &p_run, const std::string &, const MapRef &p_map) {
						return p_map->load_from_file(map_test::str(p_run / "level.map"));
					} },
			{ "load_local_map",
					[](MapLoadsLeftOut &, const TempFolder &, const std::string &, const MapRef &p_map) {
						Quorvel::MapServer server("127.0.0.1", 80);
						return server.load_local_map(7, p_map);
					} },
			{ "load_map_response",
					[](MapLoadsLeftOut &p_test, const TempFolder &, const std::string &p_bytes, const MapRef &p_map) {
						Quorvel::MapServer server = p_test.server();
						// The service's stand-in answers "/reply?" at its root with the bytes given.
						p_test.vars->set("http_base_path", "");
						EXPECT_EQ(server.request_get(map_test::str("/reply?" + map_test::hex_of(p_bytes))), OK);
						p_test.vars->set("http_base_path", "/maps");
						EXPECT_TRUE(wait_for_reply(server)) << "the reply did not come";
						return server.load_map_response(p_map);
					} },
		};
	}

	// The map read back holds every cell and item that the row does not
	// lose, as stored, and nothing else; the sky and the script unless lost.
	void expect_level(GameRun &p_run, const MapRef &p_map, const Row &p_row) {
		int columns = p_row.size_refused ? 1 : COLUMNS, floors = p_row.size_refused ? 1 : FLOORS,
			rows = p_row.size_refused ? 1 : ROWS;
		if (p_row.floorless) {
			columns = floors = rows = 0;
		}
		ASSERT_EQ(p_map->get_floor_count(), floors);
		ASSERT_EQ(p_map->get_column_count(), columns);
		ASSERT_EQ(p_map->get_row_count(), rows);
		int kept = 0;
		for (size_t i = 0; i < CELLS.size(); i++) {
			const LevelCell &c = CELLS[i];
			SCOPED_TRACE("the cell at " + place(c.floor, c.column, c.row));
			bool on_map = c.floor < floors && c.column < columns && c.row < rows;
			if (p_row.cells_lost.count((int)i)) {
				if (on_map) {
					EXPECT_TRUE(p_map->get_cell(c.floor, c.column, c.row).is_empty());
				}
				continue;
			}
			kept++;
			// On the floor of the number the pack gave, registered by the pack:
			// each read loads the pack anew, and it registers again.
			expect_pack_cell(p_run, *p_map.ptr(), PACK, c.floor, c.column, c.row, c.floor_number, c.orientation, c.flags);
		}
		int held = 0;
		for (int f = 0; f < floors; f++) {
			for (int r = 0; r < rows; r++) {
				for (int c = 0; c < columns; c++) {
					held += p_map->get_cell(f, c, r).is_empty() ? 0 : 1;
				}
			}
		}
		EXPECT_EQ(held, kept) << "the cells held";
		for (size_t i = 0; i < ITEMS.size(); i++) {
			const LevelItem &item = ITEMS[i];
			SCOPED_TRACE("the item at " + place(item.floor, item.column, item.row));
			bool lost = p_row.items_lost.count((int)i) != 0;
			ASSERT_EQ(p_map->has_item(item.floor, item.column, item.row), !lost);
			if (lost) {
				continue;
			}
			Quorvel::Item got = p_map->get_item(item.floor, item.column, item.row);
			int turn = (int)i == BELL ? p_row.bell_turn : item.orientation;
			EXPECT_EQ(got.orientation, (uint32_t)turn);
			EXPECT_EQ(got.points, ITEM_POINTS[item.kind]);
			ASSERT_FALSE(got.node.is_null());
			EXPECT_EQ(got.node->get_ID(), p_run.store->get_db()->get_ID(ITEM_SCENES[item.kind]));
			matrix_model::M4 want = map_item_test::expected_placement(item.floor, item.column, item.row, (unsigned)turn,
					p_map->get_floor_height(), p_map->get_cell_size());
			EXPECT_LT(want.relative_distance(got.node->get_local_matrix()), 1e-6);
			// The map writes back the turn it holds.
			Variant entry = p_map->get("item/" + String::num(key_of(item.floor, item.column, item.row), 0));
			EXPECT_EQ(entry.array_get(1).get_int(), turn);
		}
		EXPECT_EQ(p_map->get_item_map().size(), ITEMS.size() - p_row.items_lost.size());
		if (p_row.sky_lost) {
			EXPECT_TRUE(p_map->get_skybox().is_null());
		} else {
			ASSERT_FALSE(p_map->get_skybox().is_null());
			EXPECT_EQ(p_map->get_skybox()->get_ID(), p_run.store->get_db()->get_ID(SKY));
		}
		EXPECT_EQ(p_map->get_game_iapi().is_null(), p_row.script_lost);
		EXPECT_EQ(std::string(p_map->get_script_name().utf8().get_data()), p_row.script_lost ? "" : "game.lua");
	}

	// One report of the losses, naming the first and counting the cells and items.
	void expect_loss_report(const ReportCapture &p_reports, const Row &p_row) {
		std::vector<std::string> found = loss_reports(p_reports);
		ASSERT_EQ(found.size(), p_row.first ? 1u : 0u);
		if (!p_row.first) {
			return;
		}
		EXPECT_NE(found[0].find(p_row.first), std::string::npos) << found[0];
		std::string counts = count_text(p_row.cells_lost.size(), "cell") + " and " + count_text(p_row.items_lost.size(), "item");
		EXPECT_NE(found[0].find(counts), std::string::npos) << found[0];
	}
};

} // namespace

// Each row in a run of its own, through each reader into a new map: the
// answer, what was placed, one report, and the stored level untouched. A
// game told ERR_INVALID_DATA that saves under another name, as the guide
// advises, keeps the level's file as it was.
TEST_F(MapLoadsLeftOut, EachReaderAnswersForEveryPartItLeavesOut) {
	for (const Row &row : rows()) {
		SCOPED_TRACE(row.what);
		StoredLevel level;
		row.spoil(level);
		TempFolder run_folder;
		prepare_run(run_folder, row.game_load, row.game_start);
		std::string file_bytes = level.bytes(false), memory_bytes = level.bytes(true);
		run_folder.write("level.map", file_bytes);
		GameRun run(run_folder.path());
		{
			Table<String, Variant> record;
			Variant bytes;
			bytes.set_byte_array(test_support::text_bytes(memory_bytes));
			record["map"] = bytes;
			record["id"] = Variant(7);
			ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
		}
		std::string stored_locally = run_folder.read("local/map_7");
		if (row.sql) {
			run.sql(row.sql);
		}
		for (const Reader &reader : readers()) {
			SCOPED_TRACE(reader.name);
			MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 1, 1, 1)));
			map->set_map_data(run.data);
			ReportCapture reports;
			Error err = reader.load(*this, run_folder, memory_bytes, map);
			EXPECT_EQ(err, row.answer);
			if (row.answer == ERR_INVALID_DATA) {
				EXPECT_EQ((int)err, INVALID_DATA_NUMBER);
			}
			expect_level(run, map, row);
			expect_loss_report(reports, row);
			EXPECT_EQ(run_folder.read("level.map"), file_bytes) << "the level file is as it was";
			EXPECT_EQ(run_folder.read("local/map_7"), stored_locally) << "the local store is as it was";
			EXPECT_EQ(map->serialize_to_file(map_test::str(run_folder / "kept.map")), OK) << "saved under another name";
			EXPECT_EQ(run_folder.read("level.map"), file_bytes) << "the level file is still as it was";
			map->clear();
		}
	}
}

// Version 1 of a game saves a level of 147 cells through its pack, stored as
// "packs/hopper", to a file, to the local store and to the service; version 2
// stores the same pack as "packs/hopper2". Each reader of version 2 answers
// ERR_INVALID_DATA, naming the pack, and the level it did not save over still
// comes back whole in version 1.
TEST_F(MapLoadsLeftOut, ALevelWhosePackWasRenamedIsNotLostToTheNextSave) {
	const int LEVEL_COLUMNS = 21, LEVEL_ROWS = 7;
	const std::string level_file = folder / "level.map";
	int uploaded = -1;
	std::string saved, saved_locally;
	auto count_cells = [&](const MapRef &p_map) {
		int held = 0;
		for (int r = 0; r < p_map->get_row_count(); r++) {
			for (int c = 0; c < p_map->get_column_count(); c++) {
				held += p_map->get_cell(0, c, r).is_empty() ? 0 : 1;
			}
		}
		return held;
	};
	{
		GameRun version_1(folder.path());
		IAPIRef loaded = version_1.store->load("packs/hopper");
		ASSERT_FALSE(loaded.is_null());
		loaded->call("load_map_data", List<Variant>());
		int first = version_1.data->get_pack_index(version_1.registered_pack("packs/hopper"));
		ASSERT_GE(first, 0);
		MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 1, LEVEL_COLUMNS, LEVEL_ROWS)));
		map->set_map_data(version_1.data);
		map->set_id(7);
		for (int r = 0; r < LEVEL_ROWS; r++) {
			for (int c = 0; c < LEVEL_COLUMNS; c++) {
				Cell cell;
				cell.floor_theme = (uint16_t)(first + (r + c) % 2);
				map->set_cell(0, c, r, &cell);
			}
		}
		ASSERT_EQ(count_cells(map), 147);
		ReportCapture reports; // the bundles are built without a renderer
		ASSERT_EQ(map->serialize_to_file(map_test::str(level_file)), OK);
		Table<String, Variant> record;
		record["map"] = Variant(IRef<IObj>(map));
		ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
		Quorvel::MapServer service = server();
		Table<String, Variant> extra;
		extra["name"] = "Hopper's walk";
		ASSERT_EQ(service.request_upload_map(map, extra), OK);
		ASSERT_TRUE(wait_for_reply(service));
		uploaded = service.get_last_upload_id();
		ASSERT_NE(uploaded, -1);
		saved = folder.read("level.map");
		saved_locally = folder.read("local/map_7");
	}
	TempFolder version_2_folder;
	prepare_run(version_2_folder);
	version_2_folder.write("level.map", saved);
	version_2_folder.write("local/map_7", saved_locally);
	{
		GameRun version_2(version_2_folder.path());
		version_2.sql(RENAME_PACK);
		const std::vector<std::pair<const char *, std::function<Error(const MapRef &)> > > loads = {
			{ "load_from_file", [&](const MapRef &p_map) { return p_map->load_from_file(map_test::str(version_2_folder / "level.map")); } },
			{ "load_local_map", [&](const MapRef &p_map) { return Quorvel::MapServer("127.0.0.1", 80).load_local_map(7, p_map); } },
			{ "load_map_response",
					[&](const MapRef &p_map) {
						Quorvel::MapServer service = server();
						EXPECT_EQ(service.request_map(uploaded), OK);
						EXPECT_TRUE(wait_for_reply(service)) << "the download did not come";
						return service.load_map_response(p_map);
					} },
		};
		for (const auto &load : loads) {
			SCOPED_TRACE(load.first);
			MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 1, 1, 1)));
			map->set_map_data(version_2.data);
			ReportCapture reports;
			EXPECT_EQ(load.second(map), ERR_INVALID_DATA);
			EXPECT_EQ(map->get_column_count(), LEVEL_COLUMNS);
			EXPECT_EQ(count_cells(map), 0);
			std::vector<std::string> found = loss_reports(reports);
			ASSERT_EQ(found.size(), 1u);
			EXPECT_NE(found[0].find("the content pack \"/packs/hopper\" is not stored in the object database"), std::string::npos)
					<< found[0];
			EXPECT_NE(found[0].find("147 cells and 0 items of this map were left out, along with 1 content pack"), std::string::npos)
					<< found[0];
		}
		EXPECT_EQ(version_2_folder.read("level.map"), saved);
		EXPECT_EQ(version_2_folder.read("local/map_7"), saved_locally);
	}
	// The file that version 2 kept is version 1's level, whole.
	version_2_folder.write("objects.db", folder.read("objects.db"));
	GameRun version_1(version_2_folder.path());
	MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 1, 1, 1)));
	map->set_map_data(version_1.data);
	ReportCapture reports;
	EXPECT_EQ(map->load_from_file(map_test::str(version_2_folder / "level.map")), OK);
	EXPECT_EQ(count_cells(map), 147);
}
