// A level stored, written or read while another program holds the object database: past the operation's wait on a locked SQLite file (the sqlite3 tool holding it) each answers ERROR_QUERY_FAILED, and a read through a file database whose folder another program holds (the flock tool) answers ERR_ALREADY_IN_USE, as the object saves and loads do; nothing is written, and the calls answer OK again once the other program lets go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/file_db_test_helpers.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sqlite_test_helpers.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_game_run.h"
#include "game3/map_server.h"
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

// The number that the error table gives ERROR_QUERY_FAILED, which the
// object store's saves and loads answer for a database locked past their wait.
const int QUERY_FAILED_NUMBER = 19;
const int FLOORS = 7;

const std::vector<map_test::PackCell> CELLS = { { 0, 0, 0, 0 }, { 0, 1, 2, 1 }, { 1, 3, 1, 2 }, { 1, 2, 3, 0 } };

// The object store over the run's database file through a client whose
// waits on a busy database count against the operation's 5 s as usual but
// do not sleep them: the answers are those of a real wait, in no time.
class NonSleepingStore {
	sqlite_test::WaitCountingClient *client;
	IAPI_DB_SQL *db;
	IAPI_Persist *store;
	IAPI_DB *before;

public:
	NonSleepingStore(IAPI_Persist *p_store, const std::string &p_file) :
			client(memnew(sqlite_test::WaitCountingClient(str(p_file)))), db(memnew(IAPI_DB_SQL(client))), store(p_store),
			before(p_store->get_db()) {
		store->set_db(db);
	}
	~NonSleepingStore() {
		store->set_db(before);
		memdelete(db);
		memdelete(client);
	}
	int waited_ms() const { return client->waited_ms; }
};

// One operation on the level, given the run's folder and a map that holds the level.
struct Operation {
	const char *what;
	std::function<Error(const TempFolder &, const MapRef &)> run;
};

const std::vector<Operation> OPERATIONS = {
	{ "serialize_to_file", [](const TempFolder &p_folder, const MapRef &p_map) {
		 return p_map->serialize_to_file(str(p_folder / "level.map"));
	 } },
	{ "store_local_map", [](const TempFolder &, const MapRef &p_map) {
		 Quorvel::MapServer server("127.0.0.1", 80);
		 Table<String, Variant> t;
		 t["map"] = Variant(IRef<IObj>(p_map));
		 return server.store_local_map(t);
	 } },
	{ "load_from_file", [](const TempFolder &p_folder, const MapRef &p_map) {
		 MapRef read(memnew(Map(2, 2, 1, 1, 1)));
		 read->set_map_data(p_map->get_map_data());
		 Error err = read->load_from_file(str(p_folder / "level.map"));
		 read->clear();
		 return err;
	 } },
	{ "load_local_map", [](const TempFolder &, const MapRef &p_map) {
		 MapRef read(memnew(Map(2, 2, 1, 1, 1)));
		 read->set_map_data(p_map->get_map_data());
		 Quorvel::MapServer server("127.0.0.1", 80);
		 Error err = server.load_local_map(7, read);
		 read->clear();
		 return err;
	 } },
};

// The level read back from its file holds CELLS on the pack's floors.
void expect_level(const TempFolder &p_folder, GameRun &p_run) {
	MapRef read(memnew(Map(2, 2, 1, 1, 1)));
	read->set_map_data(p_run.data);
	ASSERT_EQ(read->load_from_file(str(p_folder / "level.map")), OK);
	for (const map_test::PackCell &c : CELLS) {
		EXPECT_EQ((int)read->get_cell(c.floor, c.column, c.row).floor_theme, c.number) << map_test::place(c.floor, c.column, c.row);
	}
	read->clear();
}

TEST(MapBusyDatabase, EveryStoreAndReadOfALevelAnswersTheLockedDatabase) {
	TempFolder folder;
	map_test::write_many_floors_pack(folder, FLOORS);
	GameRun run(folder.path());
	NonSleepingStore store(run.store, folder / "objects.db");
	MapRef map = map_test::many_floors_level(run, CELLS);
	ReportCapture reports; // the bundles are built without a renderer
	// The level as the free database lets it be written, in both places.
	for (int i = 0; i < 2; i++) {
		ASSERT_EQ(OPERATIONS[i].run(folder, map), OK) << OPERATIONS[i].what;
	}
	const std::string level = folder.read("level.map"), stored = folder.read("local/map_7");
	ASSERT_FALSE(level.empty());
	ASSERT_FALSE(stored.empty());

	{
		// One lock for every operation: each waits its own 5 s (counted, not
		// slept), and gives up.
		sqlite_test::ToolHoldingLock held(folder / "objects.db");
		ASSERT_TRUE(held.is_holding());
		for (const Operation &op : OPERATIONS) {
			SCOPED_TRACE(op.what);
			int waited_before = store.waited_ms();
			Error err = op.run(folder, map);
			EXPECT_EQ((int)err, QUERY_FAILED_NUMBER);
			// One wait for the whole operation, however many names it looks up.
			EXPECT_EQ(store.waited_ms() - waited_before, SQL_Client_SQLite::BUSY_TIMEOUT_MS) << "the operation's wait";
		}
		// The stores wrote nothing: the files are the level as it was.
		EXPECT_EQ(folder.read("level.map"), level);
		EXPECT_EQ(folder.read("local/map_7"), stored);
	}

	// Once the other program lets go, the same calls succeed: the level was never lost.
	for (const Operation &op : OPERATIONS) {
		EXPECT_EQ(op.run(folder, map), OK) << op.what;
	}
	expect_level(folder, run);
	map->clear();
}

// A file database opened while another program holds its folder answers
// every lookup with ERR_ALREADY_IN_USE: so do the reads of a level through
// it, and once that program lets go they read the level whole.
TEST(MapBusyDatabase, AReadThroughAFileDatabaseThatAnotherProgramHoldsAnswersItsRefusal) {
	const int ALREADY_IN_USE_NUMBER = 20;
	TempFolder folder;
	map_test::write_many_floors_pack(folder, FLOORS);
	{
		GameRun writer(folder.path(), map_test::FILE_DATABASE);
		MapRef map = map_test::many_floors_level(writer, CELLS);
		ReportCapture reports;
		ASSERT_EQ(OPERATIONS[0].run(folder, map), OK);
		ASSERT_EQ(OPERATIONS[1].run(folder, map), OK);
		map->clear();
	}
	file_db_test::ToolHoldingFolder held(folder / "objects");
	ASSERT_TRUE(held.is_holding(folder / "objects"));
	ReportCapture reports; // the refused database says so once
	GameRun run(folder.path(), map_test::FILE_DATABASE);
	MapRef map(memnew(Map(2, 2, 1, 1, 1)));
	map->set_map_data(run.data);
	for (size_t i = 2; i < OPERATIONS.size(); i++) {
		EXPECT_EQ((int)OPERATIONS[i].run(folder, map), ALREADY_IN_USE_NUMBER) << OPERATIONS[i].what;
	}
	held.release();
	for (size_t i = 2; i < OPERATIONS.size(); i++) {
		EXPECT_EQ(OPERATIONS[i].run(folder, map), OK) << OPERATIONS[i].what;
	}
	expect_level(folder, run);
}

} // namespace
