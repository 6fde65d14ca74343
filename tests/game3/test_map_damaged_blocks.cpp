// Damaged copies of a stored level through every map reader (the map file, the local store, a downloaded body, a whole HTTP reply): a name that does not decode and an end marker before the block's end answer ERR_INVALID_DATA, and no cut or damaged copy answers OK with less than the level held.
#include <gtest/gtest.h>

#include <sched.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game3/hopper_level.h"
#include "game3/map.h"
#include "game3/map_block_writer.h"
#include "game3/map_damage_tally.h"
#include "game3/map_game_run.h"
#include "game3/map_server.h"
#include "game3/map_server_test_support.h"
#include "support/bytes.h"
#include "support/damaged_copies.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/global_vars.h"

using namespace hopper_level;
using map_test::BlockWriter;
using map_test::GameRun;
using map_test::wait_for_reply;
using Quorvel::Map;
using test_support::DamagedCopy;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

typedef IRef<Map> MapRef;

// What the game's file database stores, under the paths as saved: the pack,
// its two floors and two items, and the sky; the level's gameplay script is
// a file of the game.
const char *const PACK = "packs/hopper";
const char *const FLOOR_SCENES[] = { "packs/hopper/stone", "packs/hopper/slab" };
const char *const ITEM_SCENES[] = { "packs/hopper/spring", "packs/hopper/bell" };
const char *const SKY = "skies/dusk";
const char *const SCRIPT = "game.lua";

const char *const TEXTS[][2] = { { "name", "the hopper's walk" }, { "description", "six cells, two items" }, { "song", "hop" } };

std::string item_key(const LevelItem &p_item) {
	return "item/" + std::to_string(key_of(p_item.floor, p_item.column, p_item.row));
}

// The level's block in the file form, laid out as the map's writer orders
// it: the size, every list, the grids, the items and the texts.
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
		w.int_array(grid_of(f));
	}
	for (const LevelItem &i : ITEMS) {
		w.name(item_key(i));
		w.int_pair(i.kind, i.orientation);
		w.name(item_key(i) + "/properties");
		w.nil(); // the item scenes declare no editable values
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

// One name and value of the block, where they lie in the bytes a reader reads.
struct Entry {
	std::string name;
	size_t name_begin, value_begin, value_end;
};

// A part of the level that a read must give back, and the values it is read from.
struct Piece {
	std::string what;
	std::vector<std::string> read_from;
	std::function<std::string(GameRun &, const MapRef &)> missing; // why it is not as stored, or ""
};

std::string text_of(const String &p_text) {
	return p_text.utf8().get_data();
}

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

std::vector<Piece> level_pieces() {
	std::vector<Piece> pieces;
	for (int f = 0; f < FLOORS; f++) {
		pieces.push_back({ "floor " + std::to_string(f), { "size", "cp_index", "floor_cp_index", "floor_name_index", "floor/" + std::to_string(f) },
				[f](GameRun &p_run, const MapRef &p_map) { return cells_missing(p_run, p_map, f); } });
	}
	for (const LevelItem &item : ITEMS) {
		pieces.push_back({ item_key(item), { "size", "cp_index", "item_cp_index", "item_name_index", item_key(item), item_key(item) + "/properties" },
				[item](GameRun &p_run, const MapRef &p_map) { return item_missing(p_run, p_map, item); } });
	}
	for (const auto &text : TEXTS) {
		std::string name = text[0], want = text[1];
		pieces.push_back({ name, { name }, [name, want](GameRun &, const MapRef &p_map) {
							 std::string got = text_of(p_map->get(map_test::str(name)).get_string());
							 return got == want ? "" : "the " + name + " reads \"" + got + "\"";
						 } });
	}
	pieces.push_back({ "skybox", { "skybox" }, [](GameRun &p_run, const MapRef &p_map) {
						 bool kept = !p_map->get_skybox().is_null() && p_map->get_skybox()->get_ID() == p_run.store->get_db()->get_ID(SKY);
						 return kept ? "" : "the skybox is lost";
					 } });
	pieces.push_back({ "gameplay_script", { "gameplay_script" }, [](GameRun &, const MapRef &p_map) {
						 bool kept = text_of(p_map->get_script_name()) == SCRIPT && !p_map->get_game_iapi().is_null();
						 return kept ? "" : "the gameplay script is lost";
					 } });
	return pieces;
}

// Where each name of the level's block and its value lie in p_bytes, which
// hold the block (file or memory form) at some offset: each name field is
// found once, and its value runs to the next name.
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
		EXPECT_LT(entries[i].value_begin, entries[i].value_end) << entries[i].name;
	}
	return entries;
}

// Where the map's block (its type name) begins in p_bytes.
size_t block_begin(const std::string &p_bytes, bool p_memory_form) {
	BlockWriter type(p_memory_form);
	type.name("Quorvel::Map");
	size_t at = test_support::unique_offset(p_bytes, type.bytes());
	EXPECT_NE(at, std::string::npos);
	return at == std::string::npos ? 0 : at;
}

// Why a read that answered OK gave back less than the level held, or "". A
// damage to a name may lose what that name carries (a name renamed to
// another valid one only loses its value); a damage to a value may change
// the parts read from it; every other part must be as stored.
std::string loss(GameRun &p_run, const MapRef &p_map, const std::vector<Entry> &p_entries, const DamagedCopy &p_damage) {
	std::set<std::string> damaged_values;
	for (const Entry &e : p_entries) {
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
	return "";
}

// The stored level's four readers, each over the bytes it reads: a map file,
// a file of the local store, the body the service sends and the whole HTTP
// reply that brings it.
class MapDamagedBlocks : public testing::Test {
protected:
	TempFolder folder; // the game: its database, scripts and local store
	net_test::HttpPeer peer;
	GlobalVars *vars = nullptr;
	std::string map_file, local_file, body;

	void SetUp() override {
		test_support::ensure_memory_pools();
		vars = memnew(GlobalVars);
		vars->set("http_base_path", "");
		net_test::ensure_network_services();
		ASSERT_TRUE(peer.start()) << "the Python map service did not start";
		hopper_level::write_scripts(folder);
		folder.make_dir("local");
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		hopper_level::store_pack(run);

		// The level loads whole from its block; the map then writes it to
		// each place a reader reads it from.
		folder.write("level.map", level_block());
		MapRef map = new_map(run);
		ReportCapture reports; // its bundles are built without a renderer
		ASSERT_EQ(map->load_from_file(map_test::str(folder / "level.map")), OK);
		ASSERT_EQ(map->serialize_to_file(map_test::str(folder / "level.map")), OK);
		map_file = folder.read("level.map");
		EXPECT_EQ(map_file, level_block()) << "the map writes the level as laid out";
		map->set_id(7);
		Table<String, Variant> record;
		record["map"] = Variant(IRef<IObj>(map));
		ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
		local_file = folder.read("local/map_7");
		body = map_test::stored_bytes(map);
	}
	void TearDown() override { memdelete(vars); }

	// A map to read into, with a floor registry of its own: each read loads
	// the pack anew, and it registers its floors again.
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
	// The service's stand-in answers "/reply?" with the bytes as a body, and
	// "/raw?" with them as the whole reply.
	Error load_reply(const char *p_path, const std::string &p_bytes, const MapRef &p_map) {
		Quorvel::MapServer server("127.0.0.1", peer.port());
		if (server.request_get(map_test::str(std::string(p_path) + map_test::hex_of(p_bytes))) != OK) {
			return FAILED;
		}
		// Polled without a nap between polls: the sweep sends thousands of
		// requests, and the stand-in answers each within a millisecond.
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
		std::function<std::string(MapDamagedBlocks &)> stored; // the bytes it reads
		bool memory_form;
		std::function<Error(MapDamagedBlocks &, const std::string &, const MapRef &)> load;
	};
	static std::vector<Reader> readers() {
		return {
			{ "a map file", [](MapDamagedBlocks &p_t) { return p_t.map_file; }, false,
					[](MapDamagedBlocks &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_file(p_bytes, p_map); } },
			{ "a stored local level", [](MapDamagedBlocks &p_t) { return p_t.local_file; }, true,
					[](MapDamagedBlocks &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_local(p_bytes, p_map); } },
			{ "a downloaded map body", [](MapDamagedBlocks &p_t) { return p_t.body; }, true,
					[](MapDamagedBlocks &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_reply("/reply?", p_bytes, p_map); } },
			{ "a whole HTTP reply", [](MapDamagedBlocks &p_t) { return reply_of(p_t.body); }, true,
					[](MapDamagedBlocks &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_reply("/raw?", p_bytes, p_map); } },
		};
	}
};

} // namespace

// The second byte of a name inside the key "floor_name_index" set to 0xAA
// is no UTF-8: every reader answers ERR_INVALID_DATA, as it does for the
// same byte set to a letter (the key renamed, every cell is lost); the level
// whole answers OK.
TEST_F(MapDamagedBlocks, ANameThatDoesNotDecodeAnswersInvalidDataInEveryReader) {
	for (const Reader &reader : readers()) {
		SCOPED_TRACE(reader.name);
		std::string whole = reader.stored(*this);
		BlockWriter key(reader.memory_form);
		key.name("floor_name_index");
		size_t at = test_support::unique_offset(whole, key.bytes());
		ASSERT_NE(at, std::string::npos);
		size_t second_letter = at + 4 + 1;
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		struct Case {
			const char *what;
			uint8_t value;
			Error answer;
		} cases[] = { { "whole", (uint8_t)whole[second_letter], OK }, { "0xAA", 0xAA, ERR_INVALID_DATA }, { "a letter", 0x41, ERR_INVALID_DATA } };
		for (const Case &c : cases) {
			SCOPED_TRACE(c.what);
			std::string bytes = whole;
			bytes[second_letter] = (char)c.value;
			MapRef map = new_map(run);
			ReportCapture reports;
			Error err = reader.load(*this, bytes, map);
			EXPECT_EQ(err, c.answer);
			EXPECT_EQ((int)err, c.answer == OK ? 0 : 24);
		}
	}
}

// What the sweep of one reader keeps at the CI size: every copy asks the
// pack's script, two readers through HTTP, so only the ends, the low byte
// of every name's length and every 24th byte of the rest.
test_support::SweepShape sweep_shape(const std::vector<Entry> &p_entries) {
	test_support::SweepShape shape;
	shape.edge = 16;
	shape.stride = 24;
	for (const Entry &e : p_entries) {
		shape.important.push_back({ e.name_begin, e.name_begin + 1 });
	}
	return shape;
}

// Every cut length and every byte set to 0x00, 0xFF and each bit flip,
// through each reader: an error, the documented partial result of a damaged
// name, or the level whole; never OK with less, nor with a 0 inside a
// counted text. (Apart: the copies that a strict reading takes as another
// whole block.)
TEST_F(MapDamagedBlocks, EveryCutOrDamagedCopyLoadsWholeOrAnswersAnError) {
	for (const Reader &reader : readers()) {
		SCOPED_TRACE(reader.name);
		std::string whole = reader.stored(*this);
		std::vector<Entry> entries = entries_in(whole, reader.memory_form);
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		map_test::DamageTally tally(whole, block_begin(whole, reader.memory_form), reader.memory_form);
		test_support::visit_every_damaged_copy(whole, [&](const DamagedCopy &copy) {
			MapRef map = new_map(run);
			Error err;
			{
				ReportCapture reports;
				err = reader.load(*this, copy.bytes, map);
			}
			ReportCapture reports; // the checks read names the map may lack
			tally.check(copy, err == OK ? loss(run, map, entries, copy) : "");
		}, sweep_shape(entries));
		std::cout << reader.name << ": " << tally.text() << std::endl;
		EXPECT_TRUE(tally.found.empty() && tally.stream_faults.empty()) << reader.name << ": " << tally.text();
	}
}
