// MapData knows a stored content pack by its store and its id there: every database of the same class on the store (through any name of its folder or file, a hard link among them) finds it again, one that vouches for no store only what it registered itself; a pack of another folder that got the same id, or a pack saved in SQLite under the id of a deleted one, is a pack of its own whose floors its script registers, and every load of the first pack still finds the first's entry; a pack folder or file deleted and made anew at its inode is another store, whose pack is asked again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "game3/map_data.h"
#include "game3/map_game_run.h"
#include "game3/many_floors_level.h"
#include "lua/script_lua.h"
#include "scene/nodes/scene_node.h"
#include "support/freed_inode.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using map_test::GameRun;
using map_test::str;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

const int FLOORS = 4;

// What a script does with a pack it loaded: registers it when MapData does not know it.
void register_if_unknown(GameRun &p_run, const IAPIRef &p_pack) {
	if (p_run.data->get_pack_index(p_pack) == -1) {
		p_pack->call("load_map_data", List<Variant>());
	}
}

// The pack at the path, loaded anew (scene nodes are not cached: a new object).
IAPIRef load_pack(GameRun &p_run, const char *p_path) {
	IAPIRef pack = p_run.store->load(p_path);
	EXPECT_FALSE(pack.is_null()) << p_path;
	return pack;
}

// Answers for the folder as its base class does, but vouches for no store.
class IAPI_DB_FileOfAnotherClass : public IAPI_DB_File {
public:
	using IAPI_DB_File::IAPI_DB_File;
};

class SQL_Client_SQLiteOfAnotherClass : public SQL_Client_SQLite {
public:
	using SQL_Client_SQLite::SQL_Client_SQLite;
};

// A database made anew on the run's store, and what it holds besides.
struct OpenedAgain {
	std::unique_ptr<SQL_Client_SQLite> client;
	IAPI_DB *db = nullptr;
	~OpenedAgain() { memdelete(db); }
};

// Another database object on the store that the run's pack was registered from.
struct Reopening {
	const char *what;
	map_test::Database database;
	std::function<void(const TempFolder &, OpenedAgain &)> open;
	int index; // what get_pack_index answers for the pack loaded through it
};

const Reopening REOPENINGS[] = {
	{ "a file database on the folder", map_test::FILE_DATABASE,
			[](const TempFolder &p_folder, OpenedAgain &r_again) {
				r_again.db = memnew(IAPI_DB_File(str(p_folder / "objects")));
			},
			0 },
	{ "a file database on a link to the folder", map_test::FILE_DATABASE,
			[](const TempFolder &p_folder, OpenedAgain &r_again) {
				std::filesystem::create_directory_symlink("objects", p_folder / "link");
				r_again.db = memnew(IAPI_DB_File(str(p_folder / "link/")));
			},
			0 },
	{ "a subclass of the file database on the folder", map_test::FILE_DATABASE,
			[](const TempFolder &p_folder, OpenedAgain &r_again) {
				r_again.db = memnew(IAPI_DB_FileOfAnotherClass(str(p_folder / "objects")));
			},
			-1 },
	{ "an SQL database over a new client on the file", map_test::SQLITE_DATABASE,
			[](const TempFolder &p_folder, OpenedAgain &r_again) {
				r_again.client.reset(new SQL_Client_SQLite(str(p_folder / "objects.db")));
				r_again.db = memnew(IAPI_DB_SQL(r_again.client.get()));
			},
			0 },
	{ "an SQL database over a client on a hard link to the file", map_test::SQLITE_DATABASE,
			[](const TempFolder &p_folder, OpenedAgain &r_again) {
				std::filesystem::create_hard_link(p_folder / "objects.db", p_folder / "hard.db");
				r_again.client.reset(new SQL_Client_SQLite(str(p_folder / "hard.db")));
				r_again.db = memnew(IAPI_DB_SQL(r_again.client.get()));
			},
			0 },
	{ "an SQL database over a subclass of the client", map_test::SQLITE_DATABASE,
			[](const TempFolder &p_folder, OpenedAgain &r_again) {
				r_again.client.reset(new SQL_Client_SQLiteOfAnotherClass(str(p_folder / "objects.db")));
				r_again.db = memnew(IAPI_DB_SQL(r_again.client.get()));
			},
			-1 },
};

} // namespace

// The pack registered through one database is found through every other
// database of the same class on its store, whose ids are the store's; a
// database that vouches for no store (a subclass: a script's may answer
// anything) finds only the packs registered through itself.
TEST(MapDataStoredPacks, APackIsKnownThroughEveryDatabaseThatNamesItsStore) {
	for (const Reopening &c : REOPENINGS) {
		SCOPED_TRACE(c.what);
		TempFolder folder;
		map_test::write_many_floors_pack(folder, FLOORS);
		GameRun run(folder.path(), c.database);
		run.store_scene("packs/many", "many_floors.lua");
		register_if_unknown(run, load_pack(run, "packs/many"));
		IAPI_DB *before = run.store->get_db();
		OpenedAgain again;
		c.open(folder, again);
		ASSERT_TRUE(again.db);
		run.store->set_db(again.db);
		EXPECT_EQ(run.data->get_pack_index(load_pack(run, "packs/many")), c.index);
		EXPECT_EQ(run.data->get_pack_floor_count(load_pack(run, "packs/many")), c.index == 0 ? FLOORS : 0);
		register_if_unknown(run, load_pack(run, "packs/many"));
		EXPECT_EQ(run.data->get_floor_count(), c.index == 0 ? FLOORS : 2 * FLOORS);
		EXPECT_EQ(run.data->get_pack_index(load_pack(run, "packs/many")), c.index == 0 ? 0 : FLOORS)
				<< "what it registered itself";
		run.store->set_db(before);
	}
}

// Folder "other" holds a different pack saved in the same order, so under the
// same id as the first folder's. Once the store uses it, that pack is unknown
// until its script registers its floors after the first pack's.
TEST(MapDataStoredPacks, APackOfAnotherFolderWithTheSameIdIsAPackOfItsOwn) {
	TempFolder folder;
	map_test::write_many_floors_pack(folder, FLOORS);
	GameRun run(folder.path(), map_test::FILE_DATABASE);
	run.store_scene("packs/many", "many_floors.lua");
	IAPIRef first = load_pack(run, "packs/many");
	register_if_unknown(run, first);
	ASSERT_EQ(run.data->get_floor_count(), FLOORS);
	int first_id = first->get_ID();

	std::string other_objects = folder / "other";
	ASSERT_EQ(mkdir(other_objects.c_str(), 0755), 0);
	IAPI_DB *before = run.store->get_db();
	IAPI_DB_File *other = memnew(IAPI_DB_File(str(other_objects)));
	run.store->set_db(other);
	run.store_scene("packs/second", "many_floors.lua");
	{
		IAPIRef second = load_pack(run, "packs/second");
		ASSERT_EQ(second->get_ID(), first_id) << "the second folder gives its pack the same id";
		EXPECT_EQ(run.data->get_pack_index(second), -1);
		register_if_unknown(run, second);
		EXPECT_EQ(run.data->get_content_pack_count(), 2);
		EXPECT_EQ(run.data->get_floor_count(), 2 * FLOORS);
		// Every later load of it finds its own entry, with all its floors.
		IAPIRef again = load_pack(run, "packs/second");
		EXPECT_EQ(run.data->get_pack_index(again), FLOORS);
		EXPECT_EQ(run.data->get_pack_floor_count(again), FLOORS);
		// The first pack's own object is still the first pack.
		EXPECT_EQ(run.data->get_pack_index(first), 0);
	}
	run.store->set_db(before);
	// Back in the first folder, a new load of its pack finds the first entry.
	IAPIRef first_again = load_pack(run, "packs/many");
	EXPECT_EQ(run.data->get_pack_index(first_again), 0);
	EXPECT_EQ(run.data->get_pack_floor_count(first_again), FLOORS);
	EXPECT_EQ(run.data->get_content_pack_count(), 2);
	memdelete(other);
}

// SQLite gives a new row the id of the last one when that was deleted: the
// pack saved then is not the deleted one, and the deleted one's entry is
// forgotten for every object but its own.
TEST(MapDataStoredPacks, ASQLitePackSavedUnderADeletedPacksIdIsAPackOfItsOwn) {
	TempFolder folder;
	map_test::write_many_floors_pack(folder, FLOORS);
	GameRun run(folder.path());
	run.store_scene("packs/many", "many_floors.lua");
	IAPIRef first = load_pack(run, "packs/many");
	register_if_unknown(run, first);
	int first_id = first->get_ID();
	EXPECT_EQ(run.data->get_pack_index(load_pack(run, "packs/many")), 0);

	run.sql("DELETE FROM objects WHERE path = '/packs/many'");
	IRef<SceneNode> replacement(memnew(SceneNode));
	IAPIRef script = run.store->load("scripts/many_floors.lua");
	ASSERT_FALSE(script.is_null());
	replacement->set("script", Variant(IObjRef(script)));
	ASSERT_EQ(run.store->save(IAPIRef(replacement), "packs/newer"), OK);
	IAPIRef second = load_pack(run, "packs/newer");
	ASSERT_EQ(second->get_ID(), first_id) << "SQLite gives the new row the deleted one's id";
	ReportCapture reports; // a lookup is an answer, never a report
	EXPECT_EQ(run.data->get_pack_index(second), -1);
	register_if_unknown(run, second);
	EXPECT_EQ(run.data->get_floor_count(), 2 * FLOORS);
	EXPECT_EQ(run.data->get_pack_index(load_pack(run, "packs/newer")), FLOORS);
	EXPECT_EQ(run.data->get_pack_floor_count(load_pack(run, "packs/newer")), FLOORS);
	EXPECT_EQ(run.data->get_pack_index(first), 0) << "the deleted pack's own object";
	EXPECT_EQ(run.data->get_pack_index(IRef<IAPI>()), -1);
	EXPECT_EQ(reports.texts(), std::vector<std::string>());
}

// The game's pack folder or SQLite file, let go of, deleted and made anew at
// the inode the file system freed, with the same pack saved under the same
// path and id: another store, whose pack MapData does not know until its
// script registers it and its floors.
TEST(MapDataStoredPacks, APackStoreMadeAnewAtADeletedOnesInodeIsAStoreOfItsOwn) {
	for (bool is_folder : { true, false }) {
		const char *kind = is_folder ? "a folder" : "an SQLite file";
		SCOPED_TRACE(kind);
		TempFolder folder;
		map_test::write_many_floors_pack(folder, FLOORS);
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		IAPI_DB *before = run.store->get_db();
		const std::string at = folder / (is_folder ? "packs" : "packs.db");
		std::unique_ptr<SQL_Client_SQLite> client;
		IAPI_DB *packs = nullptr;
		auto open = [&]() {
			if (is_folder) {
				packs = memnew(IAPI_DB_File(str(at)));
			} else {
				client.reset(new SQL_Client_SQLite(str(at)));
				ASSERT_EQ(client->query("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, "
										"type TEXT, creation_params BLOB, data BLOB)"),
						OK);
				ASSERT_EQ(client->query("CREATE TABLE IF NOT EXISTS dependencies (id INTEGER, depends_id INTEGER)"), OK);
				packs = memnew(IAPI_DB_SQL(client.get()));
			}
			run.store->set_db(packs);
			run.store_scene("packs/many", "many_floors.lua");
		};
		auto let_go = [&]() {
			run.store->set_db(before);
			memdelete(packs);
			packs = nullptr;
			client.reset();
		};
		auto make_empty = [&](const std::string &p_path) {
			if (is_folder) {
				std::filesystem::create_directory(p_path);
			} else {
				test_support::write_file(p_path, "");
			}
		};
		make_empty(at);
		open();
		IAPIRef first = load_pack(run, "packs/many");
		register_if_unknown(run, first);
		int first_id = first->get_ID();
		ASSERT_EQ(run.data->get_floor_count(), FLOORS);
		let_go();

		struct stat st;
		ASSERT_EQ(stat(at.c_str(), &st), 0);
		std::filesystem::remove_all(at);
		bool reused = test_support::make_at_freed_inode(at, (uint64_t)st.st_ino, make_empty);
		RecordProperty(is_folder ? "folder_at_the_freed_inode" : "file_at_the_freed_inode", reused ? "yes" : "no");
		open();
		IAPIRef second = load_pack(run, "packs/many");
		ASSERT_EQ(second->get_ID(), first_id) << "the same id in the store made anew";
		EXPECT_EQ(run.data->get_pack_index(second), -1) << (reused ? "at the freed inode" : "at another inode");
		register_if_unknown(run, second);
		// Registered by its own script: the entry holds it, with its floors.
		int index = run.data->get_pack_index(load_pack(run, "packs/many"));
		ASSERT_GE(index, 0);
		int entry = -1;
		for (int i = 0; i < run.data->get_content_pack_count(); i++) {
			if (run.data->get_content_pack(i).ptr() == second.ptr()) {
				entry = i;
			}
		}
		EXPECT_NE(entry, -1) << "the new store's pack was asked to register";
		EXPECT_EQ(run.data->get_pack_floor_count(second), FLOORS);
		EXPECT_EQ(run.data->get_pack_index(second), index);
		let_go();
	}
}
