// Damaged copies of a stored level through every map reader (the map file, the local store, a downloaded body, a whole HTTP reply): a name that does not decode and an end marker before the block's end answer ERR_INVALID_DATA, and no cut or damaged copy answers OK with less than the level held.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "game3/hopper_level.h"
#include "game3/map_block_writer.h"
#include "game3/map_damage_tally.h"
#include "game3/map_damaged_level.h"
#include "game3/map_game_run.h"
#include "support/damaged_copies.h"
#include "support/test_support.h"

using map_damaged_level::Entry;
using map_damaged_level::MapRef;
using map_test::BlockWriter;
using map_test::GameRun;
using test_support::DamagedCopy;
using test_support::ReportCapture;

namespace {

// What the game's file database stores, under the paths as saved: the pack,
// its two floors and two items, and the sky; the level's gameplay script is
// a file of the game.
const map_damaged_level::Paths PATHS = { "packs/hopper", { "packs/hopper/stone", "packs/hopper/slab" }, { "packs/hopper/spring", "packs/hopper/bell" },
	"skies/dusk", "game.lua", { { "name", "the hopper's walk" }, { "description", "six cells, two items" }, { "song", "hop" } } };

// The level's block; the item scenes declare no editable values.
std::string level_block() {
	return map_damaged_level::level_block(PATHS);
}

// Where each name and value lie; every value holds bytes.
std::vector<Entry> entries_in(const std::string &p_bytes, bool p_memory_form) {
	std::vector<Entry> entries = map_damaged_level::entries_in(p_bytes, p_memory_form);
	for (const Entry &e : entries) {
		EXPECT_LT(e.value_begin, e.value_end) << e.name;
	}
	return entries;
}

// Why a read that answered OK gave back less than the level held, or "": a
// part the damage left alone, read from a name or value of its own or from
// its item's properties, that is not as stored.
std::string loss(GameRun &p_run, const MapRef &p_map, const std::vector<Entry> &p_entries, const DamagedCopy &p_damage) {
	std::set<std::string> damaged_values;
	bool name_damaged = false;
	return map_damaged_level::level_loss(p_run, p_map, p_entries, p_damage, map_damaged_level::level_pieces(PATHS, true), damaged_values, name_damaged);
}

// The stored level's four readers over the level as the map writes it.
class MapDamagedBlocks : public map_damaged_level::MapReaders {
protected:
	void SetUp() override {
		MapReaders::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		hopper_level::write_scripts(folder);
		GameRun run(folder.path(), map_test::FILE_DATABASE);
		hopper_level::store_pack(run);

		// The level loads whole from its block; the map then writes it to
		// each place a reader reads it from.
		folder.write("level.map", level_block());
		MapRef map = new_map(run);
		ReportCapture reports; // its bundles are built without a renderer
		ASSERT_EQ(map->load_from_file(map_test::str(folder / "level.map")), OK);
		ASSERT_EQ(map->serialize_to_file(map_test::str(folder / "level.map")), OK);
		EXPECT_EQ(folder.read("level.map"), level_block()) << "the map writes the level as laid out";
		keep_what_readers_read(map);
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
		map_test::DamageTally tally(whole, map_damaged_level::block_begin(whole, reader.memory_form), reader.memory_form);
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
