// Tests of the SQL client's and the SQL object database's script API from Lua, against real SQLite files in a temporary folder: bound values, the cursor, blobs, transactions, objects saved and loaded, script subclasses the engine queries through, and argument errors.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "fileio/iapi_data.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;
using lua_test::LuaTest;
using lua_test::run;

// The tables the SQL object database works on.
const char *const SCHEMA =
		R"(assert(c:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, creation_params BLOB, data BLOB)') == OK)
assert(c:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)') == OK))";

class ScriptSQLTest : public LuaTest {
protected:
	TempFolder folder;

	void SetUp() override {
		LuaTest::SetUp();
		// The store saves only what it can make again, as the program's does.
		register_once("IAPIData", IAPIData::instance_func);
		lua_pushstring(L, (folder / "test.db").c_str());
		lua_setglobal(L, "db_path");
	}
	void TearDown() override {
		lua("c = nil db = nil");
		collect();
		LuaTest::TearDown();
	}

	// One column of one row, as the sqlite3 library reads the file.
	std::string stored(const std::string &p_sql) {
		sqlite3 *db = nullptr;
		std::string value = "(none)";
		if (sqlite3_open((folder / "test.db").c_str(), &db) != SQLITE_OK) {
			return value;
		}
		sqlite3_stmt *statement = nullptr;
		if (sqlite3_prepare_v2(db, p_sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
				sqlite3_step(statement) == SQLITE_ROW) {
			const void *bytes = sqlite3_column_blob(statement, 0);
			value = bytes ? std::string((const char *)bytes, (size_t)sqlite3_column_bytes(statement, 0)) : "(null)";
		}
		sqlite3_finalize(statement);
		sqlite3_close(db);
		return value;
	}
};

TEST_F(ScriptSQLTest, BoundValuesAndTheCursorLoop) {
	lua(lua_fixture("lua/bindings/script_api_db/bound_values_and_the_cursor_loop.lua"));
	EXPECT_EQ(global("result"), "1|3|id:2=1 name:4=it's size:3=1.5 note:0=nil|id:2=2 name:4=b size:3=2 note:4=x");
	EXPECT_EQ(stored("SELECT name FROM t WHERE id=1"), "it's");
}

TEST_F(ScriptSQLTest, BlobsGoInAndComeBackByteForByte) {
	lua(lua_fixture("lua/bindings/script_api_db/blobs_go_in_and_come_back_byte_for_byte.lua"));
	EXPECT_EQ(global("literal"), "x'0001FF41'");
	EXPECT_EQ(global("result"), "true:0,1,255,65 true:7,0,200 x'01AB'x''");
	EXPECT_EQ(stored("SELECT data FROM b WHERE id=2"), std::string("\x07\x00\xC8", 3));
}

TEST_F(ScriptSQLTest, TransactionsTakeEffectTogetherOrNotAtAll) {
	lua(lua_fixture("lua/bindings/script_api_db/transactions_take_effect_together_or_not_at_all.lua"));
	EXPECT_EQ(global("result"), "5,2,true,current_timestamp");
	EXPECT_EQ(global("tested"), "true");
}

TEST_F(ScriptSQLTest, TheObjectDatabaseSavesAndLoadsAPropertyBag) {
	lua("c = SQL_Client_SQLite(db_path)\n");
	lua(SCHEMA);
	lua(lua_fixture("lua/bindings/script_api_db/the_object_database_saves_and_loads_a_property_bag.lua"));
	EXPECT_EQ(global("result"), "1 /maps/harbour IAPIData lighthouse 42.5 true 1 /maps/harbour 0 0 -1 true");
	EXPECT_EQ(stored("SELECT type FROM objects WHERE path='/maps/harbour'"), "IAPIData");
}

// The database holds the client's Lua value: a client made in passing is
// not collected while the database uses it.
TEST_F(ScriptSQLTest, TheDatabaseKeepsItsClientAlive) {
	lua("c = SQL_Client_SQLite(db_path)\n");
	lua(SCHEMA);
	lua(lua_fixture("lua/bindings/script_api_db/the_database_keeps_its_client_alive.lua"));
	EXPECT_EQ(global("result"), "1");
}

// The engine's database queries through a script's client: the statement and
// its bound values reach the script's query, and the cursor answers are the
// script's.
TEST_F(ScriptSQLTest, TheEngineQueriesThroughAScriptClient) {
	lua(lua_fixture("lua/bindings/script_api_db/the_engine_queries_through_a_script_client.lua"));
	EXPECT_EQ(global("result"), "path0|SELECT path FROM objects WHERE id=? [7]");
}

// A script subclass of the SQLite client extends its query through the base call.
TEST_F(ScriptSQLTest, AScriptSubclassOfTheSQLiteClientCallsItsBase) {
	lua(lua_fixture("lua/bindings/script_api_db/a_script_subclass_of_the_sqlite_client_calls_its_base.lua"));
	EXPECT_EQ(global("result"), "42 3 x'10'");
}

TEST_F(ScriptSQLTest, BadArgumentsRaiseBeforeAnythingRuns) {
	const ArgumentCase cases[] = {
		{ "c:query('INSERT INTO t VALUES (?)', 5)", "error in function 'query'.\n     argument #3 is 'number'; 'table' expected." },
		{ "c:query('INSERT INTO t VALUES (?)', { print })", "error in function 'query'.\n     argument #3 is array of 'table'; array of 'Variant' expected." },
		{ "c:query({})", "error in function 'query'.\n     argument #2 is 'table'; 'string' expected." },
		{ "c:query('SELECT 1', {}, 1)", "error in function 'query'.\n     argument #4 is 'number'; '[no object]' expected." },
		{ "SQL_Client.query(nil, 'SELECT 1')", "invalid 'self' in function 'query'" },
		{ "c:make_blob(12, 1)", "error in function 'make_blob'.\n     argument #2 is 'number'; 'string or table' expected." },
		{ "c:make_blob({ 1, 'x' }, 2)", "error in function 'make_blob'.\n     argument #2 is array of 'table'; array of 'number' expected." },
		{ "c:make_blob('ab')", "error in function 'make_blob'.\n     argument #3 is '[no object]'; 'number' expected." },
		{ "c:SQL_Client_SQLite__query('SELECT 1', { coroutine.create(function() end) })",
				"error in function 'SQL_Client_SQLite__query'.\n     argument #3 is array of 'table'; array of 'Variant' expected." },
		{ "c:SQL_Client_SQLite__make_blob(true, 1)",
				"error in function 'SQL_Client_SQLite__make_blob'.\n     argument #2 is 'boolean'; 'string or table' expected." },
		{ "IAPI_DB_SQL('client')", "error in function 'new'.\n     argument #2 is 'string'; 'SQL_Client' expected." },
		{ "Lua__IAPI_DB_SQL:new_local(c, c)", "error in function 'new'.\n     argument #3 is 'Lua__SQL_Client_SQLite'; '[no object]' expected." },
		// A value that cannot be converted whole: a table 101 levels deep, and one holding itself.
		{ "c:query('INSERT INTO t VALUES (?)', { deep })",
				"table nested deeper than 100 levels: argument #3 in function 'query'" },
		{ "c:SQL_Client_SQLite__query('INSERT INTO t VALUES (?)', { 1, loop })",
				"table holding itself, so nested deeper than 100 levels: argument #3 in function 'SQL_Client_SQLite__query'" },
	};
	lua(R"(c = Lua__SQL_Client_SQLite(db_path)
c:query('CREATE TABLE t (n INTEGER)')
deep = {} local t = deep for i = 2, 101 do t[1] = {} t = t[1] end t[1] = 1
loop = {} loop[1] = loop)");
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
	// Nothing reached the database.
	EXPECT_EQ(stored("SELECT COUNT(*) FROM t"), "0");
}

} // namespace
