// An object saved again under another path leaves its old path behind, on either object database, in the run that
// moved it and in a later run: the old path finds nothing (or, when another object's file still names it, that
// object), the new path finds the object.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

struct Finding {
	const char *path;
	const char *finds; // the name get_ID's id loads, then the name the path loads
};

// As the SQL database answers, whose rows are its whole truth: an old path is
// no object's once its object moved, and a path taken by numbering stays its
// first holder's.
const Finding FINDINGS[] = {
	{ "packs/a", "-1 nil" },
	{ "packs/a2", "a a" },
	{ "moves/m", "-1 nil" },
	{ "moves/m2", "-1 nil" },
	{ "moves/m3", "m m" },
	{ "back/r", "r r" },
	{ "back/r2", "-1 nil" },
	{ "over/b", "b b" },
	{ "over/c", "-1 nil" },
	{ "over/c2", "c c" },
	{ "under/older", "-1 nil" },
	{ "under/newer", "newer newer" },
	{ "under/older2", "older older" },
};

// What one run of the program on the folder finds under each path: "path: finds" lines.
std::vector<std::string> run_moves(const TempFolder &p_base, const char *p_run) {
	p_base.write("main.lua", std::string("RUN = \"") + p_run + "\"\n" + test_support::lua_fixture("startup/moved_objects/moves.lua"));
	TempFolder elsewhere;
	ProgramRun r = test_support::run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, p_base.path() }, elsewhere.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << p_run << ": " << r.out;
	EXPECT_EQ(r.out.find("save of "), std::string::npos) << p_run << ": " << r.out;
	std::vector<std::string> lines;
	std::istringstream in(r.out);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

std::string finds(const std::vector<std::string> &p_lines, const char *p_path) {
	const std::string head = std::string(p_path) + ": ";
	for (const std::string &line : p_lines) {
		if (line.rfind(head, 0) == 0) {
			return line.substr(head.size());
		}
	}
	return "(no line)";
}

class MovedObjects : public testing::TestWithParam<const char *> {};

} // namespace

TEST_P(MovedObjects, TheOldPathFindsWhatALaterRunFinds) {
	const std::string db = GetParam();
	TempFolder base;
	if (db == "local") {
		base.make_dir("db");
		base.write("game.cfg", "iapi_db_type=\"local\"\nlocal_db_path=\"db\"\n");
	}
	std::vector<std::string> first = run_moves(base, "first");
	std::vector<std::string> next = run_moves(base, "next");
	for (const Finding &f : FINDINGS) {
		EXPECT_EQ(finds(first, f.path), f.finds) << db << ", the run that moved, " << f.path;
		EXPECT_EQ(finds(next, f.path), f.finds) << db << ", a later run, " << f.path;
	}
}

INSTANTIATE_TEST_SUITE_P(Databases, MovedObjects, testing::Values("sqlite", "local"));
