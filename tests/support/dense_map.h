// The dense block map the map benchmarks share: every place of its floors filled, mostly boxes with half blocks and slabs mixed in, and the three themes it uses.
#ifndef TEST_SUPPORT_DENSE_MAP_H
#define TEST_SUPPORT_DENSE_MAP_H

#include "game3/map.h"
#include "game3/map_data.h"
#include "render/renderer.h"
#include "support/test_support.h"

namespace test_support {

// Fills every place of the map, so that faces inside the block show as well
// as its outside; theme slots 0 (box), 1 (half block) and 2 (slab).
inline void fill_dense(Quorvel::Map *p_map) {
	Quorvel::Cell c;
	for (int f = 0; f < p_map->get_floor_count(); f++) {
		for (int r = 0; r < p_map->get_row_count(); r++) {
			for (int col = 0; col < p_map->get_column_count(); col++) {
				c.floor_theme = (uint16_t)((f * 7 + r * 3 + col) % 5 == 0 ? 1 + (col % 2) : 0);
				c.floor_orientation = (uint8_t)((r + col) % 4);
				p_map->set_cell(f, col, r, &c);
			}
		}
	}
}

// The registry of the three themes; with a renderer, each theme gets a
// model mesh of that renderer's kind.
inline Quorvel::MapData *dense_map_themes(Renderer *p_models_from = nullptr) {
	ReportCapture quiet; // no LOD image file
	Quorvel::MapData *data = new Quorvel::MapData;
	const int types[3] = { Quorvel::TYPE_BOX, Quorvel::TYPE_HALF_BLOCK, Quorvel::TYPE_FLOOR };
	for (int i = 0; i < 3; i++) {
		Quorvel::FloorThemeModel theme;
		theme.floor_type = types[i];
		theme.lod_texture_index = i * 9;
		if (p_models_from) {
			theme.model = p_models_from->create_mesh();
		}
		data->add_floor(theme);
	}
	return data;
}

} // namespace test_support

#endif
