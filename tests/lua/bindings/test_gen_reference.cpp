// The reference build step on a small package: what tolua++ reads becomes readable Markdown with the values the program reports, and a step that fails leaves no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using test_support::run_tool;
using test_support::TempFolder;

const std::string SCRIPT = std::string(KESTRIN_SOURCE_DIR) + "/src/lua/bindings/gen_reference.py";

const char *const PACKAGE = "enum Error { OK, FAILED };\n"
							"class Counter : public Base {\n"
							"\tenum Mode { SLOW, FAST };\n"
							"\ttolua_readonly Signal<Method1<int> > changed_signal;\n"
							"\tint level;\n"
							"\tCounter(int p_start=0);\n"
							"\tconst String &get_name() const;\n"
							"\tstatic Counter *make(const Vector3 &p_at, unsigned int p_flags);\n"
							"\tError read(String &r_text);\n"
							"\tString get_next(bool *r_is_dir=false);\n"
							"};\n"
							"class Base {\n\tint id;\n};\n"
							"class Lua__Counter : public Counter {\n};\n"
							// Two calls whose & arguments the wrappers treat apart: numbers
							// read and pushed back, a vector changed where it is.
							"class Matrix4 {\n\tconst Vector3 &transform_no_translation(Vector3 &p_v) const;\n};\n"
							"class Map {\n\tvoid get_bundle_pos(int p_idx, int &r_floor, int &r_row, int &r_column) const;\n};\n"
							"class GlobalVars {\n\tVariant get(String p_path);\n};\n";

const char *const HOOKS = "hook Counter\n"
						  "\tinclude counter.h\n"
						  "\tvoid changed(int p_level)\n"
						  "\tint step(int p_by)\n"
						  "\tpure step\n"
						  "end\n";

// What a program prints of the registered values and functions.
const char *const REGISTERED = "value\t\tOK\t0\nvalue\t\tFAILED\t1\nvalue\tCounter\tSLOW\t0\nvalue\tCounter\tFAST\t1\n"
							   "value\t\tEXTRA_LIMIT\t64\nfunction\t\tprint\nfunction\t\tsay_hello\nfunction\tCounter\tget_name\n"
							   // The properties of fresh objects: a counter lists its base's as well,
							   // one of them with a value of its own.
							   "property\tBase\tname\tSTRING\tHINT_NONE\t\t\"\"\n"
							   "property\tBase\tstep\tINT\tHINT_NONE\t\t1\n"
							   "property\tCounter\tname\tSTRING\tHINT_NONE\t\t\"\"\n"
							   "property\tCounter\tstep\tINT\tHINT_NONE\t\t33\n"
							   "property\tCounter\tlimits/top\tINT\tHINT_RANGE\t0,16,1\t4\n"
							   "property\tCounter\tmode\tINT\tHINT_ENUM\tSlow|Fast\t0\n"
							   "property\tGlobalVars\tiapi_db_type\tSTRING\tHINT_NONE\t\t\"sqlite\"\n";

class GenReferenceTest : public testing::Test {
protected:
	TempFolder folder;

	std::string executable(const std::string &p_name, const std::string &p_body) {
		std::string path = folder.write(p_name, "#!" + std::string(KESTRIN_TEST_PYTHON) + "\nimport sys\n" + p_body);
		chmod(path.c_str(), 0755);
		return path;
	}

	bool step(const std::vector<std::string> &p_args, std::string *r_out = nullptr) {
		std::vector<std::string> cmd = { KESTRIN_TEST_PYTHON, SCRIPT };
		cmd.insert(cmd.end(), p_args.begin(), p_args.end());
		ProcessResult result;
		std::string out = run_tool(cmd, "", &result);
		if (r_out) {
			*r_out = out;
		}
		return result == PROCESS_SUCCEEDED;
	}

	// Both steps over the package, with the program printing REGISTERED.
	std::string reference() {
		folder.write("test.pkg", PACKAGE);
		folder.write("hook_pkg.lua", "return {}\n");
		folder.write("hooks.def", HOOKS);
		std::string program = executable("program", "sys.stdout.write(" + python_text(REGISTERED) + ")\n");
		EXPECT_TRUE(step({ "records", KESTRIN_TOLUA, folder / "test.pkg", folder / "hook_pkg.lua", folder / "records.txt" }));
		EXPECT_TRUE(step({ "write", folder / "records.txt", folder / "hooks.def", program, folder / "doc/api.md" }));
		return folder.read("doc/api.md");
	}

	static std::string python_text(const std::string &p_text) {
		std::string out = "'";
		for (char c : p_text) {
			out += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
		}
		return out + "'";
	}
};

// The text of the reference from a table's heading to the next heading.
std::string section(const std::string &p_text, const std::string &p_heading) {
	size_t at = p_text.find("\n" + p_heading + "\n");
	if (at == std::string::npos) {
		return "";
	}
	size_t end = p_text.find("\n### ", at + 1);
	return p_text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace

TEST_F(GenReferenceTest, AClassShowsItsBaseMembersTypesAndValues) {
	std::string text = reference();
	std::string counter = section(text, "### `Counter`");
	ASSERT_FALSE(counter.empty()) << text;
	const char *const lines[] = {
		"*class, base [`Base`](#table-base)*",
		"- `Counter(int p_start=0)`",
		"- `get_name()` → `const String`\n", // a basic kind comes back as a value
		"- static `make(const Vector3 & p_at, unsigned int p_flags)` → `Counter *`",
		"- `read(String & r_text)` → `Error, String r_text`",
		"- `level`: `int`",
		"- `changed_signal`: `Signal<Method1<int> >`",
		"| `SLOW` | 0 |",
		"| `FAST` | 1 |",
	};
	for (const char *line : lines) {
		EXPECT_NE(counter.find(line), std::string::npos) << line << "\n" << counter;
	}
}

// What the wrappers do: a reference or pointer to a number, a boolean or a
// String is an argument like any other, read as a value and pushed back after
// the result; a reference to a class takes the script's object, and only the
// declared result comes back.
TEST_F(GenReferenceTest, EachEntryGivesBackWhatItsWrapperPushes) {
	std::string text = reference();
	struct Case {
		const char *table;
		const char *line;
	};
	const Case cases[] = {
		{ "### `Map`", "- `get_bundle_pos(int p_idx, int & r_floor, int & r_row, int & r_column)` → `int r_floor, int r_row, int r_column`\n" },
		{ "### `Matrix4`", "- `transform_no_translation(Vector3 & p_v)` → `const Vector3 &`\n" },
		{ "### `Counter`", "- `get_next(bool * r_is_dir=false)` → `String, bool r_is_dir`\n" },
	};
	for (const Case &c : cases) {
		std::string table = section(text, c.table);
		EXPECT_NE(table.find(c.line), std::string::npos) << c.line << "\n" << table;
	}
	// The rule above the tables says the same.
	std::string rule = text.substr(0, text.find("## Contents"));
	for (const char *part : { "Every argument without a default value must be passed, a reference (`&`) too.",
				 "is passed as a value, and the value the call leaves in it comes back after the result",
				 "A reference to an object of a class takes the script's own object, which the call may change in place; "
				 "it does not come back." }) {
		EXPECT_NE(rule.find(part), std::string::npos) << part << "\n" << rule;
	}
}

TEST_F(GenReferenceTest, ErrorCodesGlobalsAndHandWrittenFunctionsAreListed) {
	std::string text = reference();
	std::string errors = text.substr(text.find("## Error codes"));
	EXPECT_NE(errors.find("| `FAILED` | 1 |"), std::string::npos) << text;
	std::string globals = section(text, "### Global functions, variables and constants");
	// A registered number the package does not declare; a function written by
	// hand; Lua's own print is no part of the engine's API.
	EXPECT_NE(globals.find("| `EXTRA_LIMIT` | 64 |"), std::string::npos) << globals;
	EXPECT_NE(globals.find("- `say_hello(...)`"), std::string::npos) << globals;
	EXPECT_EQ(globals.find("print("), std::string::npos) << globals;
}

TEST_F(GenReferenceTest, AHookClassListsWhatAScriptMayOverride) {
	std::string hook = section(reference(), "### `Lua__Counter`");
	EXPECT_NE(hook.find("A script subclass may override"), std::string::npos) << hook;
	EXPECT_NE(hook.find("- `void changed(int p_level)`\n"), std::string::npos) << hook;
	EXPECT_NE(hook.find("- `int step(int p_by)` *(abstract in the engine class)*"), std::string::npos) << hook;
}

// A setting with no default is in no fresh object's list: the reference still
// names it, and what happens when its folder is missing.
TEST_F(GenReferenceTest, TheSettingsTableNamesTheFileDatabasesFolder) {
	std::string vars = section(reference(), "### `GlobalVars`");
	EXPECT_NE(vars.find("| `iapi_db_type` | `STRING` |  | \"sqlite\" |"), std::string::npos) << vars;
	size_t unlisted = vars.find("Also read, with no value until one is set:");
	ASSERT_NE(unlisted, std::string::npos) << vars;
	std::string rest = vars.substr(unlisted);
	EXPECT_NE(rest.find("| `local_db_path` | `STRING` |"), std::string::npos) << rest;
	EXPECT_NE(rest.find("every save answers 12"), std::string::npos) << rest;
}

TEST_F(GenReferenceTest, AFailedStepLeavesNoFile) {
	folder.write("test.pkg", PACKAGE);
	folder.write("hook_pkg.lua", "return {}\n");
	folder.write("hooks.def", HOOKS);
	// A parser that ends well but reads nothing, and a program that fails.
	std::string tolua = executable("fake_tolua", "sys.exit(0)\n");
	EXPECT_FALSE(step({ "records", tolua, folder / "test.pkg", folder / "hook_pkg.lua", folder / "records.txt" }));
	EXPECT_FALSE(folder.exists("records.txt"));
	// tolua++ itself stopping at a package it cannot read (it ends with status 0).
	folder.write("broken.pkg", "class Broken {\n\tint f(;\n");
	EXPECT_FALSE(step({ "records", KESTRIN_TOLUA, folder / "broken.pkg", folder / "hook_pkg.lua", folder / "records.txt" }));
	EXPECT_FALSE(folder.exists("records.txt"));
	ASSERT_TRUE(step({ "records", KESTRIN_TOLUA, folder / "test.pkg", folder / "hook_pkg.lua", folder / "records.txt" }));
	std::string program = executable("program", "sys.exit(3)\n");
	EXPECT_FALSE(step({ "write", folder / "records.txt", folder / "hooks.def", program, folder / "doc/api.md" }));
	EXPECT_FALSE(folder.exists("doc/api.md"));
}

// Each class lists the properties its fresh object has beyond its base's, and
// those of its base that it answers otherwise, with their type, hint and first
// value; a hook class points to its engine class's.
TEST_F(GenReferenceTest, AClassListsThePropertiesItsObjectHasBeyondItsBase) {
	std::string text = reference();
	std::string counter = section(text, "### `Counter`");
	const char *const lines[] = {
		"as a fresh object lists them, with the value it answers; the others are those of [`Base`](#table-base), "
		"with the values listed there:",
		"| `limits/top` | `INT` | `HINT_RANGE` `0,16,1` | 4 |",
		"| `step` | `INT` |  | 33 |",
		// A "|" inside a cell would end it.
		"| `mode` | `INT` | `HINT_ENUM` `Slow\\|Fast` | 0 |",
	};
	for (const char *line : lines) {
		EXPECT_NE(counter.find(line), std::string::npos) << line << "\n" << counter;
	}
	EXPECT_EQ(counter.find("| `name` |"), std::string::npos) << "the base's property is listed under the base\n" << counter;
	std::string base = section(text, "### `Base`");
	EXPECT_NE(base.find("| `name` | `STRING` |  | \"\" |"), std::string::npos) << base;
	EXPECT_NE(base.find("| `step` | `INT` |  | 1 |"), std::string::npos) << base;
	std::string hook = section(text, "### `Lua__Counter`");
	EXPECT_NE(hook.find("Properties: those of [`Counter`](#table-counter), with the values listed there."),
			std::string::npos) << hook;
	// The rule above the tables says what a list shows.
	std::string rule = text.substr(0, text.find("## Contents"));
	EXPECT_NE(rule.find("`get(name)`"), std::string::npos) << rule;
}
