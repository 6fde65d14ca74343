// Tests of the SQL client's and the SQL object database's script API from Lua, against real SQLite files in a temporary folder: bound values, the cursor, blobs, transactions, objects saved and loaded, script subclasses the engine queries through, and argument errors.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_test_support.h"

namespace {

using lua_test::ArgumentCase;
using lua_test::LuaTest;
using lua_test::run;

// The tables the SQL object database works on.
const char *const SCHEMA =
		"assert(c:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, "
		"creation_params BLOB, data BLOB)') == OK)\n"
		"assert(c:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)') == OK)\n";

class ScriptSQLTest : public LuaTest {
protected:
	TempFolder folder;

	void SetUp() override {
		LuaTest::SetUp();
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
	lua("c = SQL_Client_SQLite(db_path)\n"
		"assert(c:query('CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, size REAL, note TEXT)') == OK)\n"
		"-- every value is bound: a quote in a value is only a character\n"
		"assert(c:query('INSERT INTO t (name, size, note) VALUES (?, ?, ?)', { \"it's\", 1.5, Variant() }) == OK)\n"
		"first = c:get_last_insert_ID('t', 'id')\n"
		"assert(c:query('INSERT INTO t (name, size, note) VALUES (?, ?, ?)', { 'b', 2, 'x' }) == OK)\n"
		"assert(c:query('INSERT INTO t (name, size, note) VALUES (?, ?, ?)', { 'c', 3, 'y' }) == OK)\n"
		"local rows = {}\n"
		"assert(c:query('SELECT id, name, size, note FROM t WHERE size < ? ORDER BY id', { 2.5 }) == OK)\n"
		"while not c:cursor_is_at_end() do\n"
		"  local row = {}\n"
		"  for i = 0, 3 do\n"
		"    local err, v = c:cursor_get_column(i, nil)\n"
		"    row[#row + 1] = c:cursor_get_column_name(i) .. ':' .. c:cursor_get_column_type(i) .. '=' .. old_tostring(v)\n"
		"  end\n"
		"  rows[#rows + 1] = table.concat(row, ' ')\n"
		"  c:cursor_next()\n"
		"end\n"
		"result = first .. '|' .. c:get_last_insert_ID('t', 'id') .. '|' .. table.concat(rows, '|')");
	EXPECT_EQ(global("result"), "1|3|id:2=1 name:4=it's size:3=1.5 note:0=nil|id:2=2 name:4=b size:3=2 note:4=x");
	EXPECT_EQ(stored("SELECT name FROM t WHERE id=1"), "it's");
}

TEST_F(ScriptSQLTest, BlobsGoInAndComeBackByteForByte) {
	lua("c = SQL_Client_SQLite(db_path)\n"
		"assert(c:query('CREATE TABLE b (id INTEGER PRIMARY KEY, data BLOB)') == OK)\n"
		"-- a literal that the client makes from the bytes of a string (the count cut to them)\n"
		"literal = c:make_blob('\\0\\1\\255A', 100)\n"
		"assert(c:query('INSERT INTO b (data) VALUES (' .. literal .. ')') == OK)\n"
		"-- and a byte array bound as a value\n"
		"local v = Variant(Variant.BYTE_ARRAY, 3)\n"
		"v:array_set_byte(0, 7) v:array_set_byte(1, 0) v:array_set_byte(2, 200)\n"
		"assert(c:query('INSERT INTO b (data) VALUES (?)', { v }) == OK)\n"
		"local got = {}\n"
		"c:query('SELECT data FROM b ORDER BY id')\n"
		"while not c:cursor_is_at_end() do\n"
		"  local err, blob = c:cursor_get_column(0, nil)\n"
		"  local bytes = {}\n"
		"  for i = 0, blob:size() - 1 do bytes[#bytes + 1] = blob:array_get_byte(i) end\n"
		"  got[#got + 1] = old_tostring(blob:get_type() == Variant.BYTE_ARRAY) .. ':' .. table.concat(bytes, ',')\n"
		"  c:cursor_next()\n"
		"end\n"
		"result = table.concat(got, ' ') .. ' ' .. c:make_blob({ 1, 171, 300 }, 2) .. c:make_blob('', 5)");
	EXPECT_EQ(global("literal"), "x'0001FF41'");
	EXPECT_EQ(global("result"), "true:0,1,255,65 true:7,0,200 x'01AB'x''");
	EXPECT_EQ(stored("SELECT data FROM b WHERE id=2"), std::string("\x07\x00\xC8", 3));
}

TEST_F(ScriptSQLTest, TransactionsTakeEffectTogetherOrNotAtAll) {
	lua("c = SQL_Client_SQLite(db_path)\n"
		"c:query('CREATE TABLE t (n INTEGER)')\n"
		"assert(c:transaction_begin() == OK)\n"
		"c:query('INSERT INTO t VALUES (?)', { 1 })\n"
		"assert(c:transaction_cancel() == OK)\n"
		"assert(c:transaction_begin() == OK)\n"
		"c:query('INSERT INTO t VALUES (?)', { 2 }) c:query('INSERT INTO t VALUES (?)', { 3 })\n"
		"assert(c:transaction_end() == OK)\n"
		"c:query('SELECT SUM(n), COUNT(*) FROM t')\n"
		"local e1, sum = c:cursor_get_column(0, nil)\n"
		"local e2, count = c:cursor_get_column(1, nil)\n"
		"c:cursor_close()\n"
		"result = sum .. ',' .. count .. ',' .. old_tostring(c:cursor_is_at_end()) .. ',' .. c:get_custom_string(SQL_Client.CUSTOM_CURRENT_TIMESTAMP)\n"
		"tested = old_tostring(SQL_Client_SQLite:test(db_path))");
	EXPECT_EQ(global("result"), "5,2,true,current_timestamp");
	EXPECT_EQ(global("tested"), "true");
}

TEST_F(ScriptSQLTest, TheObjectDatabaseSavesAndLoadsAPropertyBag) {
	lua("c = SQL_Client_SQLite(db_path)\n");
	lua(SCHEMA);
	lua("db = IAPI_DB_SQL(c)\n"
		"local d = IAPIData()\n"
		"d:set('name', 'lighthouse') d:set('height', 42.5) d:set('lit', true)\n"
		"assert(db:save(d, 'maps//harbour/') == OK)\n"
		"local id = db:get_ID('/maps/harbour')\n"
		"local e = IAPIData()\n"
		"assert(db:load(e, id) == OK)\n"
		"local err, kind = db:get_type(id, '')\n"
		"local list = List_IAPI_DB__ListingElement_()\n"
		"assert(db:get_listing(list, IAPI_DB.LISTING_PATH, '/MAPS', false) == OK)\n"
		"local params = Table_String_Variant_()\n"
		"local params_err = db:get_creation_params(id, params)\n"
		"result = table.concat({ id, db:get_path(id), kind, e:get('name'), e:get('height'), old_tostring(e:get('lit')),\n"
		"  list:size(), list[0].path, params_err, params:size(), db:get_ID('/nothing'),\n"
		"  old_tostring(db:load(IAPIData(), 99) == ERR_DOES_NOT_EXIST) }, ' ')");
	EXPECT_EQ(global("result"), "1 /maps/harbour IAPIData lighthouse 42.5 true 1 /maps/harbour 0 0 -1 true");
	EXPECT_EQ(stored("SELECT type FROM objects WHERE path='/maps/harbour'"), "IAPIData");
}

// The database holds the client's Lua value: a client made in passing is
// not collected while the database uses it.
TEST_F(ScriptSQLTest, TheDatabaseKeepsItsClientAlive) {
	lua("c = SQL_Client_SQLite(db_path)\n");
	lua(SCHEMA);
	lua("c = nil\n"
		"db = IAPI_DB_SQL(SQL_Client_SQLite(db_path))\n"
		"for i = 1, 6 do collectgarbage('collect') end\n"
		"assert(db:save(IAPIData(), '/a') == OK)\n"
		"result = db:get_ID('/a')");
	EXPECT_EQ(global("result"), "1");
}

// The engine's database queries through a script's client: the statement and
// its bound values reach the script's query, and the cursor answers are the
// script's.
TEST_F(ScriptSQLTest, TheEngineQueriesThroughAScriptClient) {
	lua("heard = {}\n"
		"c = Lua__SQL_Client()\n"
		"c:tolua__set_instance({\n"
		"  query = function(self, statement, values)\n"
		"    heard[#heard + 1] = statement .. ' [' .. table.concat(values, ',') .. ']'\n"
		"    return OK\n"
		"  end,\n"
		"  cursor_is_at_end = function(self) return self.rows == 0 end,\n"
		"  cursor_next = function(self) self.rows = self.rows - 1 return self.rows > 0 end,\n"
		"  cursor_get_column = function(self, i, old) return OK, 'path' .. i end,\n"
		"  cursor_close = function(self) end,\n"
		"  rows = 1,\n"
		"})\n"
		"db = IAPI_DB_SQL(c)\n"
		"result = db:get_path(7) .. '|' .. table.concat(heard, '|')");
	EXPECT_EQ(global("result"), "path0|SELECT path FROM objects WHERE id=? [7]");
}

// A script subclass of the SQLite client extends its query through the base call.
TEST_F(ScriptSQLTest, AScriptSubclassOfTheSQLiteClientCallsItsBase) {
	lua("heard = {}\n"
		"c = Lua__SQL_Client_SQLite(db_path)\n"
		"c:tolua__set_instance({\n"
		"  query = function(self, statement, values)\n"
		"    heard[#heard + 1] = statement\n"
		"    return c:SQL_Client_SQLite__query(statement, values)\n"
		"  end,\n"
		"})\n"
		"c:query('CREATE TABLE t (n INTEGER)')\n"
		"c:query('INSERT INTO t VALUES (?)', { 41 })\n"
		"c:SQL_Client_SQLite__query('UPDATE t SET n = n + ?', { 1 })\n"
		"c:query('SELECT n FROM t')\n"
		"local err, n = c:SQL_Client_SQLite__cursor_get_column(0, nil)\n"
		"result = n .. ' ' .. #heard .. ' ' .. c:SQL_Client_SQLite__make_blob('\\16', 1)");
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
	};
	lua("c = Lua__SQL_Client_SQLite(db_path)\n"
		"c:query('CREATE TABLE t (n INTEGER)')");
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
	// Nothing reached the database.
	EXPECT_EQ(stored("SELECT COUNT(*) FROM t"), "0");
}

} // namespace
