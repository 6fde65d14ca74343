// Damaged copies of a saved map whose item holds every kind of stored value nested (arrays in arrays, images, byte arrays, text arrays, inline objects), through every map reader: an OK load gives back every cell, item, text and value the test's model of the map holds, but for what the damage made into another valid map.
#include <gtest/gtest.h>

#include <sched.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fileio/iapi_data.h"
#include "game3/hopper_level.h"
#include "game3/map.h"
#include "game3/map_block_writer.h"
#include "game3/map_damage_tally.h"
#include "game3/map_game_run.h"
#include "game3/map_server.h"
#include "game3/map_server_test_support.h"
#include "game3/variant_file_values.h"
#include "support/damaged_copies.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/global_vars.h"

using hopper_level::CELLS;
using hopper_level::COLUMNS;
using hopper_level::FLOORS;
using hopper_level::ITEM_POINTS;
using hopper_level::ITEMS;
using hopper_level::LevelCell;
using hopper_level::LevelItem;
using hopper_level::ROWS;
using map_test::BlockWriter;
using map_test::GameRun;
using Quorvel::Map;
using test_support::DamagedCopy;
using test_support::ReportCapture;
using test_support::TempFolder;
using vf_values::M;

namespace {

typedef IRef<Map> MapRef;
typedef std::vector<std::pair<std::string, M> > Values;

// The vault's pack, floors, items and sky under their stored paths; the
// level's cells and items are the hopper level's, item kind 0 the chest.
const char *const PACK = "packs/vault";
const char *const FLOOR_SCENES[] = { "packs/vault/granite", "packs/vault/moss" };
const char *const ITEM_SCENES[] = { "packs/vault/chest", "packs/vault/bell" };
const char *const SKY = "skies/dusk";
const char *const SCRIPT = "game.lua";
const char *const TEXTS[][2] = { { "name", "the vault" }, { "description", "a chest of nested values" }, { "song", "deep" } };

std::string pixels(int p_count, int p_seed) {
	std::string out;
	for (int i = 0; i < p_count; i++) {
		out += (char)(uint8_t)(p_seed + 37 * i);
	}
	return out;
}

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

std::string item_key(const LevelItem &p_item) {
	return "item/" + std::to_string(hopper_level::key_of(p_item.floor, p_item.column, p_item.row));
}

// The level's block with the items' properties nil, as the map writes it; the
// chest's values are set on the loaded map, which then saves the seed.
std::string level_block() {
	BlockWriter w;
	w.name("Quorvel::Map");
	w.name("size");
	w.vector3(COLUMNS, FLOORS, ROWS);
	w.name("cp_index");
	w.string_array({ PACK });
	w.name("floor_cp_index");
	w.int_array({ 0, 0 });
	w.name("floor_name_index");
	w.string_array({ FLOOR_SCENES[0], FLOOR_SCENES[1] });
	w.name("item_cp_index");
	w.int_array({ 0, 0 });
	w.name("item_name_index");
	w.string_array({ ITEM_SCENES[0], ITEM_SCENES[1] });
	for (int f = 0; f < FLOORS; f++) {
		w.name("floor/" + std::to_string(f));
		w.int_array(hopper_level::grid_of(f));
	}
	for (const LevelItem &i : ITEMS) {
		w.name(item_key(i));
		w.int_pair(i.kind, i.orientation);
		w.name(item_key(i) + "/properties");
		w.nil();
	}
	w.name(TEXTS[0][0]);
	w.text(TEXTS[0][1]);
	w.name(TEXTS[1][0]);
	w.text(TEXTS[1][1]);
	w.name("skybox");
	w.text(SKY);
	w.name(TEXTS[2][0]);
	w.text(TEXTS[2][1]);
	w.name("gameplay_script");
	w.text(SCRIPT);
	w.name("");
	return w.bytes();
}

const LevelItem &chest() {
	for (const LevelItem &i : ITEMS) {
		if (i.kind == 0) {
			return i;
		}
	}
	return ITEMS[0];
}

// One name and value of the block, where they lie in the bytes a reader reads.
struct Entry {
	std::string name;
	size_t name_begin, value_begin, value_end;
};

std::vector<Entry> entries_in(const std::string &p_bytes, bool p_memory_form) {
	std::vector<std::string> names = { "size", "cp_index", "floor_cp_index", "floor_name_index", "item_cp_index", "item_name_index" };
	for (int f = 0; f < FLOORS; f++) {
		names.push_back("floor/" + std::to_string(f));
	}
	for (const LevelItem &i : ITEMS) {
		names.push_back(item_key(i));
		names.push_back(item_key(i) + "/properties");
	}
	for (const char *name : { "name", "description", "skybox", "song", "gameplay_script" }) {
		names.push_back(name);
	}
	std::vector<Entry> entries;
	for (const std::string &name : names) {
		BlockWriter field(p_memory_form);
		field.name(name);
		size_t at = test_support::unique_offset(p_bytes, field.bytes());
		EXPECT_NE(at, std::string::npos) << name;
		entries.push_back({ name, at, at + field.bytes().size(), 0 });
	}
	BlockWriter end(p_memory_form);
	end.name("");
	size_t block_end = p_bytes.rfind(end.bytes());
	for (size_t i = 0; i < entries.size(); i++) {
		entries[i].value_end = i + 1 < entries.size() ? entries[i + 1].name_begin : block_end;
	}
	return entries;
}

size_t block_begin(const std::string &p_bytes, bool p_memory_form) {
	BlockWriter type(p_memory_form);
	type.name("Quorvel::Map");
	size_t at = test_support::unique_offset(p_bytes, type.bytes());
	EXPECT_NE(at, std::string::npos);
	return at == std::string::npos ? 0 : at;
}

std::string text_of(const String &p_text) {
	return p_text.utf8().get_data();
}

// What the model says of one floor's cells, against the map read.
std::string cells_missing(GameRun &p_run, const MapRef &p_map, int p_floor) {
	if (p_map->get_floor_count() != FLOORS || p_map->get_column_count() != COLUMNS || p_map->get_row_count() != ROWS) {
		return "the map is not of the level's size";
	}
	int want = 0;
	for (const LevelCell &c : CELLS) {
		if (c.floor != p_floor) {
			continue;
		}
		want++;
		Quorvel::Cell got = p_map->get_cell(c.floor, c.column, c.row);
		std::string at = map_test::place(c.floor, c.column, c.row);
		if (got.is_empty() || (int)got.floor_theme >= p_run.data->get_floor_count()) {
			return "the cell at " + at + " is lost";
		}
		const Quorvel::FloorThemeModel &theme = p_run.data->get_floor(got.floor_theme);
		IAPIRef pack = p_run.data->find_content_pack(theme.content_pack);
		if (pack.is_null() || pack->get_ID() != p_run.store->get_db()->get_ID(PACK) || theme.floor_index != c.floor_number ||
				got.floor_orientation != c.orientation || got.floor_flags != c.flags) {
			return "the cell at " + at + " is not as stored";
		}
	}
	int held = 0;
	for (int r = 0; r < ROWS; r++) {
		for (int c = 0; c < COLUMNS; c++) {
			held += p_map->get_cell(p_floor, c, r).is_empty() ? 0 : 1;
		}
	}
	return held == want ? "" : "floor " + std::to_string(p_floor) + " holds " + std::to_string(held) + " cells";
}

std::string item_missing(GameRun &p_run, const MapRef &p_map, const LevelItem &p_item) {
	if (!p_map->has_item(p_item.floor, p_item.column, p_item.row)) {
		return "the item " + item_key(p_item) + " is lost";
	}
	Quorvel::Item got = p_map->get_item(p_item.floor, p_item.column, p_item.row);
	if (got.orientation != (uint32_t)p_item.orientation || got.points != ITEM_POINTS[p_item.kind] || got.node.is_null() ||
			got.node->get_ID() != p_run.store->get_db()->get_ID(ITEM_SCENES[p_item.kind])) {
		return "the item " + item_key(p_item) + " is not as stored";
	}
	return "";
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

// A part of the level that a read must give back, and the values it is read from.
struct Piece {
	std::vector<std::string> read_from;
	std::function<std::string(GameRun &, const MapRef &)> missing; // why it is not as stored, or ""
};

std::vector<Piece> level_pieces() {
	std::vector<Piece> pieces;
	for (int f = 0; f < FLOORS; f++) {
		pieces.push_back({ { "size", "cp_index", "floor_cp_index", "floor_name_index", "floor/" + std::to_string(f) },
				[f](GameRun &p_run, const MapRef &p_map) { return cells_missing(p_run, p_map, f); } });
	}
	for (const LevelItem &item : ITEMS) {
		pieces.push_back({ { "size", "cp_index", "item_cp_index", "item_name_index", item_key(item) },
				[item](GameRun &p_run, const MapRef &p_map) { return item_missing(p_run, p_map, item); } });
	}
	for (const auto &text : TEXTS) {
		std::string name = text[0], want = text[1];
		pieces.push_back({ { name }, [name, want](GameRun &, const MapRef &p_map) {
							  std::string got = text_of(p_map->get(map_test::str(name)).get_string());
							  return got == want ? "" : "the " + name + " reads \"" + got + "\"";
						  } });
	}
	pieces.push_back({ { "skybox" }, [](GameRun &p_run, const MapRef &p_map) {
						  bool kept = !p_map->get_skybox().is_null() && p_map->get_skybox()->get_ID() == p_run.store->get_db()->get_ID(SKY);
						  return kept ? "" : "the skybox is lost";
					  } });
	pieces.push_back({ { "gameplay_script" }, [](GameRun &, const MapRef &p_map) {
						  bool kept = text_of(p_map->get_script_name()) == SCRIPT && !p_map->get_game_iapi().is_null();
						  return kept ? "" : "the gameplay script is lost";
					  } });
	return pieces;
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
			bytes(p_bytes), memory_form(p_memory_form), entries(entries_in(p_bytes, p_memory_form)), block(block_begin(p_bytes, p_memory_form)) {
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
	for (const Entry &e : p_stored.entries) {
		if (p_damage.touches(e.name_begin, e.value_begin)) {
			return "";
		}
		if (p_damage.touches(e.value_begin, e.value_end)) {
			damaged_values.insert(e.name);
		}
	}
	for (const Piece &piece : level_pieces()) {
		bool changed = false;
		for (const std::string &from : piece.read_from) {
			changed = changed || damaged_values.count(from);
		}
		std::string missing = changed ? "" : piece.missing(p_run, p_map);
		if (!missing.empty()) {
			return missing;
		}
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
class MapDamagedValues : public testing::Test {
protected:
	TempFolder folder;
	net_test::HttpPeer peer;
	GlobalVars *vars = nullptr;
	std::string map_file, local_file, body;

	void SetUp() override {
		test_support::ensure_memory_pools();
		vars = memnew(GlobalVars);
		vars->set("http_base_path", "");
		net_test::ensure_network_services();
		ASSERT_TRUE(peer.start()) << "the Python map service did not start";
		folder.write("vault.lua", test_support::lua_fixture("game3/map_damaged_values/vault.lua"));
		folder.write("chest.lua", test_support::lua_fixture("game3/map_damaged_values/chest.lua"));
		folder.write("game.lua", test_support::lua_fixture("game3/map_loads_left_out/game.lua", { { "load", "" }, { "start", "" } }));
		folder.make_dir("local");
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		run.store->register_type("IAPIData", IAPIData::instance_func);
		for (const char *scene : { FLOOR_SCENES[0], FLOOR_SCENES[1], ITEM_SCENES[1], SKY }) {
			run.store_scene(scene);
		}
		run.store_scene(ITEM_SCENES[0], "chest.lua");
		run.store_scene(PACK, "vault.lua");

		// The level loads whole; the chest takes its values, and the map
		// then saves itself to each place a reader reads it from.
		folder.write("level.map", level_block());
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
		map_file = folder.read("level.map");
		map->set_id(7);
		Table<String, Variant> record;
		record["map"] = Variant(IRef<IObj>(map));
		ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
		local_file = folder.read("local/map_7");
		body = map_test::stored_bytes(map);
	}
	void TearDown() override { memdelete(vars); }

	MapRef new_map(GameRun &p_run) {
		memdelete(p_run.data);
		p_run.data = memnew(Quorvel::MapData);
		MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 1, 1, 1)));
		map->set_map_data(p_run.data);
		return map;
	}

	Error load_file(const std::string &p_bytes, const MapRef &p_map) {
		folder.write("level.map", p_bytes);
		return p_map->load_from_file(map_test::str(folder / "level.map"));
	}
	Error load_local(const std::string &p_bytes, const MapRef &p_map) {
		folder.write("local/map_7", p_bytes);
		return Quorvel::MapServer("127.0.0.1", 80).load_local_map(7, p_map);
	}
	Error load_reply(const char *p_path, const std::string &p_bytes, const MapRef &p_map) {
		Quorvel::MapServer server("127.0.0.1", peer.port());
		if (server.request_get(map_test::str(std::string(p_path) + map_test::hex_of(p_bytes))) != OK) {
			return FAILED;
		}
		long long deadline = net_test::now_msec() + net_test::WAIT_MSEC;
		while (server.get_status() == Quorvel::MapServer::STATUS_IN_PROGRESS && net_test::now_msec() < deadline) {
			server.poll();
			sched_yield();
		}
		if (server.get_status() != Quorvel::MapServer::STATUS_READY) {
			return FAILED;
		}
		return server.load_map_response(p_map);
	}
	static std::string reply_of(const std::string &p_body) {
		return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(p_body.size()) + "\r\n\r\n" + p_body;
	}

	struct Reader {
		const char *name;
		std::function<std::string(MapDamagedValues &)> stored;
		bool memory_form;
		std::function<Error(MapDamagedValues &, const std::string &, const MapRef &)> load;
	};
	static std::vector<Reader> readers() {
		return {
			{ "a map file", [](MapDamagedValues &p_t) { return p_t.map_file; }, false,
					[](MapDamagedValues &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_file(p_bytes, p_map); } },
			{ "a stored local level", [](MapDamagedValues &p_t) { return p_t.local_file; }, true,
					[](MapDamagedValues &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_local(p_bytes, p_map); } },
			{ "a downloaded map body", [](MapDamagedValues &p_t) { return p_t.body; }, true,
					[](MapDamagedValues &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_reply("/reply?", p_bytes, p_map); } },
			{ "a whole HTTP reply", [](MapDamagedValues &p_t) { return reply_of(p_t.body); }, true,
					[](MapDamagedValues &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_reply("/raw?", p_bytes, p_map); } },
		};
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
