// Every save that answers OK loads back in a later run of the real program, on either object database: a scene whose instances lead back into it, or to a scene no longer stored or no longer read whole, or that nest past the load's bound, is refused and the stored scene kept (a variant file too); an object of a class the store cannot make is refused inside what holds it, while one saved under its own id loads into an object made beforehand, and a script class registered by its name comes back as itself; volumes whose creation refuses their measures are refused; two new objects that refer to each other are stored together, linked, also when a getter saves another object meanwhile.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "types/error_list.h"

using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

struct Case {
	const char *name;
	std::string first; // what the first run prints: the saves' answers
	std::string next; // what a later run reads back
};

std::string answers(std::initializer_list<int> p_codes) {
	std::string out;
	for (int code : p_codes) {
		out += (out.empty() ? "" : " ") + std::to_string(code);
	}
	return out;
}

// The answers of the volume, its room and the room's variant file, for each
// of the seven volumes whose creation refuses their measures.
std::string volume_refusals() {
	std::string one = std::to_string(ERR_INVALID_PARAMETER) + "," + std::to_string(ERR_INVALID_DATA) + "," + std::to_string(ERR_INVALID_DATA);
	std::string out;
	for (int i = 0; i < 7; i++) {
		out += (out.empty() ? "" : " ") + one;
	}
	return out;
}

const Case CASES[] = {
	// The second save would store an instance of the scene inside itself.
	{ "scene_instances_itself", answers({ OK, ERR_LINK_FAILED }), "kid" },
	// The last save closes the loop, and only that one is refused.
	{ "scenes_instance_each_other", answers({ OK, OK, OK, ERR_LINK_FAILED }), "kid kid,copy_of_a" },
	{ "scenes_instance_each_other_late", answers({ OK, OK, OK, ERR_LINK_FAILED }), "kid,copy_of_b kid" },
	{ "scene_instances_another", answers({ OK, OK }), "kid,copy_of_a" },
	// The instance's creation would fail: the stored scene is kept.
	{ "instance_of_gone_scene", answers({ OK, OK, ERR_LINK_FAILED }), "kid" },
	{ "variant_file_instance_of_gone_scene", answers({ OK, ERR_LINK_FAILED }), "false" },
	// Stored as "Quest", which the store cannot make: the record, its holder
	// and a variant file holding it are refused.
	{ "script_record_class", answers({ ERR_INVALID_PARAMETER, ERR_INVALID_DATA, ERR_INVALID_DATA }), "nil" },
	// Registered by its name, it comes back of its class, by id and inline.
	{ "registered_record_class", answers({ OK, OK }), "journal Lantern, journal Mill" },
	// A variant file has no ids to link them by; the object database does.
	{ "new_pair", answers({ ERR_INVALID_DATA, OK }), "Lantern Ada linked 0" },
	// The row saved meanwhile takes no id that the pair's block names.
	{ "pair_saved_while_another_is", answers({ OK, OK }), "busy linked" },
	{ "holds_itself", answers({ OK }), "loop true true" },
	// Stored under their own ids, they load into objects made beforehand;
	// what holds a stored map, or a map inline, is refused.
	{ "scene_saved_before_the_types", answers({ OK }), "early early" },
	{ "map_under_its_own_id", answers({ OK, ERR_INVALID_DATA, ERR_INVALID_DATA }), "3x4x5 nil nil" },
	{ "item_scene_under_its_own_id", answers({ OK }), "lamp bulb" },
	// The statue's stored block lost its last bytes: the hall keeps its stored form.
	{ "instance_of_damaged_scene", answers({ OK, OK, ERR_LINK_FAILED }), "kid" },
	// 128 levels load inside each other; the 129th is refused, and nothing stored for it.
	{ "chain_past_the_load_bound", "128 " + std::to_string(ERR_LINK_FAILED), "level128 " + std::to_string(ERR_DOES_NOT_EXIST) },
	{ "volumes_their_creation_refuses", volume_refusals(), "0" },
	{ "ellipsoid_by_itself", answers({ ERR_INVALID_PARAMETER }), "nil " + std::to_string(ERR_DOES_NOT_EXIST) },
};

// One run of the program on the folder, every case's first or later run:
// one line a case.
std::vector<std::string> run_cases(const TempFolder &p_base, const char *p_run) {
	p_base.write("main.lua", std::string("RUN = \"") + p_run + "\"\n" +
			test_support::lua_fixture("startup/saves_that_load_back/cases.lua"));
	TempFolder elsewhere;
	ProgramRun r = test_support::run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, p_base.path() }, elsewhere.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << p_run << ": " << r.out;
	std::vector<std::string> lines;
	std::istringstream in(r.out);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

// The line of the case, or "" when the run printed none.
std::string line_of(const std::vector<std::string> &p_lines, const Case &p_case) {
	const std::string head = std::string(p_case.name) + ": ";
	for (const std::string &line : p_lines) {
		if (line.rfind(head, 0) == 0) {
			return line.substr(head.size());
		}
	}
	return "";
}

class SavesThatLoadBack : public testing::TestWithParam<const char *> {};

} // namespace

TEST_P(SavesThatLoadBack, EverySaveThatAnswersOkLoadsBackInALaterRun) {
	const std::string db = GetParam();
	TempFolder base;
	if (db == "local") {
		base.make_dir("db");
		base.write("game.cfg", "iapi_db_type=\"local\"\nlocal_db_path=\"db\"\n");
	}
	std::vector<std::string> first = run_cases(base, "first");
	std::vector<std::string> next = run_cases(base, "next");
	for (const Case &c : CASES) {
		EXPECT_EQ(line_of(first, c), c.first) << db << ", the first run of " << c.name;
		EXPECT_EQ(line_of(next, c), c.next) << db << ", the later run of " << c.name;
	}
}

INSTANTIATE_TEST_SUITE_P(Databases, SavesThatLoadBack, testing::Values("sqlite", "local"));
