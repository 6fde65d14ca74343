// The local map store on a real resources folder: stored maps read back, the file named by the id, screenshots, and the listing run by lua5.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/png_mem_compress.h"
#include "game3/map_server_test_support.h"
#include "game3/variant_file.h"
#include "support/run_tool.h"

using map_test::bytes_of;
using map_test::small_map;
using map_test::std_of;
using map_test::stored_bytes;
using map_test::str;
using test_support::path_exists;
using test_support::ReportCapture;

namespace {

// Each character goes through uint8_t, so a byte such as 0x89 arrives as 137 and not as a negative
// number where char is signed.
Variant byte_array(const std::string &p_bytes) {
	Variant v(Variant::BYTE_ARRAY, (int)p_bytes.size());
	for (size_t i = 0; i < p_bytes.size(); i++) {
		v.array_set_byte((int)i, (uint8_t)p_bytes[i]);
	}
	return v;
}

// Another persistent class, for a "map" entry that holds the wrong kind of object.
class NotAMap : public IAPI {
	IOBJ_TYPE(NotAMap, IAPI);

public:
	// The properties are stubs because the tests need nothing from this class except its type: it
	// is an IOBJ that cannot be cast to a map.
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<IAPI::PropertyInfo> *) const override {}
};

// Each value of each record of a listing, as lua5.1 gets it when it runs the
// text: "<record> <key> <hex of the bytes>" lines, keys sorted.
std::string run_listing(const std::string &p_folder, const String &p_listing) {
	std::string listing = p_folder + "/listing.lua";
	test_support::write_file(listing, std_of(p_listing));
	return test_support::run_tool_checked({ "lua5.1", KESTRIN_SOURCE_DIR "/tests/game3/map_store/show_listing.lua", listing });
}

// gtest builds a new fixture object for each test, so ids can be reused freely from one test to
// the next.
class MapStoreTest : public map_test::MapServerFixture {
protected:
	Quorvel::MapServer server{ "127.0.0.1", 80 };

	// Stores a plain record under the id, with the given entries.
	void store_record(int p_id, const std::vector<std::pair<std::string, Variant> > &p_entries) {
		// The entries are written after the defaults, so one keyed "map" or "id" would replace the
		// default. A failed ASSERT in here returns from this helper alone, and the calling test
		// goes on.
		Table<String, Variant> t;
		t["map"] = byte_array("m");
		t["id"] = p_id;
		for (const auto &e : p_entries) {
			t[str(e.first)] = e.second;
		}
		ASSERT_EQ(server.store_local_map(t), OK);
	}

	// Stores one record per name (ids from 1) and runs the listing in lua5.1:
	// every record gives back its id and exactly its name.
	void expect_names_back(const std::vector<std::string> &p_names) {
		for (size_t i = 0; i < p_names.size(); i++) {
			store_record((int)i + 1, { { "name", str(p_names[i]) } });
		}
		std::string out = run_listing(folder.path(), server.get_local_listing());
		std::string expected;
		for (size_t i = 0; i < p_names.size(); i++) {
			// The same n serves as record number and id, so the listing must order records by
			// number. With ten names or more, text order would put map_10 ahead of map_2 and the
			// comparison would fail.
			std::string n = std::to_string(i + 1);
			// Keys come back sorted, hence "id" before "name". Hex keeps a line break inside a
			// name from splitting the output line: id 1 gives "1 id 31".
			expected += n + " id " + map_test::hex_of(n) + "\n";
			expected += n + " name " + map_test::hex_of(p_names[i]) + "\n";
		}
		EXPECT_EQ(out, expected);
	}
};

} // namespace

TEST_F(MapStoreTest, AMapObjectIsStoredUnderItsOwnIdAndReadsBack) {
	IRef<Quorvel::Map> map = small_map(7, "Seven");
	Table<String, Variant> t;
	t["map"] = Variant(IRef<IObj>(map));
	t["id"] = 99; // replaced by the map's own id
	t["name"] = "Seven";
	{
		ReportCapture capture;
		ASSERT_EQ(server.store_local_map(t), OK);
	}
	EXPECT_TRUE(path_exists(local_dir() + "/map_7"));
	EXPECT_FALSE(path_exists(local_dir() + "/map_99"));
	EXPECT_TRUE(t["map"].get_type() == Variant::IOBJ) << "the caller's table is not changed";

	// The file is read here without load_local_map, so a mistake shared by storing and loading
	// could not hide. It also shows that the map object is written as a byte array.
	VariantFile vf;
	ASSERT_EQ(vf.load(str(local_dir() + "/map_7")), OK);
	EXPECT_EQ(vf.get("id").get_int(), 7);
	EXPECT_EQ(bytes_of(vf.get("map").get_byte_array()), stored_bytes(map));

	// The target starts with another id and name, so equal bytes afterwards can only come from the
	// load.
	IRef<Quorvel::Map> back = small_map(1, "other");
	ASSERT_EQ(server.load_local_map(7, back), OK);
	EXPECT_EQ(stored_bytes(back), stored_bytes(map));
}

TEST_F(MapStoreTest, RefusedTablesWriteNothing) {
	struct Case {
		const char *what;
		std::vector<std::pair<std::string, Variant> > entries;
		std::string report;
	};
	// An id of -1 marks a map that has none.
	IRef<Quorvel::Map> no_id = small_map(-1, "none");
	IRef<NotAMap> other = iref_from_new<NotAMap>(memnew(NotAMap));
	// The two object cases carry a usable "id" of 3 in the table and are still refused: for an
	// object, the table's id does not stand in for the map's own.
	const Case cases[] = {
		{ "no map", { { "id", 3 } }, "Condition ' !p_table.has(\"map\") ' failed. returned: ERR_INVALID_DATA" },
		{ "plain map without id", { { "map", byte_array("x") } }, "Condition ' !p_table.has(\"id\") ' failed. returned: ERR_INVALID_DATA" },
		{ "plain map, id -1", { { "map", byte_array("x") }, { "id", -1 } },
				"Condition ' p_table.get(\"id\").get_int() == -1 ' failed. returned: ERR_INVALID_DATA" },
		{ "map object without id", { { "map", Variant(IRef<IObj>(no_id)) }, { "id", 3 } },
				"Condition ' map_iobj->get_id() == -1 ' failed. returned: ERR_INVALID_DATA" },
		{ "another object", { { "map", Variant(IRef<IObj>(other)) }, { "id", 3 } },
				"Condition ' map_iobj.is_null() ' failed. returned: ERR_INVALID_DATA" },
	};
	for (const Case &c : cases) {
		Table<String, Variant> t;
		for (const auto &e : c.entries) {
			t[str(e.first)] = e.second;
		}
		ReportCapture capture;
		EXPECT_EQ(server.store_local_map(t), ERR_INVALID_DATA) << c.what;
		EXPECT_EQ(capture.texts().back(), c.report) << c.what;
		EXPECT_EQ(std_of(server.get_local_listing()), "return {\n}") << c.what << ": nothing written";
	}
}

TEST_F(MapStoreTest, TheFileIsNamedByTheIdsIntegerAlone) {
	struct Case {
		Variant id;
		const char *file;
	};
	// A fraction is cut off, so 12.75 gives 12. Negative ids other than -1 are accepted and keep
	// their sign in the file name.
	const Case cases[] = {
		{ Variant(12), "map_12" },
		{ Variant(12.75), "map_12" },
		{ Variant(-4), "map_-4" },
		{ Variant("../../escape"), "map_0" }, // text is never taken as a number, nor as a name
	};
	for (const Case &c : cases) {
		Table<String, Variant> t;
		t["map"] = byte_array("m");
		t["id"] = c.id;
		ASSERT_EQ(server.store_local_map(t), OK) << c.file;
		EXPECT_TRUE(path_exists(local_dir() + "/" + c.file)) << c.file;
	}
	EXPECT_FALSE(path_exists(folder / "escape"));
}

TEST_F(MapStoreTest, AGivenPathIsUsedForStoringAndLoadingButNotForScreenshots) {
	IRef<Quorvel::Map> map = small_map(5, "Elsewhere");
	// Two pixels of different pure colours make a swap of pixel order or of the red and blue
	// channels visible.
	Image shot(2, 1, Image::FORMAT_RGB);
	shot.put_pixel(0, 0, Color(255, 0, 0));
	shot.put_pixel(1, 0, Color(0, 0, 255));
	Table<String, Variant> t;
	// No "id" entry is needed, since a map object brings its own, here 5.
	t["map"] = Variant(IRef<IObj>(map));
	t["image"] = byte_array(bytes_of(PNG_MemCompress::compress(shot)));
	std::string path = folder / "elsewhere";
	ASSERT_EQ(server.store_local_map(t, str(path)), OK);
	EXPECT_FALSE(path_exists(local_dir() + "/map_5"));

	IRef<Quorvel::Map> back = small_map(1, "");
	// The id 0 matches nothing that was stored; the load succeeds because a given path takes the
	// place of the name built from the id.
	ASSERT_EQ(server.load_local_map(0, back, str(path)), OK);
	EXPECT_EQ(stored_bytes(back), stored_bytes(map));
	{
		ReportCapture capture;
		// Screenshots are looked up by id alone, so this looks for map_5, which has not been
		// written yet.
		EXPECT_TRUE(server.get_local_screenshot(5).empty());
		EXPECT_EQ(capture.texts().back(), "Condition ' err != OK ' failed. returned: Image()");
	}

	// Under the default name the screenshot decodes to the stored pixels.
	ASSERT_EQ(server.store_local_map(t), OK);
	Image got = server.get_local_screenshot(5);
	ASSERT_EQ(got.get_width(), 2);
	ASSERT_EQ(got.get_height(), 1);
	// PNG is lossless, so the channels can be compared for exact equality.
	for (int x = 0; x < 2; x++) {
		Color a = got.get_pixel(x, 0);
		Color b = shot.get_pixel(x, 0);
		EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << x;
	}
}

TEST_F(MapStoreTest, AStoredMapWithoutImageGivesAnEmptyScreenshot) {
	// The file exists and loads, which takes the call past the open check to the one for the
	// missing "image" entry.
	store_record(3, {});
	ReportCapture capture;
	EXPECT_TRUE(server.get_local_screenshot(3).empty());
	EXPECT_EQ(capture.single(), "Condition ' !vf.has_var(\"image\") ' failed. returned: Image()");
}

TEST_F(MapStoreTest, LoadingRefusesMissingFilesMissingMapsAndNullMaps) {
	IRef<Quorvel::Map> target = small_map(1, "kept");
	{
		ReportCapture capture;
		EXPECT_EQ(server.load_local_map(40, target), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(capture.texts().back(), "Condition ' err != OK ' failed. returned: err");
	}
	// Written directly through VariantFile, because store_local_map refuses a table without a
	// "map" entry.
	VariantFile vf;
	vf.set("id", 41);
	{
		ReportCapture capture;
		ASSERT_EQ(vf.save(str(local_dir() + "/map_41")), OK);
	}
	{
		ReportCapture capture;
		EXPECT_EQ(server.load_local_map(41, target), FAILED);
		EXPECT_EQ(capture.single(), "Condition ' !vf.has_var(\"map\") ' failed. returned: FAILED");
	}
	// This record does have a "map" entry, so the load gets as far as using the null target.
	store_record(42, {});
	{
		ReportCapture capture;
		EXPECT_EQ(server.load_local_map(42, IRef<Quorvel::Map>()), FAILED);
		EXPECT_EQ(capture.single(), "Condition ' !shared ' failed. returned: __null");
	}
	// The target went through two failed loads and must still have its first name.
	EXPECT_EQ(std_of(target->get_map_name()), "kept");
}

TEST_F(MapStoreTest, AnEmptyStoreListsNothing) {
	// Even with no records the text is a complete Lua chunk, which returns an empty table.
	EXPECT_EQ(std_of(server.get_local_listing()), "return {\n}");
}

TEST_F(MapStoreTest, AStoreThatCannotBeEnteredListsNothingAndNoOtherFolder) {
	// The resources path now names a folder that does not exist. The listing must come out empty
	// with a single report, not fall back to whatever folder is current.
	vars->set("path/resources", str(folder / "absent"));
	ReportCapture capture;
	EXPECT_EQ(std_of(server.get_local_listing()), "return {\n}");
	EXPECT_EQ(capture.texts().size(), 1u);
}

TEST_F(MapStoreTest, TheListingTakesTheFixedKeysInOrderAndSkipsWhatDoesNotLoad) {
	// Rating is given before designer, yet the listing puts designer first, as the order is its
	// own. The number 4 comes out as the string [[4]].
	store_record(2, { { "name", "Two" }, { "rating", 4 }, { "extra", "never listed" }, { "designer", "Ann" } });
	// A file with no entries still loads, so it yields an empty record, unlike map_5 below, which
	// fails to load and is left out.
	VariantFile bare;
	{
		ReportCapture capture;
		ASSERT_EQ(bare.save(str(local_dir() + "/map_10")), OK);
	}
	test_support::write_file(local_dir() + "/map_5", "not a variant file");
	// A subfolder in the store must not turn into a record.
	ASSERT_EQ(mkdir((local_dir() + "/a_folder").c_str(), 0700), 0);
	ReportCapture capture;
	std::string text = std_of(server.get_local_listing());
	EXPECT_EQ(text,
			"return {\n"
			"\t{ id = [[2]], name = [[Two]], designer = [[Ann]], rating = [[4]], },\n"
			"\t{ },\n"
			"}");
	EXPECT_EQ(capture.texts().back(), "Condition ' vf.load(file) != OK ' failed. Continuing..:");
}

TEST_F(MapStoreTest, TheListingRunsInLuaAndGivesBackEveryNameExactly) {
	// Brackets and equals signs at the end of a name matter as much as those inside, because they
	// can join up with the closing bracket that follows.
	const std::vector<std::string> names = {
		"plain", "a]]b", "[[x", "ends]", "]", "]]", "]=]", "x]=", "]==]]]=", "]=", "[==[", "", "tab\tand é", "two\nlines",
	};
	expect_names_back(names);
}

TEST_F(MapStoreTest, ValuesHoldingCarriageReturnsComeBackExactly) {
	// Lua reads a carriage return inside a long string as a newline, so these values need the
	// quoted form, where quotes and backslashes must be escaped too.
	const std::vector<std::string> names = { "cr\rin", "\r\n", "end\r", "quote\" and \\ and \r\x01" };
	expect_names_back(names);
}

TEST(LuaStringLiteral, QuotesOnlyWhatALongStringCannotCarry) {
	// The zero is appended as a character, since a C string literal would end at it.
	String with_zero = "a";
	with_zero += (String::CharType)0;
	with_zero += (String::CharType)'7';
	// Lua escapes are decimal and take up to three digits. Zero is written in full as \000, so the
	// 7 after it stays a character; \07 would be read as the single character 7.
	EXPECT_EQ(std_of(Quorvel::lua_string_literal(with_zero)), "\"a\\0007\"");
	EXPECT_EQ(std_of(Quorvel::lua_string_literal("x\ry\"")), "\"x\\013y\\\"\"");
	EXPECT_EQ(std_of(Quorvel::lua_string_literal("a]]b")), "[=[a]]b]=]");
}

TEST(LuaLongString, TakesTheSmallestLevelItsTextCannotClose) {
	struct Case {
		const char *value;
		const char *expected;
	};
	// The level is the number of equals signs. For "]=]", level 0 fails because its last bracket
	// and the closing "]]" would end the string one character early, and level 1 fails because the
	// text is itself that closer, so level 2 is used. "x]=" can stay at level 0, as "]=" would
	// only run into a level 1 closer.
	const Case cases[] = {
		{ "x", "[[x]]" },
		{ "", "[[]]" },
		{ "a]]b", "[=[a]]b]=]" },
		{ "ends]", "[=[ends]]=]" },
		{ "]=]", "[==[]=]]==]" },
		{ "]=]]]", "[==[]=]]]]==]" },
		{ "x]=", "[[x]=]]" },
		{ "[[", "[=[[[]=]" }, // Lua 5.1 refuses "[[" nested in a string of level 0
		{ "a[[b]]", "[=[a[[b]]]=]" },
		{ "[=[", "[[[=[]]" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(std_of(Quorvel::lua_long_string(str(c.value))), c.expected) << c.value;
	}
}
