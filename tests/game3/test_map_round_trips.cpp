// Every map the program writes reads back whole, with OK, through every writer and reader (its file, the local store, an upload then a download) and with either object database: maps without floors, items, packs, script or sky, items and cells at the far edge, and maps resized down and up; and each form of content pack (the script guide's own, and one that knows its scenes by the database's own path of each) places every cell and item in either database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game3/hopper_level.h"
#include "game3/map.h"
#include "game3/map_game_run.h"
#include "game3/map_item_scene.h"
#include "game3/map_server.h"
#include "game3/map_server_test_support.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/global_vars.h"

using hopper_level::ITEM_POINTS;
using map_test::Database;
using map_test::expect_pack_cell;
using map_test::GameRun;
using map_test::wait_for_reply;
using map_test::loss_reports;
using map_test::place;
using map_test::str;
using Quorvel::Cell;
using Quorvel::Map;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

typedef IRef<Map> MapRef;

// The hopper's pack (listed_pack/pack.lua with the hopper's lists): two floors and two items.
const char *const PACK = "packs/hopper";
const char *const ITEM_SCENES[] = { "packs/hopper/spring", "packs/hopper/bell" };
const char *const SKY = "skies/dusk";

struct Database_ {
	Database database;
	const char *name;
};
const Database_ DATABASES[] = { { map_test::SQLITE_DATABASE, "the SQLite database" },
	{ map_test::FILE_DATABASE, "the file database" } };

struct PlacedCell {
	int floor, column, row;
	int floor_number; // in the pack
	int orientation, flags;
};
struct PlacedItem {
	int floor, column, row;
	int kind; // its place in ITEM_SCENES
	int orientation;
};

// A map in one of its edge states: made at a size, given cells and items,
// perhaps resized and given more; with or without a sky and a script.
struct EdgeMap {
	const char *what;
	int floors, columns, rows;
	std::vector<PlacedCell> cells = {};
	std::vector<PlacedItem> items = {};
	bool resized = false;
	int new_floors = 0, new_columns = 0, new_rows = 0;
	std::vector<PlacedCell> cells_after = {};
	std::vector<PlacedItem> items_after = {};
	bool sky = false;
	bool script = false;

	// The size, cells and items it reads back as: a resize takes every cell
	// (each floor is made anew), and the items whose place is off the new
	// size are kept by the map but not stored.
	int size(int p_axis) const {
		const int made[3] = { floors, columns, rows }, changed[3] = { new_floors, new_columns, new_rows };
		int axis = resized ? changed[p_axis] : made[p_axis];
		return floors == 0 && !resized ? 0 : axis; // a map without floors has no columns or rows either
	}
	std::vector<PlacedCell> held_cells() const {
		std::vector<PlacedCell> held;
		for (const PlacedCell &c : cells) {
			if (!resized) {
				held.push_back(c);
			}
		}
		for (const PlacedCell &c : cells_after) {
			held.push_back(c);
		}
		return held;
	}
	std::vector<PlacedItem> held_items() const {
		std::vector<PlacedItem> held;
		for (const PlacedItem &i : items) {
			if (!resized || (i.floor < new_floors && i.column < new_columns && i.row < new_rows)) {
				held.push_back(i);
			}
		}
		for (const PlacedItem &i : items_after) {
			held.push_back(i);
		}
		return held;
	}
};

std::vector<EdgeMap> edge_maps() {
	std::vector<EdgeMap> maps;
	maps.push_back({ "a map without floors", 0, 4, 2 });
	maps.push_back({ "a map of one empty cell, without packs, items, script or sky", 1, 1, 1 });
	maps.push_back({ "a map of cells alone", 2, 3, 3, { { 0, 0, 0, 0, 1, 0 }, { 1, 2, 2, 1, 3, 63 } } });
	maps.push_back({ "a map of items alone", 1, 3, 3, {}, { { 0, 1, 1, 0, 1 }, { 0, 2, 0, 1, 3 } } });
	{
		EdgeMap m{ "a map of the most columns and rows, a cell and an item at its far corner", 3, 255, 255,
			{ { 2, 254, 254, 1, 2, 5 }, { 0, 0, 0, 0, 0, 0 } }, { { 2, 254, 254, 1, 1 }, { 0, 254, 0, 0, 2 } } };
		m.sky = m.script = true;
		maps.push_back(m);
	}
	maps.push_back({ "a map of the most floors, a cell and an item on its top floor", 255, 2, 2, { { 254, 1, 1, 0, 3, 0 } },
			{ { 254, 1, 1, 0, 3 }, { 254, 0, 1, 1, 0 } } });
	{
		EdgeMap m{ "a map of 1 x 4 x 4 made 1 x 2 x 2, its item at (0, 3, 3) off it", 1, 4, 4,
			{ { 0, 3, 3, 0, 1, 0 }, { 0, 1, 1, 1, 0, 0 } }, { { 0, 3, 3, 1, 2 }, { 0, 1, 1, 0, 1 } } };
		m.resized = true;
		m.new_floors = 1, m.new_columns = 2, m.new_rows = 2;
		maps.push_back(m);
	}
	{
		EdgeMap m{ "a map of 3 floors made 2, the floor of an item gone", 3, 4, 4, { { 2, 0, 0, 0, 0, 0 } },
			{ { 2, 1, 1, 0, 0 }, { 1, 3, 3, 1, 3 } } };
		m.resized = true;
		m.new_floors = 2, m.new_columns = 4, m.new_rows = 4;
		m.cells_after.push_back({ 1, 3, 3, 1, 1, 1 });
		m.sky = true;
		maps.push_back(m);
	}
	{
		EdgeMap m{ "a map made larger, then given a cell and an item at its new far edge", 1, 2, 2, { { 0, 1, 1, 0, 0, 0 } },
			{ { 0, 1, 1, 0, 1 } } };
		m.resized = true;
		m.new_floors = 4, m.new_columns = 9, m.new_rows = 7;
		m.cells_after.push_back({ 3, 8, 6, 1, 3, 2 });
		m.items_after.push_back({ 3, 8, 6, 1, 0 });
		m.script = true;
		maps.push_back(m);
	}
	{
		EdgeMap m{ "a map whose items and cells were all taken by a resize", 2, 5, 5, { { 1, 4, 4, 0, 0, 0 } },
			{ { 1, 4, 4, 0, 0 } } };
		m.resized = true;
		m.new_floors = 1, m.new_columns = 1, m.new_rows = 1;
		maps.push_back(m);
	}
	return maps;
}

class MapRoundTrips : public testing::Test {
protected:
	TempFolder folder; // the run's "res://": scripts, database, levels
	net_test::HttpPeer peer;
	GlobalVars *vars = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		vars = memnew(GlobalVars);
		vars->set("http_base_path", "/maps");
		net_test::ensure_network_services();
		ASSERT_TRUE(peer.start()) << "the Python map service did not start";
		folder.make_dir("local");
	}
	void TearDown() override { memdelete(vars); }

	Quorvel::MapServer server() { return Quorvel::MapServer("127.0.0.1", peer.port(), "alice", "open sesame"); }


	// The hopper's content, its sky and its game script, stored in the run's database.
	void store_hopper(GameRun &p_run) {
		hopper_level::write_scripts(folder);
		hopper_level::store_pack(p_run);
	}

	// Each writer, with the reader of what it wrote, into a new map.
	struct Trip {
		const char *name;
		std::function<Error(MapRoundTrips &, const MapRef &, const MapRef &)> go;
	};
	static std::vector<Trip> trips() {
		return {
			{ "serialize_to_file, load_from_file",
					[](MapRoundTrips &p_test, const MapRef &p_map, const MapRef &p_read) {
						std::string file = p_test.folder / "level.map";
						EXPECT_EQ(p_map->serialize_to_file(str(file)), OK);
						return p_read->load_from_file(str(file));
					} },
			{ "store_local_map, load_local_map",
					[](MapRoundTrips &, const MapRef &p_map, const MapRef &p_read) {
						Table<String, Variant> record;
						record["map"] = Variant(IRef<IObj>(p_map));
						EXPECT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
						return Quorvel::MapServer("127.0.0.1", 80).load_local_map(p_map->get_id(), p_read);
					} },
			{ "request_upload_map, request_map and load_map_response",
					[](MapRoundTrips &p_test, const MapRef &p_map, const MapRef &p_read) {
						Quorvel::MapServer up = p_test.server();
						Table<String, Variant> extra;
						extra["name"] = "Hopper's edge";
						EXPECT_EQ(up.request_upload_map(p_map, extra), OK);
						EXPECT_TRUE(wait_for_reply(up)) << "the upload did not end";
						Quorvel::MapServer down = p_test.server();
						EXPECT_EQ(down.request_map(up.get_last_upload_id()), OK);
						EXPECT_TRUE(wait_for_reply(down)) << "the download did not come";
						return down.load_map_response(p_read);
					} },
		};
	}
};

// The map of the edge state, built through the pack as a game builds one.
MapRef build(GameRun &p_run, const EdgeMap &p_edge) {
	IAPIRef pack = p_run.store->load(PACK);
	EXPECT_FALSE(pack.is_null());
	pack->call("load_map_data", List<Variant>());
	int first = p_run.data->get_pack_index(pack);
	EXPECT_GE(first, 0);
	MapRef map = iref_from_new<Map>(memnew(Map(2, 2, p_edge.floors, p_edge.columns, p_edge.rows)));
	map->set_map_data(p_run.data);
	map->set_id(7);
	auto place_cells = [&](const std::vector<PlacedCell> &p_cells) {
		for (const PlacedCell &c : p_cells) {
			Cell cell;
			cell.floor_theme = (uint16_t)(first + c.floor_number);
			cell.floor_orientation = c.orientation;
			cell.floor_flags = c.flags;
			map->set_cell(c.floor, c.column, c.row, &cell);
		}
	};
	auto place_items = [&](const std::vector<PlacedItem> &p_items) {
		for (const PlacedItem &i : p_items) {
			IRef<Quorvel::MapItemScene> node = iref_from_new<Quorvel::MapItemScene>(memnew(Quorvel::MapItemScene));
			EXPECT_FALSE(p_run.store->load(p_run.store->get_db()->get_ID(ITEM_SCENES[i.kind]), IAPIRef(node)).is_null());
			Quorvel::Item item;
			item.node = node;
			item.content_pack = pack;
			item.points = ITEM_POINTS[i.kind];
			item.orientation = (uint32_t)i.orientation;
			map->add_item(i.floor, i.column, i.row, item);
		}
	};
	place_cells(p_edge.cells);
	place_items(p_edge.items);
	if (p_edge.resized) {
		map->set_map_size(p_edge.new_floors, p_edge.new_columns, p_edge.new_rows);
	}
	place_cells(p_edge.cells_after);
	place_items(p_edge.items_after);
	if (p_edge.sky) {
		IAPIRef sky = p_run.store->load(SKY);
		EXPECT_FALSE(sky.is_null());
		map->set_skybox(IRef<SceneNode>::from_unchecked(sky));
	}
	if (p_edge.script) {
		EXPECT_EQ(map->set_script("game.lua"), OK);
	}
	map->set_map_name("Hopper's edge");
	map->set_song("hop");
	return map;
}

// What the map read back holds: the edge state's size, cells, items, sky and script, and nothing else.
void expect_edge_map(GameRun &p_run, const MapRef &p_map, const EdgeMap &p_edge) {
	ASSERT_EQ(p_map->get_floor_count(), p_edge.size(0));
	if (p_edge.size(0) > 0) {
		ASSERT_EQ(p_map->get_column_count(), p_edge.size(1));
		ASSERT_EQ(p_map->get_row_count(), p_edge.size(2));
	}
	std::vector<PlacedCell> cells = p_edge.held_cells();
	for (const PlacedCell &c : cells) {
		SCOPED_TRACE("the cell at " + place(c.floor, c.column, c.row));
		expect_pack_cell(p_run, *p_map.ptr(), PACK, c.floor, c.column, c.row, c.floor_number, c.orientation, c.flags);
	}
	int held = 0;
	for (int f = 0; f < p_map->get_floor_count(); f++) {
		Quorvel::Floor *floor = p_map->get_floor(f);
		for (int r = 0; r < floor->get_row_count(); r++) {
			held += floor->get_row(r) ? floor->get_row(r)->size() : 0;
		}
	}
	EXPECT_EQ(held, (int)cells.size()) << "the cells held";
	std::vector<PlacedItem> items = p_edge.held_items();
	for (const PlacedItem &i : items) {
		SCOPED_TRACE("the item at " + place(i.floor, i.column, i.row));
		ASSERT_TRUE(p_map->has_item(i.floor, i.column, i.row));
		Quorvel::Item got = p_map->get_item(i.floor, i.column, i.row);
		EXPECT_EQ(got.orientation, (uint32_t)i.orientation);
		EXPECT_EQ(got.points, ITEM_POINTS[i.kind]);
		ASSERT_FALSE(got.node.is_null());
		EXPECT_EQ(got.node->get_ID(), p_run.store->get_db()->get_ID(ITEM_SCENES[i.kind]));
	}
	EXPECT_EQ(p_map->get_item_map().size(), items.size()) << "the items held";
	if (p_edge.sky) {
		ASSERT_FALSE(p_map->get_skybox().is_null());
		EXPECT_EQ(p_map->get_skybox()->get_ID(), p_run.store->get_db()->get_ID(SKY));
	} else {
		EXPECT_TRUE(p_map->get_skybox().is_null());
	}
	EXPECT_EQ(map_test::std_of(p_map->get_script_name()), p_edge.script ? "game.lua" : "");
	EXPECT_EQ(p_map->get_game_iapi().is_null(), !p_edge.script);
	EXPECT_EQ(map_test::std_of(p_map->get_map_name()), "Hopper's edge");
	EXPECT_EQ(map_test::std_of(p_map->get_song()), "hop");
}

} // namespace

TEST_F(MapRoundTrips, EveryMapInItsEdgeStatesReadsBackWholeThroughEveryWriter) {
	for (const Database_ &d : DATABASES) {
		SCOPED_TRACE(d.name);
		GameRun run(folder.path(), d.database);
		store_hopper(run);
		for (const EdgeMap &edge : edge_maps()) {
			SCOPED_TRACE(edge.what);
			ReportCapture reports; // a map without floors reports its size, one without a sky its path
			MapRef map = build(run, edge);
			if (edge.resized) {
				// A resize keeps every item, those off the new size too; only
				// the ones on it are stored.
				int points = 0;
				for (const PlacedItem &i : edge.items) {
					EXPECT_TRUE(map->has_item(i.floor, i.column, i.row)) << place(i.floor, i.column, i.row);
					points += ITEM_POINTS[i.kind];
				}
				for (const PlacedItem &i : edge.items_after) {
					points += ITEM_POINTS[i.kind];
				}
				EXPECT_EQ(map->edit_get_total_used_points(), points);
			}
			for (const Trip &trip : trips()) {
				SCOPED_TRACE(trip.name);
				MapRef read = iref_from_new<Map>(memnew(Map(2, 2, 1, 1, 1)));
				read->set_map_data(run.data);
				EXPECT_EQ(trip.go(*this, map, read), OK);
				EXPECT_EQ(loss_reports(reports), std::vector<std::string>{});
				expect_edge_map(run, read, edge);
				read->clear();
			}
			map->clear();
		}
	}
}

namespace {

// The file the guide's section on content packs shows for its pack, as the page has it.
std::string guide_pack_script() {
	std::ifstream in(std::string(KESTRIN_SOURCE_DIR) + "/doc/script_guide.md", std::ios::binary);
	const std::string section = "## A map is saved by the names of its content packs";
	const std::string mark = "-- file: scripts/pack.lua";
	std::string line, script;
	bool in_section = false, in_file = false;
	while (std::getline(in, line)) {
		if (line.rfind("## ", 0) == 0) {
			in_section = line == section;
		} else if (in_section && line == mark) {
			in_file = true;
		} else if (in_file && line == "```") {
			break;
		}
		if (in_file) {
			script += line + "\n";
		}
	}
	return script;
}

} // namespace

// Each form of content pack, stored as the guide stores its pack
// ("packs/stone" and its floors "packs/stone/block" and "packs/stone/slab",
// and an item "packs/stone/lamp"), gives back both of its floors (and the item,
// for a pack that holds one) through every writer whichever database holds it.
TEST_F(MapRoundTrips, EachFormOfContentPackPlacesEveryCellInEitherDatabase) {
	struct PackForm {
		const char *what;
		std::string script;
		bool has_item;
	};
	const PackForm packs[] = {
		{ "the guide's pack", guide_pack_script(), false },
		{ "a pack that knows its scenes by the database's own path of each",
				test_support::lua_fixture("game3/map_round_trips/stored_path_pack.lua"), true },
	};
	ASSERT_NE(packs[0].script.find("get_floor_index"), std::string::npos) << "the guide shows its pack";
	folder.make_dir("scripts");
	const PlacedCell cells[] = { { 0, 1, 1, 0, 0, 0 }, { 0, 2, 1, 1, 0, 0 } };
	for (const PackForm &form : packs) {
		SCOPED_TRACE(form.what);
		folder.write("scripts/pack.lua", form.script);
		for (const Database_ &d : DATABASES) {
			SCOPED_TRACE(d.name);
			// Each pack form in a database of its own.
			std::filesystem::remove(folder / "objects.db");
			std::filesystem::remove_all(folder / "objects");
			GameRun run(folder.path(), d.database);
			run.store_scene("packs/stone/block");
			run.store_scene("packs/stone/slab");
			run.store_scene("packs/stone/lamp");
			run.store_scene("packs/stone", "scripts/pack.lua");
			IAPIRef pack = run.store->load("packs/stone");
			ASSERT_FALSE(pack.is_null());
			pack->call("load_map_data", List<Variant>());
			int first = run.data->get_pack_index(pack);
			ASSERT_GE(first, 0);
			MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 1, 3, 3)));
			map->set_map_data(run.data);
			map->set_id(7);
			for (const PlacedCell &c : cells) {
				Cell cell;
				cell.floor_theme = (uint16_t)(first + c.floor_number);
				map->set_cell(c.floor, c.column, c.row, &cell);
			}
			if (form.has_item) {
				IRef<Quorvel::MapItemScene> node = iref_from_new<Quorvel::MapItemScene>(memnew(Quorvel::MapItemScene));
				ASSERT_FALSE(run.store->load(run.store->get_db()->get_ID("packs/stone/lamp"), IAPIRef(node)).is_null());
				Quorvel::Item item;
				item.node = node;
				item.content_pack = pack;
				item.points = 4;
				map->add_item(0, 0, 2, item);
			}
			for (const Trip &trip : trips()) {
				SCOPED_TRACE(trip.name);
				MapRef read = iref_from_new<Map>(memnew(Map(2, 2, 1, 1, 1)));
				read->set_map_data(run.data);
				ReportCapture reports; // the empty skybox path is reported
				EXPECT_EQ(trip.go(*this, map, read), OK);
				EXPECT_EQ(loss_reports(reports), std::vector<std::string>{});
				ASSERT_EQ(read->get_row_count(), 3);
				for (const PlacedCell &c : cells) {
					Cell got = read->get_cell(c.floor, c.column, c.row);
					ASSERT_LT((int)got.floor_theme, run.data->get_floor_count()) << "the cell at column " << c.column;
					EXPECT_EQ(run.data->get_floor(got.floor_theme).floor_index, c.floor_number) << "the cell at column " << c.column;
				}
				EXPECT_EQ(read->get_item_map().size(), form.has_item ? 1u : 0u);
				if (form.has_item && read->has_item(0, 0, 2)) {
					Quorvel::Item got = read->get_item(0, 0, 2);
					EXPECT_EQ(got.points, 4);
					ASSERT_FALSE(got.node.is_null());
					EXPECT_EQ(got.node->get_ID(), run.store->get_db()->get_ID("packs/stone/lamp"));
				}
				read->clear();
			}
			map->clear();
		}
	}
}
