// The hook-class generator run on a small declaration table: the classes, hooks, base calls and package text it writes, and the table mistakes it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using test_support::run_tool;
using test_support::TempFolder;

const std::string GENERATOR = std::string(KESTRIN_SOURCE_DIR) + "/src/lua/bindings/gen_hooks.py";

// Two hook classes: one with a shared set, an abstract hook, an out-parameter,
// a base call, a constructor and delete; one with a hook of an enumeration
// type, one lent a template of references, and neither constructor nor delete.
const char *const TABLE = "# a comment line\n"
						  "numbers Sample::Mode\n"
						  "set Common\n"
						  "\tint get_value() const\n"
						  "\tvoid set_value(int p_value)\n"
						  "end\n"
						  "hook Sample\n"
						  "\tinclude engine/sample.h\n"
						  "\thooks Common\n"
						  "\tbool probe(int &r_count, String p_name)\n"
						  "\tpure set_value\n"
						  "\tbase get_value\n"
						  "\tnew (int p_start)\n"
						  "\tdelete\n"
						  "end\n"
						  "hook GUI::Quiet\n"
						  "\tinclude engine/sample.h\n"
						  "\tSample::Mode get_mode()\n"
						  "\tvoid visit(const Method2<const Face3 &, const Vector3 &> &p_callback)\n"
						  "end\n";

class GenHooksTest : public testing::Test {
protected:
	TempFolder folder;

	// Runs the generator on the table into the folder "out", in two parts;
	// what it reported (its error output) goes to r_report.
	bool generate(const std::string &p_table, std::string *r_report = nullptr) {
		folder.write("hooks.def", p_table);
		folder.make_dir("out");
		ProcessResult result;
		std::string report = run_tool({ KESTRIN_TEST_PYTHON, "-c",
				"import runpy, sys\nsys.stderr = sys.stdout\nsys.argv = sys.argv[1:]\n"
				"runpy.run_path(sys.argv[0], run_name='__main__')\n",
				GENERATOR, folder / "hooks.def", folder / "out", "2" }, "", &result);
		if (r_report) {
			*r_report = report;
		}
		return result == PROCESS_SUCCEEDED;
	}
	std::string out(const std::string &p_name) { return folder.read("out/" + p_name); }
	bool has(const std::string &p_name, const std::string &p_text) { return out(p_name).find(p_text) != std::string::npos; }
};

TEST_F(GenHooksTest, AHookClassDerivesFromItsEngineClassAndOverridesEachHook) {
	ASSERT_TRUE(generate(TABLE));
	EXPECT_TRUE(has("hook_classes.h", "class Lua__Sample : public Sample, public ToluaBase {"));
	for (const char *hook : { "int get_value() const override;", "void set_value(int p_value) override;",
				 "bool probe(int & r_count, String p_name) override;" }) {
		EXPECT_TRUE(has("hook_classes.h", hook)) << hook;
	}
	EXPECT_TRUE(has("hook_classes.h", "Lua__Sample(int p_start);"));
	// A class of a namespace is declared inside it.
	EXPECT_TRUE(has("hook_classes.h", "namespace GUI {\n\nclass Lua__Quiet : public Quiet, public ToluaBase {"));
	std::string header = out("hook_classes.h");
	EXPECT_EQ(header.find("#include \"engine/sample.h\""), header.rfind("#include \"engine/sample.h\"")) << "included once";
}

TEST_F(GenHooksTest, ABaseCallRunsTheEngineClassesOwnOperation) {
	ASSERT_TRUE(generate(TABLE));
	EXPECT_TRUE(has("hook_classes.h", "int Sample__get_value() const { return Sample::get_value(); }"));
	EXPECT_TRUE(has("hook_pkg.lua", "\tint Sample__get_value();"));
	EXPECT_FALSE(has("hook_pkg.lua", "Sample__set_value")) << "an abstract operation has no base call";
}

TEST_F(GenHooksTest, AHookWithoutAnOverrideFallsBackOrReportsTheAbstractOperation) {
	ASSERT_TRUE(generate(TABLE));
	std::string impl = out("hook_classes_0.cpp") + out("hook_classes_1.cpp");
	EXPECT_NE(impl.find("return Sample::get_value();"), std::string::npos);
	EXPECT_NE(impl.find("pure_method(\"Sample\", \"set_value\");"), std::string::npos);
	EXPECT_EQ(impl.find("\tSample::set_value("), std::string::npos) << "no engine call of an abstract operation";
}

TEST_F(GenHooksTest, AnOutParameterComesBackAfterTheResult) {
	ASSERT_TRUE(generate(TABLE));
	std::string impl = out("hook_classes_0.cpp") + out("hook_classes_1.cpp");
	// Only the text is pushed; two results are asked for, the result first.
	EXPECT_NE(impl.find("if (push_arguments(top, push) && call_method(top, 1, 2)) {"), std::string::npos);
	EXPECT_NE(impl.find("bool r = lua_toboolean(L, -2) != 0;"), std::string::npos);
	EXPECT_NE(impl.find("r_count = tolua_hook_number<int>(L, -1);"), std::string::npos);
	// A listed enumeration crosses as a number.
	EXPECT_NE(impl.find("tolua_hook_number<Sample::Mode>(L, -1)"), std::string::npos);
}

TEST_F(GenHooksTest, ALentTemplateOfReferencesIsNamedAsItsTypeIsRegistered) {
	ASSERT_TRUE(generate(TABLE));
	std::string impl = out("hook_classes_0.cpp") + out("hook_classes_1.cpp");
	EXPECT_NE(impl.find("tolua_kestrin_push_lent(L, (void *)&p_callback, \"const Method2<const Face3&,const Vector3&>\");"),
			std::string::npos);
}

TEST_F(GenHooksTest, ThePackageTextHasTheBindingMembersAndOnlyTheDeclaredConstruction) {
	ASSERT_TRUE(generate(TABLE));
	std::string pkg = out("hook_pkg.lua");
	size_t quiet = pkg.find("[\"GUI::Quiet\"]");
	ASSERT_NE(quiet, std::string::npos);
	std::string sample = pkg.substr(0, quiet), quiet_text = pkg.substr(quiet);
	for (const std::string &text : { sample, quiet_text }) {
		EXPECT_NE(text.find("void tolua__set_instance(lua_State* L, lua_Object lo);"), std::string::npos);
		EXPECT_NE(text.find("tolua_readonly LuaSignalHandler* _signal_handler;"), std::string::npos);
	}
	EXPECT_NE(sample.find("Lua__Sample(int p_start);"), std::string::npos);
	EXPECT_NE(sample.find("~Lua__Sample();"), std::string::npos);
	EXPECT_EQ(quiet_text.find("Lua__Quiet("), std::string::npos);
	EXPECT_EQ(quiet_text.find("~Lua__Quiet"), std::string::npos);
}

TEST_F(GenHooksTest, EachClassIsDefinedInExactlyOnePart) {
	ASSERT_TRUE(generate(TABLE));
	for (const char *destructor : { "Lua__Sample::~Lua__Sample()", "Lua__Quiet::~Lua__Quiet()" }) {
		int parts = 0;
		for (const char *part : { "hook_classes_0.cpp", "hook_classes_1.cpp" }) {
			parts += has(part, destructor);
		}
		EXPECT_EQ(parts, 1) << destructor;
	}
}

TEST_F(GenHooksTest, AnArrayOfObjectsOrOfACountTimesANumberReachesTheOverrideAsATable) {
	ASSERT_TRUE(generate("hook Lights\n"
						 "\tinclude engine/lights.h\n"
						 "\tvoid shine(IRef<Light> *p_lights[p_count], int p_count, const Vector3 *p_points[p_n], int p_n, "
						 "const float *p_uvs[p_n*2])\n"
						 "end\n"));
	std::string impl = out("hook_classes_0.cpp") + out("hook_classes_1.cpp");
	EXPECT_NE(impl.find("tolua_hook_push_refs(L, p_lights, p_count);"), std::string::npos) << impl;
	EXPECT_NE(impl.find("tolua_hook_push_lent_values(L, p_points, p_n, \"const Vector3\");"), std::string::npos);
	EXPECT_NE(impl.find("tolua_hook_push_array(L, p_uvs, p_n*2);"), std::string::npos);
	// Lent values end with the hook.
	EXPECT_NE(impl.find("ToluaKestrinLoans loans(L);"), std::string::npos);
	// The engine's operation keeps its plain pointers.
	EXPECT_TRUE(has("hook_classes.h", "void shine(IRef<Light> * p_lights, int p_count, const Vector3 * p_points, int p_n, "
									  "const float * p_uvs) override;"));
}

// A set built of another less some names, and a class leaving out more: only
// what is left is overridden, so a script method of a left-out name is never
// called by the engine.
TEST_F(GenHooksTest, LeftOutHooksAreNotOverridden) {
	ASSERT_TRUE(generate("set Whole\n"
						 "\tint a()\n"
						 "\tint b()\n"
						 "\tint c()\n"
						 "\tint d()\n"
						 "end\n"
						 "set Part\n"
						 "\thooks Whole\n"
						 "\tless a\n"
						 "end\n"
						 "hook Sample\n"
						 "\tinclude engine/sample.h\n"
						 "\thooks Part\n"
						 "\tless c\n"
						 "\tint e()\n"
						 "\tbase b\n"
						 "end\n"));
	std::string header = out("hook_classes.h");
	for (const char *kept : { "int b() override;", "int d() override;", "int e() override;" }) {
		EXPECT_NE(header.find(kept), std::string::npos) << kept;
	}
	for (const char *left : { "int a() override;", "int c() override;" }) {
		EXPECT_EQ(header.find(left), std::string::npos) << left;
	}
}

// A table with one mistake and the line and words the generator's report names.
struct TableMistake {
	const char *table;
	const char *report;
};

// A pointer that always holds a fixed number of elements says so in brackets.
TEST_F(GenHooksTest, AFixedCountArrayCrossesWithThatManyElements) {
	ASSERT_TRUE(generate("hook Sample\n"
						 "\tinclude engine/sample.h\n"
						 "\tvoid put(const uint8_t *p_codes[8])\n"
						 "\tvoid take(uint8_t *r_codes[8]) const\n"
						 "end\n"));
	EXPECT_TRUE(has("hook_classes.h", "void put(const uint8_t * p_codes) override;"));
	EXPECT_TRUE(has("hook_classes.h", "void take(uint8_t * r_codes) const override;"));
	std::string impl = out("hook_classes_0.cpp") + out("hook_classes_1.cpp");
	EXPECT_NE(impl.find("tolua_hook_push_array(L, p_codes, 8);"), std::string::npos);
	EXPECT_NE(impl.find("tolua_hook_take_array(L, -1, top + 1, r_codes, 8);"), std::string::npos);
}

TEST_F(GenHooksTest, AMistakeInTheTableIsRefusedWithItsPlace) {
	const TableMistake mistakes[] = {
		{ "hook A\n\thooks Missing\nend\n", "hooks.def:2: unknown hook set \"Missing\"" },
		{ "hook A\n\tint f()\n\tpure f\n\tbase f\nend\n", "A: base call \"f\" of an abstract operation" },
		{ "hook A\n\tint f()\n\tpure g\nend\n", "A: \"g\" is not a hook of the class" },
		{ "hook A\n\tint f()\n\tint f()\nend\n", "A: a hook is declared twice" },
		{ "hook A\n\tint f()\n", "block \"A\" has no end" },
		{ "hooks A\n", "hooks.def:1: unknown directive \"hooks\"" },
		{ "hook A\n\tint f()\n\tless g\nend\n", "hooks.def:3: A: \"g\" to leave out is no hook so far" },
		{ "set S\n\tint f()\n\tless g\nend\n", "hooks.def:3: S: \"g\" to leave out is no hook so far" },
		{ "set S\n\thooks Missing\nend\n", "hooks.def:2: unknown hook set \"Missing\"" },
		{ "hook A\n\tnot a declaration\nend\n", "hooks.def:2: cannot read declaration \"not a declaration\"" },
		{ "hook A\n\tvoid f(const int *p_v[p_n])\nend\n", "hooks.def:2: f: \"p_n\" names no parameter of the operation" },
		{ "hook A\n\tvoid f(const int *p_v[p_n*2])\nend\n", "hooks.def:2: f: \"p_n\" names no parameter of the operation" },
		{ "hook A\n\tvoid f(Vector3 *p_v[p_n], int p_n)\nend\n", "hooks.def:2: f: an array of objects is read only (\"p_v\")" },
	};
	for (const TableMistake &m : mistakes) {
		std::string report;
		EXPECT_FALSE(generate(m.table, &report)) << m.table;
		EXPECT_NE(report.find(m.report), std::string::npos) << m.table << "\n" << report;
	}
}

} // namespace
