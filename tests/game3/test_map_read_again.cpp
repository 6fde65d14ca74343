// A level read again and again in one run, as a game that restarts it from its file does: the content pack loads anew as a new object each time, and is known by its stored id, so it registers its floors once and every read finds them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_game_run.h"
#include "game3/map_server.h"
#include "game3/many_floors_level.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using Quorvel::Cell;
using Quorvel::Map;
using map_test::GameRun;
using map_test::str;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

typedef IRef<Map> MapRef;

const std::vector<map_test::PackCell> CELLS = {
	{ 0, 0, 0, 0, 1, 0 },
	{ 0, 1, 0, 1, 2, 4 },
	{ 0, 2, 1, 2, 3, 5 },
	{ 1, 0, 1, 1, 0, 63 },
	{ 1, 3, 3, 0, 2, 1 },
};

// How a read of the level is made: from its file, or from the local map store.
struct Reader {
	const char *what;
	std::function<Error(const TempFolder &, const MapRef &)> read;
};

const Reader FROM_FILE = { "load_from_file", [](const TempFolder &p_folder, const MapRef &p_map) {
							  p_map->clear();
							  return p_map->load_from_file(str(p_folder / "level.map"));
						  } };
const Reader FROM_LOCAL_STORE = { "load_local_map", [](const TempFolder &, const MapRef &p_map) {
									 Quorvel::MapServer server("127.0.0.1", 80);
									 return server.load_local_map(7, p_map);
								 } };

struct ReadAgain {
	int floors; // the pack's
	int reads;
	const Reader *reader;
};

void PrintTo(const ReadAgain &p_case, std::ostream *r_out) {
	*r_out << p_case.floors << " floors read " << p_case.reads << " times by " << p_case.reader->what;
}

class MapReadAgain : public testing::TestWithParam<ReadAgain> {
protected:
	TempFolder folder;

	// The level of CELLS through the pack, in the level file and as the local map store's map 7.
	void write_level(GameRun &p_run, int p_floors) {
		MapRef map = map_test::many_floors_level(p_run, CELLS);
		ASSERT_EQ(p_run.data->get_floor_count(), p_floors);
		ReportCapture reports; // the bundles are built without a renderer
		ASSERT_EQ(map->serialize_to_file(str(folder / "level.map")), OK);
		Quorvel::MapServer server("127.0.0.1", 80);
		Table<String, Variant> t;
		t["map"] = Variant(IRef<IObj>(map));
		ASSERT_EQ(server.store_local_map(t), OK);
		map->clear();
	}
};

// The registry holds the pack's floors once, from its first registration:
// every read places each cell on the slot of its floor's number there, and
// the pack is never asked to register again.
TEST_P(MapReadAgain, ThePackRegistersItsFloorsOnceAndEveryReadFindsThem) {
	const ReadAgain &c = GetParam();
	map_test::write_many_floors_pack(folder, c.floors);
	GameRun run(folder.path());
	write_level(run, c.floors);
	ASSERT_FALSE(HasFatalFailure());
	const int pack_id = run.store->get_db()->get_ID("packs/many");
	MapRef map(memnew(Map(2, 2, 1, 1, 1)));
	map->set_map_data(run.data);
	ReportCapture reports;
	for (int read = 1; read <= c.reads; read++) {
		SCOPED_TRACE("read " + std::to_string(read));
		ASSERT_EQ(c.reader->read(folder, map), OK);
		ASSERT_EQ(run.data->get_floor_count(), c.floors);
		ASSERT_EQ(run.data->get_content_pack_count(), 1);
		for (const map_test::PackCell &p : CELLS) {
			Cell got = map->get_cell(p.floor, p.column, p.row);
			ASSERT_EQ((int)got.floor_theme, p.number) << map_test::place(p.floor, p.column, p.row);
			const Quorvel::FloorThemeModel &theme = run.data->get_floor(got.floor_theme);
			ASSERT_EQ(theme.floor_index, p.number);
			ASSERT_EQ(run.data->find_content_pack(theme.content_pack)->get_ID(), pack_id);
			ASSERT_EQ(got.floor_orientation, p.orientation);
			ASSERT_EQ(got.floor_flags, p.flags);
		}
	}
	map->clear();
}

// 300 reads of a small pack's level; a pack of 400 floors, whose floors
// registered anew at every read would fill the registry's 16,383 slots at
// the 41st.
const ReadAgain CASES[] = {
	{ 7, 300, &FROM_FILE },
	{ 400, 45, &FROM_LOCAL_STORE },
	{ 400, 45, &FROM_FILE },
};

std::string case_name(const testing::TestParamInfo<ReadAgain> &p_info) {
	return std::to_string(p_info.param.floors) + "_floors_by_" + p_info.param.reader->what;
}

INSTANTIATE_TEST_SUITE_P(Reads, MapReadAgain, testing::ValuesIn(CASES), case_name);

} // namespace
