// Lights and skeletons saved to the SQLite object database by a main script of the real program in one run and loaded by the next, in a window under Xvfb so that the renderer registers their types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "drivers/opengl/skeleton_gl.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/object_tables.h"
#include "support/run_program.h"

namespace {

using test_support::lua_fixture;
using test_support::ProgramRun;

// The program on the base folder with the script's arguments, in this
// display, without sound.
ProgramRun run_program(const std::string &p_base, const std::vector<std::string> &p_args) {
	return test_support::run_engine(KESTRIN_EXECUTABLE, p_base, p_args, true);
}

using test_support::stored_type;

// The case's main script after a prelude that opens the window (its renderer
// registers the render types) and lists the settings of a light as text.
std::string main_script(const std::string &p_case) {
	return lua_fixture("lua/render_resources_program_window/prelude.lua") +
			lua_fixture("lua/render_resources_program_window/" + p_case + ".lua");
}

} // namespace

TEST(RenderResourcesProgram, EveryLightSettingAScriptSavesComesBackInTheNextRun) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	base.write("main.lua", main_script("every_light_setting_a_script_saves_comes_back_in_the_next_run"));
	ProgramRun saved = run_program(base.path(), { "save" });
	EXPECT_EQ(saved.status, 0) << saved.out;
	EXPECT_EQ(saved.out, "0\n");
	EXPECT_EQ(stored_type(base / "sqlite.db", "/lights/lamp"), "Light_GL");
	ProgramRun loaded = run_program(base.path(), { "load" });
	EXPECT_EQ(loaded.status, 0) << loaded.out;
	// The floats as single precision holds them: 1/3 and 1/7 rounded to float,
	// 0.1 likewise.
	EXPECT_EQ(loaded.out, "Light_GL\t0.333333343,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0.142857149\t1\t1,2,3,4\t200,100,50,25\t"
						  "255,254,253,0\t12.75 4096.5 0.100000001\ttrue\t1\n");
}

// A script cannot make an integer value, which the skeleton factory needs:
// the skeleton it reshapes here was stored by the engine first.
TEST(RenderResourcesProgram, EveryBoneAScriptSavesComesBackInTheNextRun) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	{
		lua_test::ensure_services();
		// The store saves only what it can make again: the renderer's type, as
		// the program registers it.
		IAPI_Persist *store = IAPI_Persist::get_singleton();
		if (!store->is_type_registered(Skeleton_GL::get_type_static())) {
			store->register_type(Skeleton_GL::get_type_static(), IAPI_Persist::instance_default<Skeleton_GL>, true);
		}
		SQL_Client_SQLite client(String::utf8((base / "sqlite.db").c_str()));
		IAPI_DB_SQL db(&client);
		IAPIRef seed = iref_from_new<IAPI>(memnew(Skeleton_GL));
		static_cast<Skeleton_GL *>(seed.ptr())->create(2);
		ASSERT_EQ(db.save(seed, "/figures/seed"), OK);
	}
	base.write("main.lua", main_script("every_bone_a_script_saves_comes_back_in_the_next_run"));
	ProgramRun saved = run_program(base.path(), { "save" });
	EXPECT_EQ(saved.status, 0) << saved.out;
	EXPECT_EQ(saved.out, "0\n");
	EXPECT_EQ(stored_type(base / "sqlite.db", "/figures/posed"), "Skeleton_GL");
	ProgramRun loaded = run_program(base.path(), { "load" });
	EXPECT_EQ(loaded.status, 0) << loaded.out;
	// Translations in elements 12 to 14; i / 3 as a float.
	EXPECT_EQ(loaded.out, "Skeleton_GL\n4\n4\n"
						  "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n"
						  "1,0,0,0,0,1,0,0,0,0,1,0,1,2,0.333333343,1\n"
						  "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
						  "1,0,0,0,0,1,0,0,0,0,1,0,3,6,1,1\n");
}
