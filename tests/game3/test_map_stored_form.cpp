// A map's stored block in files: bytes laid out here by hand load into the map and are written back unchanged; hostile files are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "fileio/iapi_db_test_helpers.h"
#include "game3/map.h"
#include "game3/map_block_writer.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

using map_test::BlockWriter;

// A block of a map without packs, cells or items: the arrays that would be
// empty are nil, as a value never holds an empty array.
BlockWriter plain_block(float p_x, float p_y, float p_z, const std::string &p_script = "") {
	BlockWriter w;
	w.name("Quorvel::Map");
	w.name("size");
	w.vector3(p_x, p_y, p_z);
	for (const char *list : { "cp_index", "floor_cp_index", "floor_name_index", "item_cp_index", "item_name_index" }) {
		w.name(list);
		w.nil();
	}
	w.name("name");
	w.text("Cavern");
	w.name("description");
	w.text("two floors");
	w.name("skybox");
	w.text("");
	w.name("song");
	w.text("drums");
	w.name("gameplay_script");
	w.text(p_script);
	w.name("");
	return w;
}

std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &p_path, const std::string &p_bytes) {
	std::ofstream(p_path, std::ios::binary) << p_bytes;
}

String ustr(const std::string &p_s) {
	return String(p_s.c_str());
}

class MapStoredForm : public iapi_db_test::DBTest {
protected:
	TempFolder folder;
	IRef<Quorvel::Map> make_map() {
		return iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 1, 5, 5)));
	}
};

TEST_F(MapStoredForm, HandLaidBlockLoadsAndWritesBackTheSameBytes) {
	BlockWriter w = plain_block(3, 2, 4);
	std::string in = folder / "in.map";
	write_file(in, w.bytes());
	IRef<Quorvel::Map> map = make_map();
	ReportCapture reports; // the empty skybox name is reported
	ASSERT_EQ(map->load_from_file(ustr(in)), OK);
	EXPECT_EQ(map->get_floor_count(), 2);
	EXPECT_EQ(map->get_column_count(), 3);
	EXPECT_EQ(map->get_row_count(), 4);
	EXPECT_TRUE(map->get_map_name() == "Cavern");
	EXPECT_TRUE(map->get_description() == "two floors");
	EXPECT_TRUE(map->get_song() == "drums");

	std::string out = folder / "out.map";
	ASSERT_EQ(map->serialize_to_file(ustr(out)), OK);
	EXPECT_EQ(read_file(out), w.bytes());
}

TEST_F(MapStoredForm, FractionalSizesTruncate) {
	BlockWriter w = plain_block(3.9f, 2.0f, 4.5f);
	std::string in = folder / "in.map";
	write_file(in, w.bytes());
	IRef<Quorvel::Map> map = make_map();
	ReportCapture reports;
	ASSERT_EQ(map->load_from_file(ustr(in)), OK);
	EXPECT_EQ(map->get_floor_count(), 2);
	EXPECT_EQ(map->get_column_count(), 3);
	EXPECT_EQ(map->get_row_count(), 4);
}

TEST_F(MapStoredForm, HostileSizesAndScriptNamesAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case {
		float x, y, z;
		std::string script;
	} cases[] = {
		{ 1e9f, 2, 2, "" },
		{ nan, 2, 2, "" },
		{ 2, inf, 2, "" },
		{ 2, 2, -3, "" },
		{ 256, 1, 1, "" },
		{ 2, 0.5f, 2, "" },
		{ 2, 2, 2, "../../etc/passwd" },
		{ 2, 2, 2, "/etc/passwd" },
		{ 2, 2, 2, "http://example.invalid/x.lua" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.script);
		std::string in = folder / "hostile.map";
		write_file(in, plain_block(c.x, c.y, c.z, c.script).bytes());
		IRef<Quorvel::Map> map = make_map();
		ReportCapture reports;
		map->load_from_file(ustr(in));
		bool size_ok = std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && c.x >= 1 && c.x < 256 &&
				c.y >= 1 && c.y < 256 && c.z >= 1 && c.z < 256;
		EXPECT_EQ(map->get_floor_count(), size_ok ? (int)c.y : 1);
		EXPECT_EQ(map->get_column_count(), size_ok ? (int)c.x : 5);
		EXPECT_TRUE(map->get_script_name().empty());
		EXPECT_TRUE(map->get_game_iapi().is_null());
	}
}

TEST_F(MapStoredForm, TruncatedAndUnknownBlocksEndWithoutHarm) {
	BlockWriter w = plain_block(3, 2, 4);
	std::string in = folder / "cut.map";
	for (size_t keep = 0; keep < w.bytes().size(); keep += 3) {
		write_file(in, w.truncated(keep));
		IRef<Quorvel::Map> map = make_map();
		ReportCapture reports;
		EXPECT_NE(map->load_from_file(ustr(in)), OK) << keep;
	}
	// An unknown value type, then a string array claiming four billion elements.
	for (uint8_t type : { (uint8_t)99, (uint8_t)22, (uint8_t)24 }) {
		BlockWriter h;
		h.name("Quorvel::Map");
		h.name("floor/0");
		h.u8(type);
		h.u32(0xFFFFFFF0u);
		h.name("");
		write_file(in, h.bytes());
		IRef<Quorvel::Map> map = make_map();
		ReportCapture reports;
		EXPECT_NE(map->load_from_file(ustr(in)), OK);
		EXPECT_TRUE(map->get_floor(0)->is_empty());
	}
}

TEST_F(MapStoredForm, HostileGridsAndKeysChangeNothing) {
	IRef<Quorvel::Map> map = make_map();
	ReportCapture reports;
	struct Case {
		const char *name;
		std::vector<int> grid;
	} cases[] = {
		{ "floor/0", { 1, 2000000000, 5 } },
		{ "floor/0", { 1, -5, 5 } },
		{ "floor/0", { 1 } },
		{ "floor/9", { 1, 1, 5 } },
		{ "floor/-1", { 1, 1, 5 } },
		{ "floor/99999999999", { 1, 1, 5 } },
	};
	for (const Case &c : cases) {
		DVector<int> grid;
		for (int v : c.grid) {
			grid.push_back(v);
		}
		Variant value;
		value.set_int_array(grid);
		map->set(c.name, value);
		EXPECT_TRUE(map->get_floor(0)->is_empty()) << c.name;
	}
	DVector<Variant> entry;
	entry.push_back(Variant(0));
	entry.push_back(Variant(0));
	Variant value;
	value.set_variant_array(entry);
	for (const char *key : { "item/16777215", "item/-1", "item/abc", "item/0", "item/0/properties" }) {
		map->set(key, value);
		EXPECT_TRUE(map->get_item_map().empty()) << key;
	}
}

// An item key is floor | column << 8 | row << 16; a key one past the map on
// one axis is reported by the axis, in the same words by get and by set.
TEST_F(MapStoredForm, ItemKeysOutsideTheMapReportTheirAxis) {
	IRef<Quorvel::Map> map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 2, 3, 4)));
	ASSERT_EQ(map->get_floor_count(), 2);
	ASSERT_EQ(map->get_column_count(), 3);
	ASSERT_EQ(map->get_row_count(), 4);
	struct Case {
		int floor, col, row;
		const char *report;
	} cases[] = {
		{ 2, 0, 0, "Index floor out of size (floor_count)." },
		{ 0, 3, 0, "Index col out of size (get_column_count())." },
		{ 0, 0, 4, "Index row out of size (get_row_count())." },
		{ 255, 255, 255, "Index floor out of size (floor_count)." },
		{ 1, 200, 3, "Index col out of size (get_column_count())." },
	};
	DVector<Variant> entry;
	entry.push_back(Variant(0));
	entry.push_back(Variant(0));
	Variant value;
	value.set_variant_array(entry);
	for (const Case &c : cases) {
		std::string key = std::to_string(c.floor | c.col << 8 | c.row << 16);
		for (const std::string &name : { "item/" + key, "item/" + key + "/properties" }) {
			ReportCapture reports;
			EXPECT_TRUE(map->get(ustr(name)).is_nil()) << name;
			EXPECT_EQ(reports.single(), c.report) << "get " << name;
			reports.clear();
			map->set(ustr(name), value);
			// A set is a read of one property: the item it leaves out is
			// reported after the axis (its properties go with it, uncounted).
			bool item_entry = name.find("/properties") == std::string::npos;
			std::vector<std::string> texts = reports.texts();
			ASSERT_EQ(texts.size(), item_entry ? 2u : 1u) << "set " << name;
			EXPECT_EQ(texts[0], c.report) << "set " << name;
			if (item_entry) {
				EXPECT_EQ(texts[1], "Map cannot be loaded whole: the item \"" + name + "\" names no place on the map's 2 floors " +
								"of 3 columns and 4 rows. 0 cells and 1 item of this map were left out.")
						<< "set " << name;
			}
			EXPECT_TRUE(map->get_item_map().empty()) << name;
		}
	}
}

TEST_F(MapStoredForm, WriteToMissingDirectoryLeavesNoFile) {
	IRef<Quorvel::Map> map = make_map();
	ReportCapture reports;
	std::string path = folder / "missing/out.map";
	EXPECT_NE(map->serialize_to_file(ustr(path)), OK);
	EXPECT_TRUE(read_file(path).empty());
}

} // namespace
