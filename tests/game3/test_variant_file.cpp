// VariantFile on real files: the layout against the tests' own model, lazy reads, saves over the file read from, damaged files, and values whose stored objects are gone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "game3/variant_file.h"
#include "game3/variant_file_model.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

using test_support::path_exists;
using test_support::read_file;
using test_support::ReportCapture;
using test_support::TempFolder;
using test_support::write_file;

namespace {

String str(const std::string &p_text) {
	return String(p_text.c_str());
}

std::string std_of(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

Variant byte_array(const std::string &p_bytes) {
	Variant v(Variant::BYTE_ARRAY, (int)p_bytes.size());
	for (size_t i = 0; i < p_bytes.size(); i++) {
		v.array_set_byte((int)i, (uint8_t)p_bytes[i]);
	}
	return v;
}

std::string bytes_of(const Variant &p_array) {
	std::string out;
	for (int i = 0; i < p_array.size(); i++) {
		out += (char)p_array.array_get_byte(i);
	}
	return out;
}

class VariantFileTest : public ::testing::Test {
protected:
	TempFolder folder;

	void SetUp() override {
		test_support::ensure_memory_pools();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
	}

	std::string path(const std::string &p_name) { return folder / p_name; }
};

} // namespace

TEST_F(VariantFileTest, AnEmptyObjectSavesTwoEmptyArraysAndLoadsBackEmpty) {
	VariantFile vf;
	{
		ReportCapture capture; // no file held: the missing file is reported
		ASSERT_EQ(vf.save(str(path("empty"))), OK);
	}
	std::string expected = vf_model::string_array_value({}) + vf_model::int_array_value({});
	EXPECT_EQ(read_file(path("empty")), expected);

	VariantFile back;
	ASSERT_EQ(back.load(str(path("empty"))), OK);
	EXPECT_EQ(back.get_var_list().size(), 0);
}

TEST_F(VariantFileTest, ASavedFileHoldsNamesOffsetsAndValuesBackToBack) {
	VariantFile vf;
	vf.set("id", 4711);
	vf.set("name", "Tower");
	vf.set("map", byte_array(std::string("\x00\x01\xff\x10", 4)));
	{
		ReportCapture capture;
		ASSERT_EQ(vf.save(str(path("m"))), OK);
	}
	const std::map<std::string, std::string> expected = {
		{ "id", vf_model::int_value(4711) },
		{ "name", vf_model::string_value("Tower") },
		{ "map", vf_model::byte_array_value(std::string("\x00\x01\xff\x10", 4)) },
	};
	std::string bytes = read_file(path("m"));
	vf_model::Parsed p = vf_model::parse_header(bytes);
	ASSERT_TRUE(p.ok);
	ASSERT_EQ(p.names.size(), expected.size());
	size_t next = p.after_offsets;
	for (size_t i = 0; i < p.names.size(); i++) {
		ASSERT_EQ(expected.count(p.names[i]), 1u) << p.names[i];
		EXPECT_EQ((size_t)p.offsets[i], next) << p.names[i] << ": values follow each other in the names' order";
		std::string value = vf_model::value_at(bytes, (size_t)p.offsets[i]);
		EXPECT_EQ(value, expected.at(p.names[i])) << p.names[i];
		next += value.size();
	}
	EXPECT_EQ(next, bytes.size());
}

TEST_F(VariantFileTest, AHandWrittenFileIsReadThroughItsOffsetsOneValueAtATime) {
	write_file(path("h"), vf_model::write_file({
			{ "name", vf_model::string_value("Cave") },
			{ "rating", vf_model::int_value(-3) },
			{ "image", vf_model::byte_array_value("PNGDATA") },
	}));
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path("h"))), OK);
	for (const char *n : { "name", "rating", "image" }) {
		EXPECT_TRUE(vf.has_var(n)) << n;
		EXPECT_FALSE(vf.is_loaded(n)) << n;
	}
	EXPECT_EQ(vf.get("rating").get_int(), -3);
	EXPECT_TRUE(vf.is_loaded("rating"));
	EXPECT_FALSE(vf.is_loaded("name"));
	EXPECT_FALSE(vf.is_loaded("image"));
	EXPECT_EQ(std_of(vf.get("name").get_string()), "Cave");
	EXPECT_EQ(bytes_of(vf.get("image")), "PNGDATA");
	EXPECT_FALSE(vf.is_loaded("absent"));
}

TEST_F(VariantFileTest, GetOfAnAbsentNameReportsAndChangesNothing) {
	write_file(path("h"), vf_model::write_file({ { "a", vf_model::int_value(1) } }));
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path("h"))), OK);
	ReportCapture capture;
	EXPECT_TRUE(vf.get("b").is_nil());
	EXPECT_EQ(capture.single(), "Condition ' !has_var(p_name) ' failed. returned: Variant()");
	EXPECT_FALSE(vf.has_var("b"));
	EXPECT_EQ(vf.get_var_list().size(), 1);
}

TEST_F(VariantFileTest, LoadOfAMissingPathEmptiesTheObject) {
	VariantFile vf;
	vf.set("kept", 1);
	ReportCapture capture;
	EXPECT_EQ(vf.load(str(path("nowhere"))), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.texts().back(), "Condition ' err != OK ' failed. returned: err");
	EXPECT_FALSE(vf.has_var("kept"));
	EXPECT_EQ(vf.get_var_list().size(), 0);
}

TEST_F(VariantFileTest, ReplacingOneValueAndSavingOverTheSameFileKeepsTheOthers) {
	write_file(path("m"), vf_model::write_file({
			{ "name", vf_model::string_value("Old") },
			{ "id", vf_model::int_value(9) },
			{ "map", vf_model::byte_array_value(std::string(3000, '\x5a')) },
	}));
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path("m"))), OK);
	vf.set("name", "New");
	ASSERT_EQ(vf.save(str(path("m"))), OK);
	ASSERT_EQ(vf.save(str(path("m"))), OK); // twice in a row on one object

	VariantFile back;
	ASSERT_EQ(back.load(str(path("m"))), OK);
	EXPECT_EQ(std_of(back.get("name").get_string()), "New");
	EXPECT_EQ(back.get("id").get_int(), 9);
	EXPECT_EQ(bytes_of(back.get("map")), std::string(3000, '\x5a'));
	EXPECT_FALSE(path_exists(path("m.saving")));
	// The object that saved reads on from the new file.
	EXPECT_EQ(vf.get("id").get_int(), 9);
	EXPECT_TRUE(vf.is_loaded("map"));
}

TEST_F(VariantFileTest, ASetOnlyObjectWritesAWholeFileAfterReportingTheMissingFile) {
	VariantFile vf;
	vf.set("a", "x");
	vf.set("b", 2);
	ReportCapture capture;
	ASSERT_EQ(vf.save(str(path("s"))), OK);
	EXPECT_EQ(capture.single(), "Condition ' !file ' failed.");
	VariantFile back;
	ASSERT_EQ(back.load(str(path("s"))), OK);
	EXPECT_EQ(std_of(back.get("a").get_string()), "x");
	EXPECT_EQ(back.get("b").get_int(), 2);
}

TEST_F(VariantFileTest, FilesWithoutTheTwoMatchingArraysAreRefused) {
	struct Case {
		const char *what;
		std::string bytes;
	};
	const Case cases[] = {
		{ "empty file", "" },
		{ "names only", vf_model::string_array_value({ "a" }) },
		{ "offsets shorter than names", vf_model::string_array_value({ "a", "b" }) + vf_model::int_array_value({ 20 }) },
		{ "offsets longer than names", vf_model::string_array_value({ "a" }) + vf_model::int_array_value({ 20, 30 }) },
		{ "first value not the names", vf_model::int_value(1) + vf_model::int_array_value({}) },
		{ "second value not the offsets", vf_model::string_array_value({}) + vf_model::string_value("") },
		{ "offset past the end", vf_model::string_array_value({ "a" }) + vf_model::int_array_value({ 1000 }) },
		{ "negative offset", vf_model::string_array_value({ "a" }) + vf_model::int_array_value({ -1 }) + vf_model::int_value(3) },
		{ "count beyond the file", std::string("\x16\xff\xff\xff\x7f", 5) },
		// Bytes the values do not account for: the file is not what save wrote.
		{ "bytes after an empty header", vf_model::string_array_value({}) + vf_model::int_array_value({}) + "x" },
		{ "a gap before the first value", vf_model::write_file({ { "a", vf_model::int_value(1) } }, 3) },
		{ "a position inside the arrays", vf_model::string_array_value({ "a" }) + vf_model::int_array_value({ 2 }) + vf_model::int_value(3) },
		{ "two names at one position", vf_model::string_array_value({ "a", "b" }) + vf_model::int_array_value({ 28, 28 }) + vf_model::int_value(3) },
	};
	for (const Case &c : cases) {
		write_file(path("bad"), c.bytes);
		VariantFile vf;
		ReportCapture capture;
		EXPECT_NE(vf.load(str(path("bad"))), OK) << c.what;
		EXPECT_EQ(vf.get_var_list().size(), 0) << c.what;
		EXPECT_FALSE(vf.has_var("a")) << c.what;
	}
}

TEST_F(VariantFileTest, EveryCutOfAFileLoadsOrFailsWithoutAValueOutOfNothing) {
	std::string whole = vf_model::write_file({
			{ "name", vf_model::string_value("Cut") },
			{ "map", vf_model::byte_array_value("0123456789") },
	});
	for (size_t len = 0; len < whole.size(); len++) {
		write_file(path("cut"), whole.substr(0, len));
		VariantFile vf;
		ReportCapture capture;
		if (vf.load(str(path("cut"))) != OK) {
			continue;
		}
		// The value at the end is cut: it reads as nil after a report, and stays unloaded.
		EXPECT_TRUE(vf.get("name").is_nil()) << len;
		EXPECT_FALSE(vf.is_loaded("name")) << len;
		EXPECT_EQ(capture.texts().back(), "Condition ' ((VariantFile*)this)->load_var(p_name) != OK ' failed. returned: Variant()") << len;
		EXPECT_EQ(bytes_of(vf.get("map")), "0123456789") << len;
	}
}

// Each value runs to the next one's position (or the file's end), whatever
// the order: a read that ends short of it or would pass it is damage, and the
// value answers as a cut one does, through every reading path.
TEST_F(VariantFileTest, AValueWhoseReadDoesNotEndWhereItsBytesEndIsDamage) {
	const std::string list3 = std::string("\x18\x03\x00\x00\x00", 5) + vf_model::int_value(1) + vf_model::int_value(2) + vf_model::int_value(3);
	const std::string list1 = std::string("\x18\x01\x00\x00\x00", 5) + vf_model::int_value(1) + vf_model::int_value(2) + vf_model::int_value(3);
	struct Case {
		const char *what;
		std::string list;
		bool damaged;
	} cases[] = {
		{ "whole", list3, false },
		{ "an array count 3 set to 1", list1, true },
		{ "an element's type set to nil", std::string("\x18\x03\x00\x00\x00\x00", 6) + vf_model::int_value(1).substr(1) + vf_model::int_value(2) + vf_model::int_value(3), true },
		{ "a gap after the value", list3 + "\x7f", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The list stands first in the file, the name's value after it.
		write_file(path("m"), vf_model::write_file({ { "name", vf_model::string_value("Kept") }, { "list", c.list } }));
		for (int way = 0; way < 3; way++) {
			VariantFile vf;
			ASSERT_EQ(vf.load(str(path("m"))), OK);
			ReportCapture capture;
			Variant got;
			if (way == 0) {
				EXPECT_EQ(vf.load_var("list"), c.damaged ? ERR_FILE_CORRUPT : OK);
			} else if (way == 1) {
				vf.load_all_values();
			} else {
				got = vf.get("list");
				EXPECT_EQ(got.is_nil(), c.damaged);
				if (c.damaged) {
					EXPECT_EQ(capture.texts().back(), "Condition ' ((VariantFile*)this)->load_var(p_name) != OK ' failed. returned: Variant()");
				}
			}
			EXPECT_EQ(vf.is_loaded("list"), !c.damaged) << way;
			EXPECT_EQ(std_of(vf.get("name").get_string()), "Kept") << way;
			if (!c.damaged) {
				Variant list = vf.get("list");
				ASSERT_EQ(list.size(), 3) << way;
				EXPECT_EQ(list.array_get(2).get_int(), 3) << way;
			}
		}
	}
}

namespace {

// One entry of the names array with the bytes of its value, and the model's
// text of the value that a get of the name gives.
struct Entry {
	std::string name;
	std::string bytes;
	std::string read; // "nil", "s:<text>" or "i:<number>"
};

Entry string_entry(const std::string &p_name, const std::string &p_text) {
	return { p_name, vf_model::string_value(p_text), "s:" + p_text };
}

Entry int_entry(const std::string &p_name, int32_t p_value) {
	return { p_name, vf_model::int_value(p_value), "i:" + std::to_string(p_value) };
}

Entry nil_entry(const std::string &p_name) {
	return { p_name, std::string(1, '\0'), "nil" };
}

// The file of the entries in their names' order, their values standing in
// the file in the order p_order gives (indices into the entries), back to
// back after the arrays.
std::string laid_out(const std::vector<Entry> &p_entries, const std::vector<size_t> &p_order) {
	std::vector<std::string> names;
	for (const Entry &e : p_entries) {
		names.push_back(e.name);
	}
	std::string head = vf_model::string_array_value(names);
	size_t at = head.size() + vf_model::int_array_value(std::vector<int32_t>(names.size(), 0)).size();
	std::vector<int32_t> offsets(names.size(), 0);
	std::string body;
	for (size_t k : p_order) {
		offsets[k] = (int32_t)(at + body.size());
		body += p_entries[k].bytes;
	}
	return head + vf_model::int_array_value(offsets) + body;
}

std::string read_of(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "nil";
		case Variant::STRING:
			return "s:" + std_of(p_value.get_string());
		case Variant::INT:
			return "i:" + std::to_string(p_value.get_int());
		default:
			return "type " + std::to_string((int)p_value.get_type());
	}
}

} // namespace

// Values may stand in any order and a later name replaces an earlier one of
// the same name: the replaced value's bytes still end the value before them.
// Every name reads its last value, and the file saves whole, to its own path
// and to another, and reads back the same.
TEST_F(VariantFileTest, EveryOrderOfValuesAndReplacedNamesReadsAndSavesWhole) {
	const std::vector<Entry> names = {
		string_entry("empty", ""), string_entry("here", "here"), int_entry("wick", 3), int_entry("dup", 1), nil_entry("null"),
		int_entry("dup", 2), string_entry("tail", "last"),
	};
	const std::vector<Entry> thrice = {
		int_entry("a", 1), int_entry("a", 2), string_entry("b", "bee"), int_entry("a", 3),
	};
	struct Layout {
		const char *what;
		std::vector<Entry> entries;
		std::vector<size_t> order;
	} layouts[] = {
		{ "values in the names' order", names, { 0, 1, 2, 3, 4, 5, 6 } },
		{ "values in the reverse order", names, { 6, 5, 4, 3, 2, 1, 0 } },
		{ "the replaced value last", names, { 0, 1, 2, 4, 5, 6, 3 } },
		{ "the replaced value first", names, { 3, 0, 1, 2, 4, 5, 6 } },
		{ "the replacing value before the replaced", names, { 0, 1, 2, 5, 3, 4, 6 } },
		{ "one name three times", thrice, { 0, 1, 2, 3 } },
		{ "one name three times, the last value first", thrice, { 3, 2, 1, 0 } },
	};
	for (const Layout &l : layouts) {
		std::map<std::string, std::string> expected; // the last entry of each name
		for (const Entry &e : l.entries) {
			expected[e.name] = e.read;
		}
		write_file(path("laid"), laid_out(l.entries, l.order));
		VariantFile vf;
		ASSERT_EQ(vf.load(str(path("laid"))), OK) << l.what;
		EXPECT_EQ(vf.get_var_list().size(), (int)expected.size()) << l.what;
		for (const auto &n : expected) {
			ReportCapture capture;
			EXPECT_EQ(read_of(vf.get(str(n.first))), n.second) << l.what << ": " << n.first;
			EXPECT_TRUE(capture.texts().empty()) << l.what << ": " << n.first;
		}
		EXPECT_EQ(vf.save(str(path("copy"))), OK) << l.what;
		VariantFile again;
		ASSERT_EQ(again.load(str(path("laid"))), OK) << l.what;
		EXPECT_EQ(again.save(str(path("laid"))), OK) << l.what << ": saved over its own path";
		for (const char *saved : { "copy", "laid" }) {
			VariantFile back;
			ASSERT_EQ(back.load(str(path(saved))), OK) << l.what;
			for (const auto &n : expected) {
				EXPECT_EQ(read_of(back.get(str(n.first))), n.second) << l.what << ", " << saved << ": " << n.first;
			}
		}
	}
}

TEST_F(VariantFileTest, ASaveStopsBeforeTouchingTheFileWhenAValueCannotBeRead) {
	std::string whole = vf_model::write_file({
			{ "name", vf_model::string_value("Cut") },
			{ "map", vf_model::byte_array_value("0123456789") },
	});
	std::string damaged = whole.substr(0, whole.size() - 1); // "name" stands last and loses a byte
	write_file(path("m"), damaged);
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path("m"))), OK);
	vf.set("rating", 5);
	ReportCapture capture;
	EXPECT_NE(vf.save(str(path("m"))), OK);
	EXPECT_EQ(read_file(path("m")), damaged);
	EXPECT_FALSE(path_exists(path("m.saving")));
	// The object still reads what it can.
	EXPECT_EQ(bytes_of(vf.get("map")), "0123456789");
	EXPECT_EQ(vf.get("rating").get_int(), 5);
}

TEST_F(VariantFileTest, ASaveStopsWhenTheWriterRefusesAValue) {
	VariantFile vf;
	vf.set("id", 1);
	{
		ReportCapture capture;
		ASSERT_EQ(vf.save(str(path("m"))), OK);
	}
	std::string before = read_file(path("m"));
	// Nested deeper than the byte form takes: written as an empty value, which would lose it.
	Variant deep(Variant::VARIANT_ARRAY, 0);
	for (int i = 0; i < 200; i++) {
		Variant outer(Variant::VARIANT_ARRAY, 1);
		outer.array_set(0, deep);
		deep = outer;
	}
	vf.set("deep", deep);
	ReportCapture capture;
	EXPECT_EQ(vf.save(str(path("m"))), ERR_INVALID_DATA);
	EXPECT_EQ(read_file(path("m")), before);
	EXPECT_FALSE(path_exists(path("m.saving")));
	EXPECT_TRUE(vf.has_var("deep"));
}

TEST_F(VariantFileTest, ASaveThatCannotOpenItsFileKeepsTheValues) {
	VariantFile vf;
	vf.set("a", 3);
	ReportCapture capture;
	EXPECT_EQ(vf.save(str(path("no_such_dir/m"))), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.texts().back(), "Condition ' err != OK ' failed. returned: err");
	EXPECT_EQ(vf.get("a").get_int(), 3);
}

TEST_F(VariantFileTest, ClearForgetsEveryNameAndTheFile) {
	write_file(path("h"), vf_model::write_file({ { "a", vf_model::int_value(1) } }));
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path("h"))), OK);
	vf.clear();
	EXPECT_FALSE(vf.has_var("a"));
	ReportCapture capture;
	vf.load_all_values();
	EXPECT_EQ(capture.single(), "Condition ' !file ' failed.");
}

namespace {

// A store of its own over an object file folder, as start-up makes one.
class VariantFileOfStoredObjects : public VariantFileTest {
protected:
	IAPI_Persist *store = nullptr;
	IAPI_DB_File *db = nullptr;

	void SetUp() override {
		VariantFileTest::SetUp();
		Mutex_SDL::set_as_default();
		store = memnew(IAPI_Persist(nullptr));
		store->register_type("IAPIData", IAPIData::instance_func);
		mkdir(path("objects").c_str(), 0700);
		db = memnew(IAPI_DB_File(str(path("objects"))));
		store->set_db(db);
	}
	void TearDown() override {
		store->set_db(nullptr);
		memdelete(db);
		memdelete(store);
	}
};

} // namespace

// The read places the value with a null where the object was and answers
// that it is not what was stored; a get gives that value without a second
// report, and a save refuses to write the null over the stored reference.
TEST_F(VariantFileOfStoredObjects, AValueWhoseStoredObjectIsGoneIsPlacedWithANullAndAnswersInvalidData) {
	{
		IAPIRef door(memnew(IAPIData));
		door->set("name", "door");
		ASSERT_EQ(store->save(door, "obj/door"), OK);
		VariantFile vf;
		vf.set("door", Variant(door));
		vf.set("count", 3);
		ReportCapture capture; // no file held yet
		ASSERT_EQ(vf.save(str(path("values"))), OK);
	}
	ASSERT_EQ(remove(path("objects/0").c_str()), 0);
	std::string written = read_file(path("values"));

	VariantFile vf;
	ASSERT_EQ(vf.load(str(path("values"))), OK);
	{
		ReportCapture capture;
		EXPECT_EQ(vf.load_var("door"), ERR_INVALID_DATA);
		std::vector<std::string> texts = capture.texts();
		EXPECT_EQ(texts.back(), "The value \"door\" cannot be loaded whole: 1 stored object that it refers to could not "
								"be loaded, and read as null.");
	}
	EXPECT_TRUE(vf.is_loaded("door"));
	{
		ReportCapture capture;
		Variant door = vf.get("door");
		EXPECT_EQ(door.get_type(), Variant::IOBJ);
		EXPECT_TRUE(door.get_IOBJ().is_null());
		EXPECT_EQ(vf.get("count").get_int(), 3);
		EXPECT_TRUE(capture.texts().empty());
	}
	{
		ReportCapture capture;
		EXPECT_EQ(vf.save(str(path("values"))), ERR_INVALID_DATA);
	}
	EXPECT_EQ(read_file(path("values")), written);
	vf.set("door", Variant());
	EXPECT_EQ(vf.save(str(path("values"))), OK);
}
