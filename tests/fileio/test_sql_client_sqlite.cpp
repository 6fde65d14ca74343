// The SQLite client on a real database file in a temporary folder, checked with the sqlite3 tool and a second connection.
#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fileio/sql_client_sqlite.h"
#include "fileio/sqlite_test_helpers.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/variant_arrays.h"

using sqlite_test::OtherConnection;
using sqlite_test::WaitCountingClient;
using test_support::byte_array;
using test_support::path_exists;
using test_support::ReportCapture;
using test_support::run_tool;
using test_support::sqlite3_tool;
using test_support::TempFolder;

namespace {

// Runs SQL_Client_SQLite on a real database file and compares what it stores, reads and reports
// with what the sqlite3 tool or a second connection finds in the same file. The fixture has the
// tool create table t before each test; the test then queries through the client, walks its cursor
// and reads the file back. Besides returned errors and captured reports, many tests count this
// process's open handles on the file, which shows whether the client has let its connection go.
// The lock tests use a client that counts its waits and can release the other side's lock at a
// chosen one.
std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

// The way back from text(): decodes UTF-8, so that an accented or Japanese letter is one character
// of the String and not several.
String str(const std::string &p_text) {
	String s;
	s.parse_utf8(p_text.c_str());
	return s;
}

// How many of this process's open files are the database file. Only while no
// other connection of this process uses the file: SQLite then keeps closed
// handles open, so as not to drop that connection's locks.
int open_handles(const std::string &p_file) {
	int count = 0;
	DIR *d = opendir("/proc/self/fd");
	if (!d) {
		// A count that no test expects, so an unreadable /proc makes the check fail rather than
		// pass as "no handles".
		return -1;
	}
	while (struct dirent *e = readdir(d)) {
		std::string link = std::string("/proc/self/fd/") + e->d_name;
		char target[PATH_MAX];
		// readlink adds no terminating 0, so one byte of the buffer is held back for the 0 written
		// below.
		ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
		if (n > 0) {
			target[n] = 0;
			// Only the exact path counts: a journal or WAL file beside the database has a longer
			// name and is not taken for it. The path must be given as the system resolves it,
			// without symbolic links.
			if (p_file == target) {
				count++;
			}
		}
	}
	closedir(d);
	return count;
}

// Collects the values in the order written, which is the order in which they are bound to the "?"
// marks.
Vector<Variant> values(std::initializer_list<Variant> p_values) {
	Vector<Variant> v;
	for (const Variant &x : p_values) {
		v.push_back(x);
	}
	return v;
}

// Copies the array into a std::vector, which EXPECT_EQ can compare as a whole and print when it
// differs.
std::vector<uint8_t> bytes_of(const Variant &p_value) {
	DVector<uint8_t> array = p_value.get_byte_array();
	std::vector<uint8_t> b;
	for (int i = 0; i < array.size(); i++) {
		b.push_back(array.get(i));
	}
	return b;
}

// Reads one column that is expected to succeed. A failure is recorded here with the column's
// number, and the test goes on with whatever the Variant then holds.
Variant column(SQL_Client &p_client, int p_column) {
	Variant v;
	EXPECT_EQ(p_client.cursor_get_column(p_column, v), OK) << "column " << p_column;
	return v;
}

// The row the second connection writes while it holds the database.
const char *const LOCKED_WRITE = "INSERT INTO t(i) VALUES (99)";

// A case of a query's text: its name, the text, and the rows the tool reads
// from t once the query has run or been refused.
struct QueryText {
	const char *name;
	const char *text;
	// The tool's output exactly as printed: columns parted by "|", one newline after each row, and
	// an empty text for no rows.
	const char *rows;
};

class SQLClientTest : public ::testing::Test {
protected:
	TempFolder folder;
	std::string db_path;

	// Table t has a column for each kind of value. Column n is declared without a type, so SQLite
	// converts nothing that is put into it and typeof() tells what was really bound.
	void SetUp() override {
		db_path = folder / "objects.db";
		// The file is made by the tool, as a user of the engine would make it.
		sqlite3_tool(db_path, "CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n);");
		ASSERT_TRUE(path_exists(db_path));
	}
	String path() const { return String(db_path.c_str()); }
	// Each call works through a connection of its own, so it sees what is committed in the file
	// and nothing that the client still holds in a transaction.
	std::string tool(const std::string &p_sql) const { return sqlite3_tool(db_path, p_sql); }
};

} // namespace

/* Statements and bound values */

TEST_F(SQLClientTest, BoundValuesAreStoredAsTheSqlite3ToolReadsThem) {
	SQL_Client_SQLite client(path());
	// Both kinds of quotes, a semicolon and letters outside ASCII: each would break the statement
	// or the stored text if the value were pasted into the SQL or wrongly encoded.
	String quoted = str(u8"it's \"quoted\"; caf\u00e9 \u65e5\u672c");
	Error err = client.query("INSERT INTO t (i, r, s, b, n) VALUES (?, ?, ?, ?, ?)",
			values({ Variant(42), Variant(2.5), Variant(quoted), byte_array({ 0, 171, 255 }), Variant() }));
	EXPECT_EQ(err, OK);
	// hex() makes the blob printable, its 0 byte included: 0, 171, 255 becomes 00ABFF. typeof() is
	// needed for n because the tool prints NULL and an empty text alike, as nothing.
	EXPECT_EQ(tool("SELECT i, r, s, hex(b), typeof(n) FROM t;"),
			std::string(u8"42|2.5|it's \"quoted\"; caf\u00e9 \u65e5\u672c|00ABFF|null\n"));
}

TEST_F(SQLClientTest, ValuesNeverBecomePartOfTheStatement) {
	SQL_Client_SQLite client(path());
	// Pasted between quotes, this text would close the literal and drop the table. Bound, it is
	// stored, compared and read back as ordinary characters.
	const char *hostile = "x'); DROP TABLE t; --";
	EXPECT_EQ(client.query("INSERT INTO t (s) VALUES (?)", values({ Variant(hostile) })), OK);
	EXPECT_EQ(client.query("SELECT s FROM t WHERE s = ?", values({ Variant(hostile) })), OK);
	ASSERT_FALSE(client.cursor_is_at_end());
	EXPECT_EQ(text(column(client, 0).get_string()), hostile);
	// The count proves two things at once: table t still exists, and exactly one row went in.
	EXPECT_EQ(tool("SELECT count(*) FROM t;"), "1\n");
}

TEST_F(SQLClientTest, ReadsEveryStorageClassWrittenByTheTool) {
	tool(u8"INSERT INTO t VALUES (-7, 0.125, 'caf\u00e9 \u65e5\u672c', X'00AB', NULL);");
	SQL_Client_SQLite client(path());
	ASSERT_EQ(client.query("SELECT i, r, s, b, n FROM t"), OK);
	ASSERT_FALSE(client.cursor_is_at_end());

	// In the order of the SELECT list, so that index c means the same column in both arrays and in
	// the cursor.
	const Variant::Type types[] = { Variant::INT, Variant::REAL, Variant::STRING, Variant::BYTE_ARRAY, Variant::NIL };
	const char *names[] = { "i", "r", "s", "b", "n" };
	for (int c = 0; c < 5; c++) {
		// The type is asked for in two ways, from the cursor without reading the value and from
		// the Variant that was read, and both have to agree.
		EXPECT_EQ(client.cursor_get_column_type(c), types[c]) << "column " << c;
		EXPECT_EQ(column(client, c).get_type(), types[c]) << "column " << c;
		EXPECT_EQ(text(client.cursor_get_column_name(c)), names[c]) << "column " << c;
	}
	EXPECT_EQ(column(client, 0).get_int(), -7);
	EXPECT_EQ(column(client, 1).get_real(), 0.125);
	String s = column(client, 2).get_string();
	std::vector<int> chars;
	for (int i = 0; i < s.length(); i++) {
		chars.push_back((int)s[i]);
	}
	// Compared by character code rather than as UTF-8: the accented letter is the single code 0xE9
	// although the file holds two bytes for it, and the two Japanese letters take three bytes
	// each.
	EXPECT_EQ(chars, std::vector<int>({ 'c', 'a', 'f', 0xE9, ' ', 0x65E5, 0x672C }));
	EXPECT_EQ(bytes_of(column(client, 3)), std::vector<uint8_t>({ 0x00, 0xAB }));
	// The table has one row, so the first step already passes the end. That is a normal end: false
	// is returned, and the cursor's error stays OK.
	EXPECT_FALSE(client.cursor_next());
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_EQ(client.cursor_get_error(), OK);
}

// A game's own text that holds a 0 reads as SQLite's own text functions
// read it, up to its first 0 (the tool's length() counts that far), answer
// OK. Only the object store's reads of its own rows take the 0 as damage.
TEST_F(SQLClientTest, ATextHoldingAZeroReadsUpToItsFirstZero) {
	// The bytes are "bc", a 0 and "de". Stored through a cast, they are a text of which only "bc"
	// is to be read.
	tool("INSERT INTO t (s) VALUES (CAST(x'6263006465' AS TEXT));");
	// A 0 in the middle, made by an operator and by a cast, a 0 at the end, a text that is nothing
	// but a 0, and the stored one. The expected texts are "a", "a", "a", "" and "bc".
	const char *expressions[] = { "'a' || char(0) || 'b'", "CAST(x'610062' AS TEXT)", "CAST(x'6100' AS TEXT)",
		"CAST(x'00' AS TEXT)", "(SELECT s FROM t)" };
	SQL_Client_SQLite client(path());
	for (const char *e : expressions) {
		std::string select = std::string("SELECT ") + e;
		// The expected length comes from SQLite itself and ends in the tool's newline, which is
		// why a newline is added to the client's figure before the comparison.
		std::string length = tool("SELECT length(" + std::string(e) + ");");
		std::string shown = tool("SELECT substr(" + std::string(e) + ", 1, length(" + e + "));");
		ASSERT_EQ(client.query(str(select)), OK) << e;
		ReportCapture reports;
		Variant v;
		EXPECT_EQ(client.cursor_get_column(0, v), OK) << e;
		EXPECT_EQ(v.get_type(), Variant::STRING) << e;
		EXPECT_EQ(std::to_string(v.get_string().length()) + "\n", length) << e;
		EXPECT_EQ(text(v.get_string()) + "\n", shown) << e;
		EXPECT_TRUE(reports.texts().empty()) << e;
		{
			// For as long as this object lives, the client's reads count as the object store's,
			// and the very column that was just read with OK is refused as corrupt.
			SQL_Client::StoredRowRead own_row(&client);
			EXPECT_EQ(client.cursor_get_column(0, v), ERR_FILE_CORRUPT) << e << ", read as the object store's row";
		}
		// The guard's end restores the ordinary reading, and the refusal has not moved or closed
		// the cursor.
		EXPECT_EQ(client.cursor_get_column(0, v), OK) << e << ", once the store's read is over";
	}
}

TEST_F(SQLClientTest, AnEmptyBlobReadsAsNil) {
	tool("INSERT INTO t (b) VALUES (X'');");
	SQL_Client_SQLite client(path());
	ASSERT_EQ(client.query("SELECT b FROM t"), OK);
	ReportCapture reports;
	// Starts out holding a byte, so that nil below must have been written by the call and is not
	// just the Variant's first state.
	Variant v = byte_array({ 1 });
	EXPECT_EQ(client.cursor_get_column(0, v), OK);
	EXPECT_TRUE(v.is_nil());
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(SQLClientTest, SelectsAreRecognisedWhateverTheirCaseAndLeadingSpace) {
	tool("INSERT INTO t (i) VALUES (1);");
	// Being recognised matters because a select keeps its rows for the cursor, while any other
	// text has its rows dropped. A select taken for a command would be at its end at once.
	const char *const statements[] = { "select i from t", "  \n\tSELECT i FROM t", "SeLeCt i fRoM t  " };
	SQL_Client_SQLite client(path());
	for (const char *s : statements) {
		// Each round starts while the cursor of the round before is still on its row, and the
		// query replaces it.
		ASSERT_EQ(client.query(s), OK) << s;
		EXPECT_FALSE(client.cursor_is_at_end()) << s;
		EXPECT_EQ(column(client, 0).get_int(), 1) << s;
	}
}

TEST_F(SQLClientTest, ASelectWithoutRowsIsAtItsEndAtOnce) {
	SQL_Client_SQLite client(path());
	// The query itself steps to the first row. With none to step to, the cursor is at its end
	// without a call of cursor_next, and the connection is closed as well.
	EXPECT_EQ(client.query("SELECT i FROM t WHERE i = ?", values({ Variant(5) })), OK);
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_FALSE(client.cursor_next());
	EXPECT_EQ(client.cursor_get_error(), OK);
	EXPECT_EQ(open_handles(db_path), 0);
}

TEST_F(SQLClientTest, TheFileIsOpenOnlyWhileAStatementOrCursorNeedsIt) {
	tool("INSERT INTO t (i) VALUES (1); INSERT INTO t (i) VALUES (2);");
	SQL_Client_SQLite client(path());
	EXPECT_EQ(open_handles(db_path), 0) << "construction opens nothing";
	ASSERT_EQ(client.query("UPDATE t SET r = 1.5"), OK);
	EXPECT_EQ(open_handles(db_path), 0) << "after a command";
	ASSERT_EQ(client.query("SELECT i FROM t ORDER BY i"), OK);
	EXPECT_EQ(open_handles(db_path), 1) << "while the cursor has rows";
	EXPECT_EQ(column(client, 0).get_int(), 1);
	ASSERT_TRUE(client.cursor_next());
	EXPECT_EQ(column(client, 0).get_int(), 2);
	// Stepping past the second and last row is what closes the connection, so a loop that reads to
	// the end needs no cursor_close.
	EXPECT_FALSE(client.cursor_next());
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_EQ(open_handles(db_path), 0) << "after the last row";
}

TEST_F(SQLClientTest, ClosingTheCursorKeepsTheConnectionUntilTheNextQuery) {
	tool("INSERT INTO t (i) VALUES (1);");
	SQL_Client_SQLite client(path());
	ASSERT_EQ(client.query("SELECT i FROM t"), OK);
	// Ends the statement only. The connection stays open, as the handle count of 1 shows, until
	// another query takes its place.
	client.cursor_close();
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_EQ(open_handles(db_path), 1);
	ReportCapture reports;
	// Given a value first, to show that a failed read sets the Variant to nil instead of leaving
	// old data in it.
	Variant v = Variant(3);
	EXPECT_EQ(client.cursor_get_column(0, v), ERR_UNCONFIGURED);
	EXPECT_TRUE(v.is_nil());
	// The report names the statement and not the connection: db is still open at this point. A
	// client that has not run a query yet reports "!db" for the same call.
	EXPECT_EQ(reports.single(), "Condition ' !statement ' failed. returned: ERR_UNCONFIGURED");
	// The kept connection is closed by this command in passing, so the count goes from 1 to 0.
	EXPECT_EQ(client.query("UPDATE t SET i = 2"), OK);
	EXPECT_EQ(open_handles(db_path), 0);
}

TEST_F(SQLClientTest, AQueryEndsTheCursorBeforeIt) {
	tool("INSERT INTO t (i) VALUES (1); INSERT INTO t (i) VALUES (2);");
	SQL_Client_SQLite client(path());
	ASSERT_EQ(client.query("SELECT i FROM t ORDER BY i"), OK);
	// Two rows of the first select are pending when this runs. The column name and the single row
	// that follow belong to the new select alone.
	ASSERT_EQ(client.query("SELECT s FROM t WHERE i = 2"), OK);
	EXPECT_EQ(text(client.cursor_get_column_name(0)), "s");
	EXPECT_FALSE(client.cursor_next());
	EXPECT_EQ(open_handles(db_path), 0);
}

TEST_F(SQLClientTest, TheLastInsertIdIsTheRowIdOfTheLatestInsert) {
	SQL_Client_SQLite client(path());
	// The answer for a client that has not inserted anything yet. The rows that other connections
	// insert do not change it.
	EXPECT_EQ(client.get_last_insert_ID("t", "rowid"), -1);
	tool("INSERT INTO t (i) VALUES (10); INSERT INTO t (i) VALUES (11);");
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(12) })), OK);
	// The tool's rows took ids 1 and 2, so this insert is row 3: the id comes from SQLite and is
	// not a count of this client's own inserts.
	EXPECT_EQ(client.get_last_insert_ID("t", "rowid"), 3);
	ASSERT_EQ(client.query("SELECT i FROM t"), OK);
	ASSERT_EQ(client.query("UPDATE t SET i = 0"), OK);
	// Two empty names give the same answer as "t" and "rowid": the id does not depend on the names
	// passed.
	EXPECT_EQ(client.get_last_insert_ID("", ""), 3) << "selects and other commands leave it";
	// Lower case and leading blanks must not hide the insert, or the id would stay at 3.
	ASSERT_EQ(client.query("  insert into t (i) values (13)"), OK);
	EXPECT_EQ(client.get_last_insert_ID("t", "rowid"), 4);
	EXPECT_EQ(tool("SELECT rowid FROM t WHERE i = 13;"), "4\n");
}

TEST_F(SQLClientTest, AScriptWithoutValuesRunsEveryStatement) {
	SQL_Client_SQLite client(path());
	// A text without values may hold several statements, and all of them run in order. The two
	// inserts rely on the table made by the first.
	EXPECT_EQ(client.query("CREATE TABLE a (x); INSERT INTO a VALUES (1); INSERT INTO a VALUES (2);"), OK);
	EXPECT_EQ(tool("SELECT count(*) FROM a;"), "2\n");
}

TEST_F(SQLClientTest, ValuesBelongToExactlyOneStatement) {
	// A comment before the second statement hides it from no one.
	const char *const texts[] = {
		"INSERT INTO t (i) VALUES (?); DROP TABLE t",
		"INSERT INTO t (i) VALUES (?); -- a note\nDROP TABLE t",
		"INSERT INTO t (i) VALUES (?); /* a note; */ ; DROP TABLE t; -- last",
	};
	SQL_Client_SQLite client(path());
	// The three texts hide their second statement in different ways: directly after the semicolon,
	// behind a line comment, and behind a block comment that holds a semicolon and is followed by
	// an empty statement.
	for (const char *text : texts) {
		ReportCapture reports;
		EXPECT_EQ(client.query(text, values({ Variant(1) })), ERROR_QUERY_FAILED) << text;
		EXPECT_EQ(reports.single(), "Values are bound to one statement only.") << text;
		// The refusal has to come before the first statement is run: a count of 1 would mean that
		// the insert had gone in before the second one was noticed.
		EXPECT_EQ(tool("SELECT count(*) FROM t;"), "0\n") << text << ": nothing ran";
		EXPECT_EQ(open_handles(db_path), 0) << text;
	}
}

TEST_F(SQLClientTest, AValueCountThatDiffersFromTheParametersIsRefused) {
	SQL_Client_SQLite client(path());
	// One value too few and one too many for the two "?" marks. SQLite would bind NULL for a mark
	// without a value, so the difference has to be found by counting.
	const std::vector<Vector<Variant> > cases = { values({ Variant(1) }), values({ Variant(1), Variant(2), Variant(3) }) };
	for (const Vector<Variant> &v : cases) {
		ReportCapture reports;
		EXPECT_EQ(client.query("INSERT INTO t (i, r) VALUES (?, ?)", v), ERROR_QUERY_FAILED) << v.size() << " values";
		// Read before the select below runs, because that one fails the same check and adds a
		// second report of its own.
		EXPECT_EQ(reports.single(),
				"Condition ' p_values.size() != sqlite3_bind_parameter_count(p_statement) ' failed. returned: ERROR_QUERY_FAILED");
		EXPECT_EQ(client.query("SELECT i FROM t WHERE i = ? AND r = ?", v), ERROR_QUERY_FAILED) << v.size() << " values";
		EXPECT_TRUE(client.cursor_is_at_end());
	}
	EXPECT_EQ(tool("SELECT count(*) FROM t;"), "0\n");
}

TEST_F(SQLClientTest, AValueOfAKindSqlCannotHoldIsRefused) {
	SQL_Client_SQLite client(path());
	ReportCapture reports;
	// A Vector3 is none of the kinds SQLite stores. It is refused, not turned into a text or NULL,
	// and no row is written.
	EXPECT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(Vector3()) })), ERROR_QUERY_FAILED);
	EXPECT_EQ(reports.single(), "A value of this type cannot be bound to an SQL statement.");
	EXPECT_EQ(tool("SELECT count(*) FROM t;"), "0\n");
}

// A command's text as the sqlite3 tool runs it: every statement in turn, each
// to its end (rows are read and dropped), until the first one SQLite fails.
// The tool runs each text on a copy of the same fresh file and is the model of
// what stays in it and of whether the query answers an error. A text with a
// "?" (one statement: values belong to exactly one) also runs bound, beside
// the tool running the value written out in its place.
TEST_F(SQLClientTest, ACommandRunsEveryStatementToItsEndAsTheSqlite3ToolDoes) {
	ProcessResult tool_found;
	// Only finds out whether the tool can be started. Without it there is no model to compare
	// with, so the test is skipped and not failed.
	run_tool({ "sqlite3", "-version" }, "", &tool_found);
	if (tool_found == PROCESS_NOT_STARTED) {
		GTEST_SKIP() << "the sqlite3 tool (Debian's sqlite3) is not installed";
	}
	struct CommandText {
		const char *name;
		const char *text; // at most one "?", for the value
		int value;
		// SQLite's message when the tool fails the text; the rows it leaves are the model either way.
		const char *message;
		int last_insert_id; // of the client, for a text that begins with "insert"
	};
	const CommandText cases[] = {
		{ "wal_journal_mode", "PRAGMA journal_mode=WAL", 0, "", -1 },
		{ "wal_journal_mode_then_insert", "PRAGMA journal_mode = wal; INSERT INTO t VALUES (4)", 0, "", -1 },
		{ "insert_returning", "INSERT INTO t VALUES (?) RETURNING x", 1, "", 1 },
		{ "insert_returning_rows", "insert into t values (?), (2), (3) returning x, rowid", 1, "", 3 },
		{ "select_between_inserts", "INSERT INTO t VALUES (1); SELECT 1; INSERT INTO u VALUES (2)", 0, "", 1 },
		{ "values_between_inserts", "INSERT INTO t VALUES (1); VALUES (1), (2); INSERT INTO u VALUES (2)", 0, "", 1 },
		{ "with_select", "WITH a AS (SELECT ?) SELECT * FROM a", 1, "", -1 },
		{ "with_insert_of_rows",
				"WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?) INSERT INTO t SELECT k FROM n", 3,
				"", -1 },
		{ "user_version", "PRAGMA user_version", 0, "", -1 },
		{ "user_version_then_insert", "PRAGMA user_version; INSERT INTO t VALUES (3)", 0, "", -1 },
		{ "user_version_set_read_and_insert", "PRAGMA user_version = 7; PRAGMA user_version; INSERT INTO u VALUES (4);", 0,
				"", -1 },
		{ "delete_returning_between_inserts",
				"INSERT INTO t VALUES (1), (2); DELETE FROM t WHERE x = 1 RETURNING x; INSERT INTO u VALUES (5)", 0, "", 1 },
		{ "explained_insert", "EXPLAIN INSERT INTO t VALUES (1); INSERT INTO u VALUES (2)", 0, "", -1 },
		{ "trailing_semicolons_and_comments", "INSERT INTO t VALUES (?);;; -- done\n/* and so */", 5, "", 1 },
		{ "a_comment_with_semicolons_after", "INSERT INTO t VALUES (?); /* a note; and; so */ -- ; last", 9, "", 1 },
		{ "leading_comments_and_semicolons", "-- first\n/* then */ ;; INSERT INTO t VALUES (?)", 6, "", -1 },
		{ "nothing_but_a_comment", "-- nothing to run", 0, "", -1 },
		{ "second_statement_refused",
				"INSERT INTO t VALUES (1); INSERT INTO nosuch VALUES (2); INSERT INTO u VALUES (3)", 0,
				"no such table: nosuch", -1 },
		{ "second_statement_fails", "INSERT INTO u VALUES (1); INSERT INTO u VALUES (1); INSERT INTO t VALUES (2)", 0,
				"UNIQUE constraint failed: u.x", -1 },
		{ "a_row_then_a_failure",
				"INSERT INTO t VALUES (1); WITH n(k) AS (VALUES (1), (-9223372036854775808)) SELECT abs(k) FROM n; "
				"INSERT INTO u VALUES (2)",
				0, "integer overflow", -1 },
		{ "returning_then_a_failure", "INSERT INTO u VALUES (8) RETURNING x; INSERT INTO u VALUES (8)", 0,
				"UNIQUE constraint failed: u.x", -1 },
	};
	const std::string fresh = folder / "fresh.db";
	// The template for every run. The UNIQUE column of u lets a second equal insert be accepted by
	// the parser and fail only when it is run.
	sqlite3_tool(fresh, "CREATE TABLE t (x); CREATE TABLE u (x UNIQUE);");
	const std::string client_db = folder / "client.db";
	const std::string tool_db = folder / "tool.db";
	// What a file holds once its connections are closed, read by the tool.
	auto contents = [](const std::string &p_db) {
		return sqlite3_tool(p_db,
				"SELECT 't', x FROM t ORDER BY rowid; SELECT 'u', x FROM u ORDER BY rowid; PRAGMA journal_mode; PRAGMA user_version;");
	};
	for (const CommandText &c : cases) {
		std::string text = c.text;
		size_t mark = text.find('?');
		std::string written_out = text;
		if (mark != std::string::npos) {
			// Puts the number where the mark was: "VALUES (?)" with the value 5 becomes "VALUES
			// (5)" for the tool and for the unbound form.
			written_out.replace(mark, 1, std::to_string(c.value));
		}
		struct Form {
			const char *name;
			std::string text;
			Vector<Variant> values;
		};
		// Every text runs with its value written out, and only those with a mark run a second time
		// with the value bound. Both forms are held to the same expectations.
		std::vector<Form> forms = { { "unbound", written_out, Vector<Variant>() } };
		if (mark != std::string::npos) {
			forms.push_back({ "bound", text, values({ Variant(c.value) }) });
		}
		for (const Form &f : forms) {
			const std::string name = std::string(c.name) + " (" + f.name + ")";
			// Both files start again from the same template. Leftover -wal and -shm files have to
			// go first, since SQLite could otherwise apply an earlier run's log to the new copy.
			for (const std::string &db : { client_db, tool_db }) {
				std::filesystem::remove(db + "-wal");
				std::filesystem::remove(db + "-shm");
				std::filesystem::copy_file(fresh, db, std::filesystem::copy_options::overwrite_existing);
			}
			// On its input with -bail, the tool stops at the first statement that fails, and says so in its status.
			ProcessResult tool_result;
			run_tool({ "sqlite3", "-batch", "-bail", tool_db }, written_out + "\n", &tool_result);
			ASSERT_NE(tool_result, PROCESS_NOT_STARTED) << name;
			// The tool's exit status sets the expectation, so the table states no result of its
			// own for a text, just the message.
			const Error expected = tool_result == PROCESS_SUCCEEDED ? OK : ERROR_QUERY_FAILED;

			// A new client for each run, so that the last insert id starts at -1 again.
			SQL_Client_SQLite client(str(client_db));
			ReportCapture reports;
			EXPECT_EQ(client.query(str(f.text), f.values), expected) << name;
			// A failure gives two reports in this order: SQLite's own message, then the client's
			// check of the result code. A success gives none.
			const std::vector<std::string> expected_reports = expected == OK ? std::vector<std::string>() :
				std::vector<std::string>({ c.message, "Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED" });
			EXPECT_EQ(reports.texts(), expected_reports) << name;
			// Even a text that yields rows, such as the WITH or a RETURNING, leaves no cursor
			// here: its rows are read and dropped.
			EXPECT_TRUE(client.cursor_is_at_end()) << name;
			EXPECT_EQ(open_handles(client_db), 0) << name << ": no connection is left open";
			EXPECT_EQ(client.get_last_insert_ID("", ""), c.last_insert_id) << name;
			// This holds for failing texts as well: statements before the failing one keep their
			// effect, and those after it do not run. For second_statement_refused both files hold
			// the 1 in t and nothing in u.
			EXPECT_EQ(contents(client_db), contents(tool_db)) << name;
		}
	}
}

/* Failures */

TEST_F(SQLClientTest, AFileThatCannotBeOpenedGivesErrCantOpen) {
	// SQLite creates a database file that does not exist, but not the folder it would lie in, so
	// this path cannot be opened.
	std::string missing = folder / "no_such_folder/x.db";
	SQL_Client_SQLite client(String(missing.c_str()));
	ReportCapture reports;
	EXPECT_EQ(client.query("SELECT 1"), ERR_CANT_OPEN);
	EXPECT_EQ(client.query("CREATE TABLE x (a)"), ERR_CANT_OPEN);
	// The select and the command each report once, with the same text: both fail at the open,
	// before their SQL is looked at.
	EXPECT_EQ(reports.texts(), std::vector<std::string>(2, "Condition ' rc!=0 ' failed. returned: ERR_CANT_OPEN"));
	EXPECT_EQ(reports.reports()[0].file, "fileio/sql_client_sqlite");
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_FALSE(path_exists(missing));
}

TEST_F(SQLClientTest, AFailedCommandReportsSqlitesMessageAndClosesTheFile) {
	SQL_Client_SQLite client(path());
	// Once without values and once with one, so that the run of a whole script and that of a
	// single bound statement are both seen to fail alike.
	const std::vector<Vector<Variant> > cases = { Vector<Variant>(), values({ Variant(1) }) };
	for (const Vector<Variant> &v : cases) {
		ReportCapture reports;
		EXPECT_EQ(client.query("INSERT INTO no_table VALUES (?)", v), ERROR_QUERY_FAILED);
		std::vector<std::string> expected = { "no such table: no_table",
			"Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED" };
		EXPECT_EQ(reports.texts(), expected) << v.size() << " values";
		EXPECT_EQ(open_handles(db_path), 0);
	}
	// An insert that failed leaves the id as it was, here still -1.
	EXPECT_EQ(client.get_last_insert_ID("", ""), -1);
}

TEST_F(SQLClientTest, ASelectSqliteRefusesFailsAndLeavesNoCursor) {
	SQL_Client_SQLite client(path());
	ReportCapture reports;
	EXPECT_EQ(client.query("SELECT x FROM no_table"), ERROR_QUERY_FAILED);
	// A select that cannot be prepared reports the condition alone, without SQLite's message.
	// Commands give both texts.
	EXPECT_EQ(reports.single(), "Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED");
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_EQ(open_handles(db_path), 0);
}

TEST_F(SQLClientTest, ARowThatCannotBeReadEndsTheCursorWithAnError) {
	// abs() of the smallest 64-bit integer fails on that row only.
	tool("INSERT INTO t (i) VALUES (1); INSERT INTO t (i) VALUES (-9223372036854775808);");
	SQL_Client_SQLite client(path());
	// The query steps to the first row only, whose abs(1) is harmless. The overflow waits in the
	// second row, so the query still answers OK.
	ASSERT_EQ(client.query("SELECT abs(i) FROM t ORDER BY rowid"), OK);
	EXPECT_EQ(column(client, 0).get_int(), 1);
	ReportCapture reports;
	// False is also what a normal end gives. A caller that must tell the two apart has to ask
	// cursor_get_error after the loop, as is done below.
	EXPECT_FALSE(client.cursor_next());
	EXPECT_EQ(reports.single(), "integer overflow");
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_EQ(client.cursor_get_error(), ERROR_QUERY_FAILED);
	EXPECT_FALSE(client.cursor_next()) << "no more rows after the failure";
	// The failing step closes the connection just as the last row would.
	EXPECT_EQ(open_handles(db_path), 0);
}

TEST_F(SQLClientTest, AFirstRowThatCannotBeReadFailsTheQuery) {
	tool("INSERT INTO t (i) VALUES (-9223372036854775808);");
	SQL_Client_SQLite client(path());
	ReportCapture reports;
	// The same overflow in the first row: since query makes the first step itself, the failure
	// comes back from query and not from a later cursor_next.
	EXPECT_EQ(client.query("SELECT abs(i) FROM t"), ERROR_QUERY_FAILED);
	EXPECT_EQ(reports.single(), "integer overflow");
	EXPECT_TRUE(client.cursor_is_at_end());
	EXPECT_EQ(client.cursor_get_error(), ERROR_QUERY_FAILED);
	EXPECT_EQ(client.query("SELECT i FROM t"), OK);
	EXPECT_EQ(client.cursor_get_error(), OK) << "a new query starts clean";
}

/* The cursor's checks */

TEST_F(SQLClientTest, ColumnsOutsideTheRowAreRefused) {
	tool("INSERT INTO t (i) VALUES (1);");
	SQL_Client_SQLite client(path());
	ASSERT_EQ(client.query("SELECT i, s FROM t"), OK);
	// The select has columns 0 and 1, so these are the nearest indices outside on either side.
	const int bad_columns[] = { -1, 2 };
	const std::string index_report = "Index p_column out of size (sqlite3_column_count(statement)).";
	for (int c : bad_columns) {
		ReportCapture reports;
		Variant v = Variant(8);
		EXPECT_EQ(client.cursor_get_column(c, v), ERR_INVALID_PARAMETER) << c;
		EXPECT_TRUE(v.is_nil()) << c;
		EXPECT_EQ(client.cursor_get_column_type(c), Variant::NIL) << c;
		EXPECT_TRUE(client.cursor_get_column_name(c) == "") << c;
		// Three calls were made with the bad index, and each reports once with the same words. The
		// cursor stays on its row and serves the next index.
		EXPECT_EQ(reports.texts(), std::vector<std::string>(3, index_report)) << c;
	}
}

TEST_F(SQLClientTest, WithoutACursorTheCursorOperationsReport) {
	SQL_Client_SQLite client(path());
	struct Check {
		std::function<void()> call;
		const char *report;
	};
	Variant v;
	// No query has run, so there is neither a connection nor a statement. The first three calls
	// check the connection first, the last two the statement. Column -1 in the last one also shows
	// that the statement is checked before the index.
	const Check checks[] = {
		{ [&]() { EXPECT_EQ(client.cursor_get_column(0, v), ERR_UNCONFIGURED); },
				"Condition ' !db ' failed. returned: ERR_UNCONFIGURED" },
		{ [&]() { EXPECT_FALSE(client.cursor_next()); }, "Condition ' !db ' failed. returned: false" },
		{ [&]() { client.cursor_close(); }, "Condition ' !db ' failed." },
		{ [&]() { EXPECT_EQ(client.cursor_get_column_type(0), Variant::NIL); },
				"Condition ' !statement ' failed. returned: Variant::NIL" },
		{ [&]() { EXPECT_TRUE(client.cursor_get_column_name(-1) == ""); },
				"Condition ' !statement ' failed. returned: \"\"" },
	};
	for (const Check &c : checks) {
		// A capture for each call, so that single() ties one report to one operation.
		ReportCapture reports;
		c.call();
		EXPECT_EQ(reports.single(), c.report);
	}
	EXPECT_TRUE(client.cursor_is_at_end());
}

/* Small services */

TEST(SQLClientSQLite, MakesBlobLiteralsInUpperCaseHex) {
	// The name is only held: construction opens nothing, so no such file comes into being.
	SQL_Client_SQLite client("unused.db");
	const uint8_t bytes[] = { 0, 171, 0x0F, 0xF0 };
	// 171 is 0xAB, and 0 still takes two digits. The length limits what is read: two of the four
	// bytes.
	EXPECT_EQ(text(client.make_blob(bytes, 2)), "x'00AB'");
	EXPECT_EQ(text(client.make_blob(bytes, 4)), "x'00AB0FF0'");
	EXPECT_EQ(text(client.make_blob(bytes, 0)), "x''");
	// A negative length counts as no bytes and gives the empty literal, as 0 does.
	EXPECT_EQ(text(client.make_blob(bytes, -3)), "x''");
}

TEST(SQLClientSQLite, CustomStrings) {
	SQL_Client_SQLite client("unused.db");
	EXPECT_EQ(text(client.get_custom_string(SQL_Client::CUSTOM_CURRENT_TIMESTAMP)), "current_timestamp");
	// A number for which the client has no text gives an empty one.
	EXPECT_EQ(text(client.get_custom_string((SQL_Client::CustomString)7)), "");
}

TEST(SQLClientSQLite, TestOpensTheExactPath) {
	TempFolder folder;
	std::string fresh = folder / "fresh.db";
	// The test opens the path for writing, so asking about a path that does not exist yet leaves a
	// new file there. It answers false only where no file can be made, as in a folder that does
	// not exist.
	EXPECT_TRUE(SQL_Client_SQLite::test(String(fresh.c_str())));
	EXPECT_TRUE(path_exists(fresh)) << "a writable new path is created";
	EXPECT_FALSE(SQL_Client_SQLite::test(String((folder / "missing/x.db").c_str())));
}

/* Transactions */

TEST_F(SQLClientTest, ACommittedTransactionAppearsAtOnceAndNotBefore) {
	SQL_Client_SQLite client(path());
	ASSERT_EQ(client.transaction_begin(), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(1) })), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(2) })), OK);
	// Available before the commit, so a later statement of the same transaction can refer to the
	// new row.
	EXPECT_EQ(client.get_last_insert_ID("t", "rowid"), 2);
	EXPECT_EQ(open_handles(db_path), 1) << "the transaction keeps its connection";
	EXPECT_EQ(tool("SELECT count(*) FROM t;"), "0\n") << "others do not see it yet";
	// Runs on the transaction's own connection, which is why it counts rows that the tool cannot
	// see yet.
	ASSERT_EQ(client.query("SELECT count(*) FROM t"), OK);
	EXPECT_EQ(column(client, 0).get_int(), 2) << "the transaction sees its own rows";
	// The cursor of the count is still on its row here. The commit has to cope with that, and it
	// closes the connection afterwards.
	EXPECT_EQ(client.transaction_end(), OK);
	EXPECT_EQ(open_handles(db_path), 0);
	EXPECT_EQ(tool("SELECT i FROM t ORDER BY i;"), "1\n2\n");
}

TEST_F(SQLClientTest, AFailureAfterBeginIsRolledBack) {
	// A row from before the transaction, so that the cancel must undo an UPDATE of old data as
	// well as an INSERT.
	tool("INSERT INTO t (i) VALUES (7);");
	SQL_Client_SQLite client(path());
	ASSERT_EQ(client.transaction_begin(), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(8) })), OK);
	ASSERT_EQ(client.query("UPDATE t SET s = ? WHERE i = 7", values({ Variant("changed") })), OK);
	{
		ReportCapture reports;
		// The failing statement does not end the transaction by itself: the cancel below still
		// finds it open and answers OK.
		EXPECT_EQ(client.query("INSERT INTO no_table VALUES (?)", values({ Variant(9) })), ERROR_QUERY_FAILED);
		EXPECT_EQ(reports.texts().size(), 2u);
	}
	EXPECT_EQ(client.transaction_cancel(), OK);
	EXPECT_EQ(open_handles(db_path), 0);
	// Row 8 is gone and s is NULL again, which the tool prints as nothing after the bar.
	EXPECT_EQ(tool("SELECT i, s FROM t;"), "7|\n");
}

TEST_F(SQLClientTest, DestroyingTheClientInATransactionRollsItBack) {
	{
		SQL_Client_SQLite client(path());
		ASSERT_EQ(client.transaction_begin(), OK);
		// The block ends with the transaction open, and the client's destruction has to discard
		// this row rather than commit it.
		ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (1)"), OK);
	}
	EXPECT_EQ(tool("SELECT count(*) FROM t;"), "0\n");
}

TEST_F(SQLClientTest, TransactionsDoNotNest) {
	SQL_Client_SQLite client(path());
	{
		ReportCapture reports;
		// Without a begin there is nothing to end or cancel. Both calls answer with the same error
		// and touch no connection.
		EXPECT_EQ(client.transaction_end(), ERR_UNCONFIGURED);
		EXPECT_EQ(client.transaction_cancel(), ERR_UNCONFIGURED);
		EXPECT_EQ(reports.texts(), std::vector<std::string>(2, "Condition ' !in_transaction ' failed. returned: ERR_UNCONFIGURED"));
	}
	ASSERT_EQ(client.transaction_begin(), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (1)"), OK);
	{
		ReportCapture reports;
		// The second begin is refused with an error of its own, so a caller cannot take it for an
		// inner transaction that it may end separately.
		EXPECT_EQ(client.transaction_begin(), ERR_ALREADY_IN_USE);
		EXPECT_EQ(reports.single(), "Condition ' in_transaction ' failed. returned: ERR_ALREADY_IN_USE");
	}
	EXPECT_EQ(client.transaction_end(), OK) << "the first transaction goes on";
	EXPECT_EQ(tool("SELECT count(*) FROM t;"), "1\n");
}

// A query's connection ends with it: a transaction it began would be rolled
// back unseen, and one it ended would be the client's own. A text holding a
// transaction statement anywhere is refused whole: none of it runs.
TEST_F(SQLClientTest, AQueryCannotBeginOrEndATransaction) {
	// The rows are empty throughout: even an insert that stands before the transaction word must
	// not have run. The later entries hold words and semicolons inside triggers, quotes and
	// brackets, where the end of a statement is hard to find.
	const QueryText cases[] = {
		{ "begin", "BEGIN", "" },
		{ "begin_in_lower_case_after_blanks", "  \n begin;", "" },
		{ "begin_immediate", "BEGIN IMMEDIATE", "" },
		{ "begin_exclusive_transaction", "BEGIN EXCLUSIVE TRANSACTION", "" },
		{ "commit", "COMMIT", "" },
		{ "end", "END TRANSACTION", "" },
		{ "rollback", "ROLLBACK", "" },
		{ "savepoint", "SAVEPOINT s", "" },
		{ "release", "RELEASE s", "" },
		{ "rollback_to", "ROLLBACK TO s", "" },
		{ "after_an_insert", "INSERT INTO t (i) VALUES (1); BEGIN; INSERT INTO t (i) VALUES (2)", "" },
		{ "a_whole_transaction_in_one_text", "BEGIN; INSERT INTO t (i) VALUES (3); COMMIT", "" },
		{ "after_a_select", "SELECT 1; COMMIT; INSERT INTO t (i) VALUES (2)", "" },
		{ "after_a_select_without_rows", "SELECT 1 WHERE 0; BEGIN", "" },
		{ "after_a_select_of_the_table", "select i from t;INSERT INTO t (i) VALUES (4);end", "" },
		{ "after_a_comment", "INSERT INTO t (i) VALUES (5); /* done */ -- and so\n COMMIT", "" },
		{ "explained", "EXPLAIN BEGIN", "" },
		{ "explained_as_a_plan", "INSERT INTO t (i) VALUES (6); explain query plan ROLLBACK", "" },
		{ "after_a_trigger", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; SAVEPOINT s", "" },
		{ "after_a_temporary_trigger_whose_body_names_end",
				"create temp trigger tr after insert on t begin select 'end;'; end; commit", "" },
		{ "after_a_value_of_separators", "INSERT INTO t (i, s) VALUES (7, ';;;;;;;;;;;;;;;;'); BEGIN", "" },
		{ "after_a_bracketed_name", "SELECT [a; b]; ROLLBACK", "" },
	};
	for (const QueryText &c : cases) {
		SQL_Client_SQLite client(path());
		ReportCapture reports;
		EXPECT_EQ(client.query(c.text), ERR_UNAVAILABLE) << c.name;
		// Only the last report is compared, so others may come before it. An empty list is
		// replaced by an empty text, because back() on an empty vector is undefined.
		const std::vector<std::string> texts = reports.texts();
		EXPECT_EQ(texts.empty() ? std::string() : texts.back(),
				"A query cannot begin or end a transaction: use transaction_begin, transaction_end and transaction_cancel.")
				<< c.name;
		EXPECT_EQ(open_handles(db_path), 0) << c.name << ": no connection is left open";
		// The rows, then a write of the tool's own (nothing is held), then none left for the next case.
		EXPECT_EQ(tool("SELECT i FROM t ORDER BY i; INSERT INTO t (i) VALUES (9); SELECT count(*) FROM t WHERE i = 9; DELETE FROM t;"),
				std::string(c.rows) + "1\n")
				<< c.name;
	}
}

// The words of transaction statements elsewhere than at a statement's start
// (in a value, a comment, a trigger's body, a longer name) refuse nothing.
TEST_F(SQLClientTest, ATextThatOnlyNamesTransactionWordsRuns) {
	// The counterpart of the table above: here the rows show that the text did run. Wherever the
	// word follows a semicolon, that semicolon lies inside a value, a comment, a quoted name or a
	// trigger's body, and does not end the statement.
	const QueryText cases[] = {
		{ "in_a_value", "INSERT INTO t (i, s) VALUES (1, 'x; COMMIT; BEGIN')", "1|x; COMMIT; BEGIN\n" },
		{ "in_a_comment", "-- BEGIN;\nINSERT INTO t (i) VALUES (2); /* ; ROLLBACK; */", "2|\n" },
		{ "in_a_trigger_body",
				"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET s = 'set' WHERE i = new.i; END; "
				"INSERT INTO t (i) VALUES (3); DROP TRIGGER tr",
				"3|set\n" },
		{ "as_part_of_a_name", "CREATE TABLE ending (x); INSERT INTO t (i) VALUES (4); DROP TABLE ending", "4|\n" },
		{ "in_a_select", "SELECT 'BEGIN'; ", "" },
		{ "in_a_value_of_separators", "INSERT INTO t (i, s) VALUES (8, ';;;;;;;;;;;;;;;; BEGIN')", "8|;;;;;;;;;;;;;;;; BEGIN\n" },
		{ "in_quoted_names", "CREATE TABLE \"x; begin\" (`y; commit`, [z; end]); INSERT INTO t (i) VALUES (9); "
				"DROP TABLE \"x; begin\"",
				"9|\n" },
	};
	for (const QueryText &c : cases) {
		SQL_Client_SQLite client(path());
		EXPECT_EQ(client.query(c.text), OK) << c.name;
		// One of the texts is a select, whose cursor is still on its row. Closing it ends that
		// statement before the tool writes to the same file.
		client.cursor_close();
		// Reads the rows and then empties the table, so that the next case starts from nothing.
		EXPECT_EQ(tool("SELECT i, s FROM t ORDER BY i; DELETE FROM t;"), c.rows) << c.name;
	}
}

// VACUUM's transaction is SQLite's own: the query runs it.
TEST_F(SQLClientTest, VacuumRunsAndVacuumIntoWritesAWholeCopy) {
	// The 200 blobs of 4096 bytes are there to be dropped: their pages stay in the file as free
	// pages, which gives the vacuum something to remove.
	tool("INSERT INTO t (i, s) VALUES (1, 'one'), (2, 'two'); CREATE TABLE big (b); "
		 "INSERT INTO big SELECT randomblob(4096) FROM (WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 200) SELECT k FROM n); "
		 "DROP TABLE big;");
	std::string free_before = tool("PRAGMA freelist_count;");
	// Without free pages beforehand, the 0 found after the vacuum would prove nothing.
	ASSERT_NE(free_before, "0\n");
	SQL_Client_SQLite client(path());
	EXPECT_EQ(client.query("VACUUM"), OK);
	EXPECT_EQ(tool("PRAGMA freelist_count;"), "0\n") << "the free pages went with the vacuum";
	EXPECT_EQ(tool("PRAGMA integrity_check; SELECT i, s FROM t ORDER BY i;"), "ok\n1|one\n2|two\n");

	std::string copy = folder / "copy.db";
	// The target can be a bound value like any other, since VACUUM INTO takes an expression. The
	// next line writes it as a literal in lower case.
	EXPECT_EQ(client.query("VACUUM INTO ?", values({ Variant(String(copy.c_str())) })), OK);
	EXPECT_EQ(client.query(String(("vacuum into '" + folder / "second.db" + "'").c_str())), OK);
	// Each copy is opened as a database of its own: it must be sound and hold both rows without
	// help from the original file.
	for (const std::string &file : { copy, folder / "second.db" }) {
		EXPECT_EQ(sqlite3_tool(file, "PRAGMA integrity_check; SELECT i, s FROM t ORDER BY i;"), "ok\n1|one\n2|two\n") << file;
	}
	EXPECT_EQ(open_handles(db_path), 0);
}

TEST_F(SQLClientTest, ATransactionIsHeldByTheClientsOwnCallsOnly) {
	SQL_Client_SQLite client(path());
	{
		// What a script that writes BEGIN and ROLLBACK itself is told.
		ReportCapture reports;
		EXPECT_EQ(client.query("BEGIN", values({})), ERR_UNAVAILABLE);
		// The refused BEGIN left nothing open, so this insert is committed on its own, and the
		// ROLLBACK after it has nothing to undo.
		EXPECT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(1) })), OK);
		EXPECT_EQ(client.query("ROLLBACK", values({})), ERR_UNAVAILABLE);
	}
	EXPECT_EQ(tool("SELECT i FROM t;"), "1\n") << "no transaction was held, and the answers said so";
	ASSERT_EQ(client.transaction_begin(), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(2) })), OK);
	{
		ReportCapture reports;
		// Also refused while a transaction is open. If it ran, the row with 2 would be committed
		// here and the cancel further down could not take it back.
		EXPECT_EQ(client.query("COMMIT"), ERR_UNAVAILABLE) << "the client's transaction is not ended behind it";
		EXPECT_EQ(client.query("SAVEPOINT inner"), ERR_UNAVAILABLE);
	}
	EXPECT_EQ(tool("SELECT count(*) FROM t;"), "1\n") << "the transaction still holds its row";
	EXPECT_EQ(client.transaction_cancel(), OK);
	EXPECT_EQ(tool("SELECT i FROM t;"), "1\n");
	// A new transaction can follow a cancelled one on the same client, and this one is committed:
	// 3 joins 1, while 2 stays gone.
	ASSERT_EQ(client.transaction_begin(), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(3) })), OK);
	EXPECT_EQ(client.transaction_end(), OK);
	EXPECT_EQ(tool("SELECT i FROM t ORDER BY i;"), "1\n3\n");
}

TEST_F(SQLClientTest, ACommitThatCannotBeMadeIsRolledBack) {
	tool("INSERT INTO t (i) VALUES (1);");
	OtherConnection other(db_path);
	// A reader's shared lock lets another connection begin and insert, but not commit: in SQLite's
	// default journal mode the commit needs the file to itself. So the conflict shows only at
	// transaction_end.
	ASSERT_TRUE(other.hold_read_lock("SELECT i FROM t"));
	WaitCountingClient client(path());
	ASSERT_EQ(client.transaction_begin(), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (2)"), OK);
	ReportCapture reports;
	EXPECT_EQ(client.transaction_end(), ERROR_QUERY_FAILED);
	std::vector<std::string> expected = { "database is locked", "Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED" };
	EXPECT_EQ(reports.texts(), expected);
	// The waits add up to the limit exactly, neither giving up early nor running over it.
	EXPECT_EQ(client.waited_ms, SQL_Client_SQLite::BUSY_TIMEOUT_MS) << "the waits come to the time allowed";
	other.release();
	// The insert with 2 was accepted within the transaction, yet after the failed commit the file
	// holds the old row alone.
	EXPECT_EQ(tool("SELECT i FROM t;"), "1\n");
}

TEST_F(SQLClientTest, ACommitWaitsForAReaderToFinish) {
	tool("INSERT INTO t (i) VALUES (1);");
	OtherConnection other(db_path);
	ASSERT_TRUE(other.hold_read_lock("SELECT i FROM t"));
	WaitCountingClient client(path());
	// The action runs at the third wait and releases the reader, so the commit succeeds at the
	// next try.
	client.act_at = 3;
	client.action = [&]() { other.release(); };
	ASSERT_EQ(client.transaction_begin(), OK);
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (2)"), OK);
	EXPECT_EQ(client.transaction_end(), OK);
	// Exactly three: the client tries again right after the lock is gone and makes no further
	// wait.
	EXPECT_EQ(client.waits, 3);
	EXPECT_EQ(tool("SELECT i FROM t ORDER BY i;"), "1\n2\n");
}

/* A database that another connection holds locked */

TEST_F(SQLClientTest, ASelectOnALockedDatabaseGivesUpOnceTheTimeAllowedIsSpent) {
	OtherConnection other(db_path);
	// The exclusive lock keeps readers out as well, and row 99 is written but not committed while
	// it is held.
	ASSERT_TRUE(other.lock_exclusive(LOCKED_WRITE));
	WaitCountingClient client(path());
	ReportCapture reports;
	EXPECT_EQ(client.query("SELECT i FROM t"), ERROR_QUERY_FAILED) << "an error, never an empty result";
	EXPECT_EQ(reports.single(), "Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED");
	// The select used up the whole allowance before it failed. The figure is the client's count of
	// its waits, not time taken from a clock.
	EXPECT_EQ(client.waited_ms, SQL_Client_SQLite::BUSY_TIMEOUT_MS);
	EXPECT_GE(SQL_Client_SQLite::BUSY_TIMEOUT_MS, 2000) << "a few seconds, as SQLite clients wait";
	EXPECT_TRUE(client.cursor_is_at_end());
}

TEST_F(SQLClientTest, TheWaitsOnALockedDatabaseAreRealAndFollowEachOther) {
	OtherConnection other(db_path);
	ASSERT_TRUE(other.lock_exclusive(LOCKED_WRITE));
	WaitCountingClient client(path());
	// The waits now really pass, so that the time on the clock can be compared with the sum the
	// client counted.
	client.really_sleep = true;
	client.act_at = 8;
	client.action = [&]() { other.commit(); };
	timespec start, end;
	// The monotonic clock does not jump when the system time is set, so the difference is time
	// that truly passed.
	clock_gettime(CLOCK_MONOTONIC, &start);
	ReportCapture reports;
	EXPECT_EQ(client.query("SELECT i FROM t"), OK);
	clock_gettime(CLOCK_MONOTONIC, &end);
	// Seconds times 1000 plus nanoseconds over a million. The nanosecond part may be negative when
	// a second has turned over, and the sum is still right.
	double ms = (end.tv_sec - start.tv_sec) * 1000.0 + (end.tv_nsec - start.tv_nsec) / 1e6;
	EXPECT_EQ(client.waits, 8);
	// Only a lower bound: a sleep may last longer than asked on a busy machine, but not shorter.
	EXPECT_GE(ms, client.waited_ms) << "each wait sleeps what it was given";
	EXPECT_LT(client.waited_ms, 1000) << "the first waits are short";
}

TEST_F(SQLClientTest, ASelectWaitsOutTheSqlite3ToolHoldingTheDatabase) {
	tool("INSERT INTO t (i) VALUES (5);");
	// Here the lock belongs to another process, as it would if a user had the database open in the
	// tool.
	sqlite_test::ToolHoldingLock holder(db_path);
	ASSERT_TRUE(holder.is_holding());
	SQL_Client_SQLite client(path());
	{
		// While the tool holds it, the database is out of reach altogether.
		OtherConnection probe(db_path);
		// A connection without the client's waiting is turned away, which proves that the lock is
		// in force before the client's select is tried.
		EXPECT_NE(probe.exec("SELECT i FROM t"), SQLITE_OK);
	}
	// Far past the 20 ms a lookup once waited, well inside the time allowed.
	holder.release_after(1000);
	ReportCapture reports;
	ASSERT_EQ(client.query("SELECT i FROM t"), OK);
	ASSERT_FALSE(client.cursor_is_at_end());
	EXPECT_EQ(column(client, 0).get_int(), 5);
	EXPECT_TRUE(reports.texts().empty());
	// Finishes with the first holder before a second one is started on the same file.
	holder.release();
	// This insert also ends the select's cursor, which is still on its row. Its read lock would
	// otherwise stand in the way of the second holder.
	ASSERT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(6) })), OK);
	sqlite_test::ToolHoldingLock second(db_path);
	ASSERT_TRUE(second.is_holding());
	second.release_after(300);
	EXPECT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(7) })), OK) << "a command waits too";
	second.release();
	EXPECT_EQ(tool("SELECT i FROM t ORDER BY i;"), "5\n6\n7\n");
}

TEST_F(SQLClientTest, ASelectGoesOnOnceTheLockIsReleased) {
	OtherConnection other(db_path);
	ASSERT_TRUE(other.lock_exclusive(LOCKED_WRITE));
	WaitCountingClient client(path());
	client.act_at = 4;
	// Commits rather than just lets go, so that row 99 becomes visible to the select that is
	// waiting.
	client.action = [&]() { other.commit(); };
	ReportCapture reports;
	ASSERT_EQ(client.query("SELECT i FROM t"), OK);
	EXPECT_EQ(client.waits, 4);
	EXPECT_FALSE(client.cursor_is_at_end());
	// The table was empty before, so finding 99 means that the select read the file after the
	// other side's commit and not before it.
	EXPECT_EQ(column(client, 0).get_int(), 99) << "the other connection's committed row";
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(SQLClientTest, ACommandOnALockedDatabaseWaitsThenFails) {
	OtherConnection other(db_path);
	ASSERT_TRUE(other.lock_exclusive(LOCKED_WRITE));
	WaitCountingClient client(path());
	{
		ReportCapture reports;
		// The first try finds the lock held to the end, uses up the allowance and leaves no row
		// behind.
		EXPECT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(1) })), ERROR_QUERY_FAILED);
		std::vector<std::string> expected = { "database is locked", "Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED" };
		EXPECT_EQ(reports.texts(), expected);
	}
	EXPECT_EQ(client.waited_ms, SQL_Client_SQLite::BUSY_TIMEOUT_MS);
	// The count is set back so that act_at = 2 means the second wait of the next query and not of
	// the whole test.
	client.waits = 0;
	client.act_at = 2;
	client.action = [&]() { other.commit(); };
	EXPECT_EQ(client.query("INSERT INTO t (i) VALUES (?)", values({ Variant(1) })), OK) << "it goes on once the lock is let go";
	EXPECT_EQ(client.waits, 2);
	// A single 1: the insert that timed out was not carried out later, and only the second one
	// stored its row beside the other connection's 99.
	EXPECT_EQ(tool("SELECT i FROM t ORDER BY i;"), "1\n99\n");
}

TEST_F(SQLClientTest, BeginOnALockedDatabaseWaitsThenFails) {
	OtherConnection other(db_path);
	ASSERT_TRUE(other.lock_exclusive(LOCKED_WRITE));
	WaitCountingClient client(path());
	{
		ReportCapture reports;
		// The lock is met at the begin itself, so a caller learns that the database is taken
		// before it has run any statement of the transaction.
		EXPECT_EQ(client.transaction_begin(), ERROR_QUERY_FAILED);
		std::vector<std::string> expected = { "database is locked",
			"Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED" };
		EXPECT_EQ(reports.texts(), expected);
	}
	EXPECT_EQ(client.waited_ms, SQL_Client_SQLite::BUSY_TIMEOUT_MS);
	ReportCapture reports;
	// The failed begin must not leave the client believing that it is in a transaction, or this
	// end would try to commit one and a later begin would be refused.
	EXPECT_EQ(client.transaction_end(), ERR_UNCONFIGURED) << "no transaction was started";
	other.release();
	// The same client can begin as soon as the lock is gone, and an empty transaction ends with
	// OK.
	EXPECT_EQ(client.transaction_begin(), OK);
	EXPECT_EQ(client.transaction_end(), OK);
}
