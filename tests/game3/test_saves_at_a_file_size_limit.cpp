// Variant files, map files and the local map store saved where files may not grow (a real file-size limit on real files): refused, the old file kept byte for byte, no temporary left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game3/map_server_test_support.h"
#include "game3/variant_file.h"
#include "support/file_size_limit.h"

using map_test::long_text;
using map_test::small_map;
using map_test::str;
using test_support::names_in_folder;
using test_support::read_file;
using test_support::ReportCapture;
using test_support::run_with_file_size_limit;
using test_support::SAVE_LIMITS;
using test_support::SaveLimit;

namespace {


Variant byte_array(int p_size, uint8_t p_fill) {
	Variant v(Variant::BYTE_ARRAY, p_size);
	for (int i = 0; i < p_size; i++) {
		v.array_set_byte(i, p_fill);
	}
	return v;
}

class SavesAtAFileSizeLimit : public map_test::MapServerFixture {
protected:
	Quorvel::MapServer server{ "127.0.0.1", 80 };

	// Runs the save in a child whose files may not grow past the limit: it
	// must answer ERR_FILE_CANT_WRITE, leave the file's old bytes and leave
	// the folder's names as they were.
	void expect_refused(const SaveLimit &p_limit, const std::string &p_dir, const std::string &p_file, const std::function<Error()> &p_save) {
		std::string before = read_file(p_dir + "/" + p_file);
		ASSERT_FALSE(before.empty()) << p_limit.what;
		std::vector<std::string> names = names_in_folder(p_dir);
		int answer = run_with_file_size_limit(p_limit.limit_bytes, [&] {
			ReportCapture quiet;
			return (int)p_save();
		});
		EXPECT_EQ(answer, (int)ERR_FILE_CANT_WRITE) << p_limit.what;
		EXPECT_TRUE(read_file(p_dir + "/" + p_file) == before) << p_limit.what << ": the old file is kept byte for byte";
		EXPECT_EQ(names_in_folder(p_dir), names) << p_limit.what << ": no temporary is left";
	}
};

} // namespace

TEST_F(SavesAtAFileSizeLimit, AVariantFileKeepsItsOldFileAndSavesWithoutTheLimit) {
	std::string path = folder / "values";
	{
		VariantFile old;
		old.set("id", 4);
		old.set("value", long_text(100, 'o'));
		ReportCapture capture; // no file held yet
		ASSERT_EQ(old.save(str(path)), OK);
	}
	// A text goes to the stream as one block, a byte array byte by byte.
	const std::function<Variant(int)> kinds[] = {
		[](int p_size) { return long_text(p_size, 'n'); },
		[](int p_size) { return byte_array(p_size, 2); },
	};
	for (const SaveLimit &l : SAVE_LIMITS) {
		for (const std::function<Variant(int)> &kind : kinds) {
			VariantFile vf;
			ASSERT_EQ(vf.load(str(path)), OK);
			vf.set("value", kind(l.value_bytes));
			expect_refused(l, folder.path(), "values", [&] { return vf.save(str(path)); });
		}
	}
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path)), OK);
	vf.set("value", long_text(200 * 1000, 'n'));
	ASSERT_EQ(vf.save(str(path)), OK);
	VariantFile back;
	ASSERT_EQ(back.load(str(path)), OK);
	EXPECT_EQ(back.get("id").get_int(), 4);
	EXPECT_EQ(back.get("value").get_string().length(), 200 * 1000);
	EXPECT_EQ(names_in_folder(folder.path()), (std::vector<std::string>{ "local", "values" }));
}

TEST_F(SavesAtAFileSizeLimit, AMapFileKeepsItsOldFileAndSavesWithoutTheLimit) {
	std::string path = folder / "level.map";
	IRef<Quorvel::Map> map = small_map(3, "Old");
	ASSERT_EQ(map->serialize_to_file(str(path)), OK);
	for (const SaveLimit &l : SAVE_LIMITS) {
		map->set_description(String(std::string(l.value_bytes, 'd').c_str()));
		expect_refused(l, folder.path(), "level.map", [&] { return map->serialize_to_file(str(path)); });
	}
	ASSERT_EQ(map->serialize_to_file(str(path)), OK);
	IRef<Quorvel::Map> back = small_map(1, "");
	ReportCapture capture; // the empty skybox name is reported
	ASSERT_EQ(back->load_from_file(str(path)), OK);
	EXPECT_EQ(back->get_description().length(), SAVE_LIMITS[1].value_bytes);
	EXPECT_TRUE(back->get_map_name() == "Old");
}

TEST_F(SavesAtAFileSizeLimit, TheLocalMapStoreKeepsItsOldMapAndStoresWithoutTheLimit) {
	Table<String, Variant> record;
	record["id"] = 3;
	record["map"] = byte_array(100, 1);
	ASSERT_EQ(server.store_local_map(record), OK);
	for (const SaveLimit &l : SAVE_LIMITS) {
		record["notes"] = long_text(l.value_bytes, 'n'); // the store's last value: nothing is written after it
		expect_refused(l, local_dir(), "map_3", [&] { return server.store_local_map(record); });
	}
	record["map"] = byte_array(200 * 1000, 2);
	record["notes"] = long_text(200 * 1000, 'n');
	ASSERT_EQ(server.store_local_map(record), OK);
	VariantFile back;
	ASSERT_EQ(back.load(str(local_dir() + "/map_3")), OK);
	EXPECT_EQ(back.get("map").size(), 200 * 1000);
	EXPECT_EQ(back.get("notes").get_string().length(), 200 * 1000);
	EXPECT_EQ(names_in_folder(local_dir()), (std::vector<std::string>{ "map_3" }));
}
