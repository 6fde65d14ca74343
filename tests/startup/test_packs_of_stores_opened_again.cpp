// A level read again after its object database's store was opened again by another database object (set_db, load_db, another spelling of the folder or file), in the real program: its content pack is the one registered, asked once, its floors registered once; a pack of another store under the same id, and one saved under a deleted pack's id, are packs of their own; a pack file made anew where a deleted one was is a store of its own, whose pack is asked again.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

// One cell of the level: its place, the pack's floor it shows, its turn and flags.
struct LevelCell {
	int column, row, floor, orientation, flags;
};

// In the order a read lists them: row by row, each row by column.
const std::vector<LevelCell> CELLS = {
	{ 0, 0, 0, 1, 0 },
	{ 3, 1, 1, 2, 4 },
	{ 2, 3, 1, 3, 63 },
};

const int PACK_FLOORS = 2;

std::string cells_text() {
	std::string text;
	for (const LevelCell &c : CELLS) {
		text += "{ " + std::to_string(c.column) + ", " + std::to_string(c.row) + ", " + std::to_string(c.floor) + ", " +
				std::to_string(c.orientation) + ", " + std::to_string(c.flags) + " }, ";
	}
	return text;
}

// The line that read(p_label) prints for a complete read whose pack's floors
// begin at p_first, after p_asks registrations of p_floors floors in all.
std::string read_line(const std::string &p_label, int p_first, int p_asks, int p_floors) {
	std::string cells;
	for (const LevelCell &c : CELLS) {
		cells += (cells.empty() ? "" : " ") + std::to_string(c.column) + "," + std::to_string(c.row) + ":" +
				std::to_string(p_first + c.floor) + "/" + std::to_string(c.orientation) + "/" + std::to_string(c.flags);
	}
	return p_label + "\t0\t[" + cells + "]\tasks\t" + std::to_string(p_asks) + "\tfloors\t" + std::to_string(p_floors);
}

// A base folder for the program: the file database's folders "fdb" and
// "other" (with links to "fdb" and to the SQLite file, and for SQLite the
// file, empty, with a hard link "hard.db" to it), the pack's script, the
// configuration for the database kind.
class StoresOpenedAgain : public testing::Test {
protected:
	TempFolder base;
	TempFolder elsewhere; // the program's working directory

	// The program on the base folder, the level's script (after p_before)
	// followed by the steps; its output lines.
	std::vector<std::string> run(const std::string &p_db, const std::string &p_steps, const std::string &p_before = "") {
		base.make_dir("fdb");
		base.make_dir("other");
		base.make_dir("scripts");
		std::filesystem::create_directory_symlink("fdb", base / "link");
		std::filesystem::create_symlink("sqlite.db", base / "link.db");
		if (p_db == "sqlite") {
			// An empty file is an empty SQLite database: there to be linked to.
			base.write("sqlite.db", "");
			std::filesystem::create_hard_link(base / "sqlite.db", base / "hard.db");
		}
		base.write("scripts/pack.lua", test_support::lua_fixture("startup/reopened_stores/pack.lua"));
		if (p_db == "local") {
			base.write("game.cfg", "iapi_db_type=\"local\"\nlocal_db_path=\"fdb\"\n");
		}
		base.write("main.lua", "DB = \"" + p_db + "\"\n" + p_before + "\n" +
						test_support::lua_fixture("startup/reopened_stores/level.lua", { { "cells", cells_text() } }) + "\n" +
						p_steps + "\n");
		ProgramRun r = test_support::run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, elsewhere.path(),
				test_support::dummy_sdl_drivers());
		EXPECT_EQ(r.status, 0) << r.out;
		std::vector<std::string> lines;
		std::istringstream in(r.out);
		for (std::string line; std::getline(in, line);) {
			lines.push_back(line);
		}
		return lines;
	}

	// The base folder as the program's working directory reaches it without "res://" or a leading "/".
	std::string relative_base() const {
		return std::filesystem::relative(base.path(), elsewhere.path()).string();
	}
};

// The first output line that begins with the word, or "(no line)".
std::string line_of(const std::vector<std::string> &p_lines, const std::string &p_word) {
	for (const std::string &line : p_lines) {
		if (line.rfind(p_word + "\t", 0) == 0) {
			return line;
		}
	}
	return "(no line)";
}

// One way of opening the level's store again; "@base@" is the base folder relative to the working directory.
struct Reopening {
	const char *name; // the case's name in the test's
	const char *what;
	const char *db;
	const char *steps;
};

const Reopening REOPENINGS[] = {
	{ "FolderSetDb", "set_db of a new database on the folder", "local", R"(persist:set_db(IAPI_DB_File("res://fdb")))" },
	{ "FolderWithATrailingSlash", "the folder with a trailing slash", "local", R"(persist:set_db(IAPI_DB_File("res://fdb/")))" },
	{ "FoldersAbsolutePath", "the folder's absolute path", "local", R"(persist:set_db(IAPI_DB_File(arg[0] .. "/fdb")))" },
	{ "FoldersRelativePath", "the folder's relative path", "local", R"(persist:set_db(IAPI_DB_File("@base@/fdb")))" },
	{ "LinkToTheFolder", "a link to the folder", "local", R"(persist:set_db(IAPI_DB_File("res://link")))" },
	{ "FolderLoadDb", "load_db to another folder and back", "local",
			R"(vars:set("local_db_path", "other") persist:load_db() vars:set("local_db_path", "fdb") persist:load_db())" },
	{ "FileSetDb", "set_db of a new database on the file", "sqlite",
			R"(persist:set_db(IAPI_DB_SQL(SQL_Client_SQLite(vars:translate_path("res://sqlite.db")))))" },
	{ "FilesRelativePath", "the file's relative path", "sqlite", R"(persist:set_db(IAPI_DB_SQL(SQL_Client_SQLite("@base@/sqlite.db"))))" },
	{ "LinkToTheFile", "a link to the file", "sqlite",
			R"(persist:set_db(IAPI_DB_SQL(SQL_Client_SQLite(vars:translate_path("res://link.db")))))" },
	{ "HardLinkToTheFile", "a hard link to the file", "sqlite",
			R"(persist:set_db(IAPI_DB_SQL(SQL_Client_SQLite(vars:translate_path("res://hard.db")))))" },
	{ "FileLoadDb", "load_db to another file and back", "sqlite",
			R"(vars:set("sqlite_db_file", "other.db") persist:load_db() vars:set("sqlite_db_file", "sqlite.db") persist:load_db())" },
};

std::string with_base(std::string p_steps, const std::string &p_base) {
	const std::string marker = "@base@";
	for (size_t at = p_steps.find(marker); at != std::string::npos; at = p_steps.find(marker)) {
		p_steps.replace(at, marker.size(), p_base);
	}
	return p_steps;
}

class ReopenedStores : public StoresOpenedAgain, public testing::WithParamInterface<Reopening> {};

void PrintTo(const Reopening &p_case, std::ostream *r_out) {
	*r_out << p_case.db << ", " << p_case.what;
}

} // namespace

// However the store is opened again, the read finds the pack registered by
// the first read: not asked again, no floor added, every cell on its floor.
TEST_P(ReopenedStores, TheLevelReadAgainFindsThePackRegisteredFirst) {
	const Reopening &c = GetParam();
	std::vector<std::string> lines = run(c.db, with_base(c.steps, relative_base()) + "\nread(\"read_back\")");
	EXPECT_EQ(line_of(lines, "write"), "write\t0");
	EXPECT_EQ(line_of(lines, "read_first"), read_line("read_first", 0, 1, PACK_FLOORS));
	EXPECT_EQ(line_of(lines, "read_back"), read_line("read_back", 0, 1, PACK_FLOORS));
}

INSTANTIATE_TEST_SUITE_P(Ways, ReopenedStores, testing::ValuesIn(REOPENINGS),
		[](const testing::TestParamInfo<Reopening> &p_info) { return std::string(p_info.param.name); });

// 9,000 new databases on the folder, the level read through each: had each
// been a new store, the pack's two floors registered at every read would have
// filled the registry's 16,383 slots at the 8,191st.
TEST_F(StoresOpenedAgain, ThousandsOfNewDatabasesOnTheFolderNeverFillTheRegistry) {
	std::vector<std::string> lines = run("local", R"(
for i = 1, 9000 do
	persist:set_db(IAPI_DB_File("res://fdb"))
	read()
end
read("read_back"))");
	EXPECT_EQ(line_of(lines, "read_back"), read_line("read_back", 0, 1, PACK_FLOORS));
}

// The folder "other" holds its own pack, saved in the same order, so under
// the same id: read through it, the level asks that pack, whose floors follow
// the first's. Each folder opened again finds its own pack's entry.
TEST_F(StoresOpenedAgain, AnotherFoldersPackUnderTheSameIdIsAPackOfItsOwn) {
	std::vector<std::string> lines = run("local", R"(
local first_id = persist:get_db():get_ID("packs/stone")
persist:set_db(IAPI_DB_File("res://other"))
store_pack()
print("same id", persist:get_db():get_ID("packs/stone") == first_id)
collectgarbage()
read("read_other")
persist:set_db(IAPI_DB_File("res://fdb"))
read("read_back")
persist:set_db(IAPI_DB_File("res://other/"))
read("read_other_again"))");
	EXPECT_EQ(line_of(lines, "same id"), "same id\ttrue");
	EXPECT_EQ(line_of(lines, "read_other"), read_line("read_other", PACK_FLOORS, 2, 2 * PACK_FLOORS));
	EXPECT_EQ(line_of(lines, "read_back"), read_line("read_back", 0, 2, 2 * PACK_FLOORS));
	EXPECT_EQ(line_of(lines, "read_other_again"), read_line("read_other_again", PACK_FLOORS, 2, 2 * PACK_FLOORS));
}

// SQLite gives a pack saved after the level's pack's row was deleted that
// row's id: through a new database on the file, that pack is not taken for
// the registered one, which the file opened again still found before.
TEST_F(StoresOpenedAgain, ASQLitePackSavedUnderADeletedPacksIdIsAPackOfItsOwn) {
	std::vector<std::string> lines = run("sqlite", R"(
local first_id = persist:get_db():get_ID("packs/stone")
local function open_again()
	persist:set_db(IAPI_DB_SQL(SQL_Client_SQLite(vars:translate_path("res://sqlite.db"))))
end
open_again()
read("read_back")
sql_tables("res://sqlite.db"):query("DELETE FROM objects WHERE path = ?", { "/packs/stone" })
print("reused id", save_pack("packs/newer"):get_ID() == first_id)
collectgarbage()
open_again()
print("newer", data:get_pack_index(persist:load("packs/newer")))
persist:load("packs/newer"):call("load_map_data")
open_again()
print("registered", data:get_pack_index(persist:load("packs/newer")), "asks", vars:get("test/asks"), "floors", data:get_floor_count()))");
	EXPECT_EQ(line_of(lines, "read_back"), read_line("read_back", 0, 1, PACK_FLOORS));
	EXPECT_EQ(line_of(lines, "reused id"), "reused id\ttrue");
	EXPECT_EQ(line_of(lines, "newer"), "newer\t-1");
	EXPECT_EQ(line_of(lines, "registered"), "registered\t" + std::to_string(PACK_FLOORS) + "\tasks\t2\tfloors\t" + std::to_string(2 * PACK_FLOORS));
}

// The game's own pack file, let go of, deleted and made anew at the inode the
// file system freed, holding the same pack under the same id and path: it is
// another store, whose pack's script is asked for its floors again, so that
// with the registry's floors cleared the level reads whole on the floors the
// pack registers anew.
TEST_F(StoresOpenedAgain, APackFileMadeAnewWhereADeletedOneWasIsAStoreOfItsOwn) {
	std::vector<std::string> lines = run("local", "make_packs_anew()\ndata:clear()\nread(\"read_back\")",
			test_support::lua_fixture("startup/stores_made_anew/freed_inode.lua") + "\n" +
					test_support::lua_fixture("startup/stores_made_anew/pack_file.lua"));
	EXPECT_EQ(line_of(lines, "read_first"), read_line("read_first", 0, 1, PACK_FLOORS));
	std::string inode = line_of(lines, "same inode");
	RecordProperty("same_inode", inode);
	EXPECT_EQ(line_of(lines, "read_back"), read_line("read_back", 0, 2, PACK_FLOORS)) << inode;
}
