// Materials from Lua scripts run by the real program under Xvfb: every property a script sets is stored in the SQLite object database and read back equal by the next run; the script sees the hints and the type-safe slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "support/lua_fixture.h"
#include "support/object_tables.h"
#include "support/run_program.h"

namespace {

using test_support::lua_fixture;
using test_support::ProgramRun;

// The program on the base folder, on this test's display (the renderer that
// registers "Material" needs a window), with the script's arguments after it.
ProgramRun run_program(const std::string &p_base, const std::vector<std::string> &p_args) {
	return test_support::run_engine(KESTRIN_EXECUTABLE, p_base, p_args, true);
}

} // namespace

TEST(MaterialScript, EveryPropertyASetsIsReadBackByTheNextRun) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	// The script opens with its own text form of a property value.
	base.write("main.lua", lua_fixture("lua/material_script_window/every_property_a_sets_is_read_back_by_the_next_run.lua"));
	ProgramRun saved = run_program(base.path(), { "save" });
	ASSERT_EQ(saved.status, 0) << saved.out;
	EXPECT_EQ(saved.out, "0\t0\n");
	EXPECT_EQ(test_support::stored_type(base / "sqlite.db", "/materials/rock"), "Material");

	ProgramRun loaded = run_program(base.path(), { "load" });
	ASSERT_EQ(loaded.status, 0) << loaded.out;
	EXPECT_EQ(loaded.out,
			"layer=-7\n"
			"color/ambient=color 1,2,3,4\n"
			"color/diffuse=color 250,128,0,17\n"
			"color/specular=color 9,99,199,255\n"
			"color/emission=color 255,255,255,0\n"
			"flags/visible=boolean false\n"
			"flags/double_sided=boolean true\n"
			"flags/invert_normals=boolean true\n"
			"flags/shaded=boolean false\n"
			"flags/draw_z=boolean false\n"
			"flags/test_z=7\n"
			"flags/wireframe=boolean true\n"
			"flags/scissor_alpha=boolean true\n"
			"vars/transparency=0.25\n"
			"vars/shininess=0.8125\n"
			"vars/line_thickness=3.5\n"
			"vars/normalmap_depth=0.125\n"
			"vars/scissor_alpha_treshold=0.5\n"
			"textures/diffuse=nil\n"
			"textures/specular=nil\n"
			"textures/reflection=nil\n"
			"textures/normalmap=nil\n"
			"next_pass=Material\n"
			"user_data=string rock face\n"
			"pass: 3 string second pass\n"
			"pass type: Material false false\n"
			"hint: 1 0,16,0.1 Material\n"
			"kept: 3\n"
			"emptied: nil\n");
}
