// Stores whose operation a script error unwinds halfway (a finaliser's error, memory running out): after each caught error the next round gives the control's result, with no transaction, lock or file left open.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "fileio/iapi_data.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"

namespace {

using lua_test::StdoutCapture;
using test_support::LuaCountdown;
using test_support::lua_fixture;
using test_support::read_file;

// The two ways a Lua error leaves an API call that the engine makes.
const char *const arms[] = { "arm_countdown", "arm_allocation_failure" };

// A sweep runs out long before this; reaching it means its error kept firing.
const int MAX_POINTS = 20000;

class StoresUnwoundByScriptErrors : public script_lua_test::ScriptTest, public testing::WithParamInterface<const char *> {
protected:
	std::optional<LuaCountdown> countdown;

	void SetUp() override {
		ScriptTest::SetUp();
		register_once("IAPIData", IAPIData::instance_func);
	}
	void TearDown() override {
		countdown.reset();
		lua("db = nil client = nil object = nil settings = nil access = nil");
		collect();
		ScriptTest::TearDown();
	}

	// Installs the error sweep on the state, hands the script the case's
	// kind of error as arm, and runs the scenario's fixtures in order.
	void start_scenario(std::initializer_list<const char *> p_fixtures) {
		countdown.emplace(L);
		lua(std::string("arm = ") + GetParam());
		for (const char *fixture : p_fixtures) {
			lua(lua_fixture(std::string("lua/stores_unwound_by_script_errors/") + fixture));
		}
	}

	// Runs one swept round (p_round, Lua text that sets answer) after
	// p_arm (Lua text that arms the error at its n-th point); true when the
	// armed error fired. caught tells whether it reached the script's pcall.
	bool swept_round(int p_n, const std::string &p_arm, const std::string &p_round) {
		lua("n = " + std::to_string(p_n) + " function swept() " + p_round + " end");
		std::string error = lua_test::run(L, p_arm + " local ok = pcall(swept) caught = tostring(not ok) fired = tostring(disarm_countdown())");
		if (!error.empty()) {
			// The arming's own tail met the error: the round did not run.
			lua("disarm_countdown() caught = 'false'");
			return true;
		}
		return global("fired") == "true";
	}

	// Sweeps p_round (as swept_round) for n = 1, 2, ... until the armed
	// error no longer fires, calling p_check(n) after each round whose error
	// did; expects the sweep to end. Answers how many of the errors reached
	// the script's pcall. A fatal failure in p_check ends the sweep there.
	int sweep(const std::string &p_arm, const std::string &p_round, const std::function<void(int)> &p_check) {
		int points = 0, caught = 0;
		for (int n = 1; n <= MAX_POINTS; n++) {
			StdoutCapture out;
			bool fired = swept_round(n, p_arm, p_round);
			out.text();
			if (!fired) {
				break;
			}
			points++;
			caught += global("caught") == "true";
			p_check(n);
			if (HasFatalFailure()) {
				return caught;
			}
		}
		EXPECT_GT(points, 0);
		EXPECT_LT(points, MAX_POINTS);
		return caught;
	}
};

// The file's row of /saved, read by a connection of its own: its data blob
// as bytes, and the number of rows in all (-1 when it cannot be read).
struct StoredRows {
	std::string data;
	int rows = -1;
};

StoredRows stored_rows(const std::string &p_file) {
	StoredRows stored;
	sqlite3 *db = nullptr;
	if (sqlite3_open_v2(p_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
		sqlite3_stmt *select = nullptr;
		if (sqlite3_prepare_v2(db, "SELECT data, (SELECT count(*) FROM objects) FROM objects WHERE path = '/saved'", -1,
					&select, nullptr) == SQLITE_OK &&
				sqlite3_step(select) == SQLITE_ROW) {
			const char *bytes = (const char *)sqlite3_column_blob(select, 0);
			stored.data.assign(bytes ? bytes : "", (size_t)sqlite3_column_bytes(select, 0));
			stored.rows = sqlite3_column_int(select, 1);
		}
		sqlite3_finalize(select);
	}
	sqlite3_close(db);
	return stored;
}

// Whether another connection takes the file's write lock at once (no wait:
// a lock another connection holds answers busy).
bool another_connection_begins(const std::string &p_file) {
	sqlite3 *db = nullptr;
	bool begun = sqlite3_open(p_file.c_str(), &db) == SQLITE_OK &&
			sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
	if (begun) {
		sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
	}
	sqlite3_close(db);
	return begun;
}

} // namespace

// The object database over a script's client: an error that unwinds the save
// leaves no transaction open, so the next save is written and seen by others.
TEST_P(StoresUnwoundByScriptErrors, ASaveOverAScriptClientThatAnErrorUnwoundLeavesNoTransactionOpen) {
	const std::string file = resources / "objects.db";
	lua("file = '" + file + "'");
	start_scenario({ "object_in_the_SQL_database_over_a_script_client.lua" });
	ASSERT_EQ(eval("round('control')"), "0");
	ASSERT_NE(stored_rows(file).data.find("control"), std::string::npos);

	int caught = sweep("arm(n)", "answer = round('swept ' .. n)", [&](int n) {
		const std::string marker = "after " + std::to_string(n);
		ASSERT_EQ(eval("round('" + marker + "')"), "0") << "after the error at point " << n;
		StoredRows stored = stored_rows(file);
		ASSERT_EQ(stored.rows, 1) << "after the error at point " << n;
		ASSERT_NE(stored.data.find(marker), std::string::npos) << "after the error at point " << n;
		ASSERT_TRUE(another_connection_begins(file)) << "after the error at point " << n;
	});
	if (HasFatalFailure()) {
		return;
	}
	EXPECT_GT(caught, 0) << "some error unwound the save to the script";
}

// A settings file over a script's file access: an error that unwinds the load
// from its second read slot leaves the file access closed, so the next save
// and load work and the file reads back whole.
TEST_P(StoresUnwoundByScriptErrors, ALoadThatAnErrorUnwoundFromItsSlotLeavesTheFileClosed) {
	const std::string file = resources / "settings.cfg";
	lua("file = '" + file + "'");
	start_scenario({ "settings_file_with_two_read_slots.lua", "settings_entries_writer.lua" });
	ASSERT_EQ(eval("write('control')"), "0");
	ASSERT_EQ(eval("round()"), "0");
	ASSERT_EQ(eval("#heard"), "20");

	int caught = sweep("arming = { arm, n }", "answer = round()", [&](int n) {
		ASSERT_EQ(eval("access:is_open()"), "false") << "after the error at point " << n;
		const std::string marker = "after " + std::to_string(n);
		ASSERT_EQ(eval("write('" + marker + "')"), "0") << "after the error at point " << n;
		ASSERT_EQ(eval("round()"), "0") << "after the error at point " << n;
		ASSERT_EQ(eval("#heard"), "20") << "after the error at point " << n;
		ASSERT_EQ(eval("heard[20]"), "game/key20=" + marker + " 20") << "after the error at point " << n;
		std::string text = read_file(file);
		for (int i = 1; i <= 20; i++) {
			std::string entry = "key" + std::to_string(i) + "=" + marker + " " + std::to_string(i) + " \n";
			ASSERT_NE(text.find(entry), std::string::npos) << entry << " after the error at point " << n << "\n" << text;
		}
	});
	if (HasFatalFailure()) {
		return;
	}
	// (A read slot's pushes allocate nothing new here: only a finaliser's
	// error, run at any allocation check, unwinds the load from them.)
	if (std::string(GetParam()) == "arm_countdown") {
		EXPECT_GT(caught, 0) << "some error unwound the load to the script";
	}
}

// Arrays through the file streams over a script's file access, whose every
// byte is a call of its overrides: an error that unwinds the write leaves the
// script's array unlocked, so its elements can be set again.
TEST_P(StoresUnwoundByScriptErrors, ArraysThatAnErrorUnwoundInAScriptStreamAreLeftUnlocked) {
	start_scenario({ "arrays_through_a_script_stream.lua" });
	std::string numbers = "(", bytes = "(";
	for (int i = 1; i <= 6; i++) {
		numbers += (i > 1 ? ", " : "") + std::to_string(i * 1000);
		bytes += (i > 1 ? ", " : "") + std::to_string(i);
	}
	const std::string control = numbers + ") " + bytes + ")";
	ASSERT_EQ(eval("round()"), control);

	int caught = sweep("arm(n)", "answer = round()", [&](int n) {
		lua("ints:array_set_int(0, -1)");
		ASSERT_EQ(eval("ints:get_string()"), "(-1" + numbers.substr(5) + ")") << "after the error at point " << n;
		lua("ints:array_set_int(0, 1000)");
		ASSERT_EQ(eval("round()"), control) << "after the error at point " << n;
	});
	if (HasFatalFailure()) {
		return;
	}
	EXPECT_GT(caught, 0) << "some error unwound the streams to the script";
}

// The names in the folder, temporaries of a save included.
static std::vector<std::string> folder_names(const std::string &p_folder) {
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(p_folder)) {
		names.push_back(entry.path().filename().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

// The file object database: an error that unwinds the save while the object
// writes itself leaves no temporary and no half-written file, and the next
// save is written whole and loads back, in the object's one file.
TEST_P(StoresUnwoundByScriptErrors, ASaveToTheFileDatabaseThatAnErrorUnwoundLeavesOneWholeFile) {
	const std::string dir = resources / "objects";
	lua("dir = '" + dir + "'");
	start_scenario({ "object_in_the_file_database_with_a_script_getter.lua" });
	ASSERT_EQ(eval("round('control')"), "0");
	ASSERT_EQ(eval("stored()"), "0 control");
	const std::vector<std::string> files = folder_names(dir);
	ASSERT_EQ(files.size(), 1u);

	int caught = sweep("arm(n)", "answer = round('swept ' .. n)", [&](int n) {
		ASSERT_EQ(folder_names(dir), files) << "after the error at point " << n;
		const std::string marker = "after " + std::to_string(n);
		ASSERT_EQ(eval("round('" + marker + "')"), "0") << "after the error at point " << n;
		ASSERT_EQ(eval("stored()"), "0 " + marker) << "after the error at point " << n;
		ASSERT_EQ(folder_names(dir), files) << "after the error at point " << n;
	});
	if (HasFatalFailure()) {
		return;
	}
	EXPECT_GT(caught, 0) << "some error unwound the save to the script";
}

// A settings file saved through a script's file access: an error that
// unwinds the save, in its write slot or in the stream's own calls as the
// save ends, leaves the stream closed, so the next save opens it and writes
// the whole file.
TEST_P(StoresUnwoundByScriptErrors, ASaveThroughAScriptStreamThatAnErrorUnwoundLeavesTheStreamClosed) {
	lua("file = 'res://settings.cfg'");
	start_scenario({ "settings_file_over_a_script_stream.lua", "settings_entries_writer.lua" });
	auto entries = [](const std::string &p_marker) {
		std::string text = "\n[game]\n\n";
		for (int i = 1; i <= 5; i++) {
			text += "key" + std::to_string(i) + "=" + p_marker + " " + std::to_string(i) + " \n";
		}
		return text;
	};
	ASSERT_EQ(eval("round('control')"), "0");
	ASSERT_EQ(eval("written()"), entries("control"));

	int caught = sweep("arm(n)", "answer = round('swept ' .. n)", [&](int n) {
		ASSERT_EQ(eval("access:is_open()"), "false") << "after the error at point " << n;
		const std::string marker = "after " + std::to_string(n);
		ASSERT_EQ(eval("round('" + marker + "')"), "0") << "after the error at point " << n;
		ASSERT_EQ(eval("written()"), entries(marker)) << "after the error at point " << n;
	});
	if (HasFatalFailure()) {
		return;
	}
	EXPECT_GT(caught, 0) << "some error unwound the save to the script";
}

INSTANTIATE_TEST_SUITE_P(Errors, StoresUnwoundByScriptErrors, testing::ValuesIn(arms),
		[](const testing::TestParamInfo<const char *> &p_info) { return std::string(p_info.param); });
