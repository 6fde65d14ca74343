// Lights and skeletons saved to the SQLite object database by a main script of the real program in one run and loaded by the next, in a window under Xvfb so that the renderer registers their types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "drivers/opengl/skeleton_gl.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "lua/lua_test_support.h"
#include "support/object_tables.h"
#include "support/run_program.h"

namespace {

using test_support::ProgramRun;

// The program on the base folder with the script's arguments, in this
// display, without sound.
ProgramRun run_program(const std::string &p_base, const std::vector<std::string> &p_args) {
	return test_support::run_engine(KESTRIN_EXECUTABLE, p_base, p_args, true);
}

using test_support::stored_type;

// Opens the window (its renderer registers the render types) and lists the
// settings of a light as text.
const char *const PRELUDE =
		"main = Main:create(VideoMode(64, 64, false, false))\n"
		"assert(main, 'no application object')\n"
		"persist = IAPI_Persist:get_singleton()\n"
		"function matrix_text(m)\n"
		"  local t = {}\n"
		"  for col = 0, 3 do for row = 0, 3 do t[#t + 1] = string.format('%.9g', m:get(col, row)) end end\n"
		"  return table.concat(t, ',')\n"
		"end\n"
		"function color_text(c) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end\n";

} // namespace

TEST(RenderResourcesProgram, EveryLightSettingAScriptSavesComesBackInTheNextRun) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	base.write("main.lua", std::string(PRELUDE) +
								   "if arg[1] == 'save' then\n"
								   "  local made = persist:instance_type('Light')\n"
								   "  local light = tolua.cast(made, 'Light')\n"
								   "  light:set_matrix(Matrix4(1/3, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1/7))\n"
								   "  light:set_mode(Light.MODE_SPOT)\n"
								   "  light:set_ambient(Color(1, 2, 3, 4))\n"
								   "  light:set_diffuse(Color(200, 100, 50, 25))\n"
								   "  light:set_specular(Color(255, 254, 253, 0))\n"
								   "  light:set_spot_angle(12.75)\n"
								   "  light:set('range', 4096.5)\n"
								   "  light:set('attenuation', 0.1)\n"
								   "  light:set('cast_shadows', 0.5)\n"
								   "  print(persist:save(made, '/lights/lamp'))\n"
								   "else\n"
								   "  local loaded = persist:load('/lights/lamp')\n"
								   "  local light = tolua.cast(loaded, 'Light')\n"
								   "  print(loaded:get_type(), matrix_text(light:get_matrix()), light:get_mode(),\n"
								   "    color_text(light:get_ambient()), color_text(light:get_diffuse()), color_text(light:get_specular()),\n"
								   "    string.format('%.9g %.9g %.9g', light:get_spot_angle(), light:get_range(), light:get_attenuation()),\n"
								   "    tostring(light:get_cast_shadows()), loaded:get('mode'))\n"
								   "end\n");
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
		SQL_Client_SQLite client(String::utf8((base / "sqlite.db").c_str()));
		IAPI_DB_SQL db(&client);
		IAPIRef seed = iref_from_new<IAPI>(memnew(Skeleton_GL));
		static_cast<Skeleton_GL *>(seed.ptr())->create(2);
		ASSERT_EQ(db.save(seed, "/figures/seed"), OK);
	}
	base.write("main.lua", std::string(PRELUDE) +
								   "if arg[1] == 'save' then\n"
								   "  local made = persist:load('/figures/seed')\n"
								   "  local skeleton = tolua.cast(made, 'Skeleton')\n"
								   "  skeleton:create(4)\n"
								   "  for i = 0, 3 do\n"
								   "    local m = Matrix4() m:load_translate(i, i * 2, i / 3) skeleton:set_bone_matrix(i, m)\n"
								   "  end\n"
								   "  made:set('bone[2]', Variant(Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)))\n"
								   "  print(persist:save(made, '/figures/posed'))\n"
								   "else\n"
								   "  local loaded = persist:load('/figures/posed')\n"
								   "  local skeleton = tolua.cast(loaded, 'Skeleton')\n"
								   "  local out = { loaded:get_type(), skeleton:get_bone_count(), loaded:get('bone_count') }\n"
								   "  for i = 0, skeleton:get_bone_count() - 1 do out[#out + 1] = matrix_text(skeleton:get_bone_matrix(i)) end\n"
								   "  print(table.concat(out, '\\n'))\n"
								   "end\n");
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
