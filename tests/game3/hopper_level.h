// The stored level that map tests lay out through the hopper's pack (listed_pack/pack.lua with the hopper's lists): the pack's scripts and scenes in a run's database, the level's size, cells and items, and the grid words and item keys its block holds them under. Each test keeps its own stored paths, which differ by database.
#ifndef HOPPER_LEVEL_H
#define HOPPER_LEVEL_H

#include <stdint.h>

#include <vector>

#include "game3/map_game_run.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"

namespace hopper_level {

// The pack's script and the game's (its "load" and "start" statements given)
// in the game's folder.
inline void write_scripts(const test_support::TempFolder &p_folder, const char *p_game_load = "", const char *p_game_start = "") {
	// Two floors, "packs/hopper/stone" (0) and "packs/hopper/slab" (1), and
	// the items "packs/hopper/spring" (0) and "packs/hopper/bell" (1); it
	// also claims "packs/hopper/puddle", which was never stored, and
	// "scripts/hopper.lua", which is no scene.
	p_folder.write("hopper.lua", test_support::lua_fixture("game3/listed_pack/pack.lua",
			{ { "class", "HopperPack" }, { "floors", "'packs/hopper/stone', 'packs/hopper/slab'" },
					{ "items", "'packs/hopper/spring', 'packs/hopper/bell', 'packs/hopper/puddle', 'scripts/hopper.lua'" }, { "points", "2, 5, 1, 1" } }));
	p_folder.write("game.lua",
			test_support::lua_fixture("game3/map_loads_left_out/game.lua", { { "load", p_game_load }, { "start", p_game_start } }));
}

// The pack's two floors and two items, the sky, and the pack with its script
// stored in the run's database, under the paths as saved.
inline void store_pack(map_test::GameRun &p_run) {
	for (const char *scene : { "packs/hopper/stone", "packs/hopper/slab", "packs/hopper/spring", "packs/hopper/bell", "skies/dusk" }) {
		p_run.store_scene(scene);
	}
	p_run.store_scene("packs/hopper", "hopper.lua");
}

// The points the pack gives its spring and its bell.
const int ITEM_POINTS[] = { 2, 5 };

const int COLUMNS = 4, FLOORS = 2, ROWS = 3;

struct LevelCell {
	int floor, column, row;
	int floor_number; // in the pack, also its place in the block's floor list
	int orientation, flags;
};
// Floor 0's last grid entry is row 1, of two cells; floor 1 has one entry.
const std::vector<LevelCell> CELLS = {
	{ 0, 0, 0, 0, 1, 0 },
	{ 0, 1, 0, 1, 2, 4 },
	{ 0, 0, 1, 1, 3, 5 },
	{ 0, 2, 1, 0, 0, 63 },
	{ 1, 1, 2, 0, 2, 1 },
	{ 1, 3, 2, 1, 1, 7 },
};

struct LevelItem {
	int floor, column, row;
	int kind; // its place in the pack's items and in the block's item list
	int orientation;
};
// The spring and the bell, in ascending key as the block holds them.
const std::vector<LevelItem> ITEMS = { { 1, 2, 1, 0, 2 }, { 0, 3, 2, 1, 1 } };

inline int key_of(int p_floor, int p_column, int p_row) {
	return p_floor | p_column << 8 | p_row << 16;
}

// The packed grid word: the floor name's position from bit 8, the column
// from bit 24, the flags from bit 2 and the turn in bits 0-1.
inline int word_of(int p_position, int p_column, int p_flags, int p_orientation) {
	return (int)((uint32_t)p_position << 8 | (uint32_t)p_column << 24 | (uint32_t)p_flags << 2 | (uint32_t)p_orientation);
}

// A floor's grid as the block holds it: one entry per row that holds cells,
// the row, the count, the words.
inline std::vector<int> grid_of(int p_floor) {
	std::vector<int> grid;
	for (int r = 0; r < ROWS; r++) {
		std::vector<int> words;
		for (const LevelCell &c : CELLS) {
			if (c.floor == p_floor && c.row == r) {
				words.push_back(word_of(c.floor_number, c.column, c.flags, c.orientation));
			}
		}
		if (!words.empty()) {
			grid.push_back(r);
			grid.push_back((int)words.size());
			grid.insert(grid.end(), words.begin(), words.end());
		}
	}
	return grid;
}

} // namespace hopper_level

#endif
