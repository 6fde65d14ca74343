// The binding build step: a tolua++ run counts as a failure by its exit status or by output it did not finish, never by the words it prints.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using test_support::run_tool;
using test_support::TempFolder;

const std::string SCRIPT = std::string(KESTRIN_SOURCE_DIR) + "/src/lua/bindings/gen_bindings.py";

// What the step writes besides the hook classes, for two parts.
const char *const OUTPUTS[] = { "kestrin_bindings.h", "kestrin_bindings_open.cpp", "kestrin_enums.h",
	"kestrin_bindings_0.cpp", "kestrin_bindings_1.cpp" };

class GenBindingsTest : public testing::Test {
protected:
	TempFolder folder;

	// Runs the step on the package text with the given tolua++ (the real one
	// by default) and an empty hook table, into "out"; r_out gets what it
	// printed and reported.
	bool run_step(const std::string &p_package, const std::string &p_tolua = KESTRIN_TOLUA, std::string *r_out = nullptr) {
		folder.write("test.pkg", p_package);
		folder.write("hooks.def", "");
		ProcessResult result;
		// (What the step reports goes to its error output, read here with the rest.)
		std::string out = run_tool({ KESTRIN_TEST_PYTHON, "-c",
										   "import runpy, sys\nsys.stderr = sys.stdout\nsys.argv = sys.argv[1:]\n"
										   "sys.path.insert(0, sys.argv[0].rsplit('/', 1)[0])\n"
										   "runpy.run_path(sys.argv[0], run_name='__main__')\n",
										   SCRIPT, p_tolua, folder / "test.pkg", folder / "hooks.def", folder / "out", "2" },
				"", &result);
		if (r_out) {
			*r_out = out;
		}
		return result == PROCESS_SUCCEEDED;
	}

	int outputs_left() {
		int left = 0;
		for (const char *o : OUTPUTS) {
			left += folder.exists(std::string("out/") + o);
		}
		return left;
	}

	// A stand-in for tolua++: a script that runs the shell-free body given.
	std::string fake_tolua(const std::string &p_body) {
		std::string path = folder.write("fake_tolua", "#!" + std::string(KESTRIN_TEST_PYTHON) + "\nimport sys\n" + p_body);
		chmod(path.c_str(), 0755);
		return path;
	}
};

TEST_F(GenBindingsTest, ACompleteRunSucceedsWhateverItPrints) {
	std::string out;
	// The package prints a line with "error" in it while tolua++ reads it, and
	// names a function after errors.
	EXPECT_TRUE(run_step("class Counter {\n\tint error_count();\n};\n"
						 "$((function() print('no error here') return '' end)())\n",
			KESTRIN_TOLUA, &out));
	EXPECT_NE(out.find("no error here"), std::string::npos) << out;
	EXPECT_EQ(outputs_left(), 5);
	EXPECT_NE(folder.read("out/kestrin_bindings_open.cpp").find("\"error_count\""), std::string::npos);
}

// Every number a script gives (argument, member, array index) reaches C++
// through the clamped conversion of its own type, enums with the
// enumerators the package declares.
TEST_F(GenBindingsTest, NumbersConvertThroughTheConversionOfTheirType) {
	ASSERT_TRUE(run_step("class Counter {\n\tenum Mode { SLOW, FAST = 4 };\n\tunsigned char level;\n"
						 "\tint steps[4];\n\tvoid set(int p_n, Counter::Mode p_mode, const unsigned int p_flags);\n};\n"));
	std::string wrappers = folder.read("out/kestrin_bindings_0.cpp") + folder.read("out/kestrin_bindings_1.cpp");
	const char *const conversions[] = { "tolua_kestrin_tonumber<int >(tolua_S,2,0)",
		"tolua_kestrin_tonumber<Counter::Mode >(tolua_S,3,0)", "tolua_kestrin_tonumber<unsigned const int >(tolua_S,4,0)",
		"tolua_kestrin_tonumber<unsigned char >(tolua_S,2,0)", "tolua_index = tolua_kestrin_tonumber<int>(tolua_S,2,0);" };
	for (const char *c : conversions) {
		EXPECT_NE(wrappers.find(c), std::string::npos) << c << "\n" << wrappers;
	}
	EXPECT_EQ(wrappers.find("tolua_tonumber("), std::string::npos) << wrappers;
	std::string enums = folder.read("out/kestrin_enums.h");
	EXPECT_NE(enums.find("struct ToluaKestrinEnum<Counter::Mode > {\n"
						 "\tstatic constexpr long long values[] = { (long long)Counter::SLOW, (long long)Counter::FAST };"),
			std::string::npos)
			<< enums;
}

// An object a wrapper makes for a script (a constructor's, the copy of a
// returned value) is pushed by the one call that owns it until the collector
// (or the script, for new) does: no push or registration stands alone.
TEST_F(GenBindingsTest, AnObjectMadeForAScriptIsPushedByTheCallThatOwnsIt) {
	ASSERT_TRUE(run_step("class Point {\n\tPoint(int p_x);\n\t~Point();\n\tPoint moved(int p_by) const;\n};\n"));
	std::string wrappers = folder.read("out/kestrin_bindings_0.cpp") + folder.read("out/kestrin_bindings_1.cpp");
	const char *const owned[] = { "tolua_kestrin_push_owned(tolua_S,(Point*)tolua_obj,\"Point\",true);",
		"tolua_kestrin_push_owned(tolua_S,(Point*)tolua_ret,\"Point\",true);",
		"tolua_kestrin_push_owned(tolua_S,(Point*)tolua_ret,\"Point\",false);" };
	for (const char *o : owned) {
		EXPECT_NE(wrappers.find(o), std::string::npos) << o << "\n" << wrappers;
	}
	EXPECT_EQ(wrappers.find("register_gc("), std::string::npos) << wrappers;
	EXPECT_EQ(wrappers.find("pushusertype("), std::string::npos) << wrappers;
}

TEST_F(GenBindingsTest, APackageThatCannotBeReadFailsThoughToluaEndsWithZero) {
	EXPECT_FALSE(run_step("class Counter {\n\tint count(;\n};\n"));
	EXPECT_EQ(outputs_left(), 0);
}

TEST_F(GenBindingsTest, AnErrorOfTheExtensionWhileWritingFails) {
	// The extension's hook lookup raises for a class the table does not declare.
	EXPECT_FALSE(run_step("class Counter {\n\tint count();\n};\n$(hook_class \"Counter\")\n"));
	EXPECT_EQ(outputs_left(), 0);
}

TEST_F(GenBindingsTest, ANonZeroStatusFailsEvenWithEveryFileWritten) {
	std::string writes_all = "import os\n"
							 "out = [a.split('=', 1)[1] for a in sys.argv if a.startswith('outdir=')][0]\n"
							 "for name in ['kestrin_bindings.h', 'kestrin_bindings_open.cpp', 'kestrin_enums.h',\n"
							 "             'kestrin_bindings_0.cpp', 'kestrin_bindings_1.cpp', 'kestrin_bindings.complete']:\n"
							 "    open(os.path.join(out, name), 'w').write('x\\n')\n";
	EXPECT_TRUE(run_step("", fake_tolua(writes_all + "sys.exit(0)\n")));
	EXPECT_FALSE(run_step("", fake_tolua(writes_all + "sys.exit(3)\n")));
	EXPECT_EQ(outputs_left(), 0);
}

TEST_F(GenBindingsTest, ARunThatLeavesAFileUnwrittenFails) {
	std::string writes_some = "import os\n"
							  "out = [a.split('=', 1)[1] for a in sys.argv if a.startswith('outdir=')][0]\n"
							  "for name in ['kestrin_bindings.h', 'kestrin_bindings_open.cpp', 'kestrin_bindings_0.cpp']:\n"
							  "    open(os.path.join(out, name), 'w').write('x\\n')\n";
	EXPECT_FALSE(run_step("", fake_tolua(writes_some + "sys.exit(0)\n")));
	EXPECT_EQ(outputs_left(), 0);
}

// A base must be known before the class that derives from it: declared in the
// same package file or an earlier one, or registered alone as a usertype.
TEST_F(GenBindingsTest, ABaseDeclaredInALaterPackageFileFailsAndNamesTheFiles) {
	folder.write("derived.pkg", "namespace GUI {\nclass Button : public GUI::Frame {\n\tint f();\n};\n}\n");
	folder.write("base.pkg", "namespace GUI {\nclass Frame {\n\tint g();\n};\n}\n");
	std::string out;
	EXPECT_FALSE(run_step("$pfile \"derived.pkg\"\n$pfile \"base.pkg\"\n", KESTRIN_TOLUA, &out));
	EXPECT_NE(out.find("derived.pkg: GUI::Button derives from GUI::Frame, which base.pkg declares later"), std::string::npos)
			<< out;
	EXPECT_EQ(outputs_left(), 0);
	EXPECT_TRUE(run_step("$pfile \"base.pkg\"\n$pfile \"derived.pkg\"\n", KESTRIN_TOLUA, &out)) << out;
}

TEST_F(GenBindingsTest, ABaseLaterInTheSameFileOrAUsertypeAlonePasses) {
	std::string out;
	EXPECT_TRUE(run_step("$(usertype \"SignalTarget\")\n"
						 "class Container : public Frame {\n\tint f();\n};\n"
						 "class Frame : public SignalTarget {\n\tint g();\n};\n",
			KESTRIN_TOLUA, &out))
			<< out;
	EXPECT_FALSE(run_step("class Frame : public SignalTraget {\n\tint g();\n};\n", KESTRIN_TOLUA, &out));
	EXPECT_NE(out.find("the base SignalTraget of Frame is neither declared in the package nor registered"), std::string::npos)
			<< out;
}

// A hand wrapper replaces a generated one by its name; a name tolua++ no
// longer writes would leave the generated wrapper in force.
TEST_F(GenBindingsTest, AHandWrapperMustNameAWrapperToluaWrites) {
	const char *const package = "$#include \"lua/bindings/counter_wrappers.h\"\nclass Counter {\n\tint count();\n};\n";
	folder.write("counter_wrappers.h", "#define TOLUA_DISABLE_tolua_kestrin_Counter_count00\n");
	std::string out;
	EXPECT_TRUE(run_step(package, KESTRIN_TOLUA, &out)) << out;
	folder.write("counter_wrappers.h", "#define TOLUA_DISABLE_tolua_kestrin_Counter_count01\n");
	EXPECT_FALSE(run_step(package, KESTRIN_TOLUA, &out));
	EXPECT_NE(out.find("counter_wrappers.h: TOLUA_DISABLE_tolua_kestrin_Counter_count01 names no wrapper"), std::string::npos)
			<< out;
	EXPECT_EQ(outputs_left(), 0);
}

// The extension patches one tolua++ version's internals; under another it
// stops the run and says why.
TEST_F(GenBindingsTest, TheExtensionRefusesAnotherToluaVersion) {
	folder.write("other_version.lua", "TOLUA_VERSION = 'tolua++-2.0.0'\ndofile('" + std::string(KESTRIN_SOURCE_DIR) +
					"/src/lua/bindings/kestrin_ext.lua')\n");
	folder.write("test.pkg", "class Counter {\n\tint count();\n};\n");
	ProcessResult result;
	std::string out = run_tool({ KESTRIN_TOLUA, "-L", folder / "other_version.lua", "-o", folder / "out.cpp", folder / "test.pkg" },
			"", &result);
	EXPECT_NE(out.find("kestrin_ext.lua patches the internals of tolua++-1.0.93, but the installed tolua++ is tolua++-2.0.0"),
			std::string::npos)
			<< out;
	EXPECT_FALSE(folder.exists("out.cpp"));
}

TEST_F(GenBindingsTest, AToluaThatCannotStartFails) {
	EXPECT_FALSE(run_step("class Counter {};\n", folder / "no_such_program"));
}

} // namespace
