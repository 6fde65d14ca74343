// The file object database on real folders: ids from file names, the scrambled layout, round trips in a fresh store, limits, broken files, the instance cache and one writer per folder.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fileio/iapi_db_file.h"
#include "fileio/file_db_test_helpers.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/test_serializer_files.h"

using namespace iapi_db_test;
using test_files::fstr;
using test_support::link_target;
using test_support::run_tool_checked;
using test_support::ReportCapture;

extern char **environ;

namespace {

Bytes text(const std::string &p_text) {
	return Bytes(p_text.begin(), p_text.end());
}

// A name field of the object file header: length with the zero, text, zero.
Bytes name_field(const std::string &p_text) {
	// The length counts the closing zero, so "ref" is written as 4, then the three letters, then
	// 0.
	return u32((uint32_t)p_text.size() + 1) + text(p_text) + Bytes{ 0 };
}

// The property block of an object without properties.
Bytes empty_block(const std::string &p_type) {
	// The type name comes first, then properties as name and value pairs. An empty name ends them,
	// so a block without properties is just the type and that empty name.
	return fstr(p_type) + fstr("");
}

// An object file's bytes as they read after descrambling.
Bytes object_file(const std::string &p_path, const std::string &p_type, const std::vector<int32_t> &p_dependencies,
		const Bytes &p_params, const Bytes &p_data) {
	// The order is fixed: the four magic bytes, path, type, dependency count and ids, then the
	// creation parameters and the property data, each behind its own byte length. Tests that cut
	// or compare files compute their offsets from this order.
	Bytes out = text("CXID") + name_field(p_path) + name_field(p_type) + u32((uint32_t)p_dependencies.size());
	for (int32_t id : p_dependencies) {
		const Bytes field = u32((uint32_t)id);
		out.insert(out.end(), field.begin(), field.end());
	}
	return out + u32((uint32_t)p_params.size()) + p_params + u32((uint32_t)p_data.size()) + p_data;
}

// The scrambling is its own inverse: the key byte follows the offset.
Bytes scramble(Bytes p_bytes) {
	for (size_t i = 0; i < p_bytes.size(); i++) {
		// The key position is the offset from the start of the file, wrapped at the key length.
		// Whole files must be passed in, since a slice taken from the middle would be unscrambled
		// with the wrong key bytes.
		p_bytes[i] = (uint8_t)FileAccess::unencrypt(p_bytes[i], (int)(i % FileAccess::SCRAMBLE_KEY_LENGTH));
	}
	return p_bytes;
}

// The parameters are an empty name and not zero bytes, because a parameter length of 0 is refused
// when the object is loaded.
Bytes plain_object(const std::string &p_path) {
	return object_file(p_path, "IAPIData", {}, fstr(""), empty_block("IAPIData"));
}

// The engine's file driver with a write budget: past it, bytes are refused
// with a write error (a full disk), or dropped without one (a stream whose
// last buffer was lost when it was closed).
class FailingFile : public FileAccessPosix {
	// Kept apart from the base class's error because a refused byte never reaches the base, which
	// would go on reporting success.
	Error error = OK;

	static FileAccess *create_failing() { return memnew(FailingFile); }

public:
	// Bytes still accepted; a negative value means no limit. It is static because the driver
	// instances are made by the factory, out of the test's reach, so one budget is shared by every
	// file opened after install and is not refilled by open.
	static long budget;
	static bool silent;

	// Takes over the creation of file objects for the whole process. A test that calls this must
	// call FileAccessPosix::set_as_default() afterwards, or later file work would run on the spent
	// budget.
	static void install(long p_budget, bool p_silent) {
		budget = p_budget;
		silent = p_silent;
		create_func = create_failing;
	}
	Error open(String p_path, int p_mode_flags) override {
		error = OK;
		return FileAccessPosix::open(p_path, p_mode_flags);
	}
	void store_8(uint8_t p_byte) override {
		// At zero the byte is dropped, and only the loud mode records an error. Negative budgets
		// skip both this test and the countdown below.
		if (budget == 0) {
			if (!silent) {
				error = ERR_FILE_CANT_WRITE;
			}
			return;
		}
		if (budget > 0) {
			budget--;
		}
		FileAccessPosix::store_8(p_byte);
	}
	// The refusal comes first, so a write error stays visible until the file object is opened
	// again.
	Error get_error() const override { return error != OK ? error : FileAccessPosix::get_error(); }
};
long FailingFile::budget = -1;
bool FailingFile::silent = false;

// Gives each test its own temporary folder. Files are put there under any name, scrambled as the
// database expects them, so a test can lay out a folder before the database opens it.
class FileDB : public DBTest {
protected:
	TempFolder folder;

	String dir() const { return ustr(folder.path()); }
	std::string file(int p_id) const { return folder / std::to_string(p_id); }
	void put(const std::string &p_name, const Bytes &p_plain) { write_file(folder / p_name, scramble(p_plain)); }
};

// Also shows that creating a database makes it the singleton, and that a save writes the new id
// back into the object.
TEST_F(FileDB, AnEmptyFolderHandsOutIdsFromZero) {
	IAPI_DB_File db(dir());
	EXPECT_EQ(IAPI_DB::get_singleton(), &db);
	IAPIRef a = data_object({ { "n", Variant(1) } });
	IAPIRef b = data_object({ { "n", Variant(2) } });
	EXPECT_EQ(db.save(a, "first"), OK);
	EXPECT_EQ(db.save(b, "second"), OK);
	EXPECT_EQ(a->get_ID(), 0);
	EXPECT_EQ(b->get_ID(), 1);
	EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0", "1" })) << "no temporary file stays behind";
}

TEST_F(FileDB, OnlyDecimalFileNamesAreObjectFilesAndTheLargestGivesTheNextId) {
	put("3", plain_object("three"));
	put("10", plain_object("ten"));
	// The value 7 would be written "7", so the leading zeros make this an ordinary file that the
	// database passes over.
	put("007", plain_object("seven"));
	put("10.bak", plain_object("backup"));
	put("-4", plain_object("negative"));
	ASSERT_EQ(mkdir((folder / "5").c_str(), 0755), 0);

	IAPI_DB_File db(dir());
	EXPECT_EQ(db.get_ID("three"), 3);
	EXPECT_EQ(str(db.get_path(10)), "ten");
	for (const char *ignored : { "seven", "backup", "negative" }) {
		EXPECT_EQ(db.get_ID(ignored), -1) << ignored;
	}
	// The largest object file is 10, so the next id is 11. The gaps below it are not filled.
	EXPECT_EQ(db.get_new_id(), 11);
}

// A name is an object file only when it is the decimal text of its own
// 32-bit integer value.
TEST_F(FileDB, ObjectFileNamesAtTheEdgesOfTheirIntegers) {
	struct Name {
		const char *name;
		int id; // -1: not an object file
	};
	const Name names[] = {
		{ "0", 0 },
		{ "9", 9 },
		{ "2147483647", 2147483647 },
		{ "00", -1 },
		{ "2147483648", -1 },
		{ "4294967296", -1 },
		{ "12345678901", -1 },
		{ "+5", -1 },
		{ " 5", -1 },
		{ "5 ", -1 },
		{ "5a", -1 },
		{ "a5", -1 },
		{ "1.5", -1 },
		{ "1e3", -1 },
		{ "\xD9\xA3", -1 }, // an Arabic-Indic digit three
	};
	for (const Name &n : names) {
		// Each name gets a folder of its own, so the next id depends on that one file alone.
		TempFolder one;
		write_file(one / n.name, scramble(plain_object("p")));
		IAPI_DB_File db(ustr(one.path()));
		EXPECT_EQ(db.get_ID("p"), n.id) << n.name;
		// The largest 32-bit id has no successor, so no new id is asked for there. For "9" the
		// next id is 10.
		if (n.id >= 0 && n.id < 2147483647) {
			EXPECT_EQ(db.get_new_id(), n.id + 1) << n.name;
		} else if (n.id < 0) {
			// An ignored file must not move the counter either: "2147483648" leaves the first id
			// at 0.
			EXPECT_EQ(db.get_new_id(), 0) << n.name;
		}
	}
}

TEST_F(FileDB, AnObjectFileThatCannotBeReadStillCountsTowardTheLargestId) {
	put("3", plain_object("three"));
	Bytes not_an_object = text("JUNKJUNKJUNK");
	// The path claims 20 bytes but only 3 follow, so reading it runs into the end of the file. The
	// other file already fails on its first four bytes.
	Bytes cut_path = text("CXID") + u32(20) + text("abc");
	put("12", not_an_object);
	put("13", cut_path);
	Bytes before_12 = read_file_bytes(file(12));
	Bytes before_13 = read_file_bytes(file(13));

	ReportCapture reports;
	IAPI_DB_File db(dir());
	std::vector<std::string> texts = reports.texts();
	// Files are met in whatever order the folder lists them. After sorting, the header report
	// comes first, as a capital S sorts before a small f.
	std::sort(texts.begin(), texts.end());
	EXPECT_EQ(texts, (std::vector<std::string>{
							 "Condition ' String(hdr)!=\"CXID\" ' failed. Continuing..:",
							 "Condition ' f->eof_reached() ' failed. Continuing..:",
					 }));
	EXPECT_EQ(reports.reports()[0].file, "fileio/iapi_db_file");

	IAPIRef obj = data_object({});
	EXPECT_EQ(db.save(obj, "new"), OK);
	// File 13 has the largest name, so the new object gets 13 + 1. Counting readable files only
	// would give 4, and later saves would run into files 12 and 13.
	EXPECT_EQ(obj->get_ID(), 14) << "ids 12 and 13 are taken by files, readable or not";
	EXPECT_EQ(read_file_bytes(file(12)), before_12);
	EXPECT_EQ(read_file_bytes(file(13)), before_13);
}

TEST_F(FileDB, AFolderThatCannotBeEnteredGivesAnEmptyDatabase) {
	ReportCapture reports;
	// The constructor cannot return an error, so it reports and leaves a database with no objects,
	// whose lookups find nothing and whose ids begin at 0.
	IAPI_DB_File db(ustr(folder / "missing"));
	EXPECT_EQ(reports.single(), "Condition ' err ' failed.");
	EXPECT_EQ(db.get_new_id(), 0);
	EXPECT_EQ(db.get_ID("anything"), -1);
}

// The files are made in the order 4, 9, 6, so neither the first nor the last one written wins.
// Only the path lookup is decided by the larger id; file 4 still answers with its own path.
TEST_F(FileDB, TwoFilesClaimingOnePathLeaveItWithTheLargerId) {
	put("4", plain_object("same"));
	put("9", plain_object("same"));
	put("6", plain_object("same"));
	IAPI_DB_File db(dir());
	EXPECT_EQ(db.get_ID("same"), 9);
	EXPECT_EQ(str(db.get_path(4)), "same");
}

// The holder of a path that other files name too moves away: the path goes
// to the largest id whose file still names it, as a fresh database reads it;
// once none does, the path finds nothing.
TEST_F(FileDB, AnObjectMovedAwayLeavesItsOldPathToTheFilesThatStillNameIt) {
	put("4", plain_object("same"));
	put("9", plain_object("same"));
	put("6", plain_object("same"));
	IAPI_DB_File db(dir());
	const struct {
		int id;
		const char *to;
		int same_finds; // get_ID("same") after the move
	} moves[] = { { 9, "nine", 6 }, { 4, "four", 6 }, { 6, "six", -1 }, { 4, "same", 4 } };
	for (const auto &m : moves) {
		IAPIRef obj = data_object({});
		// The object was never loaded; giving it the id is enough for the save to replace that
		// id's file and move its path.
		obj->set_ID(m.id);
		ASSERT_EQ(db.save(obj, m.to), OK) << m.to;
		EXPECT_EQ(db.get_ID("same"), m.same_finds) << "after " << m.id << " moved to " << m.to;
		EXPECT_EQ(db.get_ID(m.to), m.id) << m.to;
		EXPECT_EQ(str(db.get_path(m.id)), m.to) << m.to;
		// Opened after every move, so the tables kept up to date in memory are compared with what
		// the folder itself says.
		IAPI_DB_File fresh(dir());
		EXPECT_EQ(fresh.get_ID("same"), m.same_finds) << "a fresh database, after " << m.id << " moved to " << m.to;
	}
	EXPECT_EQ(db.get_ID("nine"), 9);
	EXPECT_EQ(db.get_ID("six"), 6);
	EXPECT_EQ(db.get_ID("four"), -1);
}

TEST_F(FileDB, TheFileOnDiskIsTheScrambledLayout) {
	IAPI_DB_File db(dir());
	store->set_db(&db);
	IAPIRef referenced = data_object({ { "name", Variant("referenced") } });
	ASSERT_EQ(db.save(referenced, "ref"), OK);

	// SizedData has a creation parameter, size, which makes the parameter block of the file more
	// than an empty name.
	SizedData *sized = memnew(SizedData);
	sized->size = 3;
	IAPIRef obj(sized);
	obj->set("ref", Variant(referenced));
	ASSERT_EQ(db.save(obj, "p\xC3\xA4th"), OK);
	ASSERT_EQ(obj->get_ID(), 1);

	Bytes raw = read_file_bytes(file(1));
	Bytes plain = scramble(raw);
	ASSERT_NE(raw[0], 'C') << "the bytes on disk are scrambled";
	// The parameter is its name, a kind byte and the value 3 with the lowest byte first. The empty
	// name after it ends the block.
	Bytes params = fstr("size") + Bytes{ 0x02, 3, 0, 0, 0 } + fstr("");
	// The two numbers after the type are a dependency count of 1 and the id 0, which the
	// referenced object got when it was saved first.
	Bytes head = text("CXID") + name_field("p\xC3\xA4th") + name_field("SizedData") + u32(1) + u32(0) + u32((uint32_t)params.size()) + params;
	// Guards the slices below: without the full header and the 4 bytes of the data length, the
	// iterators would run past the end.
	ASSERT_GE(plain.size(), head.size() + 4);
	EXPECT_EQ(hex(Bytes(plain.begin(), plain.begin() + head.size())), hex(head));
	EXPECT_EQ(u32((uint32_t)(plain.size() - head.size() - 4)), Bytes(plain.begin() + head.size(), plain.begin() + head.size() + 4))
			<< "the data length counts the rest of the file";
	Bytes block(plain.begin() + head.size() + 4, plain.end());
	Bytes block_start = fstr("SizedData");
	// Only the type name at the start of the property block is compared; the properties themselves
	// are covered by the round trips.
	EXPECT_EQ(Bytes(block.begin(), block.begin() + block_start.size()), block_start);
}

TEST_F(FileDB, EveryKindComesBackInAFreshStoreByPathAndById) {
	// The ids are kept outside the block because the first database and its objects end with it.
	// The second half knows only these numbers and the paths.
	int stored_id;
	int obj_id;
	{
		IAPI_DB_File db(dir());
		store->set_db(&db);
		IAPIRef referenced = data_object({ { "name", Variant("referenced") } });
		ASSERT_EQ(store->save(referenced, "refs/one"), OK);
		stored_id = referenced->get_ID();
		IAPIRef obj = every_kind_object(referenced);
		ASSERT_EQ(store->save(obj, "a//b/"), OK);
		obj_id = obj->get_ID();
	}
	new_store();
	IAPI_DB_File db(dir());
	store->set_db(&db);
	EXPECT_EQ(db.get_ID("a//b/"), obj_id) << "paths are kept exactly as given";
	EXPECT_EQ(db.get_ID("/a/b"), -1);
	{
		// The block drops this reference before the object is loaded by id, so the second load
		// does not lean on the first result.
		IAPIRef by_path = store->load("a//b/");
		expect_every_kind(by_path, stored_id, "by path");
		EXPECT_EQ(by_path->get_ID(), obj_id);
	}
	IAPIRef by_id = store->load(obj_id);
	expect_every_kind(by_id, stored_id, "by id");
}

TEST_F(FileDB, AStoredPathNamesNoFile) {
	// The database gets a folder inside the temporary one, so a path that climbed out by one level
	// would leave a file where the test looks for it.
	std::string inner = folder / "db";
	ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
	{
		IAPI_DB_File db(ustr(inner));
		for (const char *path : { "../escaped", "/etc/absolute", "res://x/../../y" }) {
			EXPECT_EQ(db.save(data_object({}), path), OK) << path;
		}
	}
	EXPECT_EQ(folder_names(inner), (std::vector<std::string>{ "0", "1", "2" }));
	EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "db" })) << "nothing is written beside the folder";
	IAPI_DB_File db(ustr(inner));
	// Ids follow the order of the saves, so the first path in the list has 0.
	EXPECT_EQ(db.get_ID("../escaped"), 0) << "a path is only a key";
}

TEST_F(FileDB, CreationParametersAreStoredAndGivenToTheCreationFunction) {
	{
		IAPI_DB_File db(dir());
		SizedData *sized = memnew(SizedData);
		sized->size = 42;
		IAPIRef obj(sized);
		obj->set("name", Variant("sized"));
		ASSERT_EQ(db.save(obj, "sized"), OK);
	}
	new_store();
	IAPI_DB_File db(dir());
	store->set_db(&db);
	Table<String, Variant> params;
	// The table is filled in beforehand to show that reading the parameters adds to it and does
	// not clear it.
	params.set("kept", Variant(1));
	ASSERT_EQ(db.get_creation_params(0, params), OK);
	EXPECT_EQ(params.get("size").get_int(), 42);
	EXPECT_TRUE(params.has("kept")) << "entries already in the table stay";
	IAPIRef back = store->load("sized");
	ASSERT_FALSE(back.is_null());
	// The size travels in the creation parameters and the name in the property data, so the two
	// checks cover both blocks of the file.
	EXPECT_EQ(back->get("size").get_int(), 42);
	EXPECT_EQ(str(back->get("name").get_string()), "sized");
}

TEST_F(FileDB, SavingAgainKeepsTheIdAndANewPathFindsIt) {
	put("4", plain_object("old"));
	IAPI_DB_File db(dir());
	IAPIRef obj = data_object({ { "v", Variant(2) } });
	// Taking over id 4 makes the save replace the file that was there under "old". One file is
	// left, and both lookups answer with the new path.
	obj->set_ID(4);
	ASSERT_EQ(db.save(obj, "new"), OK);
	EXPECT_EQ(obj->get_ID(), 4);
	EXPECT_EQ(db.get_ID("new"), 4);
	EXPECT_EQ(str(db.get_path(4)), "new");
	String type;
	EXPECT_EQ(db.get_type(4, type), OK);
	EXPECT_EQ(str(type), "IAPIData");
	EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "4" }));
}

// A second object saved again and again under the path the first holds
// keeps that path and its id, in this database and in a fresh one.
TEST_F(FileDB, AnObjectSavedAgainUnderATakenPathKeepsItAndItsId) {
	IAPI_DB_File db(dir());
	IAPIRef first = data_object({ { "n", Variant(1) } });
	ASSERT_EQ(db.save(first, "p/a"), OK);
	IAPIRef second = data_object({});
	for (int i = 1; i <= 3; i++) {
		second->set("n", Variant(10 + i));
		// A taken path does not make the save overwrite the first object. The second one gets id 1
		// on the first round and, being the larger id, holds the path; later rounds must reuse
		// that id and not take 2 and 3.
		ASSERT_EQ(db.save(second, "p/a"), OK) << "save " << i;
		EXPECT_EQ(second->get_ID(), 1) << "save " << i;
		EXPECT_EQ(str(db.get_path(1)), "p/a") << "save " << i;
		EXPECT_EQ(db.get_ID("p/a"), 1) << "save " << i;
	}
	EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0", "1" }));
	IAPI_DB_File fresh(dir());
	EXPECT_EQ(fresh.get_ID("p/a"), 1);
	IAPIRef back = data_object({});
	ASSERT_EQ(fresh.load(back, 1), OK);
	// The last round stored 10 + 3, so 13 shows that the file holds the latest save.
	EXPECT_EQ(back->get("n").get_int(), 13);
}

TEST_F(FileDB, AnIdGivenElsewhereIsNeverHandedOutAgain) {
	IAPI_DB_File db(dir());
	IAPIRef from_elsewhere = data_object({});
	// An id above the counter pushes the counter past it, so the next object gets 51 and not 0.
	// Otherwise the ids handed out would one day reach 50 and meet this file.
	from_elsewhere->set_ID(50);
	ASSERT_EQ(db.save(from_elsewhere, "fifty"), OK);
	IAPIRef fresh = data_object({});
	ASSERT_EQ(db.save(fresh, "fresh"), OK);
	EXPECT_EQ(fresh->get_ID(), 51);
	EXPECT_EQ(str(db.get_path(50)), "fifty");
}

TEST_F(FileDB, ANonAsciiPathIsStoredWithItsUtf8LengthAndFoundAfterReopening) {
	// Seven characters but ten bytes in UTF-8, so the stored length is 11 with the zero. A count
	// of characters would give 8 and cut the path when it is read.
	std::string path = "sc\xC3\xA8ne/\xE2\x82\xAC";
	{
		IAPI_DB_File db(dir());
		ASSERT_EQ(db.save(data_object({}), ustr(path)), OK);
	}
	Bytes plain = scramble(read_file_bytes(file(0)));
	// The path length sits right behind the four magic bytes.
	EXPECT_EQ(Bytes(plain.begin() + 4, plain.begin() + 8), u32((uint32_t)path.size() + 1));
	IAPI_DB_File db(dir());
	EXPECT_EQ(db.get_ID(ustr(path)), 0);
}

TEST_F(FileDB, TheDependencyCountAndCreationParameterLengthLimits) {
	// Both limits are tried at the last accepted value and one above it: 65535 is 0xFFFF
	// dependencies, and 16777215 is 0xFFFFFF parameter bytes.
	std::vector<int32_t> deps_ok(65535, 1);
	std::vector<int32_t> deps_over(65536, 1);
	Bytes huge_params(16777215, 0);
	Bytes over_params(16777216, 0);
	put("1", object_file("deps_ok", "IAPIData", deps_ok, fstr(""), empty_block("IAPIData")));
	put("2", object_file("deps_over", "IAPIData", deps_over, fstr(""), empty_block("IAPIData")));
	put("3", object_file("params_ok", "IAPIData", {}, huge_params, empty_block("IAPIData")));
	put("4", object_file("params_over", "IAPIData", {}, over_params, empty_block("IAPIData")));
	IAPI_DB_File db(dir());

	struct Case {
		int id;
		Error expected;
		const char *report;
	} cases[] = {
		{ 1, OK, nullptr },
		{ 2, ERR_FILE_CORRUPT, "Condition ' len>0xFFFF ' failed. returned: ERR_FILE_CORRUPT" },
		{ 3, OK, nullptr },
		{ 4, ERR_FILE_CORRUPT, "Condition ' len==0 || len>0xFFFFFF ' failed. returned: ERR_FILE_CORRUPT" },
	};
	for (const Case &c : cases) {
		ReportCapture reports;
		IAPIRef obj = data_object({});
		EXPECT_EQ(db.load(obj, c.id), c.expected) << "file " << c.id;
		if (c.report) {
			// A refused length gives exactly one report, and the load ends there with the corrupt
			// error. The accepted ones must stay silent and set the object's id.
			EXPECT_EQ(reports.single(), c.report) << "file " << c.id;
		} else {
			EXPECT_TRUE(reports.texts().empty()) << "file " << c.id;
			EXPECT_EQ(obj->get_ID(), c.id);
		}
	}
}

TEST_F(FileDB, AFileThatIsNotAnObjectFileIsUnrecognized) {
	put("2", text("NOPE") + name_field("x"));
	IAPI_DB_File db(dir());
	ReportCapture reports;
	IAPIRef obj = data_object({});
	EXPECT_EQ(db.load(obj, 2), ERR_FILE_UNRECOGNIZED);
	String type;
	EXPECT_EQ(db.get_type(2, type), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(reports.texts(), (std::vector<std::string>(2, "Condition ' String(hdr)!=\"CXID\" ' failed. returned: ERR_FILE_UNRECOGNIZED")));
	// A failed load must not give the object the id, or a later save of it would replace file 2.
	EXPECT_EQ(obj->get_ID(), -1);
}

// The lookups tell an absent id; loading and reading the type of one answer the open's error.
TEST_F(FileDB, LoadingAnIdWithoutAFileReturnsTheOpensError) {
	// One real file is present so that the end of the test can show the database still answers
	// after the failed calls.
	put("3", plain_object("obj/three"));
	IAPI_DB_File db(dir());
	struct Case {
		const char *name;
		std::function<Error()> call;
	} cases[] = {
		{ "load", [&]() { return db.load(data_object({}), 77); } },
		{ "get_type", [&]() {
			 String type;
			 return db.get_type(77, type);
		 } },
	};
	for (const Case &c : cases) {
		ReportCapture reports;
		EXPECT_EQ(c.call(), ERR_FILE_CANT_OPEN) << c.name;
		EXPECT_EQ(reports.single(), "Condition ' err ' failed. returned: err") << c.name;
	}
	// The lookup answers an empty path without a file error. The separate lookup error says why it
	// is empty.
	EXPECT_EQ(db.get_path(77), "");
	EXPECT_EQ(db.get_lookup_error(), ERR_DOES_NOT_EXIST);
	String type;
	EXPECT_EQ(db.get_type(3, type), OK);
	EXPECT_EQ(type, "IAPIData");
}

TEST_F(FileDB, RenamingAndListingAreUnavailable) {
	put("1", plain_object("one"));
	IAPI_DB_File db(dir());
	ReportCapture reports;
	EXPECT_EQ(db.set_path(1, "two"), ERR_UNAVAILABLE);
	List<IAPI_DB::ListingElement> list;
	// The list starts with an element, so the refused listing can be seen to neither clear it nor
	// add to it.
	IAPI_DB::ListingElement keep;
	keep.id = 9;
	list.push_back(keep);
	EXPECT_EQ(db.get_listing(&list, IAPI_DB::LISTING_PATH, "", true), ERR_UNAVAILABLE);
	EXPECT_EQ(list.size(), 1) << "the list is untouched";
	EXPECT_EQ(reports.texts(), (std::vector<std::string>(2, "Method/Function Failed, returning: ERR_UNAVAILABLE")));
	EXPECT_EQ(db.get_ID("one"), 1);
	EXPECT_EQ(db.get_ID("two"), -1);
}

TEST_F(FileDB, EveryCutOfAnObjectFileIsAnErrorAndLeavesTheFile) {
	Bytes params = fstr("size") + Bytes{ 0x02, 9, 0, 0, 0 } + fstr("");
	// The data holds one string property, which gives the cuts a name, a kind byte, a value and
	// the closing empty name to fall into.
	Bytes data = fstr("SizedData") + fstr("name") + Bytes{ 0x04 } + fstr("cut") + fstr("");
	Bytes whole = object_file("cut", "SizedData", { 5, 6 }, params, data);
	// Magic 4, path length 4, "cut" with its zero 4, type length 4 and "SizedData" with its zero
	// 10: the type is complete after 26 bytes.
	size_t type_end = 4 + 4 + 4 + 4 + 10;
	// After the type come the dependency count (4), two ids (8), the parameter length (4) and the
	// parameters themselves.
	size_t params_end = type_end + 4 + 8 + 4 + params.size();
	put("7", whole);
	IAPI_DB_File db(dir());
	{
		IAPIRef obj = data_object({});
		ASSERT_EQ(db.load(obj, 7), OK) << "the whole file loads";
		EXPECT_EQ(str(obj->get("name").get_string()), "cut");
	}

	// Stops one byte short of the whole file, so each length tried is a real cut, from an empty
	// file to one that lacks its last byte.
	for (size_t cut = 0; cut < whole.size(); cut++) {
		Bytes part = scramble(Bytes(whole.begin(), whole.begin() + cut));
		// The file is swapped under the open database, which already knows id 7. Each reading call
		// therefore has to notice the cut by itself.
		write_file(file(7), part);
		ReportCapture reports;
		IAPIRef obj(memnew(SizedData));
		EXPECT_NE(db.load(obj, 7), OK) << "cut at " << cut;
		EXPECT_EQ(obj->get_ID(), -1) << "cut at " << cut;
		String type;
		// The type is read from the front of the file only, so it succeeds as soon as those 26
		// bytes are there, even when the rest is gone.
		EXPECT_EQ(db.get_type(7, type) == OK, cut >= type_end) << "cut at " << cut;
		Table<String, Variant> read_params;
		// The parameters need everything up to their own end but nothing of the property data, so
		// this starts to succeed later than the type and earlier than a load.
		EXPECT_EQ(db.get_creation_params(7, read_params) == OK, cut >= params_end) << "cut at " << cut;
		EXPECT_FALSE(reports.texts().empty()) << "cut at " << cut;
		EXPECT_EQ(read_file_bytes(file(7)), part) << "reading never changes the file";
	}
}

TEST_F(FileDB, AnObjectThatCannotBeWrittenWholeLeavesTheOldFile) {
	IAPI_DB_File db(dir());
	IAPIRef obj = data_object({ { "v", Variant(1) } });
	ASSERT_EQ(db.save(obj, "kept"), OK);
	Bytes before = read_file_bytes(file(0));

	// A value that holds itself is written as an empty one: not the whole state.
	IAPIRef selfish = data_object({});
	// The object now holds a reference to itself. That cycle would keep it alive after the test,
	// which is why the property is set to nil again further down.
	selfish->set("me", Variant(selfish));
	DVector<Variant> loop;
	loop.push_back(Variant(selfish));
	Variant holder;
	holder.set_variant_array(loop);
	obj->set("loop", holder);
	ReportCapture reports;
	EXPECT_NE(db.save(obj, "changed"), OK);
	EXPECT_FALSE(reports.texts().empty());
	selfish->set("me", Variant());

	EXPECT_EQ(read_file_bytes(file(0)), before);
	EXPECT_EQ(db.get_ID("changed"), -1) << "the tables are unchanged";
	EXPECT_EQ(str(db.get_path(0)), "kept");
	// The only file is still "0", so the failed save left no partly written file beside it.
	EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0" }));
}

TEST_F(FileDB, WritesThatFailMidwayLeaveTheOldFileAndTheTables) {
	IAPI_DB_File db(dir());
	IAPIRef obj = data_object({ { "v", Variant(1) } });
	ASSERT_EQ(db.save(obj, "kept"), OK);
	Bytes before = read_file_bytes(file(0));
	// Makes the new state larger than the 20 bytes allowed below, so the save cannot finish.
	obj->set("big", byte_array({ 1, 2, 3, 4, 5, 6, 7, 8 }));

	for (bool silent : { false, true }) {
		// In the layout, 20 bytes cover the magic (4), the path length (4), "changed" with its
		// zero (8) and the type length (4), which is far from the whole object. In the silent
		// round no call returns an error, so the save has to find the lost bytes by another check.
		FailingFile::install(20, silent);
		ReportCapture reports;
		EXPECT_EQ(db.save(obj, "changed"), ERR_FILE_CANT_WRITE) << (silent ? "bytes lost" : "write error");
		EXPECT_EQ(reports.single(), "Condition ' err != OK ' failed. returned: err");
		// The normal driver has to be back before the next save or round, since the replacement
		// applies to the whole process.
		FileAccessPosix::set_as_default();
		EXPECT_EQ(read_file_bytes(file(0)), before);
		EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0" })) << "the temporary file is removed";
		EXPECT_EQ(db.get_ID("changed"), -1);
	}
	IAPIRef fresh = data_object({});
	// A budget of 0 refuses the very first byte.
	FailingFile::install(0, false);
	{
		ReportCapture reports;
		EXPECT_NE(db.save(fresh, "fresh"), OK);
	}
	FileAccessPosix::set_as_default();
	EXPECT_EQ(fresh->get_ID(), -1);
	EXPECT_EQ(db.get_ID("fresh"), -1);
	ASSERT_EQ(db.save(fresh, "fresh"), OK);
	// Id 0 belongs to "kept", and the failed save spent 1 although the object never received it.
	// The retry therefore gets 2.
	EXPECT_EQ(fresh->get_ID(), 2) << "the id taken by the failed save is not handed out again";
}

// Refused as the open of the object file would refuse it.
TEST_F(FileDB, AFolderInTheWayOfTheFileFailsTheSaveAndStays) {
	IAPI_DB_File db(dir());
	// Made after the database has opened, so the database still counts from 0 and meets the folder
	// when it wants to write its first file.
	ASSERT_EQ(mkdir(file(0).c_str(), 0755), 0);
	// The content shows that the folder was neither emptied nor replaced by the save.
	write_file(folder / "0/inside", text("x"));
	IAPIRef obj = data_object({});
	ReportCapture reports;
	EXPECT_EQ(db.save(obj, "blocked"), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(reports.single(), "Condition ' err ' failed. returned: err");
	EXPECT_EQ(obj->get_ID(), -1);
	EXPECT_EQ(read_file_bytes(folder / "0/inside"), text("x"));
	EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0" }));
}

TEST_F(FileDB, AFullFolderFailsTheSaveAndKeepsEveryFile) {
	// Declared before the databases, so it is destroyed after them and the file system is still
	// there when they close. The 64k leave room for a small object but not for a large one.
	PrivateTmpfs small(folder.path(), "size=64k");
	if (!small.is_mounted()) {
		// Mounting needs rights that an ordinary process may lack, so the test is skipped there
		// and does not fail.
		GTEST_SKIP() << "this process may not mount a small file system";
	}
	{
		IAPI_DB_File db(dir());
		IAPIRef obj = data_object({ { "v", Variant(1) } });
		ASSERT_EQ(db.save(obj, "kept"), OK);
		Bytes before = read_file_bytes(file(0));

		DVector<Uint8> big;
		// 200 KiB cannot fit into 64 KiB, so both saves run out of room: one would replace a
		// stored object, the other would create one.
		big.resize(200 * 1024);
		Variant bytes;
		bytes.set_byte_array(big);
		obj->set("big", bytes);
		ReportCapture reports;
		EXPECT_EQ(db.save(obj, "grown"), ERR_FILE_CANT_WRITE);
		IAPIRef other = data_object({ { "big", bytes } });
		EXPECT_EQ(db.save(other, "other"), ERR_FILE_CANT_WRITE);
		EXPECT_EQ(reports.texts().size(), 2u);

		EXPECT_EQ(read_file_bytes(file(0)), before);
		EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0" }));
		EXPECT_EQ(str(db.get_path(0)), "kept");
		EXPECT_EQ(other->get_ID(), -1);
	}
	// A new store and database, so the old value has to come from the file that survived the full
	// disk.
	new_store();
	IAPI_DB_File db(dir());
	store->set_db(&db);
	IAPIRef back = store->load("kept");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get("v").get_int(), 1);
}

TEST_F(FileDB, AReadOnlyFolderFailsTheSaveAndStillLoads) {
	PrivateTmpfs fs(folder.path(), "size=1m");
	if (!fs.is_mounted()) {
		GTEST_SKIP() << "this process may not mount a small file system";
	}
	{
		IAPI_DB_File db(dir());
		ASSERT_EQ(db.save(data_object({ { "v", Variant(1) } }), "kept"), OK);
	}
	Bytes before = read_file_bytes(file(0));
	// Done after the first database has closed and the bytes have been noted, so the second one
	// meets a folder that never accepts a write.
	ASSERT_TRUE(fs.make_read_only());
	{
		IAPI_DB_File db(dir());
		store->set_db(&db);
		IAPIRef back = store->load("kept");
		ASSERT_FALSE(back.is_null());
		back->set("v", Variant(2));
		ReportCapture reports;
		// The stored object and the new one are refused alike at the open, one report each, while
		// opening the database and loading from it still work.
		EXPECT_EQ(db.save(back, "kept"), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(db.save(data_object({}), "new"), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(reports.texts(), (std::vector<std::string>(2, "Condition ' err ' failed. returned: err")));
		EXPECT_EQ(read_file_bytes(file(0)), before);
		EXPECT_EQ(db.get_ID("new"), -1);
	}
}

TEST_F(FileDB, TheInstanceCacheSharesOneLiveObjectPerStoredObjectOfACachedType) {
	IAPI_DB_File db(dir());
	store->set_db(&db);
	// A fatal failure inside a helper ends only the helper. This macro stops the test as well, so
	// the lines below do not run on a broken state.
	ASSERT_NO_FATAL_FAILURE(expect_one_live_object_per_cached_row(store, 0));
	// Once the live object has gone, the next load reads it again.
	IAPIRef again = store->load("shared");
	ASSERT_FALSE(again.is_null());
	EXPECT_EQ(str(again->get("name").get_string()), "shared");
}

} // namespace

/* One folder, one writer */

using file_db_test::ToolHoldingFolder;

// Each database of the program open on the folder sees what the others save,
// whatever name it was opened by, and no two objects get one id.
TEST_F(FileDB, TheDatabasesOfOneProgramOnOneFolderShareIt) {
	// The link lies beside the folder and not in it, so it does not show up in the folder's
	// listing. It is removed by hand at the end.
	ASSERT_EQ(symlink(folder.path().c_str(), (folder.path() + ".link").c_str()), 0);
	struct Case {
		const char *name;
		std::string second; // the folder's name for the second database
	} cases[] = {
		{ "same_name", folder.path() },
		{ "name_with_a_dot", folder.path() + "/." },
		{ "link_to_the_folder", folder.path() + ".link" },
	};
	for (const Case &c : cases) {
		// Emptied for each case, so that ids begin at 0 again and the expected file names are the
		// same for all three names.
		for (const std::string &name : folder_names(folder.path())) {
			unlink((folder / name).c_str());
		}
		new_store();
		IAPI_DB_File store_db(dir());
		store->set_db(&store_db);
		IAPI_DB_File beside(ustr(c.second));
		IAPIRef a = data_object({ { "n", Variant(1) } });
		IAPIRef b = data_object({ { "n", Variant(2) } });
		EXPECT_EQ(store->save(a, "obj/a"), OK) << c.name;
		// This database was opened while the folder was still empty. It gives 1 and not 0 because
		// it knows of the save made through the other one.
		EXPECT_EQ(beside.save(b, "obj/b"), OK) << c.name;
		EXPECT_EQ(a->get_ID(), 0) << c.name;
		EXPECT_EQ(b->get_ID(), 1) << c.name;
		EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0", "1" })) << c.name;
		EXPECT_EQ(store_db.get_ID("obj/b"), 1) << c.name;
		EXPECT_EQ(beside.get_ID("obj/a"), 0) << c.name;
		{
			// A third one opened meanwhile, and dropped again, leaves the others as they were.
			IAPI_DB_File third(ustr(c.second));
			EXPECT_EQ(third.get_path(0), "obj/a") << c.name;
		}
		// The live objects are dropped so that the loads below have to build new ones from the
		// files.
		a = IAPIRef();
		b = IAPIRef();
		IAPIRef back_a = store->load("obj/a");
		IAPIRef back_b = store->load("obj/b");
		ASSERT_FALSE(back_a.is_null()) << c.name;
		ASSERT_FALSE(back_b.is_null()) << c.name;
		EXPECT_EQ(back_a->get("n").get_int(), 1) << c.name;
		EXPECT_EQ(back_b->get("n").get_int(), 2) << c.name;
		// The database is a local of this round and is about to go, so the store must let go of it
		// first.
		store->set_db(nullptr);
	}
	unlink((folder.path() + ".link").c_str());
}

// Another program holding the folder: every operation is refused with
// ERR_ALREADY_IN_USE, nothing is written, and once it lets go the database
// reads the folder anew and goes on from what that program saved.
TEST_F(FileDB, AFolderThatAnotherProgramHoldsIsRefusedUntilItLetsGo) {
	put("0", plain_object("obj/a"));
	ToolHoldingFolder holder(folder.path());
	// Without the other program really holding the folder, the refusals below would prove nothing,
	// so the test stops here if it does not.
	ASSERT_TRUE(holder.is_holding(folder.path()));
	// Filled in inside the block and checked after the database has gone.
	Error answer = OK;
	{
		ReportCapture reports;
		IAPI_DB_File db(dir());
		EXPECT_EQ(reports.single(),
				"Another program holds the folder of this object database: it answers ERR_ALREADY_IN_USE until that program lets go.");
		store->set_db(&db);
		// Takes the reports of the refused calls, so they do not mix with the single report of the
		// opening.
		ReportCapture later;
		IAPIRef fresh = data_object({});
		EXPECT_EQ(store->save(fresh, "obj/b"), ERR_ALREADY_IN_USE);
		EXPECT_EQ(fresh->get_ID(), -1);
		// The path exists on disk, yet the answer is the same -1 as for an absent one. A caller
		// has to ask get_lookup_error to tell a held folder from a missing object.
		EXPECT_EQ(db.get_ID("obj/a"), -1);
		EXPECT_EQ(db.get_lookup_error(), ERR_ALREADY_IN_USE) << "not an absent path";
		EXPECT_EQ(db.get_path(0), "");
		EXPECT_EQ(db.get_lookup_error(), ERR_ALREADY_IN_USE);
		EXPECT_TRUE(store->load("obj/a").is_null());
		EXPECT_EQ(store->get_load_error(), ERR_ALREADY_IN_USE);
		EXPECT_TRUE(store->load(0).is_null());
		EXPECT_EQ(store->get_load_error(), ERR_ALREADY_IN_USE);
		String type;
		EXPECT_EQ(db.get_type(0, type), ERR_ALREADY_IN_USE);
		Table<String, Variant> params;
		EXPECT_EQ(db.get_creation_params(0, params), ERR_ALREADY_IN_USE);
		EXPECT_EQ(db.load(data_object({}), 0), ERR_ALREADY_IN_USE);
		EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0" })) << "nothing written";

		// What the other program saved before it let go counts.
		put("1", plain_object("obj/b"));
		holder.release();
		// The same database object recovers by itself on the next call; it does not have to be
		// opened again.
		EXPECT_EQ(db.get_ID("obj/b"), 1);
		EXPECT_EQ(db.get_lookup_error(), OK);
		EXPECT_EQ(store->save(fresh, "obj/c"), OK);
		// Files 0 and 1 exist by now, so the new object has to get 2. Handing out 0 or 1 would put
		// it in the way of one of them.
		answer = fresh->get_ID() == 2 ? OK : FAILED;
		EXPECT_FALSE(store->load("obj/a").is_null());
		// Now the same -1 means a path that really is absent, and the lookup error says so.
		EXPECT_EQ(db.get_ID("obj/none"), -1);
		EXPECT_EQ(db.get_lookup_error(), ERR_DOES_NOT_EXIST);
		store->set_db(nullptr);
	}
	EXPECT_EQ(answer, OK) << "a new id passes the other program's";
	EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{ "0", "1", "2" }));
}

// The folder moved away from the database's path, and a copy or another
// folder put there (a restored backup, a sync tool): every save and load is
// refused with one report, neither folder is written, and once the folder
// opened is back at its path the database goes on. With nothing at the path,
// the saves and loads fail on their files as before.
TEST_F(FileDB, AFolderReplacedAtItsPathIsRefusedUntilItIsBack) {
	const std::string objects = folder / "objects", moved = folder / "objects.moved";
	struct Case {
		const char *name;
		std::vector<std::vector<std::string> > tools; // run after the move
		std::vector<std::string> left_at_the_path; // what the tools left there
		Error answer; // of every save and load meanwhile
		int next_id; // once the folder is back (a save that failed on its file spent one)
	} cases[] = {
		{ "replaced_by_a_copy", { { "cp", "-a", moved, objects } }, { "0" }, ERR_ALREADY_IN_USE, 1 },
		{ "replaced_by_an_empty_folder", { { "mkdir", objects } }, {}, ERR_ALREADY_IN_USE, 1 },
		{ "moved_away", {}, {}, ERR_FILE_CANT_OPEN, 2 },
	};
	for (const Case &c : cases) {
		// Removes what the previous case left, so each one starts from an empty folder with ids
		// from 0.
		run_tool_checked({ "rm", "-rf", objects, moved });
		run_tool_checked({ "mkdir", objects });
		IAPI_DB_File db(ustr(objects));
		store->set_db(&db);
		IAPIRef a = data_object({ { "n", Variant(1) } });
		ASSERT_EQ(store->save(a, "obj/a"), OK) << c.name;
		// A move within one parent keeps the folder itself and changes only its name. What the
		// database opened is now at the other place, and its path leads elsewhere or nowhere.
		run_tool_checked({ "mv", objects, moved });
		for (const std::vector<std::string> &tool : c.tools) {
			run_tool_checked(tool);
		}
		{
			ReportCapture reports;
			IAPIRef b = data_object({ { "n", Variant(2) } });
			EXPECT_EQ(store->save(b, "obj/b"), c.answer) << c.name;
			EXPECT_EQ(b->get_ID(), -1) << c.name;
			EXPECT_EQ(store->save(a, "obj/a"), c.answer) << c.name << ": a stored object too";
			EXPECT_TRUE(store->load("obj/a").is_null()) << c.name;
			EXPECT_EQ(store->get_load_error(), c.answer) << c.name;
			EXPECT_TRUE(store->load(0).is_null()) << c.name;
			EXPECT_EQ(store->get_load_error(), c.answer) << c.name;
			EXPECT_EQ(db.load(data_object({}), 0), c.answer) << c.name;
			String type;
			EXPECT_EQ(db.get_type(0, type), c.answer) << c.name;
			Table<String, Variant> params;
			EXPECT_EQ(db.get_creation_params(0, params), c.answer) << c.name;
			// The lookups open no file: they answer for the folder opened.
			EXPECT_EQ(db.get_ID("obj/a"), 0) << c.name;
			EXPECT_EQ(db.get_lookup_error(), OK) << c.name;
			EXPECT_EQ(db.get_path(0), "obj/a") << c.name;
			const std::string replaced_report =
					"The folder of this object database was replaced by another: it answers ERR_ALREADY_IN_USE until the folder it opened is back at its path.";
			const std::vector<std::string> texts = reports.texts();
			ASSERT_FALSE(texts.empty()) << c.name;
			bool refused = c.answer == ERR_ALREADY_IN_USE;
			// For a replaced folder this report has to be the first one. For a folder that is
			// merely gone it must not appear at all, since the failing file opens give their own
			// reports.
			EXPECT_EQ(texts[0] == replaced_report, refused) << c.name;
			EXPECT_EQ(std::count(texts.begin(), texts.end(), replaced_report), refused ? 1 : 0) << c.name << ": reported once";
		}
		// In the moved_away case there is no folder at the path to list.
		if (!c.tools.empty()) {
			EXPECT_EQ(folder_names(objects), c.left_at_the_path) << c.name << ": nothing written at the path";
		}
		EXPECT_EQ(folder_names(moved), (std::vector<std::string>{ "0" })) << c.name << ": nor in the folder opened";

		run_tool_checked({ "rm", "-rf", objects });
		run_tool_checked({ "mv", moved, objects });
		IAPIRef b = data_object({ { "n", Variant(2) } });
		EXPECT_EQ(store->save(b, "obj/b"), OK) << c.name << ": back at its path";
		// A replaced folder refuses the save before an id is taken, so the next one is 1. With the
		// folder moved away, the save failed on its file after taking 1, so the next is 2 and the
		// number 1 stays unused.
		EXPECT_EQ(b->get_ID(), c.next_id) << c.name;
		EXPECT_EQ(db.get_ID("obj/a"), 0) << c.name;
		EXPECT_EQ(folder_names(objects), (std::vector<std::string>{ "0", std::to_string(c.next_id) })) << c.name;
		store->set_db(nullptr);
	}
}

// A file under an id new to the folder was written by someone else: the
// save is refused and the file stays; the next save takes the next id.
TEST_F(FileDB, ASaveNeverReplacesAnObjectFileThatTheDatabaseDidNotWrite) {
	IAPI_DB_File db(dir());
	store->set_db(&db);
	IAPIRef a = data_object({ { "n", Variant(1) } });
	ASSERT_EQ(store->save(a, "obj/a"), OK);
	// A well-formed object file, written behind the open database's back. The save must be refused
	// because the file is there, not because it is broken.
	const Bytes other = scramble(plain_object("other/x"));
	write_file(file(1), other);
	// Id 2 is blocked by a link and not by a plain file. Writing through it would have changed
	// file 1.
	ASSERT_EQ(symlink(file(1).c_str(), file(2).c_str()), 0);
	IAPIRef b = data_object({ { "n", Variant(2) } });
	// Each refused save spends its id, so the first round meets the file at 1 and the second the
	// link at 2.
	for (int refused = 1; refused <= 2; refused++) {
		ReportCapture reports;
		EXPECT_EQ(store->save(b, "obj/b"), ERR_ALREADY_IN_USE) << "id " << refused;
		EXPECT_EQ(reports.single(), "Condition ' p_new_id && folder->descriptor >= 0 && file_in_the_way(p_id) ' failed. returned: ERR_ALREADY_IN_USE");
		EXPECT_EQ(b->get_ID(), -1);
	}
	IAPIRef given = data_object({});
	// An id above the highest known one is new to the folder even though the object brought it
	// along, so it gets the same check for a file in the way.
	given->set_ID(7);
	write_file(file(7), other);
	EXPECT_EQ(store->save(given, "obj/given"), ERR_ALREADY_IN_USE) << "an id given elsewhere, past the folder's";
	EXPECT_EQ(store->save(b, "obj/b"), OK);
	// The refused save with id 7 still moved the counter, so the next id is 8 and not the 3 that
	// would follow the two refusals.
	EXPECT_EQ(b->get_ID(), 8);
	EXPECT_EQ(read_file_bytes(file(1)), other);
	EXPECT_EQ(read_file_bytes(file(7)), other);
	// The link itself must remain and still point to file 1, which a save that replaced it with a
	// file would have undone.
	EXPECT_EQ(link_target(file(2)), file(1));
	// Id 0 was written by this database, so the check for a foreign file does not apply and the
	// save goes through.
	EXPECT_EQ(store->save(a, "obj/a"), OK) << "its own file is replaced";
	store->set_db(nullptr);
}
