// Singletons a script makes and drops, through the real program: the one each took over from comes back (the configuration registry, and with it the "res://" paths; the physics world, the object database, the script manager, the shell and the application object).
#include <gtest/gtest.h>

#include <string>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::lua_fixture;
using test_support::path_exists;
using test_support::ProgramRun;
using test_support::run_program;
using test_support::TempFolder;

TEST(ScriptRegistries, ARegistryMadeAndDroppedGivesBackTheOneItTookOverFrom) {
	TempFolder base, elsewhere;
	base.write("game.cfg", "[who]\nmarker=\"start\"\n");
	base.write("extra.cfg", "[who]\nmarker=\"extra\"\n");
	base.write("main.lua", lua_fixture("startup/script_registries/a_registry_made_and_dropped.lua"));
	// Started from another folder: a registry's own "path/resources" (".") would name that one.
	ProgramRun r = run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, elsewhere.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out,
			"start\tstart\t0 0 before.cfg\n"
			"taken over\textra\n"
			"given back\tstart\t0 0 after.cfg\n"
			"nested\tb\n"
			"first dropped\tb\n"
			"third\tc\n"
			"second dropped\tc\n"
			"all dropped\tstart\t0 0 last.cfg\n");
	for (const char *name : { "before.cfg", "after.cfg", "last.cfg" }) {
		EXPECT_TRUE(path_exists(base / name)) << name << " is under the resources";
		EXPECT_FALSE(path_exists(elsewhere / name)) << name;
	}
}

TEST(ScriptRegistries, OtherSingletonsMadeAndDroppedGiveBackTheOnesTheyTookOverFrom) {
	TempFolder base, elsewhere;
	base.make_dir("objects");
	base.make_dir("db");
	base.write("game.cfg", "iapi_db_type=\"local\"\nlocal_db_path=\"db\"\n");
	base.write("main.lua", lua_fixture("startup/script_registries/other_singletons_made_and_dropped.lua"));
	ProgramRun r = run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, elsewhere.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out,
			"Physics\ttrue\ttrue\ttrue\ttrue\n"
			"IAPI_DB\ttrue\ttrue\ttrue\ttrue\n"
			"LuaManager\ttrue\ttrue\ttrue\ttrue\n"
			"saved\t0\ttrue\n");
}

// The other services a script can make refuse to take over.
TEST(ScriptRegistries, AShellOrApplicationObjectMadeAndDroppedGivesBackTheOneItTookOverFrom) {
	TempFolder base, elsewhere;
	base.write("main.lua", lua_fixture("startup/script_registries/services_made_and_dropped.lua"));
	ProgramRun r = run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, elsewhere.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out,
			"Shell\ttrue\ttrue\ttrue\ttrue\n"
			"Main\ttrue\ttrue\ttrue\ttrue\n"
			"Renderer\ttrue\ttrue\ttrue\n"
			"SceneMainLoop\ttrue\ttrue\ttrue\n"
			"Lua__SceneMainLoop\ttrue\ttrue\ttrue\n"
			"MapData\ttrue\ttrue\ttrue\n"
			"LuaIAPIFactory\ttrue\ttrue\ttrue\n"
			"IAPI_Persist\ttrue\ttrue\ttrue\n"
			// (refused at its construction: it would allocate for the whole program)
			"MemoryPoolStatic\ttrue\tfalse\ttrue\n"
			"after pcall\ttrue\ttrue\n"
			"clipboard\ttrue\twritten\n"
			"line editor\tlantern\n"
			"text editor\toil\n");
}
