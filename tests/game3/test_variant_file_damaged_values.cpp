// Damaged copies of named-value files holding every kind of value nested (a variant file, an object holding a variant file's bytes, a stored local level): every cut and every damaged byte reads as the model's values, as an error, or as the other valid file the damage made; never OK with a part of a value.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "fileio/png_mem_compress.h"
#include "game3/map_damage_tally.h"
#include "game3/map_game_run.h"
#include "game3/map_server.h"
#include "game3/variant_file.h"
#include "game3/variant_file_values.h"
#include "os/file_access.h"
#include "support/damaged_copies.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/global_vars.h"

using map_test::GameRun;
using test_support::DamagedCopy;
using test_support::ReportCapture;
using test_support::TempFolder;
using vf_values::M;
using vf_values::pixels;

namespace {

typedef std::vector<std::pair<std::string, M> > Values;

// A record of 103 plain leaves, some in lists of their own.
M many_leaves() {
	std::vector<std::pair<std::string, M> > fields;
	for (int i = 0; i < 100; i++) {
		char name[16];
		snprintf(name, sizeof(name), "leaf_%03d", i);
		M leaf;
		switch (i % 7) {
			case 0:
				leaf = vf_values::integer(1000 * i - 7);
				break;
			case 1:
				leaf = vf_values::real(i + 0.125);
				break;
			case 2:
				leaf = vf_values::text("value " + std::to_string(i));
				break;
			case 3:
				leaf = vf_values::boolean(i % 2 == 1);
				break;
			case 4:
				leaf = vf_values::color((uint8_t)i, 2, 3, 255);
				break;
			case 5:
				leaf = vf_values::vector3((float)i, -1.5f, 0.25f);
				break;
			default:
				leaf = vf_values::list({ vf_values::integer(i) });
				break;
		}
		fields.push_back({ name, leaf });
	}
	fields.push_back({ "tail", vf_values::list({ vf_values::text("a"), vf_values::integer(2), vf_values::nil() }) });
	return vf_values::record(fields);
}

// Arrays in arrays inside inline objects, and every plain kind beside them.
M nested_arrays() {
	using namespace vf_values;
	return list({ integer(7),
			list({ real(2.5), list({ text("deep"), ints({ 1, 2, 3 }), record({ { "inner", list({ integer(1), integer(2), integer(3) }) }, { "tag", text("x") } }) }) }),
			record({ { "pair", list({ boolean(true), nil() }) }, { "vec", vector3(1, 2, 3) }, { "pic", image(1, 2, pixels(8, 5)) } }),
			texts({ "in", "a", "list" }) });
}

Values full_values() {
	using namespace vf_values;
	return {
		{ "arrays", nested_arrays() },
		{ "record", many_leaves() },
		{ "image", image(2, 2, pixels(16, 1)) },
		{ "bytes", bytes(pixels(64, 9)) },
		{ "texts", texts({ "one", "two", "Z\xc3\xbcrich", "" }) },
		{ "reals", reals({ 0.5, -1e300, 3.25 }) },
		{ "ints", ints({ -1, 0, 65536 }) },
		{ "name", text("Tower of Echoes") },
		{ "rating", integer(-3) },
		{ "nothing", nil() },
	};
}

// The smaller file an object holds.
Values small_values() {
	using namespace vf_values;
	return {
		{ "arrays", nested_arrays() },
		{ "name", text("held") },
		{ "bytes", bytes(pixels(12, 3)) },
	};
}

String str(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

// Saves the values through VariantFile.
std::string saved_file(const std::string &p_path, const Values &p_values) {
	VariantFile vf;
	for (const auto &v : p_values) {
		vf.set(str(v.first), vf_values::to_variant(v.second));
	}
	ReportCapture reports; // no file held
	EXPECT_EQ(vf.save(str(p_path)), OK);
	return test_support::read_file(p_path);
}

// A sweep's tally, whose strict reading takes a copy as another whole file
// (a type or a length damaged into another that reads on in step).
struct Tally : map_test::CopyTally {
	Tally() :
			CopyTally("file") {}

	// p_read: the variant file's bytes as read, for the strict reading.
	void check(const DamagedCopy &p_copy, const vf_values::Leeway &p_l, const std::string &p_loss, const std::string &p_read) {
		CopyTally::check(p_copy, p_loss, p_l.zero_in_text || p_l.image_size, [&](bool &r_stream) {
			vf_values::Strict strict(p_read);
			bool whole = strict.file();
			r_stream = strict.zero_in_text || strict.image_size;
			return whole;
		});
	}
};

// What a variant file read as gives back less than the model holds, or "":
// every value that reads (a value that answers nil after its report answered
// an error) must be the model's, but for the damage's leeway.
std::string file_loss(VariantFile &p_vf, const Values &p_values, const vf_values::Leeway &p_l, const std::string &p_bytes) {
	for (const auto &v : p_values) {
		std::string path = "/" + v.first;
		if (p_l.gone.count(path)) {
			continue;
		}
		if (!p_vf.has_var(str(v.first))) {
			return path + " is lost";
		}
		Variant got;
		{
			ReportCapture reports;
			got = p_vf.get(str(v.first));
		}
		if (!p_vf.is_loaded(str(v.first))) {
			continue; // answered as a cut value does
		}
		std::string d = vf_values::differs(got, v.second, path, p_l, p_bytes);
		if (!d.empty()) {
			return d;
		}
	}
	return "";
}

class VariantFileDamagedValues : public testing::Test {
protected:
	TempFolder folder;
	GameRun *run = nullptr;
	GlobalVars *vars = nullptr;

	void SetUp() override {
		folder.make_dir("local");
		run = new GameRun(folder.path(), map_test::FILE_DATABASE);
		run->store->register_type("IAPIData", IAPIData::instance_func);
		vars = memnew(GlobalVars);
		vars->set("path/resources", str(folder.path()));
	}
	void TearDown() override {
		memdelete(vars);
		delete run;
	}
};

// The model's reading of the file agrees with it, so that the spans the
// sweeps go by are where the values lie.
vf_values::Layout layout_of(const std::string &p_bytes, size_t p_base, size_t p_end, const Values &p_values) {
	vf_values::Layout layout(p_bytes, p_base);
	layout.file(p_values, p_end);
	EXPECT_EQ(layout.error, "") << "the file is not laid out as the model reads it";
	return layout;
}

// What a sweep keeps at the CI size besides the file's ends and a stride of
// the rest: the length of every name of the file (not of its records) and
// every image's sizes, at p_base of the bytes swept.
test_support::SweepShape sweep_shape(const vf_values::Layout &p_layout, size_t p_base) {
	test_support::SweepShape shape;
	shape.edge = 64;
	shape.stride = 16;
	for (const vf_values::Span &s : p_layout.spans) {
		if (s.part == vf_values::NAME_LETTERS && s.path.find('/', 1) == std::string::npos) {
			shape.important.push_back({ p_base + s.begin, p_base + s.begin + 4 });
		} else if (s.part == vf_values::IMAGE_SIZE) {
			shape.important.push_back({ p_base + s.begin, p_base + s.end });
		}
	}
	return shape;
}

} // namespace

// A saved variant file, through load and get of every name.
TEST_F(VariantFileDamagedValues, EveryCutOrDamagedVariantFileReadsWholeOrAnswersAnError) {
	const Values values = full_values();
	const std::string path = folder / "values.vf";
	const std::string whole = saved_file(path, values);
	ASSERT_LT(whole.size(), test_support::DAMAGED_WHOLE);
	vf_values::Layout layout = layout_of(whole, 0, whole.size(), values);
	ASSERT_EQ(layout.error, "");
	{
		VariantFile vf;
		ASSERT_EQ(vf.load(str(path)), OK);
		EXPECT_EQ(file_loss(vf, values, vf_values::Leeway(), whole), "") << "the file whole";
	}
	Tally tally;
	test_support::visit_every_damaged_copy(whole, [&](const DamagedCopy &p_copy) {
		test_support::write_file(path, p_copy.bytes);
		vf_values::Leeway leeway = vf_values::leeway_of(layout.spans, p_copy.bytes, p_copy.begin, p_copy.end - p_copy.begin != 1);
		VariantFile vf;
		Error err;
		{
			ReportCapture reports;
			err = vf.load(str(path));
		}
		tally.check(p_copy, leeway, err == OK ? file_loss(vf, values, leeway, p_copy.bytes) : "", p_copy.bytes);
	}, sweep_shape(layout, 0));
	std::cout << "variant file: " << tally.text() << std::endl;
	EXPECT_TRUE(tally.found.empty() && tally.stream_faults.empty()) << tally.text();
}

// An object in the file database whose "vfile" holds a variant file's bytes:
// the object's load, then those bytes read as a variant file.
TEST_F(VariantFileDamagedValues, EveryCutOrDamagedObjectHoldingAVariantFileReadsWholeOrAnswersAnError) {
	const Values values = small_values();
	const std::string inner = saved_file(folder / "inner.vf", values);
	IAPIRef holder(memnew(IAPIData));
	holder->set("vfile", vf_values::to_variant(vf_values::bytes(inner)));
	holder->set("label", "kept");
	ASSERT_EQ(run->store->save(holder, "objects/holder"), OK);
	const int id = holder->get_ID();
	const std::string object_path = folder / ("objects/" + std::to_string(id));
	auto scramble = [](std::string p_bytes) {
		for (size_t i = 0; i < p_bytes.size(); i++) {
			p_bytes[i] = (char)FileAccess::unencrypt((uint8_t)p_bytes[i], (int)(i % FileAccess::SCRAMBLE_KEY_LENGTH));
		}
		return p_bytes;
	};
	const std::string whole = scramble(test_support::read_file(object_path));
	ASSERT_LT(whole.size(), test_support::DAMAGED_WHOLE);
	const size_t base = test_support::unique_offset(whole, inner);
	ASSERT_NE(base, std::string::npos);
	vf_values::Layout layout = layout_of(inner, 0, inner.size(), values);
	ASSERT_EQ(layout.error, "");
	// The object's own two names and the label's letters, in the file form.
	auto field = [&](const std::string &p_text) {
		std::string f;
		for (int i = 0; i < 4; i++) {
			f += (char)((p_text.size() >> (8 * i)) & 0xff);
		}
		size_t at = test_support::unique_offset(whole, f + p_text);
		EXPECT_NE(at, std::string::npos) << p_text;
		return std::make_pair(at + 4, at + 4 + p_text.size());
	};
	const std::pair<size_t, size_t> vfile_name = field("vfile"), label_name = field("label"), label_text = field("kept");
	const std::string vf_path = folder / "held.vf";

	Tally tally;
	test_support::visit_every_damaged_copy(whole, [&](const DamagedCopy &p_copy) {
		bool cut = p_copy.end - p_copy.begin != 1;
		size_t at = p_copy.begin;
		bool zero = !cut && p_copy.bytes[at] == 0;
		test_support::write_file(object_path, scramble(p_copy.bytes));
		IAPIRef obj(memnew(IAPIData));
		Error err;
		{
			ReportCapture reports;
			err = run->store->get_db()->load(obj, id);
		}
		vf_values::Leeway leeway; // of the object's own parts
		leeway.zero_in_text = zero && ((at >= vfile_name.first && at < vfile_name.second) || (at >= label_name.first && at < label_name.second) ||
											  (at >= label_text.first && at < label_text.second));
		std::string loss, read_inner = inner;
		if (err == OK) {
			ReportCapture reports;
			bool in_inner = !cut && at >= base && at < base + inner.size();
			std::string held = vf_values::utf8_of(obj->get("label").get_string());
			std::string want_label = !cut && at >= label_text.first && at < label_text.second ? p_copy.bytes.substr(label_text.first, 4) : "kept";
			bool label_renamed = !cut && !zero && at >= label_name.first && at < label_name.second;
			bool vfile_renamed = !cut && !zero && at >= vfile_name.first && at < vfile_name.second;
			Variant bytes = obj->get("vfile");
			std::string got_inner;
			for (int i = 0; i < bytes.size(); i++) {
				got_inner += (char)bytes.array_get_byte(i);
			}
			std::string want_inner = in_inner ? p_copy.bytes.substr(base, inner.size()) : inner;
			if (!label_renamed && held != want_label) {
				loss = "the label reads \"" + held + "\"";
			} else if (!vfile_renamed && got_inner != want_inner) {
				loss = "the held bytes are not as stored (" + std::to_string(got_inner.size()) + ")";
			} else if (!vfile_renamed) {
				read_inner = got_inner;
				test_support::write_file(vf_path, got_inner);
				VariantFile vf;
				if (vf.load(str(vf_path)) == OK) {
					vf_values::Leeway inner_leeway = vf_values::leeway_of(layout.spans, got_inner, in_inner ? at - base : 0, !in_inner);
					loss = file_loss(vf, values, inner_leeway, got_inner);
					leeway.zero_in_text = leeway.zero_in_text || inner_leeway.zero_in_text;
					leeway.image_size = inner_leeway.image_size;
				}
			}
		}
		tally.check(p_copy, leeway, loss, read_inner);
	}, sweep_shape(layout, base));
	std::cout << "object holding a variant file: " << tally.text() << std::endl;
	EXPECT_TRUE(tally.found.empty() && tally.stream_faults.empty()) << tally.text();
}

// A level kept in the local store with nested values beside its listing
// data and screenshot: the listing, the screenshot and the values read back.
TEST_F(VariantFileDamagedValues, EveryCutOrDamagedStoredLevelListsAndReadsWholeOrAnswersAnError) {
	using namespace vf_values;
	const std::string shot_pixels = pixels(16, 11);
	DVector<uint8_t> png = PNG_MemCompress::compress(Image(2, 2, Image::FORMAT_RGBA, dbytes(shot_pixels)));
	ASSERT_GT(png.size(), 0);
	std::string png_bytes;
	for (int i = 0; i < png.size(); i++) {
		png_bytes += (char)png.get(i);
	}
	const Values values = {
		{ "map", vf_values::bytes(pixels(40, 2)) },
		{ "id", integer(7) },
		{ "name", text("Hall") },
		{ "designer", text("Ada") },
		{ "rating", integer(4) },
		{ "description", text("two rooms") },
		{ "image", vf_values::bytes(png_bytes) },
		{ "arrays", nested_arrays() },
	};
	Table<String, Variant> table;
	for (const auto &v : values) {
		table[str(v.first)] = to_variant(v.second);
	}
	ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(table), OK);
	const std::string path = folder / "local/map_7";
	const std::string whole = test_support::read_file(path);
	ASSERT_LT(whole.size(), test_support::DAMAGED_WHOLE);
	Layout layout = layout_of(whole, 0, whole.size(), values);
	ASSERT_EQ(layout.error, "");
	const char *const listed[] = { "id", "name", "designer", "rating", "description" };

	Tally tally;
	test_support::visit_every_damaged_copy(whole, [&](const DamagedCopy &p_copy) {
		bool cut = p_copy.end - p_copy.begin != 1;
		test_support::write_file(path, p_copy.bytes);
		Leeway leeway = leeway_of(layout.spans, p_copy.bytes, p_copy.begin, cut);
		Quorvel::MapServer server("127.0.0.1", 80);
		std::string listing, loss;
		Image shot;
		{
			ReportCapture reports;
			listing = utf8_of(server.get_local_listing());
			shot = server.get_local_screenshot(7);
		}
		// The listing: no record for a file that does not read, else every
		// listed value as stored.
		if (listing != "return {\n}") {
			for (const char *key : listed) {
				std::string p = std::string("/") + key;
				if (leeway.gone.count(p) || leeway.free.count(p) || leeway.read_there.count(p)) {
					continue;
				}
				const M *m = nullptr;
				for (const auto &v : values) {
					if (v.first == key) {
						m = &v.second;
					}
				}
				std::string want = std::string(key) + " = [[" + (m->kind == M::INT ? std::to_string(m->number) : m->text) + "]], ";
				if (listing.find(want) == std::string::npos) {
					loss = "the listing lacks " + want + " in " + listing;
					break;
				}
			}
		}
		// The screenshot: empty when its bytes do not read, else the stored one.
		bool shot_damaged = leeway.gone.count("/image") || leeway.read_there.count("/image") || leeway.free.count("/image");
		if (loss.empty() && !shot.empty() && !shot_damaged) {
			Variant got(shot);
			loss = differs(got, image(2, 2, shot_pixels), "/image (decoded)", Leeway(), p_copy.bytes);
		}
		if (loss.empty()) {
			VariantFile vf;
			ReportCapture reports;
			if (vf.load(str(path)) == OK) {
				loss = file_loss(vf, values, leeway, p_copy.bytes);
			}
		}
		tally.check(p_copy, leeway, loss, p_copy.bytes);
	}, sweep_shape(layout, 0));
	std::cout << "stored level: " << tally.text() << std::endl;
	EXPECT_TRUE(tally.found.empty() && tally.stream_faults.empty()) << tally.text();
}
