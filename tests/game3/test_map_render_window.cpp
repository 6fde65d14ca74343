// A small block map drawn in a real window through the scene loop, a camera looking straight down and the indexer: the covered pixels are where the test's own projection puts the filled cells, near ones as theme models and far ones through their bundles.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "drivers/opengl/raster_test_support.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_render.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/scene_node.h"

using raster_test::near_color;
using raster_test::SIZE;

namespace {

const int COLUMNS = 6;
const int ROWS = 6;
const double CELL = 2;
const double W = COLUMNS * CELL;
const double H = ROWS * CELL;

// The filled cells, (column, row): an L, a lone block and a diagonal pair.
const std::vector<std::pair<int, int> > FILLED = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 0, 2 }, { 4, 4 }, { 3, 2 }, { 4, 3 } };

class MapWindow : public raster_test::SceneRasterWindow {
protected:
	// The camera over the map's centre at the height, looking straight down
	// (its -z along world -y, its +y along world -z), written out by hand.
	static Matrix4 looking_down(double p_height) {
		return raster_test::matrix_of({ 1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, W / 2, p_height, H / 2, 1 });
	}

	// Draws the map once from the height and checks every pixel away from a
	// cell edge: inside a filled cell's square it shows the block, elsewhere
	// the loop's background. A block's colour is checked when p_red is set.
	void check_frame(double p_height, bool p_red) {
		SceneMainLoop *loop = memnew(SceneMainLoop);
		Quorvel::MapData *data = new Quorvel::MapData;
		{
			IRef<Mesh> block = mesh_of(surface(raster_test::cube(), flat(Color(255, 0, 0, 255))));
			Quorvel::FloorThemeModel theme;
			theme.floor_type = Quorvel::TYPE_BOX;
			theme.model = block;
			int slot = data->add_floor(theme);
			IRef<Quorvel::Map> map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, (float)CELL, 1, COLUMNS, ROWS)));
			for (const auto &cell_place : FILLED) {
				Quorvel::Cell cell;
				cell.floor_theme = (uint16_t)slot;
				map->set_cell(0, cell_place.first, cell_place.second, &cell);
			}
			IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
			IRef<CameraNode> camera = iref_from_new<CameraNode>(memnew(CameraNode));
			camera->set_projection_matrix(raster_test::ortho(-W / 2, W / 2, -H / 2, H / 2, 1, 200));
			scene->add_child(camera);
			camera->set_global_matrix(looking_down(p_height));
			IRef<Quorvel::MapRender> render = iref_from_new<Quorvel::MapRender>(memnew(Quorvel::MapRender(map, data)));
			scene->add_child(render);
			loop->set_scene_tree(scene);
			loop->set_current_camera(camera);

			loop->draw();
			std::vector<uint8_t> shot = frame();

			std::set<std::pair<int, int> > filled(FILLED.begin(), FILLED.end());
			int covered = 0, checked = 0;
			for (int y = 0; y < SIZE && !HasFailure(); y++) {
				for (int x = 0; x < SIZE && !HasFailure(); x++) {
					// The pixel's centre in world x and z (window rows run from the bottom, toward -z).
					double wx = (x + 0.5) / SIZE * W;
					double wz = H - (y + 0.5) / SIZE * H;
					double fx = wx / CELL, fz = wz / CELL;
					double px_per_cell = SIZE / (double)COLUMNS;
					double ex = (fx - std::floor(fx)) * px_per_cell, ez = (fz - std::floor(fz)) * px_per_cell;
					if (ex < 1.5 || ex > px_per_cell - 1.5 || ez < 1.5 || ez > px_per_cell - 1.5) {
						continue; // within a pixel and a half of a cell edge
					}
					checked++;
					raster_test::Pixel p = at(shot, x, y);
					bool inside = filled.count({ (int)fx, (int)fz }) != 0;
					if (inside) {
						covered++;
						if (p_red) {
							EXPECT_TRUE(near_color(p, 255, 0, 0)) << "block pixel " << x << "," << y;
						} else {
							EXPECT_FALSE(near_color(p, 80, 80, 100)) << "bundle pixel " << x << "," << y;
						}
					} else {
						EXPECT_TRUE(near_color(p, 80, 80, 100)) << "background pixel " << x << "," << y;
					}
				}
			}
			EXPECT_GT(covered, (int)FILLED.size() * 200);
			EXPECT_GT(checked, SIZE * SIZE / 2);
			EXPECT_EQ(render->get_pass(), 1);
			loop->set_scene_tree(IRef<SceneNode>());
		}
		memdelete(loop);
		delete data;
	}
};

} // namespace

TEST_F(MapWindow, NearCellsCoverThePixelsOfTheirProjectedSquaresInTheirModelsColour) {
	// 6 units from the bundle's centre (10, 10, 10): every cell draws its theme's model.
	check_frame(12, true);
}

TEST_F(MapWindow, FarCellsCoverTheSamePixelsThroughTheirBundle) {
	check_frame(120, false);
}
