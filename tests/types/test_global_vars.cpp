// The configuration registry: defaults, typed entries, real configuration files, path prefixes and the confined form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/resource_path.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_test_support.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

using test_support::str;

// Reads the bytes as UTF-8. The text passes through c_str(), so it would end at an embedded null.
String S(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

// A value is described by its type and its text form together, so the integer 80 and the string
// "80" count as different.
struct Expected {
	const char *key;
	Variant::Type type;
	const char *text;
};

const Expected defaults[] = {
	{ "path/resources", Variant::STRING, "." },
	{ "path/textures", Variant::STRING, "textures" },
	{ "path/db", Variant::STRING, "db_sqlite" },
	{ "path/scripts", Variant::STRING, "./scripts" },
	{ "iapi_db_type", Variant::STRING, "sqlite" },
	{ "sqlite_db_file", Variant::STRING, "sqlite.db" },
	{ "http_resource_host", Variant::STRING, "localhost" },
	{ "http_resource_port", Variant::INT, "80" },
	{ "audio/sample_ram", Variant::INT, "33554432" },
	{ "audio/sw_mixing_rate", Variant::INT, "44100" },
	{ "audio/sw_bits", Variant::INT, "16" },
	{ "audio/sw_stereo", Variant::BOOL, "true" },
	{ "audio/sw_buffer_size", Variant::INT, "1024" },
	{ "audio/sw_gain", Variant::REAL, "0.7" },
	{ "render/render_list_size_kb", Variant::INT, "6144" },
	{ "render/render_list_elements", Variant::INT, "32768" },
};

// Values of every type are compared through get_string(), so one table can hold strings, numbers
// and flags.
void expect_value(const GlobalVars &p_vars, const Expected &p_expected) {
	Variant value = p_vars.get(p_expected.key);
	EXPECT_EQ(value.get_type(), p_expected.type) << p_expected.key;
	EXPECT_EQ(str(value.get_string()), p_expected.text) << p_expected.key;
}

class Registry : public ::testing::Test {
protected:
	TempFolder folder;

	// Must run before a test calls FileAccess::create() or DirAccess::create(), which build the
	// class set as default here.
	void SetUp() override {
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
	}
	String path(const std::string &p_name) const { return S(folder / p_name); }
};

} // namespace

TEST_F(Registry, ANewRegistryHoldsExactlyTheSixteenDefaults) {
	GlobalVars vars;
	for (const Expected &e : defaults) {
		expect_value(vars, e);
	}
	List<IAPI::PropertyInfo> list;
	vars.get_property_list(&list);
	// The loop above finds every expected key; the count then rules out any further one.
	ASSERT_EQ(list.size(), 16);
	for (int i = 0; i < list.size(); i++) {
		const IAPI::PropertyInfo &info = list[i];
		EXPECT_EQ(info.usage_flags, 7u) << str(info.path);
		// The listed type must agree with the stored value's own type.
		EXPECT_EQ(info.type, vars.get(info.path).get_type()) << str(info.path);
	}
}

TEST_F(Registry, AKeyThatIsNotSetReadsAsNilWithoutAReport) {
	GlobalVars vars;
	ReportCapture capture;
	Variant value = vars.get("local_db_path");
	// A missing key is told from an empty one by is_nil(); its text form is "<nil>" and not an
	// empty string.
	EXPECT_TRUE(value.is_nil());
	EXPECT_EQ(str(value.get_string()), "<nil>");
	EXPECT_TRUE(capture.reports().empty());
}

TEST_F(Registry, SetAddsOrReplacesAKeyOfAnyKind) {
	GlobalVars vars;
	vars.set("script_load_mode", "database");
	// Replaces an integer with a vector: a key is not bound to the type of its default.
	vars.set("audio/sw_bits", Vector3(1, 2, 3));
	EXPECT_EQ(str(vars.get("script_load_mode").get_string()), "database");
	EXPECT_EQ(vars.get("audio/sw_bits").get_type(), Variant::VECTOR3);
	List<IAPI::PropertyInfo> list;
	vars.get_property_list(&list);
	// The 16 defaults and the one new key; the replaced key adds no entry.
	EXPECT_EQ(list.size(), 17);
	bool listed = false;
	for (int i = 0; i < list.size(); i++) {
		listed = listed || list[i].path == "script_load_mode";
	}
	EXPECT_TRUE(listed);
}

TEST_F(Registry, ItsTypeIsGlobalVarsAndAnIAPI) {
	GlobalVars vars;
	EXPECT_EQ(str(vars.get_type()), "GlobalVars");
	EXPECT_TRUE(vars.is_type("GlobalVars"));
	EXPECT_TRUE(vars.is_type("IAPI"));
	EXPECT_TRUE(vars.is_type("IObj"));
	EXPECT_FALSE(vars.is_type("IAPIData"));
	IAPI::PropertyHint hint = vars.get_property_hint("path/resources");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_TRUE(hint.default_value.is_nil());
}

TEST_F(Registry, TheSingletonIsTheRegistryConstructedLastAndNeverADestroyedOne) {
	// Holds only if no registry from an earlier test is still alive.
	EXPECT_EQ(GlobalVars::get_singleton(), nullptr);
	GlobalVars *first = memnew(GlobalVars);
	EXPECT_EQ(GlobalVars::get_singleton(), first);
	GlobalVars *second = memnew(GlobalVars);
	EXPECT_EQ(GlobalVars::get_singleton(), second);
	// The older registry goes first. It is not the singleton at this point, so its destruction
	// must leave the second one in place.
	memdelete(first);
	EXPECT_EQ(GlobalVars::get_singleton(), second);
	memdelete(second);
	EXPECT_EQ(GlobalVars::get_singleton(), nullptr);
}

TEST_F(Registry, ARegistryThatGoesGivesBackTheOneMadeBeforeItThatStillLives) {
	folder.write("main.lua", "print");
	// Lives on the stack through all the rounds below, so it is what remains when the three others
	// are gone.
	GlobalVars start;
	start.set("path/resources", S(folder.path()));
	// Three registries taken over in turn, then destroyed in every order: the
	// singleton is always the one made last that still lives, else the start's.
	int order[] = { 0, 1, 2 };
	do {
		GlobalVars *made[3];
		for (GlobalVars *&m : made) {
			m = memnew(GlobalVars);
			// A folder unlike the start's, so an expanded path tells which registry answered.
			m->set("path/resources", "elsewhere");
		}
		bool alive[3] = { true, true, true };
		std::string trace = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
		for (int gone : order) {
			memdelete(made[gone]);
			alive[gone] = false;
			GlobalVars *expected = &start;
			// Runs upwards, so the latest survivor is what stays in expected. With the order 1, 2,
			// 0 the singleton is made[2], then made[0], then the start's.
			for (int i = 0; i < 3; i++) {
				if (alive[i]) {
					expected = made[i];
				}
			}
			ASSERT_EQ(GlobalVars::get_singleton(), expected) << "order " << trace << ", after " << gone;
			// Paths go through the singleton, never a destroyed registry.
			EXPECT_EQ(str(resource_path_fix("res://main.lua")),
					expected == &start ? folder / "main.lua" : std::string("elsewhere/main.lua"))
					<< "order " << trace << ", after " << gone;
		}
	} while (std::next_permutation(order, order + 3));

	// Goes through a real file, so the restored registry is proved by the file being found and not
	// just by the pointer.
	FileAccess *f = FileAccess::create();
	EXPECT_EQ(f->open("res://main.lua", FileAccess::READ), OK) << "the start's registry finds the resources again";
	f->close();
	memdelete(f);
}

typedef iapi_test::StoreTest RegistryHandle;

TEST_F(RegistryHandle, TheStartUpHoldsItThroughAStrongHandle) {
	IRef<GlobalVars> held(memnew(GlobalVars));
	ASSERT_FALSE(held.is_null());
	EXPECT_EQ(GlobalVars::get_singleton(), held.ptr());
	// A second handle of the base type, made from the first, refers to the same registry.
	IAPIRef as_iapi(held);
	EXPECT_EQ(str(as_iapi->get("path/textures").get_string()), "textures");
	held.clear();
	// Both handles are let go before the check, because a registry that is still held remains the
	// singleton.
	as_iapi.clear();
	EXPECT_EQ(GlobalVars::get_singleton(), nullptr);
}

// ---------------------------------------------------------------- paths

struct Translation {
	const char *path;
	const char *expected;
};

TEST_F(Registry, PrefixesExpandIntoTheDefaultFolders) {
	GlobalVars vars;
	const Translation cases[] = {
		{ "res://main.lua", "./main.lua" },
		{ "tex://a.png", "./textures/a.png" },
		{ "db://x", "./db_sqlite/x" },
		{ "script://y.lua", "././scripts/y.lua" },
		{ "res://res://a", "././a" },
		{ "skins/res://b", "skins/./b" }, // wherever it stands
		{ "plain/path.txt", "plain/path.txt" },
		{ "/abs/path", "/abs/path" },
		{ "http://host/x", "http://host/x" },
		{ "", "" },
	};
	for (const Translation &c : cases) {
		EXPECT_EQ(str(vars.translate_path(c.path)), c.expected) << c.path;
	}
}

TEST_F(Registry, PrefixesFollowTheRegistryAtTheTimeOfTheCall) {
	GlobalVars vars;
	vars.set("path/resources", "/opt/game/data");
	vars.set("path/textures", "tex");
	// Expansion looks the folders up on each call, so a changed key takes effect at once. The
	// scripts folder keeps its default and still moves along with the resources.
	EXPECT_EQ(str(vars.translate_path("res://a")), "/opt/game/data/a");
	EXPECT_EQ(str(vars.translate_path("tex://b.png")), "/opt/game/data/tex/b.png");
	EXPECT_EQ(str(vars.translate_path("script://c.lua")), "/opt/game/data/./scripts/c.lua");
	vars.set("path/resources", 5); // read through its text form
	EXPECT_EQ(str(vars.translate_path("res://a")), "5/a");
}

TEST_F(Registry, TheConfinedFormKeepsStoredPathsInsideTheResources) {
	GlobalVars vars;
	vars.set("path/resources", "/opt/game");
	// Dots are refused only as a whole ".." component, so "b..c", "..." and "map_.." pass, and a
	// single "." is kept as written.
	const Translation accepted[] = {
		{ "res://maps/a.map", "/opt/game/maps/a.map" },
		{ "maps/a.map", "/opt/game/maps/a.map" }, // a bare relative path lies under the resources too
		{ "tex://floor.png", "/opt/game/textures/floor.png" },
		{ "db://x", "/opt/game/db_sqlite/x" },
		{ "res://", "/opt/game/" },
		{ "res://a/./b..c/...", "/opt/game/a/./b..c/..." },
		{ "res://local/map_..", "/opt/game/local/map_.." }, // only a whole component climbs
	};
	for (const Translation &c : accepted) {
		// A new capture in each round, so a report is charged to the path that caused it.
		ReportCapture capture;
		EXPECT_TRUE(GlobalVars::is_path_confined(c.path)) << c.path;
		EXPECT_EQ(str(vars.translate_path_confined(c.path)), c.expected) << c.path;
		EXPECT_TRUE(capture.reports().empty()) << c.path;
	}
	// Refused are absolute paths, also behind a prefix; any ".." component, even in "local/.."
	// which would not leave the resources; a prefix or scheme anywhere but at the start; and the
	// empty path.
	const char *refused[] = {
		"/etc/passwd",
		"res:///etc/passwd",
		"../outside",
		"res://../outside",
		"res://local/../../outside",
		"local/..",
		"local/../../x",
		"res://local/map_res://x",
		"maps/tex://x",
		"res://a/http://b",
		"",
	};
	for (const char *p : refused) {
		ReportCapture capture;
		EXPECT_FALSE(GlobalVars::is_path_confined(p)) << p;
		EXPECT_EQ(str(vars.translate_path_confined(p)), "") << p;
		// The capture spans both calls, so a single report means that is_path_confined() is silent
		// and the translation alone reports.
		EXPECT_EQ(capture.single(), "Condition ' !is_path_confined(p_path) ' failed. returned: \"\"") << p;
	}
}

TEST_F(Registry, FileAndDirectoryPathsGoThroughTheSingleton) {
	folder.make_dir("textures");
	folder.write("textures/a.txt", "pixels");
	folder.write("main.lua", "print");

	{
		// Without a registry the prefix is just text: no folder of that name exists.
		FileAccess *f = FileAccess::create();
		// Takes in the reports of the failed open, which are not examined.
		ReportCapture capture;
		EXPECT_NE(f->open("res://main.lua", FileAccess::READ), OK);
		memdelete(f);
	}

	// Created only after the block above, which needs a time without any registry.
	GlobalVars vars;
	vars.set("path/resources", S(folder.path()));
	FileAccess *f = FileAccess::create();
	ASSERT_EQ(f->open("tex://a.txt", FileAccess::READ), OK);
	EXPECT_EQ(f->get_len(), 6u);
	// The same object opens the next file, so it is closed first.
	f->close();
	ASSERT_EQ(f->open("res://main.lua", FileAccess::READ), OK);
	EXPECT_EQ(f->get_8(), 'p');
	f->close();
	memdelete(f);

	DirAccess *d = DirAccess::create();
	ASSERT_FALSE(d->change_dir("tex://"));
	EXPECT_EQ(str(d->get_current_dir()), folder / "textures");
	memdelete(d);
}

// ---------------------------------------------------------------- entries

struct Entry {
	const char *value; // as the configuration file hands it over
	Variant::Type type;
	const char *text;
};

TEST_F(Registry, EntriesAreTypedFromTheirText) {
	// A quote anywhere makes a string, with escapes resolved and outer spaces trimmed. Without
	// quotes a dot makes a real, so sqlite.db reads as 0. Then come the words yes, true, no, false
	// and none, in lower case only. All the rest is an integer, 0 where no number can be read, as
	// for "True".
	const Entry cases[] = {
		{ "\"a \\\"quoted\\\" word\"", Variant::STRING, "a \"quoted\" word" },
		{ "'it\\'s'", Variant::STRING, "it's" },
		{ "\"  padded  \"", Variant::STRING, "padded" },
		{ "a\"b\"c", Variant::STRING, "abc" },
		{ "\"12\"", Variant::STRING, "12" },
		{ "\"sqlite.db\"", Variant::STRING, "sqlite.db" },
		{ "\"\"", Variant::STRING, "" },
		{ "0.5", Variant::REAL, "0.5" },
		{ "-2.25", Variant::REAL, "-2.25" },
		{ "sqlite.db", Variant::REAL, "0" },
		{ "yes", Variant::BOOL, "true" },
		{ "true", Variant::BOOL, "true" },
		{ "no", Variant::BOOL, "false" },
		{ "false", Variant::BOOL, "false" },
		{ "none", Variant::BOOL, "false" },
		{ "True", Variant::INT, "0" },
		{ "12", Variant::INT, "12" },
		{ "-7", Variant::INT, "-7" },
		{ "", Variant::INT, "0" },
	};
	GlobalVars vars;
	for (const Entry &c : cases) {
		// Each round replaces the same key, so the type of the round before must not linger.
		vars.load_option("", "key", c.value);
		Variant value = vars.get("key");
		EXPECT_EQ(value.get_type(), c.type) << c.value;
		EXPECT_EQ(str(value.get_string()), c.text) << c.value;
	}
}

TEST_F(Registry, SectionsJoinTheirKeysWithASlash) {
	GlobalVars vars;
	// Section and key are joined as "audio/sw_gain". An empty section adds no slash, and one that
	// holds a slash, like "a/b", is kept whole.
	vars.load_option("audio", "sw_gain", "0.25");
	vars.load_option("", "iapi_db_type", "\"local\"");
	vars.load_option("a/b", "c", "1");
	EXPECT_DOUBLE_EQ(vars.get("audio/sw_gain").get_real(), 0.25);
	EXPECT_EQ(str(vars.get("iapi_db_type").get_string()), "local");
	EXPECT_EQ(vars.get("a/b/c").get_int(), 1);
	// The key exists only under its full name, not under the bare one as well.
	EXPECT_TRUE(vars.get("sw_gain").is_nil());
}

// ---------------------------------------------------------------- files

TEST_F(Registry, TheTwoConfigurationFilesFillTheRegistryInOrder) {
	// Mixes the forms a file may take: comments on their own line and behind a value, CR LF line
	// ends, a blank line, spaces around the equals sign, both kinds of quotes and keys ahead of
	// the first section.
	folder.write("game.cfg",
			"; game settings\r\n"
			"iapi_db_type=\"local\"   ; the file database\r\n"
			"local_db_path = \"db_files\"\r\n"
			"\r\n"
			"[path]\r\n"
			"resources=\"data\"\r\n"
			"textures = 'tex \\'hd\\''\r\n"
			"[audio]\r\n"
			"sw_gain=0.5\r\n"
			"sw_stereo=no\r\n"
			"sw_mixing_rate=22050\r\n"
			"[map]\r\n"
			"title=\"The \\\"First\\\" Map\"\r\n"
			"quor_version=3");
	// Sets just two keys that the first file also sets, this time with plain line feeds.
	folder.write("game_override.cfg",
			"[audio]\n"
			"sw_mixing_rate = 48000\n"
			"[map]\n"
			"title='Override'\n");

	GlobalVars vars;
	ReportCapture capture;
	EXPECT_EQ(vars.load_from_file(path("game.cfg")), OK);
	// The order counts: a later file replaces what an earlier one set, so sw_mixing_rate goes from
	// 22050 to 48000.
	EXPECT_EQ(vars.load_from_file(path("game_override.cfg")), OK);
	EXPECT_TRUE(capture.reports().empty());

	const Expected after[] = {
		{ "iapi_db_type", Variant::STRING, "local" },
		{ "local_db_path", Variant::STRING, "db_files" },
		{ "path/resources", Variant::STRING, "data" },
		{ "path/textures", Variant::STRING, "tex 'hd'" },
		{ "audio/sw_gain", Variant::REAL, "0.5" },
		{ "audio/sw_stereo", Variant::BOOL, "false" },
		{ "audio/sw_mixing_rate", Variant::INT, "48000" }, // the override wins
		{ "map/title", Variant::STRING, "Override" },
		{ "map/quor_version", Variant::INT, "3" }, // the last line has no line feed
		{ "path/db", Variant::STRING, "db_sqlite" }, // untouched defaults stay
		{ "audio/sw_bits", Variant::INT, "16" },
	};
	for (const Expected &e : after) {
		expect_value(vars, e);
	}
	// The folder read from the file is used exactly as it was unescaped, inner quotes and space
	// included.
	EXPECT_EQ(str(vars.translate_path("tex://a.png")), "data/tex 'hd'/a.png");
	EXPECT_EQ(str(vars.translate_path("res://main.lua")), "data/main.lua");
}

TEST_F(Registry, AFileThatCannotBeReadLeavesTheRegistryAsItWas) {
	GlobalVars vars;
	// An extra key beyond the defaults, so a registry that fell back to its defaults would be
	// noticed.
	vars.set("kept", 1);
	List<IAPI::PropertyInfo> before;
	vars.get_property_list(&before);
	{
		ReportCapture capture;
		EXPECT_EQ(vars.load_from_file(path("missing.cfg")), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(capture.single(), "Condition ' err ' failed. returned: err");
	}
	{
		ReportCapture capture;
		// An empty path is turned down as a bad parameter, while the missing file above fails at
		// opening.
		EXPECT_EQ(vars.load_from_file(""), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.single(), "Condition ' path==\"\" ' failed. returned: ERR_INVALID_PARAMETER");
	}
	List<IAPI::PropertyInfo> after;
	vars.get_property_list(&after);
	// Equal sizes show that neither failure added or dropped a key.
	EXPECT_EQ(after.size(), before.size());
	EXPECT_EQ(vars.get("kept").get_int(), 1);
}

TEST_F(Registry, AConfigurationFileNamedWithAPrefixIsFoundUnderTheResources) {
	folder.write("game_override.cfg", "[render]\nrender_list_elements=1024\n");
	GlobalVars vars;
	// Must be set before the load, since the prefix is expanded while the file is being opened.
	vars.set("path/resources", S(folder.path()));
	// vars is the singleton here, so the prefix is resolved by the same registry that the file
	// then fills.
	EXPECT_EQ(vars.load_from_file("res://game_override.cfg"), OK);
	// The default is 32768, so 1024 can only have come from the file.
	EXPECT_EQ(vars.get("render/render_list_elements").get_int(), 1024);
}
