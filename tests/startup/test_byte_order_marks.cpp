// Text files that an editor began with UTF-8's byte order mark, through the real program: the mark is no part of the first line of a main script, a module, a configuration file, "cmdline", or a file run by dofile or loadfile.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::lua_fixture;
using test_support::ProgramLimits;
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

// The files that file_chunks/main.lua runs through dofile and loadfile.
struct ChunkFile {
	const char *name;
	const char *text;
};

const ChunkFile chunk_files[] = {
	{ "values", "return 1, 'two', nil, 4\n" },
	{ "hash_line", "#!/usr/bin/env lua5.1\nreturn debug.getinfo(1, 'l').currentline, ...\n" },
	{ "hash_only", "# only a first line" },
	{ "syntax", "local x = 1\n\nx = = 2\n" },
	{ "raises", "local t\nreturn t.x\n" },
	{ "empty", "" },
	{ "mark_only", "" },
	{ "source", "return debug.getinfo(1, 'S').source, debug.getinfo(1, 'S').short_src\n" },
	{ "windows_lines", "local a = 'one'\r\nlocal b = 'two'\r\nreturn a, b, debug.getinfo(1, 'l').currentline\r\n" },
	{ "varargs", "return select('#', ...), ...\n" },
};

const char *const STANDARD_INPUT = "return 'from stdin', debug.getinfo(1, 'S').source, ...\n";

// The first program of that name on PATH, or "" when there is none.
std::string on_path(const std::string &p_name) {
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "";
	size_t start = 0;
	while (start <= dirs.size()) {
		size_t end = dirs.find(':', start);
		std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
		std::string file = (dir.empty() ? "." : dir) + "/" + p_name;
		if (access(file.c_str(), X_OK) == 0) {
			return file;
		}
		if (end == std::string::npos) {
			break;
		}
		start = end + 1;
	}
	return "";
}

std::vector<std::string> lines_of(const std::string &p_text) {
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < p_text.size()) {
		size_t end = p_text.find('\n', start);
		if (end == std::string::npos) {
			end = p_text.size();
		}
		lines.push_back(p_text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

// The driver and its case files, each begun with p_mark; standard input's text beside them.
void write_chunk_files(TempFolder &p_base, const std::string &p_mark) {
	p_base.write("main.lua", lua_fixture("startup/file_chunks/main.lua"));
	p_base.make_dir("cases");
	for (const ChunkFile &f : chunk_files) {
		p_base.write(std::string("cases/") + f.name + ".lua", p_mark + f.text);
	}
	// Two bytes that only begin a mark are the chunk's own, in both.
	p_base.write("cases/mark_begun.lua", "\xEF\xBBreturn 1\n");
	p_base.write("stdin.txt", p_mark + STANDARD_INPUT);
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

// dofile and loadfile read past a file's mark; in all else they are Lua 5.1's:
// the same output as lua5.1 running the same calls on the files without it.
TEST(ByteOrderMarks, DofileAndLoadfileReadAMarkedFileAsLua51ReadsItWithout) {
	std::string lua51 = on_path("lua5.1");
	ASSERT_FALSE(lua51.empty()) << "lua5.1 is not on PATH";
	TempFolder marked, plain;
	write_chunk_files(marked, MARK);
	write_chunk_files(plain, "");
	ProgramLimits with_marked_input;
	with_marked_input.input_path = marked / "stdin.txt";
	ProgramRun ours = run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, marked.path() }, marked.path(),
			test_support::dummy_sdl_drivers(), with_marked_input);
	ProgramLimits with_plain_input;
	with_plain_input.input_path = plain / "stdin.txt";
	ProgramRun stock = run_program(lua51, { lua51, "main.lua" }, plain.path(), {}, with_plain_input);
	EXPECT_EQ(ours.status, 0) << ours.out;
	ASSERT_EQ(stock.status, 0) << stock.out;
	// Line by line, so that a difference names its case.
	std::vector<std::string> our_lines = lines_of(ours.out);
	std::vector<std::string> stock_lines = lines_of(stock.out);
	for (size_t i = 0; i < our_lines.size() || i < stock_lines.size(); i++) {
		std::string our = i < our_lines.size() ? our_lines[i] : "(none)";
		std::string expected = i < stock_lines.size() ? stock_lines[i] : "(none)";
		EXPECT_EQ(our, expected) << "line " << i + 1;
	}
	// The cases reached what they are about.
	EXPECT_NE(stock.out.find("hash_line\trun\t4 true 2 a b"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("cases/syntax.lua:3:"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("dumped\tdofile\t3 true 42 0"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("stdin\t2 function nil\t4 true from stdin =stdin x"), std::string::npos) << stock.out;
}
