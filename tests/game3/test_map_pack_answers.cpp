// A level saved through content packs that name their floors and item, read back in later runs through packs that answer with none of their own: those cells and items are left out with one report and the load answers ERR_INVALID_DATA, and the rest come back on their own floors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_game_run.h"
#include "game3/map_item_scene.h"
#include "game3/map_server.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using Quorvel::Cell;
using Quorvel::Map;
using Quorvel::MapData;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

typedef IRef<Map> MapRef;

// The number that the error table gives ERR_INVALID_DATA.
const int INVALID_DATA_NUMBER = 24;

enum Kind { STONE, SLAB, GRASS };

// Where each floor's scene is stored, its pack and its number in that pack.
struct FloorOf {
	const char *pack;
	int number;
};
const FloorOf FLOORS[] = { { "packs/builder", 0 }, { "packs/builder", 1 }, { "packs/garden", 0 } };

struct PlacedCell {
	int floor, column, row;
	Kind kind;
	int orientation, flags;
};

// Two cells share a row with a cell of another floor to their left, so that a
// cell left out can be seen to take nothing else with it.
const std::vector<PlacedCell> CELLS = {
	{ 0, 0, 0, STONE, 1, 0 },
	{ 0, 1, 0, SLAB, 2, 4 },
	{ 0, 2, 0, GRASS, 3, 5 },
	{ 0, 3, 2, SLAB, 0, 63 },
	{ 1, 0, 1, GRASS, 2, 1 },
	{ 1, 2, 1, STONE, 0, 2 },
	{ 1, 1, 3, SLAB, 3, 0 },
	{ 1, 3, 3, GRASS, 1, 7 },
};
// The lamp of the builder's pack stands at floor 1, column 2, row 1, turned twice.
const int LAMP_FLOOR = 1, LAMP_COLUMN = 2, LAMP_ROW = 1, LAMP_POINTS = 3;

using map_test::count_text;
using map_test::GameRun;
using map_test::loss_reports;
using map_test::place;
using map_test::str;

// The registered pack of the floor's pack path; null when none.
IAPIRef pack_of(GameRun &p_run, Kind p_kind) {
	return p_run.registered_pack(FLOORS[p_kind].pack);
}

// One way for the builder's pack script to be written when the level is read
// again: what stands in its "@marker@" places, and what the load must give.
struct Row {
	const char *what;
	std::vector<std::pair<std::string, std::string> > script;
	std::set<Kind> lost; // the floors whose cells come back empty
	bool lamp_lost;
	Error answer;
	bool garden_gone = false; // the garden's pack is taken out of the database
};

const std::vector<std::pair<std::string, std::string> > NAMED_BY_PATH = {
	{ "second_floor", "data:add_floor(floor_theme(entry, 1))" },
	{ "stone", "if what == '/packs/builder/stone' then return 0 end" },
	{ "slab", "if what == '/packs/builder/slab' then return 1 end return -1" },
	{ "lamp", "if what == '/packs/builder/lamp' then return 0 end return -1" },
};

// The builder's script with the row's places, the others as NAMED_BY_PATH has them.
std::string builder_script(const Row &p_row) {
	std::vector<std::pair<std::string, std::string> > values = p_row.script;
	for (const auto &named : NAMED_BY_PATH) {
		bool given = std::any_of(values.begin(), values.end(), [&](const auto &v) { return v.first == named.first; });
		if (!given) {
			values.push_back(named);
		}
	}
	return test_support::lua_fixture("game3/map_pack_answers/builder.lua", values);
}

std::vector<std::pair<std::string, std::string> > slab_answers(const std::string &p_statements) {
	return { { "slab", "if what == '/packs/builder/slab' then " + p_statements + " end" } };
}

std::vector<std::pair<std::string, std::string> > lamp_answers(const std::string &p_statements) {
	return { { "lamp", p_statements } };
}

const std::set<Kind> NONE_LOST;
const std::set<Kind> SLAB_LOST = { SLAB };

std::vector<Row> rows() {
	return {
		{ "a pack that names every floor and item by its stored path", {}, NONE_LOST, false, OK },
		{ "a pack that compares with the path without its leading slash",
				{ { "stone", "if what == 'packs/builder/stone' then return 0 end" },
						{ "slab", "if what == 'packs/builder/slab' then return 1 end return -1" } },
				{ STONE, SLAB }, false, ERR_INVALID_DATA },
		{ "-1", slab_answers("return -1"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "no return (nil)", { { "slab", "" } }, SLAB_LOST, false, ERR_INVALID_DATA },
		{ "a numeric text", slab_answers("return '1'"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "a table", slab_answers("return { 1 }"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "true", slab_answers("return true"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "the pack's floor count", slab_answers("return 2"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "one past the floor count", slab_answers("return 3"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "a fraction", slab_answers("return 1.5"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "a huge number", slab_answers("return 1e300"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "an error raised", slab_answers("error('the slab is not cut yet')"), SLAB_LOST, false, ERR_INVALID_DATA },
		{ "load_map_data raising before its second floor", { { "second_floor", "data:add_flor(floor_theme(entry, 1))" } },
				SLAB_LOST, false, ERR_INVALID_DATA },
		{ "load_map_data raising after its floors",
				{ { "second_floor", "data:add_floor(floor_theme(entry, 1)) error('the pack is not finished')" } }, NONE_LOST,
				false, ERR_INVALID_DATA },
		{ "the lamp: no return (nil)", lamp_answers(""), NONE_LOST, true, ERR_INVALID_DATA },
		{ "the lamp: -1", lamp_answers("return -1"), NONE_LOST, true, ERR_INVALID_DATA },
		{ "the lamp: a numeric text", lamp_answers("return '0'"), NONE_LOST, true, ERR_INVALID_DATA },
		{ "the lamp: a fraction", lamp_answers("return 0.5"), NONE_LOST, true, ERR_INVALID_DATA },
		{ "the lamp: an error raised", lamp_answers("error('no lamps today')"), NONE_LOST, true, ERR_INVALID_DATA },
		{ "a pack that the database no longer holds", {}, { GRASS }, false, ERR_INVALID_DATA, true },
		{ "a pack that names every floor and item again", {}, NONE_LOST, false, OK },
	};
}

class MapPackAnswers : public testing::Test {
protected:
	TempFolder folder; // the first run's, which writes the level
	std::string level() { return folder / "level.map"; }

	// The level of CELLS and the lamp, through packs that name what they hold,
	// written to the level file, and as the local map store keeps map 7.
	void write_level() {
		folder.write("builder.lua", builder_script(Row{ "", {}, NONE_LOST, false, OK }));
		folder.write("garden.lua", test_support::lua_fixture("game3/map_pack_answers/garden.lua"));
		folder.make_dir("local");
		GameRun run(folder.path());
		for (const char *scene : { "packs/builder/stone", "packs/builder/slab", "packs/builder/lamp", "packs/garden/grass" }) {
			run.store_scene(scene);
		}
		run.store_scene("packs/builder", "builder.lua");
		run.store_scene("packs/garden", "garden.lua");

		MapRef map(memnew(Map(2, 2, 2, 4, 4)));
		map->set_map_data(run.data);
		map->set_id(7);
		for (Kind kind : { STONE, GRASS }) {
			IAPIRef pack = run.store->load(FLOORS[kind].pack);
			ASSERT_FALSE(pack.is_null());
			pack->call("load_map_data", List<Variant>());
			ASSERT_FALSE(pack_of(run, kind).is_null());
		}
		for (const PlacedCell &c : CELLS) {
			Cell cell;
			int first = run.data->get_pack_index(pack_of(run, c.kind));
			ASSERT_GE(first, 0);
			cell.floor_theme = (uint16_t)(first + FLOORS[c.kind].number);
			cell.floor_orientation = c.orientation;
			cell.floor_flags = c.flags;
			map->set_cell(c.floor, c.column, c.row, &cell);
		}
		IRef<Quorvel::MapItemScene> lamp(memnew(Quorvel::MapItemScene));
		ASSERT_FALSE(run.store->load(run.store->get_db()->get_ID("packs/builder/lamp"), IAPIRef(lamp)).is_null());
		Quorvel::Item item;
		item.node = lamp;
		item.content_pack = pack_of(run, STONE);
		item.points = LAMP_POINTS;
		item.orientation = 2;
		map->add_item(LAMP_FLOOR, LAMP_COLUMN, LAMP_ROW, item);
		ReportCapture reports; // the bundles are built without a renderer
		ASSERT_EQ(map->serialize_to_file(str(level())), OK);
		Quorvel::MapServer server("127.0.0.1", 80);
		Table<String, Variant> t;
		t["map"] = Variant(IRef<IObj>(map));
		ASSERT_EQ(server.store_local_map(t), OK);
		map->clear();
	}

	// A later run's folder: the first run's database, level and garden pack,
	// and the builder's script as the row writes it.
	void prepare_run(const TempFolder &p_run, const Row &p_row) {
		for (const char *name : { "objects.db", "level.map", "garden.lua" }) {
			p_run.write(name, folder.read(name));
		}
		p_run.make_dir("local");
		p_run.write("local/map_7", folder.read("local/map_7"));
		p_run.write("builder.lua", builder_script(p_row));
	}

	// The map read back holds every cell that the row does not lose, on its
	// own floor, and nothing else; the lamp unless the row loses it.
	void expect_level(GameRun &p_run, const MapRef &p_map, const Row &p_row) {
		int expected = 0;
		for (const PlacedCell &c : CELLS) {
			SCOPED_TRACE(place(c.floor, c.column, c.row));
			Cell got = p_map->get_cell(c.floor, c.column, c.row);
			if (p_row.lost.count(c.kind)) {
				EXPECT_TRUE(got.is_empty()) << "theme " << got.floor_theme;
				continue;
			}
			expected++;
			IAPIRef pack = pack_of(p_run, c.kind);
			ASSERT_FALSE(pack.is_null());
			EXPECT_EQ(got.floor_theme, p_run.data->get_pack_index(pack) + FLOORS[c.kind].number);
			// The theme that the pack registered for that floor.
			const Quorvel::FloorThemeModel &theme = p_run.data->get_floor(got.floor_theme);
			EXPECT_TRUE(p_run.data->find_content_pack(theme.content_pack) == pack);
			EXPECT_EQ(theme.floor_index, FLOORS[c.kind].number);
			EXPECT_EQ(got.floor_orientation, c.orientation);
			EXPECT_EQ(got.floor_flags, c.flags);
		}
		int held = 0;
		for (int f = 0; f < p_map->get_floor_count(); f++) {
			for (int r = 0; r < p_map->get_row_count(); r++) {
				for (int c = 0; c < p_map->get_column_count(); c++) {
					held += p_map->get_cell(f, c, r).is_empty() ? 0 : 1;
				}
			}
		}
		EXPECT_EQ(held, expected) << "the cells held";
		EXPECT_EQ(p_map->has_item(LAMP_FLOOR, LAMP_COLUMN, LAMP_ROW), !p_row.lamp_lost);
		if (!p_row.lamp_lost && p_map->has_item(LAMP_FLOOR, LAMP_COLUMN, LAMP_ROW)) {
			Quorvel::Item item = p_map->get_item(LAMP_FLOOR, LAMP_COLUMN, LAMP_ROW);
			EXPECT_EQ(item.points, LAMP_POINTS);
			EXPECT_EQ(item.orientation, 2u);
			EXPECT_TRUE(item.content_pack == pack_of(p_run, STONE)) << "the builder's pack";
		}
		EXPECT_EQ(p_map->get_item_map().size(), p_row.lamp_lost ? 0u : 1u);
	}

	// The one report of what the load left out names the first cell lost in
	// reading order (floor, row, column), or the lamp, and counts them.
	void expect_loss_report(const ReportCapture &p_reports, const Row &p_row) {
		std::vector<std::string> found = loss_reports(p_reports);
		bool anything_lost = !p_row.lost.empty() || p_row.lamp_lost;
		ASSERT_EQ(found.size(), anything_lost ? 1u : 0u);
		if (!anything_lost) {
			return;
		}
		std::vector<PlacedCell> lost;
		for (const PlacedCell &c : CELLS) {
			if (p_row.lost.count(c.kind)) {
				lost.push_back(c);
			}
		}
		std::sort(lost.begin(), lost.end(), [](const PlacedCell &a, const PlacedCell &b) {
			return std::tie(a.floor, a.row, a.column) < std::tie(b.floor, b.row, b.column);
		});
		// A pack the database lacks is named before what it held.
		std::string first = p_row.garden_gone ? "the content pack \"/packs/garden\" is not stored in the object database"
				: lost.empty()                ? "the item at " + place(LAMP_FLOOR, LAMP_COLUMN, LAMP_ROW)
											  : "the cell at " + place(lost[0].floor, lost[0].column, lost[0].row);
		EXPECT_NE(found[0].find(first), std::string::npos) << found[0];
		std::string counts = count_text((int)lost.size(), "cell") + " and " + count_text(p_row.lamp_lost ? 1 : 0, "item");
		EXPECT_NE(found[0].find(counts), std::string::npos) << found[0];
	}

	// Each row read back in a run of its own by p_load (given the run's folder
	// and the map to fill), answering as the row says and placing what it says.
	void read_each_row(const std::function<Error(const TempFolder &, MapRef &)> &p_load) {
		write_level();
		for (const Row &row : rows()) {
			SCOPED_TRACE(row.what);
			TempFolder run_folder;
			prepare_run(run_folder, row);
			GameRun run(run_folder.path());
			if (row.garden_gone) {
				run.sql("DELETE FROM objects WHERE path = '/packs/garden'");
			}
			MapRef map(memnew(Map(2, 2, 1, 1, 1)));
			map->set_map_data(run.data);
			ReportCapture reports;
			Error err = p_load(run_folder, map);
			EXPECT_EQ(err, row.answer);
			if (row.answer == ERR_INVALID_DATA) {
				EXPECT_EQ((int)err, INVALID_DATA_NUMBER);
			}
			expect_level(run, map, row);
			expect_loss_report(reports, row);
			map->clear();
		}
	}
};

} // namespace

TEST_F(MapPackAnswers, ALevelFileComesBackOnlyOnFloorsItsPacksName) {
	read_each_row([](const TempFolder &p_folder, MapRef &p_map) {
		return p_map->load_from_file(str(p_folder / "level.map"));
	});
}

// The map service reads a stored map through the same reader.
TEST_F(MapPackAnswers, TheLocalMapStoreAnswersAsTheFileDoes) {
	read_each_row([](const TempFolder &, MapRef &p_map) {
		Quorvel::MapServer server("127.0.0.1", 80);
		return server.load_local_map(7, p_map);
	});
}

