// Quorvel::Item: one item placed on a map's cell, and the packed cell position that keys the map's item table.
#ifndef MAP_ITEM_H
#define MAP_ITEM_H

#include <cstdint>

#include "game3/map_item_scene.h"
#include "types/iapi/iapi.h"

namespace Quorvel {

// Floor in bits 0-7, column in 8-15, row in 16-23: the table orders items by
// row, then column, then floor.
typedef uint32_t ItemMapPosition;

// A value: copies share the scene and the pack.
struct Item {
	uint32_t orientation = 0; // quarter turns about the vertical axis
	IRef<MapItemScene> node;
	IRef<IAPI> content_pack;
	int points = 0; // its cost in the editor's point budget

	Item() {}
	Item(const Item &p_from) = default;
	Item &operator=(const Item &p_from) = default;
};

} // namespace Quorvel

#endif
