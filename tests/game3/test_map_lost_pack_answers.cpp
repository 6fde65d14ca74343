// A level read whose content pack the object database has lost (its object file removed or damaged while the game runs or before, its table gone from the SQLite file) answers ERR_INVALID_DATA with no cell placed, however the database failed: only another program's hold answers the lock's own error.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_game_run.h"
#include "game3/many_floors_level.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using Quorvel::Map;
using map_test::GameRun;
using map_test::str;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

typedef IRef<Map> MapRef;

// The number that the error table gives ERR_INVALID_DATA.
const int INVALID_DATA_NUMBER = 24;
const int FLOORS = 5;

const std::vector<map_test::PackCell> CELLS = { { 0, 0, 0, 0 }, { 0, 1, 2, 1 }, { 1, 3, 1, 2 } };

// What a row does to the pack's stored object, given the run's folder and
// the pack's object file there.
typedef std::function<void(const TempFolder &, const std::string &)> Spoil;

struct Row {
	const char *what;
	map_test::Database database;
	Spoil before_open; // before the run opens its database
	Spoil while_running; // once it has
};

void remove_file(const TempFolder &, const std::string &p_file) {
	ASSERT_EQ(std::remove(p_file.c_str()), 0) << p_file;
}

void overwrite_with_junk(const TempFolder &, const std::string &p_file) {
	test_support::write_file(p_file, std::string(64, '\x5a'));
}

void nothing(const TempFolder &, const std::string &) {}

const std::vector<Row> ROWS = {
	{ "file database, the pack's file removed while the game runs", map_test::FILE_DATABASE, nothing, remove_file },
	{ "file database, the pack's file overwritten with junk while the game runs", map_test::FILE_DATABASE, nothing,
			overwrite_with_junk },
	{ "file database, the pack's file removed before the folder is opened", map_test::FILE_DATABASE, remove_file, nothing },
	{ "file database, the pack's file overwritten before the folder is opened", map_test::FILE_DATABASE, overwrite_with_junk,
			nothing },
};

int held_cells(const MapRef &p_map) {
	int held = 0;
	for (int f = 0; f < p_map->get_floor_count(); f++) {
		for (int r = 0; r < p_map->get_row_count(); r++) {
			for (int c = 0; c < p_map->get_column_count(); c++) {
				held += p_map->get_cell(f, c, r).is_empty() ? 0 : 1;
			}
		}
	}
	return held;
}

// The level, through the pack of many floors, written to "level.map" of
// the folder by a run over the database; the pack's stored id.
int write_level(const TempFolder &p_folder, map_test::Database p_database) {
	map_test::write_many_floors_pack(p_folder, FLOORS);
	GameRun writer(p_folder.path(), p_database);
	MapRef map = map_test::many_floors_level(writer, CELLS);
	ReportCapture reports; // the bundles are built without a renderer
	EXPECT_EQ(map->serialize_to_file(str(p_folder / "level.map")), OK);
	int id = writer.store->get_db()->get_ID("packs/many");
	map->clear();
	return id;
}

MapRef read_level(const TempFolder &p_folder, GameRun &p_run, Error &r_err) {
	MapRef map(memnew(Map(2, 2, 1, 1, 1)));
	map->set_map_data(p_run.data);
	ReportCapture reports;
	r_err = map->load_from_file(str(p_folder / "level.map"));
	return map;
}

} // namespace

TEST(MapLostPackAnswers, AReadWhosePackTheFileDatabaseLostAnswersInvalidData) {
	for (const Row &row : ROWS) {
		SCOPED_TRACE(row.what);
		TempFolder folder;
		int id = write_level(folder, row.database);
		ASSERT_GE(id, 0);
		std::string pack_file = folder / ("objects/" + std::to_string(id));
		ASSERT_TRUE(test_support::is_regular_file(pack_file));
		row.before_open(folder, pack_file);
		GameRun run(folder.path(), row.database);
		row.while_running(folder, pack_file);
		Error err;
		MapRef map = read_level(folder, run, err);
		EXPECT_EQ((int)err, INVALID_DATA_NUMBER);
		EXPECT_EQ(held_cells(map), 0);
		map->clear();
	}
}

// A query that fails for any reason but a lock (here the objects' table
// dropped from the SQLite file) is a loss, not a "try again later".
TEST(MapLostPackAnswers, AReadThroughAnSQLiteFileWithoutItsTableAnswersInvalidData) {
	TempFolder folder;
	ASSERT_GE(write_level(folder, map_test::SQLITE_DATABASE), 0);
	GameRun run(folder.path());
	{
		ReportCapture reports; // SQLite's "no such table"
		Error err;
		// The control: the same run reads the level whole before the table goes.
		MapRef map = read_level(folder, run, err);
		EXPECT_EQ(err, OK);
		EXPECT_EQ(held_cells(map), (int)CELLS.size());
		map->clear();
		run.sql("DROP TABLE objects");
		map = read_level(folder, run, err);
		EXPECT_EQ((int)err, INVALID_DATA_NUMBER);
		EXPECT_EQ(held_cells(map), 0);
		map->clear();
	}
}
