// The level that map tests build through the pack of many floors (map_read_again/many_floors.lua): the pack's script in the run's folder, and a map of the run that holds the level's cells through the pack.
#ifndef MANY_FLOORS_LEVEL_H
#define MANY_FLOORS_LEVEL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game3/map.h"
#include "game3/map_floor.h"
#include "game3/map_game_run.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"

namespace map_test {

// One cell of the level on one of the pack's floors; one that names no
// orientation or flags has those of an empty cell.
struct PackCell {
	int floor, column, row;
	int number; // the floor's number in the pack, and its theme slot
	int orientation = Quorvel::CELL_LEFT;
	int flags = 0;
};

// The pack's script, of p_floors floors, in the folder, and the local map
// store's folder beside it.
inline void write_many_floors_pack(const test_support::TempFolder &p_folder, int p_floors) {
	p_folder.write("many_floors.lua",
			test_support::lua_fixture("game3/map_read_again/many_floors.lua", { { "count", std::to_string(p_floors) } }));
	p_folder.make_dir("local");
}

// The pack's floors and the pack in the run's database, the pack's floors
// registered, and a map of id 7 that holds the cells through the pack.
inline IRef<Quorvel::Map> many_floors_level(GameRun &p_run, const std::vector<PackCell> &p_cells) {
	for (int number = 0; number < 3; number++) {
		p_run.store_scene(("packs/many/floor" + std::to_string(number)).c_str());
	}
	p_run.store_scene("packs/many", "many_floors.lua");
	IAPIRef pack = p_run.store->load("packs/many");
	EXPECT_FALSE(pack.is_null());
	if (!pack.is_null()) {
		pack->call("load_map_data", List<Variant>());
	}
	IRef<Quorvel::Map> map(memnew(Quorvel::Map(2, 2, 2, 4, 4)));
	map->set_map_data(p_run.data);
	map->set_id(7);
	for (const PackCell &c : p_cells) {
		Quorvel::Cell cell;
		cell.floor_theme = (uint16_t)c.number; // the pack's floors start at slot 0
		cell.floor_orientation = c.orientation;
		cell.floor_flags = c.flags;
		map->set_cell(c.floor, c.column, c.row, &cell);
	}
	return map;
}

} // namespace map_test

#endif
