// Damaged copies of a saved map whose item holds every kind of stored value nested (arrays in arrays, images, byte arrays, text arrays, inline objects), through every map reader: an OK load gives back every cell, item, text and value the test's model of the map holds, but for what the damage made into another valid map.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fileio/iapi_data.h"
#include "game3/hopper_level.h"
#include "game3/map.h"
#include "game3/map_damage_tally.h"
#include "game3/map_damaged_level.h"
#include "game3/map_game_run.h"
#include "game3/variant_file_values.h"
#include "support/damaged_copies.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"

using hopper_level::ITEMS;
using hopper_level::LevelItem;
using map_damaged_level::Entry;
using map_damaged_level::item_key;
using map_damaged_level::MapRef;
using map_test::GameRun;
using test_support::DamagedCopy;
using test_support::ReportCapture;
using vf_values::M;
using vf_values::pixels;

namespace {

typedef std::vector<std::pair<std::string, M> > Values;

// The vault's pack, floors, items and sky under their stored paths; the
// level's cells and items are the hopper level's, item kind 0 the chest.
const map_damaged_level::Paths PATHS = { "packs/vault", { "packs/vault/granite", "packs/vault/moss" }, { "packs/vault/chest", "packs/vault/bell" },
	"skies/dusk", "game.lua", { { "name", "the vault" }, { "description", "a chest of nested values" }, { "song", "deep" } } };

// The chest's editable values, in the order its script declares them.
Values chest_values() {
	using namespace vf_values;
	M arrays = list({ integer(7),
			list({ real(2.5), list({ text("deep"), ints({ 1, 2, 3 }), record({ { "inner", list({ integer(1), integer(2) }) }, { "tag", text("x") } }) }) }),
			record({ { "pair", list({ boolean(true), nil() }) }, { "vec", vector3(1, 2, 3) }, { "pic", image(1, 2, pixels(8, 5)) },
					{ "colour", color(9, 8, 7, 255) } }),
			texts({ "in", "a", "list" }), bytes(pixels(5, 4)) });
	return {
		{ "arrays", arrays },
		{ "image", image(2, 2, pixels(16, 1)) },
		{ "bytes", bytes(pixels(24, 9)) },
		{ "texts", texts({ "one", "Z\xc3\xbcrich", "" }) },
		{ "record", record({ { "reals", reals({ 0.5, -1e300 }) }, { "label", text("held") }, { "rating", integer(-3) } }) },
		{ "reals", reals({ 0.25, 3.5 }) },
		{ "ints", ints({ -1, 0, 65536 }) },
	};
}

// The properties value as the map stores it: each name, then its value.
M properties_model() {
	std::vector<M> items;
	for (const auto &v : chest_values()) {
		items.push_back(vf_values::text(v.first));
		items.push_back(v.second);
	}
	return vf_values::list(items);
}

const LevelItem &chest() {
	for (const LevelItem &i : ITEMS) {
		if (i.kind == 0) {
			return i;
		}
	}
	return ITEMS[0];
}

// The chest's values as its scene holds them after the read, against the
// model; a value whose name or whose bytes the damage touched may differ as
// the leeway of its parts allows. p_leeway's paths are those of the
// properties list ("/properties#<n>").
std::string chest_values_missing(const MapRef &p_map, const vf_values::Leeway &p_leeway, const std::string &p_bytes) {
	const LevelItem &c = chest();
	if (!p_map->has_item(c.floor, c.column, c.row)) {
		return "the chest is lost";
	}
	IRef<Quorvel::MapItemScene> node = p_map->get_item(c.floor, c.column, c.row).node;
	Values values = chest_values();
	for (size_t k = 0; k < values.size(); k++) {
		std::string name_path = "/properties#" + std::to_string(2 * k), value_path = "/properties#" + std::to_string(2 * k + 1);
		// A damaged name sets another name, which the chest does not declare.
		if (p_leeway.read_there.count(name_path) || p_leeway.free.count(name_path)) {
			continue;
		}
		Variant got = node->get(vf_values::ustr(values[k].first));
		std::string d = vf_values::differs(got, values[k].second, value_path, p_leeway, p_bytes);
		if (!d.empty()) {
			return "the chest's \"" + values[k].first + "\": " + d;
		}
	}
	return "";
}

// One reader's bytes, with where the parts of the chest's values lie in them.
struct Stored {
	std::string bytes;
	bool memory_form;
	std::vector<Entry> entries;
	std::vector<vf_values::Span> value_spans; // of the chest's properties value
	size_t block;
	std::string layout_error;

	Stored(const std::string &p_bytes, bool p_memory_form) :
			bytes(p_bytes), memory_form(p_memory_form), entries(map_damaged_level::entries_in(p_bytes, p_memory_form)), block(map_damaged_level::block_begin(p_bytes, p_memory_form)) {
		for (const Entry &e : entries) {
			if (e.name == item_key(chest()) + "/properties") {
				vf_values::Layout layout(bytes, 0, memory_form);
				size_t at = e.value_begin;
				layout.value(at, properties_model(), "/properties");
				if (layout.error.empty() && at != e.value_end) {
					layout.fail("bytes after the chest's values", at);
				}
				layout_error = layout.error;
				value_spans = layout.spans;
			}
		}
	}
};

// Why a read that answered OK gave back less than the model holds, or "", and
// whether the damage lay where the stream readers are to refuse it. A damage
// to a name of the block may lose what that name carries; a damage to a
// value may change the parts read from it, and inside the chest's values only
// what its parts allow.
std::string loss(GameRun &p_run, const MapRef &p_map, const Stored &p_stored, const DamagedCopy &p_damage, bool &r_stream) {
	std::set<std::string> damaged_values;
	bool name_damaged = false;
	std::string missing = map_damaged_level::level_loss(p_run, p_map, p_stored.entries, p_damage, map_damaged_level::level_pieces(PATHS, false), damaged_values, name_damaged);
	if (name_damaged || !missing.empty()) {
		return missing;
	}
	bool cut = p_damage.end - p_damage.begin != 1;
	vf_values::Leeway leeway = vf_values::leeway_of(p_stored.value_spans, p_damage.bytes, p_damage.begin, cut);
	r_stream = leeway.zero_in_text || leeway.image_size;
	// The chest placed from a damaged entry, or with another content pack, may hold anything.
	for (const std::string &from : { std::string("size"), std::string("cp_index"), std::string("item_cp_index"), std::string("item_name_index"), item_key(chest()) }) {
		if (damaged_values.count(from)) {
			return "";
		}
	}
	return chest_values_missing(p_map, leeway, p_damage.bytes);
}

// The vault's four readers, each over the bytes it reads: a map file, a file
// of the local store, the body the service sends and the whole HTTP reply.
class MapDamagedValues : public map_damaged_level::MapReaders {
protected:
	void SetUp() override {
		MapReaders::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		// The pack's two floors, and its two items: the chest, whose scene's
		// script keeps editable values, and the bell.
		folder.write("vault.lua", test_support::lua_fixture("game3/listed_pack/pack.lua",
				{ { "class", "VaultPack" }, { "floors", "'packs/vault/granite', 'packs/vault/moss'" }, { "items", "'packs/vault/chest', 'packs/vault/bell'" },
						{ "points", "2, 5" } }));
		folder.write("chest.lua", test_support::lua_fixture("game3/map_damaged_values/chest.lua"));
		folder.write("game.lua", test_support::lua_fixture("game3/map_loads_left_out/game.lua", { { "load", "" }, { "start", "" } }));
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		run.store->register_type("IAPIData", IAPIData::instance_func);
		for (const char *scene : { PATHS.floor_scenes[0], PATHS.floor_scenes[1], PATHS.item_scenes[1], PATHS.sky }) {
			run.store_scene(scene);
		}
		run.store_scene(PATHS.item_scenes[0], "chest.lua");
		run.store_scene(PATHS.pack, "vault.lua");

		// The level loads whole; the chest takes its values, and the map
		// then saves itself to each place a reader reads it from.
		folder.write("level.map", map_damaged_level::level_block(PATHS));
		MapRef map = new_map(run);
		ReportCapture reports; // its bundles are built without a renderer
		ASSERT_EQ(map->load_from_file(map_test::str(folder / "level.map")), OK);
		const LevelItem &c = chest();
		ASSERT_TRUE(map->has_item(c.floor, c.column, c.row));
		IRef<Quorvel::MapItemScene> node = map->get_item(c.floor, c.column, c.row).node;
		for (const auto &v : chest_values()) {
			node->set(vf_values::ustr(v.first), vf_values::to_variant(v.second));
		}
		ASSERT_EQ(map->serialize_to_file(map_test::str(folder / "level.map")), OK);
		keep_what_readers_read(map);
	}

	// What a reader's sweep keeps at the CI size: each copy asks the pack's
	// script and loads the chest's, two readers through HTTP; so the ends,
	// the low byte of every name's length, the chest's image sizes, and
	// every 32nd byte of the rest.
	static test_support::SweepShape sweep_shape(const Stored &p_stored) {
		test_support::SweepShape shape;
		shape.edge = 16;
		shape.stride = 32;
		for (const Entry &e : p_stored.entries) {
			shape.important.push_back({ e.name_begin, e.name_begin + 1 });
		}
		for (const vf_values::Span &s : p_stored.value_spans) {
			if (s.part == vf_values::IMAGE_SIZE) {
				shape.important.push_back({ s.begin, s.end });
			}
		}
		return shape;
	}
};

} // namespace

// The seed as every reader reads it: laid out as the model holds it, and
// read whole into a map that holds every cell, item, text and value.
TEST_F(MapDamagedValues, TheSavedVaultReadsWholeInEveryReader) {
	for (const Reader &reader : readers()) {
		SCOPED_TRACE(reader.name);
		Stored stored(reader.stored(*this), reader.memory_form);
		EXPECT_EQ(stored.layout_error, "") << "the chest's values are not laid out as the model holds them";
		ASSERT_FALSE(stored.value_spans.empty());
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		run.store->register_type("IAPIData", IAPIData::instance_func);
		MapRef map = new_map(run);
		{
			ReportCapture reports;
			ASSERT_EQ(reader.load(*this, stored.bytes, map), OK);
		}
		ReportCapture reports;
		DamagedCopy none{ "whole", stored.bytes, stored.bytes.size(), stored.bytes.size() };
		bool stream = false;
		EXPECT_EQ(loss(run, map, stored, none, stream), "");
	}
}

// Every cut length and every byte set to 0x00, 0xFF and each bit flip,
// through each reader: an error, or every part of the model that the damage
// left alone, and of the parts it touched what another valid map would hold.
// None OK with less, nor through a 0 inside a counted text or an image whose
// sizes do not match its pixels. (Apart: the copies that a strict reading
// takes as another whole block.)
TEST_F(MapDamagedValues, EveryCutOrDamagedCopyLoadsWhatTheModelHoldsOrAnswersAnError) {
	for (const Reader &reader : readers()) {
		SCOPED_TRACE(reader.name);
		Stored stored(reader.stored(*this), reader.memory_form);
		ASSERT_EQ(stored.layout_error, "");
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		run.store->register_type("IAPIData", IAPIData::instance_func);
		map_test::DamageTally tally(stored.bytes, stored.block, reader.memory_form);
		test_support::visit_every_damaged_copy(stored.bytes, [&](const DamagedCopy &copy) {
			MapRef map = new_map(run);
			Error err;
			{
				ReportCapture reports;
				err = reader.load(*this, copy.bytes, map);
			}
			ReportCapture reports; // the checks read names the map may lack
			bool stream = false;
			std::string lost = err == OK ? loss(run, map, stored, copy, stream) : "";
			tally.check(copy, lost, stream);
		}, sweep_shape(stored));
		std::cout << reader.name << ": " << tally.text() << std::endl;
		EXPECT_TRUE(tally.found.empty() && tally.stream_faults.empty()) << reader.name << ": " << tally.text();
	}
}
