// The stored level that the map damage sweeps read through every map reader (the map file, the local store, a downloaded body, a whole HTTP reply): its block as the map's writer lays it out, where its names and values lie in a reader's bytes, what a read must give back of it, and a fixture holding the bytes each reader reads. The hopper level's cells and items under each sweep's own stored paths.
#ifndef MAP_DAMAGED_LEVEL_H
#define MAP_DAMAGED_LEVEL_H

#include <gtest/gtest.h>

#include <sched.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game3/hopper_level.h"
#include "game3/map.h"
#include "game3/map_block_writer.h"
#include "game3/map_game_run.h"
#include "game3/map_server.h"
#include "game3/map_server_test_support.h"
#include "support/damaged_copies.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/global_vars.h"

namespace map_damaged_level {

typedef IRef<Quorvel::Map> MapRef;

// The stored paths a sweep's level names, and its texts.
struct Paths {
	const char *pack;
	const char *floor_scenes[2];
	const char *item_scenes[2];
	const char *sky;
	const char *script;
	const char *texts[3][2]; // the name, the description and the song
};

inline std::string item_key(const hopper_level::LevelItem &p_item) {
	return "item/" + std::to_string(hopper_level::key_of(p_item.floor, p_item.column, p_item.row));
}

// The level's block in the file form, laid out as the map's writer orders
// it: the size, every list, the grids, the items (their properties nil)
// and the texts.
inline std::string level_block(const Paths &p_paths) {
	map_test::BlockWriter w;
	w.name("Quorvel::Map");
	w.name("size");
	w.vector3(hopper_level::COLUMNS, hopper_level::FLOORS, hopper_level::ROWS);
	w.name("cp_index");
	w.string_array({ p_paths.pack });
	w.name("floor_cp_index");
	w.int_array({ 0, 0 });
	w.name("floor_name_index");
	w.string_array({ p_paths.floor_scenes[0], p_paths.floor_scenes[1] });
	w.name("item_cp_index");
	w.int_array({ 0, 0 });
	w.name("item_name_index");
	w.string_array({ p_paths.item_scenes[0], p_paths.item_scenes[1] });
	for (int f = 0; f < hopper_level::FLOORS; f++) {
		w.name("floor/" + std::to_string(f));
		w.int_array(hopper_level::grid_of(f));
	}
	for (const hopper_level::LevelItem &i : hopper_level::ITEMS) {
		w.name(item_key(i));
		w.int_pair(i.kind, i.orientation);
		w.name(item_key(i) + "/properties");
		w.nil();
	}
	w.name(p_paths.texts[0][0]);
	w.text(p_paths.texts[0][1]);
	w.name(p_paths.texts[1][0]);
	w.text(p_paths.texts[1][1]);
	w.name("skybox");
	w.text(p_paths.sky);
	w.name(p_paths.texts[2][0]);
	w.text(p_paths.texts[2][1]);
	w.name("gameplay_script");
	w.text(p_paths.script);
	w.name("");
	return w.bytes();
}

// One name and value of the block, where they lie in the bytes a reader reads.
struct Entry {
	std::string name;
	size_t name_begin, value_begin, value_end;
};

// Where each name of the level's block and its value lie in p_bytes, which
// hold the block (file or memory form) at some offset: each name field is
// found once, and its value runs to the next name.
inline std::vector<Entry> entries_in(const std::string &p_bytes, bool p_memory_form) {
	std::vector<std::string> names = { "size", "cp_index", "floor_cp_index", "floor_name_index", "item_cp_index", "item_name_index" };
	for (int f = 0; f < hopper_level::FLOORS; f++) {
		names.push_back("floor/" + std::to_string(f));
	}
	for (const hopper_level::LevelItem &i : hopper_level::ITEMS) {
		names.push_back(item_key(i));
		names.push_back(item_key(i) + "/properties");
	}
	for (const char *name : { "name", "description", "skybox", "song", "gameplay_script" }) {
		names.push_back(name);
	}
	std::vector<Entry> entries;
	for (const std::string &name : names) {
		map_test::BlockWriter field(p_memory_form);
		field.name(name);
		size_t at = test_support::unique_offset(p_bytes, field.bytes());
		EXPECT_NE(at, std::string::npos) << name;
		entries.push_back({ name, at, at + field.bytes().size(), 0 });
	}
	map_test::BlockWriter end(p_memory_form);
	end.name("");
	size_t block_end = p_bytes.rfind(end.bytes());
	for (size_t i = 0; i < entries.size(); i++) {
		entries[i].value_end = i + 1 < entries.size() ? entries[i + 1].name_begin : block_end;
	}
	return entries;
}

// Where the map's block (its type name) begins in p_bytes.
inline size_t block_begin(const std::string &p_bytes, bool p_memory_form) {
	map_test::BlockWriter type(p_memory_form);
	type.name("Quorvel::Map");
	size_t at = test_support::unique_offset(p_bytes, type.bytes());
	EXPECT_NE(at, std::string::npos);
	return at == std::string::npos ? 0 : at;
}

inline std::string text_of(const String &p_text) {
	return p_text.utf8().get_data();
}

// Why one floor's cells are not as the level holds them, or "".
inline std::string cells_missing(map_test::GameRun &p_run, const MapRef &p_map, int p_floor, const Paths &p_paths) {
	using namespace hopper_level;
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
		if (pack.is_null() || pack->get_ID() != p_run.store->get_db()->get_ID(p_paths.pack) || theme.floor_index != c.floor_number ||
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

inline std::string item_missing(map_test::GameRun &p_run, const MapRef &p_map, const hopper_level::LevelItem &p_item, const Paths &p_paths) {
	if (!p_map->has_item(p_item.floor, p_item.column, p_item.row)) {
		return "the item " + item_key(p_item) + " is lost";
	}
	Quorvel::Item got = p_map->get_item(p_item.floor, p_item.column, p_item.row);
	if (got.orientation != (uint32_t)p_item.orientation || got.points != hopper_level::ITEM_POINTS[p_item.kind] || got.node.is_null() ||
			got.node->get_ID() != p_run.store->get_db()->get_ID(p_paths.item_scenes[p_item.kind])) {
		return "the item " + item_key(p_item) + " is not as stored";
	}
	return "";
}

// A part of the level that a read must give back, and the values it is read from.
struct Piece {
	std::vector<std::string> read_from;
	std::function<std::string(map_test::GameRun &, const MapRef &)> missing; // why it is not as stored, or ""
};

// Every floor, item, text, the sky and the script; p_items_read_properties:
// an item is read also from its properties value.
inline std::vector<Piece> level_pieces(const Paths &p_paths, bool p_items_read_properties) {
	using map_test::GameRun;
	Paths paths = p_paths; // held by the pieces' checks
	std::vector<Piece> pieces;
	for (int f = 0; f < hopper_level::FLOORS; f++) {
		pieces.push_back({ { "size", "cp_index", "floor_cp_index", "floor_name_index", "floor/" + std::to_string(f) },
				[f, paths](GameRun &p_run, const MapRef &p_map) { return cells_missing(p_run, p_map, f, paths); } });
	}
	for (const hopper_level::LevelItem &item : hopper_level::ITEMS) {
		std::vector<std::string> from = { "size", "cp_index", "item_cp_index", "item_name_index", item_key(item) };
		if (p_items_read_properties) {
			from.push_back(item_key(item) + "/properties");
		}
		pieces.push_back({ from, [item, paths](GameRun &p_run, const MapRef &p_map) { return item_missing(p_run, p_map, item, paths); } });
	}
	for (const auto &text : p_paths.texts) {
		std::string name = text[0], want = text[1];
		pieces.push_back({ { name }, [name, want](GameRun &, const MapRef &p_map) {
							  std::string got = text_of(p_map->get(map_test::str(name)).get_string());
							  return got == want ? "" : "the " + name + " reads \"" + got + "\"";
						  } });
	}
	pieces.push_back({ { "skybox" }, [paths](GameRun &p_run, const MapRef &p_map) {
						  bool kept = !p_map->get_skybox().is_null() && p_map->get_skybox()->get_ID() == p_run.store->get_db()->get_ID(paths.sky);
						  return kept ? "" : "the skybox is lost";
					  } });
	pieces.push_back({ { "gameplay_script" }, [paths](GameRun &, const MapRef &p_map) {
						  bool kept = text_of(p_map->get_script_name()) == paths.script && !p_map->get_game_iapi().is_null();
						  return kept ? "" : "the gameplay script is lost";
					  } });
	return pieces;
}

// Why a read that answered OK gave back less of the level than it held, or
// "". A damage to a name may lose what that name carries (a name renamed to
// another valid one only loses its value): r_name_damaged, and nothing is
// checked. A damage to a value may change the parts read from it (their
// names in r_damaged_values); every other part must be as stored.
inline std::string level_loss(map_test::GameRun &p_run, const MapRef &p_map, const std::vector<Entry> &p_entries, const test_support::DamagedCopy &p_damage,
		const std::vector<Piece> &p_pieces, std::set<std::string> &r_damaged_values, bool &r_name_damaged) {
	r_name_damaged = false;
	for (const Entry &e : p_entries) {
		if (p_damage.touches(e.name_begin, e.value_begin)) {
			r_name_damaged = true;
			return "";
		}
		if (p_damage.touches(e.value_begin, e.value_end)) {
			r_damaged_values.insert(e.name);
		}
	}
	for (const Piece &piece : p_pieces) {
		bool changed = false;
		for (const std::string &from : piece.read_from) {
			changed = changed || r_damaged_values.count(from);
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
// reply that brings it. A sweep's SetUp stores its level, loads it into a
// map and hands the map to keep_what_readers_read.
class MapReaders : public testing::Test {
protected:
	test_support::TempFolder folder; // the game: its database, scripts and local store
	net_test::HttpPeer peer;
	GlobalVars *vars = nullptr;
	std::string map_file, local_file, body;

	void SetUp() override {
		test_support::ensure_memory_pools();
		vars = memnew(GlobalVars);
		vars->set("http_base_path", "");
		net_test::ensure_network_services();
		ASSERT_TRUE(peer.start()) << "the Python map service did not start";
		folder.make_dir("local");
	}
	void TearDown() override { memdelete(vars); }

	// The map, saved by the sweep to "level.map", then stored locally and
	// as the body the service sends.
	void keep_what_readers_read(const MapRef &p_map) {
		map_file = folder.read("level.map");
		p_map->set_id(7);
		Table<String, Variant> record;
		record["map"] = Variant(IRef<IObj>(p_map));
		ASSERT_EQ(Quorvel::MapServer("127.0.0.1", 80).store_local_map(record), OK);
		local_file = folder.read("local/map_7");
		body = map_test::stored_bytes(p_map);
	}

	// A map to read into, with a floor registry of its own: each read loads
	// the pack anew, and it registers its floors again.
	MapRef new_map(map_test::GameRun &p_run) {
		memdelete(p_run.data);
		p_run.data = memnew(Quorvel::MapData);
		MapRef map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 1, 1, 1)));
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
		std::function<std::string(MapReaders &)> stored; // the bytes it reads
		bool memory_form;
		std::function<Error(MapReaders &, const std::string &, const MapRef &)> load;
	};
	static std::vector<Reader> readers() {
		return {
			{ "a map file", [](MapReaders &p_t) { return p_t.map_file; }, false,
					[](MapReaders &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_file(p_bytes, p_map); } },
			{ "a stored local level", [](MapReaders &p_t) { return p_t.local_file; }, true,
					[](MapReaders &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_local(p_bytes, p_map); } },
			{ "a downloaded map body", [](MapReaders &p_t) { return p_t.body; }, true,
					[](MapReaders &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_reply("/reply?", p_bytes, p_map); } },
			{ "a whole HTTP reply", [](MapReaders &p_t) { return reply_of(p_t.body); }, true,
					[](MapReaders &p_t, const std::string &p_bytes, const MapRef &p_map) { return p_t.load_reply("/raw?", p_bytes, p_map); } },
		};
	}
};

} // namespace map_damaged_level

#endif
