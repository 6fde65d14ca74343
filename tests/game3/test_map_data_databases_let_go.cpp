// Copies of a level's pack database, damaged and whole, each opened, read from and let go in one run, as a loader's sweep does: the registry gives back what the packs of databases let go registered, so that it stays as it was and the whole copy's level keeps loading with every cell, long after the copies would have filled its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_game_run.h"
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

// A pack of 400 floors: a registry that kept what every copy's pack
// registers would be full after the 40th copy.
const int FLOORS = 400;
const int COPIES = 48;

const std::vector<map_test::PackCell> CELLS = {
	{ 0, 0, 0, 0, 1, 0 },
	{ 0, 2, 1, 2, 3, 5 },
	{ 1, 3, 3, 1, 2, 1 },
};

// One form of the database: how a copy of it is made at a place of its own
// (damaged in one byte when asked) and opened.
struct Form {
	const char *what;
	map_test::Database database;
	std::function<std::string(const TempFolder &, const std::string &, int)> copy;
	std::function<IAPI_DB *(const std::string &, SQL_Client_SQLite *&)> open;
};

// The byte of the copy at p_damage (counted from the end, so that the cut
// lands in the stored data), flipped; 0 for a whole copy.
std::string damaged(std::string p_bytes, int p_damage) {
	if (p_damage > 0 && !p_bytes.empty()) {
		size_t at = p_bytes.size() - 1 - (size_t)(p_damage * 37) % p_bytes.size();
		p_bytes[at] = (char)(p_bytes[at] ^ (1 << (p_damage % 8)));
	}
	return p_bytes;
}

const Form FORMS[] = {
	{ "SQLite", map_test::SQLITE_DATABASE,
			[](const TempFolder &p_folder, const std::string &p_name, int p_damage) {
				return p_folder.write(p_name + ".db", damaged(p_folder.read("objects.db"), p_damage));
			},
			[](const std::string &p_place, SQL_Client_SQLite *&r_client) -> IAPI_DB * {
				r_client = memnew(SQL_Client_SQLite(str(p_place)));
				return memnew(IAPI_DB_SQL(r_client));
			} },
	{ "file", map_test::FILE_DATABASE,
			[](const TempFolder &p_folder, const std::string &p_name, int p_damage) {
				std::string place = p_folder / p_name;
				std::filesystem::copy(p_folder / "objects", place);
				// The object files in name order, so that the damage of a number lands in one file.
				std::vector<std::string> files;
				for (const auto &entry : std::filesystem::directory_iterator(place)) {
					files.push_back(entry.path().string());
				}
				std::sort(files.begin(), files.end());
				if (p_damage > 0 && !files.empty()) {
					const std::string &file = files[(size_t)p_damage % files.size()];
					test_support::write_file(file, damaged(test_support::read_file(file), p_damage));
				}
				return place;
			},
			[](const std::string &p_place, SQL_Client_SQLite *&r_client) -> IAPI_DB * {
				r_client = nullptr;
				return memnew(IAPI_DB_File(str(p_place)));
			} },
};

class MapDataDatabasesLetGo : public testing::TestWithParam<Form> {
protected:
	TempFolder folder;
};

// Each round reads the level through a damaged copy and then through a
// whole copy, each a store of its own, each let go after its read.
TEST_P(MapDataDatabasesLetGo, TheRegistryStaysAsItWasAndTheWholeCopyKeepsLoading) {
	const Form &form = GetParam();
	map_test::write_many_floors_pack(folder, FLOORS);
	GameRun run(folder.path(), form.database);
	{
		MapRef map = map_test::many_floors_level(run, CELLS);
		ReportCapture reports; // the bundles are built without a renderer
		ASSERT_EQ(map->serialize_to_file(str(folder / "level.map")), OK);
		map->clear();
	}
	IAPI_DB *own = run.store->get_db();
	const int packs_before = run.data->get_content_pack_count();
	const int floors_before = run.data->get_floor_count();
	ASSERT_EQ(floors_before, FLOORS);
	MapRef map(memnew(Map(2, 2, 1, 1, 1)));
	map->set_map_data(run.data);
	for (int round = 1; round <= COPIES; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		for (int damage : { round, 0 }) {
			SQL_Client_SQLite *client = nullptr;
			std::string place = form.copy(folder, "copy" + std::to_string(round) + (damage ? "_damaged" : "_whole"), damage);
			IAPI_DB *db = form.open(place, client);
			run.store->set_db(db);
			Error err;
			{
				ReportCapture reports;
				err = map->load_from_file(str(folder / "level.map"));
			}
			if (damage == 0) {
				ASSERT_EQ(err, OK);
				for (const map_test::PackCell &p : CELLS) {
					Cell got = map->get_cell(p.floor, p.column, p.row);
					ASSERT_FALSE(got.is_empty()) << map_test::place(p.floor, p.column, p.row);
					EXPECT_EQ(run.data->get_floor(got.floor_theme).floor_index, p.number);
				}
				// The copy's pack and floors stand where the first registration's
				// were given back: the registry holds what it held before.
				EXPECT_EQ(run.data->get_content_pack_count(), packs_before + 1);
				EXPECT_EQ(run.data->get_floor_count(), floors_before + FLOORS);
			}
			map->clear();
			run.store->set_db(own);
			memdelete(db);
			if (client) {
				memdelete(client);
			}
		}
	}
}

// A map that still shows a let-go database's floors keeps them: the slots
// its cells show are never given to another pack.
TEST_P(MapDataDatabasesLetGo, FloorsAMapStillShowsAreKept) {
	const Form &form = GetParam();
	map_test::write_many_floors_pack(folder, FLOORS);
	GameRun run(folder.path(), form.database);
	{
		MapRef map = map_test::many_floors_level(run, CELLS);
		ReportCapture reports;
		ASSERT_EQ(map->serialize_to_file(str(folder / "level.map")), OK);
		map->clear();
	}
	IAPI_DB *own = run.store->get_db();
	std::vector<MapRef> kept;
	for (int copy = 1; copy <= 3; copy++) {
		SQL_Client_SQLite *client = nullptr;
		IAPI_DB *db = form.open(form.copy(folder, "kept" + std::to_string(copy), 0), client);
		run.store->set_db(db);
		MapRef map(memnew(Map(2, 2, 1, 1, 1)));
		map->set_map_data(run.data);
		{
			ReportCapture reports;
			ASSERT_EQ(map->load_from_file(str(folder / "level.map")), OK);
		}
		kept.push_back(map);
		run.store->set_db(own);
		memdelete(db);
		if (client) {
			memdelete(client);
		}
	}
	// The first registration and one per copy, each on slots of its own.
	EXPECT_EQ(run.data->get_content_pack_count(), 4);
	EXPECT_EQ(run.data->get_floor_count(), 4 * FLOORS);
	for (size_t i = 0; i < kept.size(); i++) {
		Cell got = kept[i]->get_cell(CELLS[0].floor, CELLS[0].column, CELLS[0].row);
		EXPECT_EQ((int)got.floor_theme, (int)(i + 1) * FLOORS + CELLS[0].number) << "copy " << i + 1;
		kept[i]->clear();
	}
}

std::string form_name(const testing::TestParamInfo<Form> &p_info) {
	return p_info.param.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, MapDataDatabasesLetGo, testing::ValuesIn(FORMS), form_name);

} // namespace
