// Text files that an editor began with UTF-8's byte order mark, through the real program: the mark is no part of the first line of a main script, a module, a configuration file or "cmdline".
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::lua_fixture;
using test_support::ProgramRun;
using test_support::run_program;
using test_support::TempFolder;

namespace {

const std::string MARK = "\xEF\xBB\xBF";

// The fixture's folder written with a mark before each file.
void write_marked(TempFolder &p_base) {
	p_base.write("main.lua", MARK + lua_fixture("startup/byte_order_marks/main.lua"));
	p_base.write("helper.lua", MARK + lua_fixture("startup/byte_order_marks/helper.lua"));
	p_base.write("game.cfg", MARK + "[first]\r\nvalue=7\r\ntext=\"marked\"\r\n");
	p_base.write("game_override.cfg", MARK + "[second]\nname=\"over\"\n");
}

} // namespace

TEST(ByteOrderMarks, AMarkedMainScriptModuleAndConfigurationReadAsWithout) {
	TempFolder base, elsewhere;
	write_marked(base);
	ProgramRun r = run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path(), "x" }, elsewhere.path(),
			test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "main runs\thelper\ngame.cfg\t7\tmarked\noverride\tover\narg[0]=" + base.path() + "\narg[1]=x\n");
}

TEST(ByteOrderMarks, AMarkedCmdlineGivesItsFirstArgumentWithoutTheMark) {
	TempFolder base, elsewhere;
	write_marked(base);
	std::string exe = base / "kestrin";
	ASSERT_EQ(symlink(KESTRIN_EXECUTABLE, exe.c_str()), 0);
	// Its first argument names the base folder, where the configuration is read.
	base.write("cmdline", MARK + ".\r\nsecond\r\n");
	ProgramRun r = run_program(exe, { exe }, elsewhere.path(), test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "main runs\thelper\ngame.cfg\t7\tmarked\noverride\tover\narg[0]=.\narg[1]=second\n");
}
