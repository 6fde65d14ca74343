// Materials from Lua scripts run by the real program under Xvfb: every property a script sets is stored in the SQLite object database and read back equal by the next run; the script sees the hints and the type-safe slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "support/object_tables.h"
#include "support/run_program.h"

namespace {

using test_support::ProgramRun;

// The program on the base folder, on this test's display (the renderer that
// registers "Material" needs a window), with the script's arguments after it.
ProgramRun run_program(const std::string &p_base, const std::vector<std::string> &p_args) {
	return test_support::run_engine(KESTRIN_EXECUTABLE, p_base, p_args, true);
}

// The script's own text form of a property value.
const char *const DESCRIBE =
		"function describe(v)\n"
		"  if v == nil then return 'nil' end\n"
		"  local t = tolua.type(v)\n"
		"  if t == 'Color' then return 'color ' .. v.r .. ',' .. v.g .. ',' .. v.b .. ',' .. v.a end\n"
		"  if type(v) == 'number' then return string.format('%.9g', v) end\n"
		"  if type(v) == 'boolean' or type(v) == 'string' then return type(v) .. ' ' .. old_tostring(v) end\n"
		"  return t\n"
		"end\n";

} // namespace

TEST(MaterialScript, EveryPropertyASetsIsReadBackByTheNextRun) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	base.write("main.lua",
			std::string(DESCRIBE) +
					"local main = Main:create(VideoMode(64, 64, false, false))\n"
					"assert(main, 'no application object')\n"
					"local persist = IAPI_Persist:get_singleton()\n"
					"if arg[1] == 'save' then\n"
					"  local pass = persist:instance_type('Material')\n"
					"  pass:set('layer', 3)\n"
					"  pass:set('user_data', 'second pass')\n"
					"  local m = persist:instance_type('Material')\n"
					"  m:set('layer', -7)\n"
					"  m:set('color/ambient', Color(1, 2, 3, 4))\n"
					"  m:set('color/diffuse', Color(250, 128, 0, 17))\n"
					"  m:set('color/specular', Color(9, 99, 199))\n"
					"  m:set('color/emission', Color(255, 255, 255, 0))\n"
					"  m:set('flags/visible', false)\n"
					"  m:set('flags/double_sided', true)\n"
					"  m:set('flags/invert_normals', true)\n"
					"  m:set('flags/shaded', false)\n"
					"  m:set('flags/draw_z', false)\n"
					"  m:set('flags/test_z', 7)\n"
					"  m:set('flags/wireframe', true)\n"
					"  m:set('flags/scissor_alpha', true)\n"
					"  m:set('vars/transparency', 0.25)\n"
					"  m:set('vars/shininess', 0.8125)\n"
					"  m:set('vars/line_thickness', 3.5)\n"
					"  m:set('vars/normalmap_depth', 0.125)\n"
					"  m:set('vars/scissor_alpha_treshold', 0.5)\n"
					"  m:set('next_pass', pass)\n"
					"  m:set('user_data', 'rock face')\n"
					"  print(persist:save(pass, '/materials/pass'), persist:save(m, '/materials/rock'))\n"
					"else\n"
					"  local m = persist:load('/materials/rock')\n"
					"  local list = List_IAPI__PropertyInfo_()\n"
					"  m:get_property_list(list)\n"
					"  for i = 0, list:size() - 1 do\n"
					"    local path = list[i].path\n"
					"    print(path .. '=' .. describe(m:get(path)))\n"
					"  end\n"
					"  local pass = m:get('next_pass')\n"
					"  print('pass: ' .. pass:get_layer() .. ' ' .. describe(pass:get('user_data')))\n"
					"  -- a reference property gives the object as a Material, with its own functions\n"
					"  print('pass type: ' .. tolua.type(pass) .. ' ' .. old_tostring(pass:has_alpha()) .. ' ' ..\n"
					"        old_tostring(pass:has_scissor_enabled()))\n"
					"  local hint = m:get_property_hint('vars/line_thickness')\n"
					"  print('hint: ' .. hint.type .. ' ' .. hint.hint .. ' ' .. m:get_property_hint('next_pass').hint)\n"
					"  -- an object of another class leaves the slot as it was\n"
					"  m:set('next_pass', IAPIData())\n"
					"  print('kept: ' .. m:get('next_pass'):get_layer())\n"
					"  m:set('next_pass', nil)\n"
					"  print('emptied: ' .. describe(m:get('next_pass')))\n"
					"end\n");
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
