// The SQL object database on a real SQLite file: the rows the sqlite3 tool reads, path normal form and numbering, listings, round trips, failed statements rolled back and a second connection holding locks.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "fileio/sqlite_test_helpers.h"
#include "fileio/test_serializer_files.h"
#include "scene/nodes/scene_node.h"

using namespace iapi_db_test;
using sqlite_test::OtherConnection;
using sqlite_test::WaitCountingClient;
using test_files::mstr;
using test_support::ReportCapture;

namespace {

// Fixture for the tests on a real file. The object tables are made by the sqlite3 tool, the store
// works through its own client, and results are checked with the tool again, so an expected row
// has to be in the file itself and not just known to the open connection.
class SqlDB : public DBTest {
protected:
	TempFolder folder;
	std::string db_file;
	// Owned by the fixture and kept beside the database that uses it, so that tests can count its
	// waits and run an action at a chosen one.
	WaitCountingClient *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override {
		DBTest::SetUp();
		db_file = folder / "objects.db";
		// The tables have to exist before the client opens the file, and this call also creates
		// the file.
		tool(OBJECT_TABLES);
		ASSERT_TRUE(path_exists(db_file));
		open_db();
	}
	void TearDown() override {
		// The connection is closed first because close_db still needs the store, which belongs to
		// the base fixture.
		close_db();
		DBTest::TearDown();
	}
	// A database and client of their own, as another run of the program has.
	void open_db() {
		// The old pointers are overwritten here, so a test that reopens has to call close_db
		// first, or the earlier client and database are lost.
		client = memnew(WaitCountingClient(ustr(db_file)));
		db = memnew(IAPI_DB_SQL(client));
		store->set_db(db);
	}
	// Takes things apart in the reverse order of open_db: the store lets go of the database, then
	// the database goes, then the client it was built on. Each pointer is reset, so a second call,
	// such as TearDown after a test that closed by hand, does nothing.
	void close_db() {
		if (store) {
			store->set_db(nullptr);
		}
		if (db) {
			memdelete(db);
			db = nullptr;
		}
		if (client) {
			memdelete(client);
			client = nullptr;
		}
	}
	// The output has columns separated by a bar and a newline after each row, which is why the
	// expected strings end in a newline.
	std::string tool(const std::string &p_sql) const { return sqlite3_tool(db_file, p_sql); }
};

// The result follows from the order of the steps: outer blanks go, one trailing slash goes, runs
// of slashes merge and a leading slash is added if it is lacking. So "a//b/" becomes "a//b", then
// "a/b", then "/a/b". A path with nothing left, such as "/", stays empty and gets no slash.
TEST(SqlPaths, NormalForms) {
	struct Case {
		const char *given;
		const char *normal;
	} cases[] = {
		{ "a/b/", "/a/b" },
		{ "//a", "/a" },
		{ "a//b", "/a/b" },
		{ "a//b/", "/a/b" },
		{ "a//", "/a/" }, // the last slash goes before the doubled ones merge
		{ "/", "" },
		{ "", "" },
		{ "  /x/y \t", "/x/y" },
		{ "a///b", "/a/b" },
		{ "/already/normal", "/already/normal" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(str(IAPI_DB_SQL::validate_path_syntax(c.given)), c.normal) << "'" << c.given << "'";
	}
}

// Saves an object that refers to another one twice, directly and from inside an inline object,
// then compares each table with what the tool prints. The text property holds quotes and an SQL
// statement, so it would break a save that pasted values into its SQL.
TEST_F(SqlDB, TheRowsAreWhatTheSqlite3ToolReads) {
	IAPIRef referenced = data_object({ { "name", Variant("referenced") } });
	ASSERT_EQ(store->save(referenced, "refs/one"), OK);
	SizedData *sized = memnew(SizedData);
	sized->size = 3;
	IAPIRef obj(sized);
	obj->set("ref", Variant(referenced));
	obj->set("inline", Variant(data_object({ { "also", Variant(referenced) } })));
	obj->set("text", Variant("it's \"quoted\"; DROP TABLE objects;--"));
	ASSERT_EQ(store->save(obj, "a//b/"), OK);

	EXPECT_EQ(referenced->get_ID(), 1);
	EXPECT_EQ(obj->get_ID(), 2) << "a new object's id is its row id";
	EXPECT_EQ(tool("SELECT id, path, type FROM objects ORDER BY id"), "1|/refs/one|IAPIData\n2|/a/b|SizedData\n");
	// The expected blob is the parameter's name, its value with 3 as four little-endian bytes, and
	// an empty name that ends the list.
	Bytes params = mstr("size") + Bytes{ 0x02, 3, 0, 0, 0 } + mstr("");
	EXPECT_EQ(tool("SELECT hex(creation_params) FROM objects WHERE id=2"), hex(params) + "\n");
	SerializerArray block;
	// The stored data has to equal a second serialization made with the database usage. This needs
	// the property order to be the same on both passes.
	ASSERT_EQ(obj->serialize(&block, IAPI::PropertyInfo::USAGE_DATABASE), OK);
	EXPECT_EQ(tool("SELECT hex(data) FROM objects WHERE id=2"), hex(bytes_of(block.get_array())) + "\n");
	// The reference and the one inside the inline object, neither merged.
	EXPECT_EQ(tool("SELECT id, depends_id FROM dependencies ORDER BY id, depends_id"), "2|1\n2|1\n");
	EXPECT_EQ(str(db->get_path(2)), "/a/b");
}

// The block drops the objects before the store, client and database are replaced, so what is
// loaded afterwards can come from the file alone. Three spellings of the path have to reach the
// same row.
TEST_F(SqlDB, EveryKindComesBackInAFreshStoreByPathAndById) {
	int stored_id;
	int obj_id;
	{
		IAPIRef referenced = data_object({ { "name", Variant("referenced") } });
		ASSERT_EQ(store->save(referenced, "refs/one"), OK);
		stored_id = referenced->get_ID();
		IAPIRef obj = every_kind_object(referenced);
		ASSERT_EQ(store->save(obj, "a//b/"), OK);
		obj_id = obj->get_ID();
	}
	close_db();
	new_store();
	open_db();
	for (const char *path : { "a//b/", "/a/b", " a/b" }) {
		IAPIRef by_path = store->load(path);
		expect_every_kind(by_path, stored_id, path);
		ASSERT_FALSE(by_path.is_null());
		EXPECT_EQ(by_path->get_ID(), obj_id);
	}
	IAPIRef by_id = store->load(obj_id);
	expect_every_kind(by_id, stored_id, "by id");
}

// The size is a parameter for creating the object, so it has to be readable before the object
// exists. Here it is read once straight from the row and once through a full load.
TEST_F(SqlDB, CreationParametersComeBackForTheCreationFunction) {
	SizedData *sized = memnew(SizedData);
	sized->size = 42;
	IAPIRef obj(sized);
	ASSERT_EQ(store->save(obj, "sized"), OK);
	// Dropping the only reference makes sure the later load builds a new object.
	obj = IAPIRef();
	Table<String, Variant> params;
	// An entry left from earlier use must not survive the call. The size check below would find
	// two entries if it did.
	params.set("stale", Variant(1));
	ASSERT_EQ(db->get_creation_params(1, params), OK);
	EXPECT_EQ(params.size(), 1) << "the table is emptied first";
	EXPECT_EQ(params.get("size").get_int(), 42);
	IAPIRef back = store->load("/sized");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get("size").get_int(), 42);
}

// The first object to ask for a path gets it plain, and later ones get the first free number,
// counted from 2. With an empty path the name is built from the id, which is still -1 for a new
// object, so the second of those becomes "/object_-1-2".
TEST_F(SqlDB, TakenPathsAreNumbered) {
	std::vector<std::string> expected = { "/x", "/x-2", "/x-3" };
	for (const std::string &path : expected) {
		IAPIRef obj = data_object({});
		ASSERT_EQ(store->save(obj, "x"), OK);
		EXPECT_EQ(str(db->get_path(obj->get_ID())), path);
	}
	for (const char *path : { "/object_-1", "/object_-1-2" }) {
		IAPIRef obj = data_object({});
		ASSERT_EQ(store->save(obj, ""), OK);
		EXPECT_EQ(str(db->get_path(obj->get_ID())), path);
	}
	// The id -1 stands for an object without a row, so "/x", "/x-2" and "/x-3" all count as taken.
	// With id 1 the holder of "/x" is the object itself, and the path is kept.
	EXPECT_EQ(str(db->validate_insert_path(-1, "/x")), "/x-4");
	EXPECT_EQ(str(db->validate_insert_path(1, "x/")), "/x") << "its own path is free for the object";
}

// A numbered path is the object's own: saved again under the path it asked
// for, the object keeps it, and a later new object takes the next number.
TEST_F(SqlDB, AnObjectSavedAgainUnderTheTakenPathItAskedForKeepsItsNumber) {
	IAPIRef first = data_object({ { "n", Variant(1) } });
	ASSERT_EQ(store->save(first, "p/a"), OK);
	IAPIRef second = data_object({});
	// Repeated saves are needed to show that the number does not creep. If the object's own row
	// counted as a taken path, the second save would move it from "/p/a-2" to "/p/a-3".
	for (int i = 1; i <= 5; i++) {
		second->set("n", Variant(10 + i));
		ASSERT_EQ(store->save(second, "p/a"), OK) << "save " << i;
		EXPECT_EQ(str(db->get_path(second->get_ID())), "/p/a-2") << "save " << i;
		EXPECT_EQ(tool("SELECT id, path FROM objects ORDER BY id"),
				"1|/p/a\n" + std::to_string(second->get_ID()) + "|/p/a-2\n")
				<< "save " << i;
	}
	IAPIRef third = data_object({});
	ASSERT_EQ(store->save(third, "p/a"), OK);
	EXPECT_EQ(str(db->get_path(third->get_ID())), "/p/a-3");
	ASSERT_EQ(store->save(third, "/p/a/"), OK) << "the path in another of its forms";
	EXPECT_EQ(str(db->get_path(third->get_ID())), "/p/a-3");
	EXPECT_EQ(str(db->validate_insert_path(second->get_ID(), "p/a")), "/p/a-2");
	EXPECT_EQ(str(db->validate_insert_path(-1, "p/a")), "/p/a-4");
	// The live object is released so that the value comes from the row. The last round of the loop
	// stored 10 + 5, hence 15.
	second = IAPIRef();
	IAPIRef back = store->load("p/a-2");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get("n").get_int(), 15);
}

// An id other than -1 makes the save an update of an existing row. When that row is not found, the
// save has to fail and must not insert one under the given id.
TEST_F(SqlDB, SavingAnIdWithoutARowWritesNothing) {
	IAPIRef obj = data_object({});
	obj->set_ID(9);
	ReportCapture reports;
	EXPECT_EQ(store->save(obj, "nine"), ERR_BUG);
	EXPECT_EQ(reports.single(), "Condition ' sql_client->cursor_is_at_end() ' failed. returned: ERR_BUG");
	EXPECT_EQ(reports.reports()[0].file, "fileio/iapi_db_sql");
	EXPECT_EQ(tool("SELECT count(*) FROM objects; SELECT count(*) FROM dependencies"), "0\n0\n");
}

// The ids run 1 for a, 2 for b and 3 for the object. After the second save the only dependency row
// of 3 names b: the row for a has to be deleted, not just joined by a new one. The empty path
// means "leave it as it is" for an object that already has a row.
TEST_F(SqlDB, SavingAgainWithAnEmptyPathKeepsThePathAndReplacesDataAndDependencies) {
	IAPIRef a = data_object({ { "name", Variant("a") } });
	IAPIRef b = data_object({ { "name", Variant("b") } });
	ASSERT_EQ(store->save(a, "a"), OK);
	ASSERT_EQ(store->save(b, "b"), OK);
	IAPIRef obj = data_object({ { "dep", Variant(a) } });
	ASSERT_EQ(store->save(obj, "kept/path"), OK);
	obj->set("dep", Variant(b));
	obj->set("v", Variant(5));
	ASSERT_EQ(store->save(obj, ""), OK);
	EXPECT_EQ(obj->get_ID(), 3);
	EXPECT_EQ(tool("SELECT path FROM objects WHERE id=3; SELECT depends_id FROM dependencies WHERE id=3"), "/kept/path\n2\n");
	obj = IAPIRef();
	IAPIRef back = store->load(3);
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get("v").get_int(), 5);
}

// Unlike a save, a rename never picks a number: a path held by another id is refused and the row
// stays as it was. "a/" has the normal form "/a", which row 1 already holds, so that rename
// succeeds.
TEST_F(SqlDB, RenamingToItsOwnAFreeOrATakenPath) {
	IAPIRef a = data_object({});
	IAPIRef b = data_object({});
	ASSERT_EQ(store->save(a, "a"), OK);
	ASSERT_EQ(store->save(b, "b"), OK);
	EXPECT_EQ(db->set_path(1, "a/"), OK);
	EXPECT_EQ(db->set_path(1, "renamed//a"), OK);
	EXPECT_EQ(db->get_ID("/renamed/a"), 1);
	EXPECT_EQ(db->get_ID("a"), -1);
	{
		ReportCapture reports;
		EXPECT_EQ(db->set_path(2, "renamed/a"), ERR_ALREADY_EXISTS);
		EXPECT_EQ(reports.single(), "Condition ' holder != -1 ' failed. returned: ERR_ALREADY_EXISTS");
	}
	EXPECT_EQ(db->set_path(40, "/nobody"), OK) << "an id without a row changes nothing";
	EXPECT_EQ(tool("SELECT id, path FROM objects ORDER BY id"), "1|/renamed/a\n2|/b\n");
}

// The answers for a missing row differ by method. Loading and reading the type return
// ERR_DOES_NOT_EXIST, the path is empty, the id is -1, and the creation parameters return OK with
// an emptied table. Callers can't use that last result to learn whether the row exists.
TEST_F(SqlDB, AnIdWithoutARowIsNotThereWithoutAReport) {
	ReportCapture reports;
	IAPIRef obj = data_object({});
	EXPECT_EQ(db->load(obj, 5), ERR_DOES_NOT_EXIST);
	// The output string must be left alone when there is no row, so it starts with a value that
	// can be recognised.
	String type = "unchanged";
	EXPECT_EQ(db->get_type(5, type), ERR_DOES_NOT_EXIST);
	EXPECT_EQ(str(type), "unchanged");
	EXPECT_EQ(str(db->get_path(5)), "");
	EXPECT_EQ(db->get_ID("/none"), -1);
	Table<String, Variant> params;
	params.set("x", Variant(1));
	EXPECT_EQ(db->get_creation_params(5, params), OK);
	EXPECT_TRUE(params.empty());
	EXPECT_TRUE(reports.texts().empty());
}

// Rows for the listings: ids by the order they must come in.
class SqlListing : public SqlDB {
protected:
	void SetUp() override {
		SqlDB::SetUp();
		tool("INSERT INTO objects (id, path, type) VALUES"
			 " (1, '/b/two', 'Mesh'), (2, '/a/one', 'Texture'), (3, '/a/three', 'MeshSet'), (4, '/a_b', 'Mesh'),"
			 " (5, '/a%c', 'Script'), (6, '/A/upper', 'Mesh'), (7, '/x\\y', 'Mesh'), (8, '/azb', 'Mesh')");
	}
	// Reduces a listing to its ids in the order received, and hands the error back separately,
	// because an empty result alone does not tell a failure from no match.
	std::vector<int> listing(IAPI_DB::ListingMode p_mode, const char *p_filter, bool p_exact, Error &r_err) {
		List<IAPI_DB::ListingElement> list;
		r_err = db->get_listing(&list, p_mode, p_filter, p_exact);
		std::vector<int> ids;
		for (const List<IAPI_DB::ListingElement>::Iterator *it = list.begin(); it; it = it->next()) {
			ids.push_back(it->get().id);
		}
		return ids;
	}
};

// Paths sort by byte value, so "/A/upper" comes before "/a%c", and that before "/a/one". The type
// listing with an empty filter sorts by type and then path, while a type prefix sorts by path
// alone: for "Mesh", the MeshSet row 3 comes second, between rows 6 and 4. Wildcards in a filter
// are plain characters, so "/a_" finds "/a_b" but not "/azb".
TEST_F(SqlListing, ListingsByPathAndByType) {
	struct Case {
		IAPI_DB::ListingMode mode;
		const char *filter;
		bool exact;
		std::vector<int> ids;
	} cases[] = {
		{ IAPI_DB::LISTING_PATH, "", true, { 6, 5, 2, 3, 4, 8, 1, 7 } },
		{ IAPI_DB::LISTING_PATH, "", false, { 6, 5, 2, 3, 4, 8, 1, 7 } },
		{ IAPI_DB::LISTING_PATH, "/a/one", true, { 2 } },
		{ IAPI_DB::LISTING_PATH, "a/one", true, {} }, // the filter is not normalised
		{ IAPI_DB::LISTING_PATH, "/a/", false, { 6, 2, 3 } }, // LIKE ignores the case of ASCII letters
		{ IAPI_DB::LISTING_PATH, "/a_", false, { 4 } },
		{ IAPI_DB::LISTING_PATH, "/a%", false, { 5 } },
		{ IAPI_DB::LISTING_PATH, "/x\\", false, { 7 } },
		{ IAPI_DB::LISTING_PATH, "%", false, {} },
		{ IAPI_DB::LISTING_TYPE, "", true, { 6, 4, 8, 1, 7, 3, 5, 2 } },
		{ IAPI_DB::LISTING_TYPE, "Mesh", true, { 6, 4, 8, 1, 7 } },
		{ IAPI_DB::LISTING_TYPE, "Mesh", false, { 6, 3, 4, 8, 1, 7 } },
		{ IAPI_DB::LISTING_TYPE, "_esh", false, {} },
		{ (IAPI_DB::ListingMode)7, "", true, {} },
	};
	// The unknown mode 7 in the last case is answered with OK and an empty list.
	for (const Case &c : cases) {
		Error err;
		std::vector<int> ids = listing(c.mode, c.filter, c.exact, err);
		EXPECT_EQ(err, OK) << c.mode << " '" << c.filter << "' " << c.exact;
		EXPECT_EQ(ids, c.ids) << c.mode << " '" << c.filter << "' " << c.exact;
	}
	// The ids above do not show whether the other fields are filled, so one element is checked in
	// full.
	List<IAPI_DB::ListingElement> list;
	ASSERT_EQ(db->get_listing(&list, IAPI_DB::LISTING_PATH, "/a/one", true), OK);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(str(list[0].path), "/a/one");
	EXPECT_EQ(str(list[0].type), "Texture");
}

// Replaces the table by a view whose type column can't be computed for row 3: the absolute value
// of the smallest 64-bit integer doesn't fit in 64 bits, and SQLite raises an error for it. A
// listing must not pass off the rows it did get as a complete answer.
TEST_F(SqlListing, AFailedOrCutListingIsAnErrorWithAnEmptyList) {
	// Row 3 cannot be produced: reading it fails partway through the result.
	tool("ALTER TABLE objects RENAME TO stored;"
		 "CREATE VIEW objects AS SELECT id, path, CASE WHEN id=3 THEN abs(-9223372036854775807-1) ELSE type END AS type,"
		 " creation_params, data FROM stored;");
	for (IAPI_DB::ListingMode mode : { IAPI_DB::LISTING_PATH, IAPI_DB::LISTING_TYPE }) {
		ReportCapture reports;
		List<IAPI_DB::ListingElement> list;
		// The list starts with an element in it, so the size check also proves that a failed call
		// empties what the caller passed in.
		list.push_back(IAPI_DB::ListingElement());
		EXPECT_EQ(db->get_listing(&list, mode, "", true), ERROR_QUERY_FAILED) << mode;
		EXPECT_EQ(list.size(), 0) << mode;
		EXPECT_EQ(reports.texts().back(), "Condition ' err!=OK ' failed. returned: err") << mode;
	}
	// The real table is still named "stored", so without the view there is nothing called
	// "objects" and the query itself can't be prepared.
	tool("DROP VIEW objects");
	ReportCapture reports;
	Error err;
	EXPECT_TRUE(listing(IAPI_DB::LISTING_PATH, "/a", false, err).empty());
	EXPECT_EQ(err, ERROR_QUERY_FAILED) << "no table at all";
}

// Damages one blob at a time and checks that only its own reader fails. Loading into an existing
// object does not touch the creation parameters, so broken parameters leave the load working, and
// broken data leaves the parameters readable.
TEST_F(SqlDB, BrokenBlobsAreErrors) {
	SizedData *sized = memnew(SizedData);
	sized->size = 3;
	IAPIRef obj(sized);
	obj->set("name", Variant("whole"));
	ASSERT_EQ(store->save(obj, "whole"), OK);
	std::string data_hex = tool("SELECT hex(data) FROM objects WHERE id=1");
	std::string params_hex = tool("SELECT hex(creation_params) FROM objects WHERE id=1");
	ASSERT_GT(data_hex.size(), 10u);

	struct Case {
		const char *name;
		std::string update;
		bool params_fail;
		bool load_fails;
	} cases[] = {
		{ "data cut", "UPDATE objects SET data=x'" + data_hex.substr(0, data_hex.size() - 5) + "'", false, true },
		{ "data null", "UPDATE objects SET data=NULL", false, true },
		{ "data empty", "UPDATE objects SET data=x''", false, true },
		{ "params cut", "UPDATE objects SET creation_params=x'" + params_hex.substr(0, 12) + "'", true, false },
		{ "params null", "UPDATE objects SET creation_params=NULL", true, false },
	};
	for (const Case &c : cases) {
		// Both blobs are put back before each case, so that damage from the case before can't
		// cause the failure. The substr calls drop the newline the tool printed.
		tool("UPDATE objects SET data=x'" + data_hex.substr(0, data_hex.size() - 1) + "', creation_params=x'" +
				params_hex.substr(0, params_hex.size() - 1) + "'");
		tool(c.update);
		ReportCapture reports;
		IAPIRef target(memnew(SizedData));
		EXPECT_EQ(db->load(target, 1) != OK, c.load_fails) << c.name;
		// The object takes the id only when the load succeeds. After a failure it is still -1, so
		// a later save would not overwrite the row.
		EXPECT_EQ(target->get_ID(), c.load_fails ? -1 : 1) << c.name;
		Table<String, Variant> params;
		EXPECT_EQ(db->get_creation_params(1, params) != OK, c.params_fail) << c.name;
		EXPECT_FALSE(reports.texts().empty()) << c.name;
	}
}

// With the dependencies table renamed, a save can still write its objects row but fails on the
// rows that come with it. Both a new object and a stored one are tried, the second with a changed
// value and a new path, and neither may leave a trace in the objects table.
TEST_F(SqlDB, AFailedStatementRollsTheWholeSaveBack) {
	IAPIRef a = data_object({ { "name", Variant("a") } });
	ASSERT_EQ(store->save(a, "a"), OK);
	IAPIRef kept = data_object({ { "v", Variant(1) }, { "dep", Variant(a) } });
	ASSERT_EQ(store->save(kept, "kept"), OK);
	std::string before = tool("SELECT id, path, type, hex(creation_params), hex(data) FROM objects ORDER BY id");
	// The dependency rows can no longer be written.
	tool("ALTER TABLE dependencies RENAME TO gone");

	IAPIRef fresh = data_object({ { "dep", Variant(a) } });
	kept->set("v", Variant(2));
	{
		ReportCapture reports;
		EXPECT_EQ(store->save(fresh, "fresh"), ERROR_QUERY_FAILED);
		EXPECT_EQ(reports.texts().back(), "Condition ' err!=OK ' failed. returned: err");
		EXPECT_EQ(store->save(kept, "moved"), ERROR_QUERY_FAILED);
	}
	// If the object kept the id from the undone insert, its next save would look for a row that
	// does not exist and fail.
	EXPECT_EQ(fresh->get_ID(), -1) << "no id of a row that was rolled back";
	EXPECT_EQ(tool("SELECT id, path, type, hex(creation_params), hex(data) FROM objects ORDER BY id"), before);

	tool("ALTER TABLE gone RENAME TO dependencies");
	ASSERT_EQ(store->save(fresh, "fresh"), OK) << "a save after the failure starts a new transaction";
	// Rows 1 and 2 are a and kept, so the new row gets 3: the insert that was rolled back used up
	// no id.
	EXPECT_EQ(fresh->get_ID(), 3);
}

// The lock is released from within the client's own waiting, at a chosen wait, so the test needs
// no second thread and no timing. The save has to go through after exactly the fifth wait.
TEST_F(SqlDB, ASecondConnectionHoldingTheDatabaseIsWaitedOut) {
	IAPIRef obj = data_object({ { "v", Variant(1) } });
	ASSERT_EQ(store->save(obj, "first"), OK);
	OtherConnection other(db_file);

	ASSERT_TRUE(other.lock_exclusive());
	client->act_at = 5;
	client->action = [&]() { other.release(); };
	IAPIRef second = data_object({ { "v", Variant(2) } });
	EXPECT_EQ(store->save(second, "second"), OK);
	EXPECT_EQ(client->waits, 5);

	// The action set above is still in place and releases the lock again, this time at the third
	// wait. The object is dropped so that the load has to read the file.
	ASSERT_TRUE(other.lock_exclusive());
	client->waits = 0;
	client->act_at = 3;
	obj = IAPIRef();
	IAPIRef back = store->load("first");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get("v").get_int(), 1);
	EXPECT_GE(client->waits, 3);
	EXPECT_EQ(tool("SELECT path FROM objects ORDER BY id"), "/first\n/second\n");
}

// Nothing releases the lock while the save is running, so its waits run out. The object keeps the
// id -1, which lets the same object be saved as new once the lock is gone.
TEST_F(SqlDB, ADatabaseHeldTooLongFailsTheSaveAndChangesNothing) {
	OtherConnection other(db_file);
	ASSERT_TRUE(other.lock_exclusive());
	IAPIRef obj = data_object({ { "v", Variant(1) } });
	{
		ReportCapture reports;
		EXPECT_EQ(store->save(obj, "blocked"), ERROR_QUERY_FAILED);
		EXPECT_EQ(reports.texts().back(), "Condition ' err!=OK ' failed. returned: err");
	}
	EXPECT_GT(client->waits, 0);
	EXPECT_EQ(obj->get_ID(), -1);
	other.release();
	EXPECT_EQ(tool("SELECT count(*) FROM objects"), "0\n");
	ASSERT_EQ(store->save(obj, "blocked"), OK);
	EXPECT_EQ(obj->get_ID(), 1);
}

// A lookup that gave up on a locked database would look like a missing object, and a caller would
// then create a second one beside it. The final row check shows that the save after the load went
// into the existing row.
TEST_F(SqlDB, AStoredObjectIsFoundWhileTheSqlite3ToolHoldsTheDatabase) {
	IAPIRef progress = data_object({ { "level", Variant(4) } });
	ASSERT_EQ(store->save(progress, "progress/main"), OK);
	int stored = progress->get_ID();
	progress = IAPIRef();
	// The lock is held by another process for real time, so the waits have to take real time too.
	// The wait allowed must be longer than the 2000 ms for which the first holder keeps the lock.
	client->really_sleep = true;
	ReportCapture reports;
	{
		// Another copy of the game, or a backup tool, holding it at our start.
		sqlite_test::ToolHoldingLock holder(db_file);
		ASSERT_TRUE(holder.is_holding());
		holder.release_after(2000);
		EXPECT_EQ(db->get_ID("progress/main"), stored) << "the lookup waits for the lock";
	}
	{
		sqlite_test::ToolHoldingLock holder(db_file);
		ASSERT_TRUE(holder.is_holding());
		holder.release_after(300);
		IAPIRef back = store->load("progress/main");
		ASSERT_FALSE(back.is_null()) << "the load waits for the lock";
		EXPECT_EQ(back->get("level").get_int(), 4);
		back->set("level", Variant(5));
		ASSERT_EQ(store->save(back, "progress/main"), OK);
	}
	EXPECT_TRUE(reports.texts().empty());
	EXPECT_EQ(tool("SELECT id, path FROM objects"), std::to_string(stored) + "|/progress/main\n") << "no second progress object";
}

// The value -1 is returned both for an absent path and for a lookup that failed, so the reports
// have to tell them apart: two for the failure, none for the absence. The lock must also have been
// waited for during the full time allowed.
TEST_F(SqlDB, ALookupOnADatabaseHeldTooLongIsAFailureNotAnAbsence) {
	IAPIRef progress = data_object({ { "level", Variant(4) } });
	ASSERT_EQ(store->save(progress, "progress/main"), OK);
	progress = IAPIRef();
	OtherConnection other(db_file);
	ASSERT_TRUE(other.lock_exclusive());
	{
		ReportCapture reports;
		EXPECT_EQ(db->get_ID("progress/main"), -1);
		std::vector<std::string> expected = { "Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED",
			"Condition ' err!=OK ' failed. returned: -1" };
		EXPECT_EQ(reports.texts(), expected) << "an absent path answers -1 without a word";
	}
	EXPECT_EQ(client->waited_ms, SQL_Client_SQLite::BUSY_TIMEOUT_MS);
	{
		ReportCapture reports;
		EXPECT_TRUE(store->load("progress/main").is_null());
		EXPECT_FALSE(reports.texts().empty());
	}
	{
		// A fresh object saved meanwhile is refused: the path is not known to be free.
		ReportCapture reports;
		IAPIRef fresh = data_object({ { "level", Variant(0) } });
		EXPECT_EQ(store->save(fresh, "progress/main"), ERROR_QUERY_FAILED);
		EXPECT_FALSE(reports.texts().empty());
	}
	other.release();
	EXPECT_EQ(tool("SELECT path FROM objects"), "/progress/main\n");
	ReportCapture reports;
	// The same lookups without the lock: the stored path is found in spite of its leading blanks,
	// and the absent one gives -1 in silence.
	EXPECT_EQ(db->get_ID("  progress/main"), 1);
	EXPECT_EQ(db->get_ID("progress/other"), -1);
	EXPECT_TRUE(reports.texts().empty());
}

// The sqlite3 tool holding the database for each operation in turn, longer
// than any wait: the operation as a whole waits the time allowed once, then
// answers a failure that the store and the lookups tell from an absence.
TEST_F(SqlDB, AnOperationWaitsForAHeldDatabaseOnceWhateverItsStatements) {
	IAPIRef quest = data_object({ { "title", Variant("Lantern") } });
	ASSERT_EQ(store->save(quest, "slot1/quest"), OK);
	int stored = quest->get_ID();
	IAPIRef holder = data_object({ { "quest", Variant(quest) } });
	ASSERT_EQ(store->save(holder, "slot1/player"), OK);
	int holder_id = holder->get_ID();
	// The references are dropped so that the load cases need the database. The third object stays
	// alive because one case saves it again.
	quest = IAPIRef();
	holder = IAPIRef();
	IAPIRef saved_before = data_object({ { "v", Variant(1) } });
	ASSERT_EQ(store->save(saved_before, "slot1/other"), OK);
	// A value in the memory form holding three references to stored objects
	// (an array of three), as a variant file or a map holds them.
	std::vector<uint8_t> value = { 0x18, 3, 0, 0, 0 };
	// Each reference takes six bytes, two fixed ones and the id as four little-endian bytes,
	// lowest first. With the five bytes in front, the whole value is 5 + 3 * 6 = 23 bytes long.
	for (int id : { stored, holder_id, saved_before->get_ID() }) {
		std::vector<uint8_t> reference = { 0x64, 0x01, (uint8_t)id, (uint8_t)(id >> 8), (uint8_t)(id >> 16), (uint8_t)(id >> 24) };
		value.insert(value.end(), reference.begin(), reference.end());
	}

	struct Case {
		const char *name;
		// Loads and lookups return just a null reference, -1 or an empty path, so those cases
		// fetch the reason from the store or the database right after the call. Another call in
		// between could replace it.
		std::function<Error()> run; // the operation's answer
	} cases[] = {
		{ "load_by_path", [&]() { return store->load("slot1/quest").is_null() ? store->get_load_error() : OK; } },
		{ "load_by_id", [&]() { return store->load(stored).is_null() ? store->get_load_error() : OK; } },
		{ "load_of_a_holder", [&]() { return store->load("slot1/player").is_null() ? store->get_load_error() : OK; } },
		{ "lookup", [&]() { return db->get_ID("slot1/quest") == -1 ? db->get_lookup_error() : OK; } },
		{ "path_lookup", [&]() { return db->get_path(stored) == "" ? db->get_lookup_error() : OK; } },
		{ "save_of_a_new_object", [&]() { return store->save(data_object({}), "slot1/new"); } },
		{ "save_of_a_stored_object", [&]() { return store->save(saved_before, "slot1/other"); } },
		{ "read_of_a_value_that_refers_to_three", [&]() {
			 Variant read;
			 DeserializerBuffer in(value.data(), (int)value.size());
			 read.deserialize(&in);
			 return store->get_load_error();
		 } },
	};
	// A new holder is started for each case and lives to the end of the round, with no release in
	// between. The counter is reset each time, so the exact comparison fails if a second statement
	// of the same operation starts a wait of its own.
	for (const Case &c : cases) {
		sqlite_test::ToolHoldingLock tool_holding(db_file);
		ASSERT_TRUE(tool_holding.is_holding()) << c.name;
		client->waited_ms = 0;
		ReportCapture reports;
		EXPECT_EQ(c.run(), ERROR_QUERY_FAILED) << c.name;
		EXPECT_EQ(client->waited_ms, SQL_Client_SQLite::BUSY_TIMEOUT_MS) << c.name << ": one wait for the whole operation";
	}
	EXPECT_EQ(tool("SELECT id, path FROM objects ORDER BY id"),
			std::to_string(stored) + "|/slot1/quest\n" + std::to_string(holder_id) + "|/slot1/player\n" +
					std::to_string(saved_before->get_ID()) + "|/slot1/other\n")
			<< "nothing was stored beside them";

	// Once the database is free: a stored object and an absent one.
	client->waited_ms = 0;
	ReportCapture reports;
	// A success has to reset the error to OK, and an absence has to set its own. The calls
	// alternate so that an error left over from an earlier one would be noticed.
	EXPECT_FALSE(store->load("slot1/quest").is_null());
	EXPECT_EQ(store->get_load_error(), OK);
	EXPECT_TRUE(store->load("slot1/none").is_null());
	EXPECT_EQ(store->get_load_error(), ERR_DOES_NOT_EXIST);
	EXPECT_TRUE(store->load(9999).is_null());
	EXPECT_EQ(store->get_load_error(), ERR_DOES_NOT_EXIST);
	EXPECT_EQ(db->get_ID("slot1/none"), -1);
	EXPECT_EQ(db->get_lookup_error(), ERR_DOES_NOT_EXIST);
	EXPECT_EQ(db->get_ID("slot1/quest"), stored);
	EXPECT_EQ(db->get_lookup_error(), OK);
	EXPECT_EQ(db->get_path(9999), "");
	EXPECT_EQ(db->get_lookup_error(), ERR_DOES_NOT_EXIST);
	// None of these answers needed a wait, absent objects included.
	EXPECT_EQ(client->waited_ms, 0);
}

// The save of a scene holding an instance of a stored one reads the stored
// scene first: a database held by the sqlite3 tool past the wait answers its
// own failure, once waited; a scene no longer stored answers ERR_LINK_FAILED.
TEST_F(SqlDB, TheScanOfAnInstancedSceneAnswersTheDatabasesOwnFailure) {
	// The store needs the creation function before it can make a SceneNode by type name, both for
	// the instance below and when it reads the stored scene.
	store->register_type("SceneNode", SceneNode::_iapi_default_instance_func);
	IRef<SceneNode> statue = iref_from_new<SceneNode>(memnew(SceneNode(false)));
	statue->set_name("statue");
	ASSERT_EQ(store->save(IAPIRef(statue), "statue"), OK);
	IRef<SceneNode> hall = iref_from_new<SceneNode>(memnew(SceneNode(false)));
	hall->set_name("hall");
	ASSERT_EQ(store->save(IAPIRef(hall), "hall"), OK);
	// The id of the stored statue is passed as a creation parameter, which makes the copy an
	// instance of that scene. This is the link the later save of the hall has to follow.
	Table<String, Variant> params;
	params.set("instance_from", Variant(statue->get_ID()));
	IRef<SceneNode> copy = store->instance_type("SceneNode", params);
	ASSERT_FALSE(copy.is_null());
	copy->set_name("copy");
	hall->add_child(copy);
	copy->set_owner(hall);
	// The hall's data from before the child was added. Both failed saves must leave exactly this
	// in the row.
	const std::string stored = tool("SELECT hex(data) FROM objects WHERE path='/hall'");
	{
		sqlite_test::ToolHoldingLock holding(db_file);
		ASSERT_TRUE(holding.is_holding());
		client->waited_ms = 0;
		ReportCapture reports;
		EXPECT_EQ(store->save(IAPIRef(hall), "hall"), ERROR_QUERY_FAILED) << "the database was held, the scene is stored";
		EXPECT_EQ(client->waited_ms, SQL_Client_SQLite::BUSY_TIMEOUT_MS) << "one wait for the whole save";
	}
	EXPECT_EQ(tool("SELECT hex(data) FROM objects WHERE path='/hall'"), stored);
	// Only the row is deleted, while the statue object is still alive here. The save must fail all
	// the same, so the live object does not count as the stored scene.
	tool("DELETE FROM objects WHERE path='/statue'");
	{
		ReportCapture reports;
		EXPECT_EQ(store->save(IAPIRef(hall), "hall"), ERR_LINK_FAILED) << "the instanced scene is gone";
	}
	EXPECT_EQ(tool("SELECT hex(data) FROM objects WHERE path='/hall'"), stored);
}

TEST_F(SqlDB, TheInstanceCacheSharesOneLiveObjectPerStoredObjectOfACachedType) {
	expect_one_live_object_per_cached_row(store, 1);
}

// The class overrides the name it is stored under but not what is_type answers, so the two
// disagree. Such a row could not be turned back into the right object, and the save is refused
// before anything is written.
TEST_F(SqlDB, AnObjectThatIsNotOfItsStoredTypeIsRefused) {
	// Answers a stored type name that it does not claim to be.
	class Impostor : public IAPIData {
	public:
		String persist_as() const override { return "Mesh"; }
	};
	IAPIRef obj(memnew(Impostor));
	ReportCapture reports;
	EXPECT_EQ(store->save(obj, "mesh"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(reports.single(), "Condition ' !p_iapi->is_type( type ) ' failed. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(tool("SELECT count(*) FROM objects"), "0\n");
	// SQLite does not nest plain transactions, so this save would fail if the refused one had
	// begun a transaction without ending it.
	ASSERT_EQ(store->save(data_object({}), "next"), OK) << "no transaction was left open";
}

} // namespace
