// The map renderer node: its announced box, the collision body's life in the physics world, the cursor material, and what one draw queues (floor order, row spans, near models, far bundles, the editor's shapes) against a model worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "drivers/opengl/render_store.h"
#include "game3/map.h"
#include "game3/map_render.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "render/spatial_indexer.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/content_node_test_support.h"
#include "scene/scene_test_support.h"
#include "support/fake_time.h"
#include "support/test_support.h"

using Quorvel::Cell;
using Quorvel::FloorThemeModel;
using Quorvel::Map;
using Quorvel::MapData;
using Quorvel::MapRender;
using test_support::ReportCapture;

namespace {

typedef IRef<Map> MapRef;
typedef IRef<MapRender> RenderRef;

// Theme slots of the fixture's registry.
enum {
	// The values serve both as indices into the fixture's model array and as the floor_theme
	// written into cells. They match the registry because SetUp adds the themes in this order to a
	// new MapData.
	THEME_MODEL = 0, // a model, no editor model
	THEME_EDITOR = 1, // a model and an editor model
	THEME_COUNT = 2,
};

// A place of the grid recovered from a world matrix: the cell whose base
// centre the translation is.
struct Place {
	// Column runs along world x, row along world z and floor along world y.
	int floor, column, row;
	bool operator==(const Place &o) const { return floor == o.floor && column == o.column && row == o.row; }
};

// The recording renderer of the content node tests, with the themes, a scene
// main loop and a current camera in its scene.
class MapRenderTest : public content_test::ContentNodeTest {
protected:
	// Owned by the fixture through plain new and delete. Every render node made by make_render
	// keeps working against it, so a test has to drop its nodes before TearDown.
	MapData *data = nullptr;
	// Made with memnew and released with memdelete. It also supplies the physics world that the
	// collision tests ask for.
	SceneMainLoop *loop = nullptr;
	IRef<SceneNode> scene;
	IRef<CameraNode> camera;
	IRef<Mesh> models[THEME_COUNT];
	IRef<Mesh> editor_model;

	// The base set-up comes first because the meshes below are created through its renderer.
	void SetUp() override {
		ContentNodeTest::SetUp();
		// Stays alive to the end of SetUp, so reports raised while the registry and the scene are
		// built land here and are not checked.
		ReportCapture no_texture_file;
		data = new MapData;
		for (int i = 0; i < THEME_COUNT; i++) {
			FloorThemeModel theme;
			theme.floor_type = Quorvel::TYPE_BOX;
			models[i] = renderer->create_mesh();
			theme.model = models[i];
			if (i == THEME_EDITOR) {
				editor_model = renderer->create_mesh();
				theme.editor_model = editor_model;
			}
			data->add_floor(theme);
		}
		loop = memnew(SceneMainLoop);
		scene = iref_from_new<SceneNode>(memnew(SceneNode));
		camera = iref_from_new<CameraNode>(memnew(CameraNode));
		scene->add_child(camera);
		loop->set_scene_tree(scene);
		loop->set_current_camera(camera);
	}
	// Takes things down from the outside in. The loop lets go of the scene before it is deleted,
	// and the mesh references and the registry go before the base class ends its own set-up.
	void TearDown() override {
		loop->set_scene_tree(IRef<SceneNode>());
		scene = IRef<SceneNode>();
		camera = IRef<CameraNode>();
		memdelete(loop);
		for (auto &m : models) {
			m = IRef<Mesh>();
		}
		editor_model = IRef<Mesh>();
		delete data;
		ContentNodeTest::TearDown();
	}

	// The helper takes the cell size before the floor height, while the Map constructor wants them
	// the other way round. make_map(2, 4, 4, 2.5f, 3) therefore gives cells 2.5 wide and floors 3
	// high.
	static MapRef make_map(int p_floors, int p_columns, int p_rows, float p_cell = 2, float p_floor_height = 2) {
		return iref_from_new<Map>(memnew(Map(p_floor_height, p_cell, p_floors, p_columns, p_rows)));
	}
	// Sets an unturned cell. The order is floor, column, row, so x comes before z.
	static void fill(const MapRef &p_map, int p_floor, int p_column, int p_row, int p_theme = THEME_MODEL) {
		Cell cell;
		cell.floor_theme = (uint16_t)p_theme;
		cell.floor_orientation = 0;
		p_map->set_cell(p_floor, p_column, p_row, &cell);
	}
	// Every place of one floor.
	static void fill_floor(const MapRef &p_map, int p_floor) {
		for (int r = 0; r < p_map->get_row_count(); r++) {
			for (int c = 0; c < p_map->get_column_count(); c++) {
				fill(p_map, p_floor, c, r);
			}
		}
	}
	RenderRef make_render(const MapRef &p_map) { return iref_from_new<MapRender>(memnew(MapRender(p_map, data))); }
	// Places the camera by translation alone. The view handed to draw is separate from it, so
	// moving the camera changes the starting floor and the distances but not the planes.
	void place_camera(float p_x, float p_y, float p_z) {
		Matrix4 m;
		m.load_translate(p_x, p_y, p_z);
		camera->set_global_matrix(m);
	}
	// One draw seen by a view that contains everything (no planes).
	void draw(const RenderRef &p_render) {
		// The log is emptied first, so what a test reads afterwards belongs to this one draw.
		gl()->clear_log();
		p_render->draw(SpatialRenderData());
	}
	// The places of the theme model draws, in the order they were queued.
	std::vector<Place> model_places(const MapRef &p_map, const Mesh *p_mesh) {
		// Undoes the placement of a cell. With cell size 2, a model at x = 3 gives (3 - 1) / 2 =
		// column 1, and height has no half step because a model stands on its floor's base.
		// Rounding absorbs float error. The result holds as long as the node itself has not been
		// moved.
		std::vector<Place> out;
		for (const auto &d : gl()->meshes) {
			if (d.mesh != p_mesh) {
				continue;
			}
			float cs = p_map->get_cell_size();
			Vector3 t = d.world.get_translation();
			out.push_back({ (int)std::lround(t.y / p_map->get_floor_height()), (int)std::lround((t.x - cs / 2) / cs),
					(int)std::lround((t.z - cs / 2) / cs) });
		}
		return out;
	}
	// Gives one entry per draw and not per floor, so the callers fill a single cell on every floor
	// to read the floor order directly.
	std::vector<int> model_floors(const MapRef &p_map) {
		std::vector<int> floors;
		for (const Place &p : model_places(p_map, models[THEME_MODEL].ptr())) {
			floors.push_back(p.floor);
		}
		return floors;
	}
	int draws_of(const Mesh *p_mesh) {
		int n = 0;
		for (const auto &d : gl()->meshes) {
			// The comparison adds 1 for a match and 0 otherwise.
			n += d.mesh == p_mesh;
		}
		return n;
	}
	// The newest object in the indexer, so it has to be asked for before anything else registers
	// one. The list must not be empty.
	scene_test::BoxIndexer::Object *object_of_last() { return gl()->indexer.live.back(); }
};

// Boxes are compared as text so that a failed check prints both in readable form. %g keeps six
// significant digits, which hides tiny float differences.
std::string box_text(const Rect3 &b) {
	char text[160];
	snprintf(text, sizeof(text), "(%g %g %g) + (%g %g %g)", b.pos.x, b.pos.y, b.pos.z, b.size.x, b.size.y, b.size.z);
	return text;
}

/* Set-up */

TEST_F(MapRenderTest, TheStaticVolumeIsTheWholeGridOfTheDefaultMap) {
	RenderRef render = make_render(iref_from_new<Map>(memnew(Map)));
	EXPECT_EQ(box_text(render->get_static_volume()), "(0 0 0) + (200 200 200)");
	EXPECT_TRUE(render->get_type() == "Quorvel::MapRender");
	for (const char *type : { "MapRender", "Quorvel::MapRender", "Node", "IAPI_Layer", "IAPI", "IObj" }) {
		EXPECT_TRUE(render->is_type(type)) << type;
	}
	// The node is drawn through an indexer object of its own, yet its type chain does not include
	// VisualNode.
	EXPECT_FALSE(render->is_type("VisualNode"));
}

TEST_F(MapRenderTest, TheObjectAnnouncesTheMapOnlyWhileVisibleInTheScene) {
	MapRef map = make_map(3, 4, 5);
	RenderRef render = make_render(map);
	// The pointer stays good while the node lives, and the checks below watch the same object's
	// box change in place.
	auto *object = object_of_last();
	EXPECT_EQ(box_text(object->box), box_text(Rect3())) << "outside the scene";
	scene->add_child(render);
	// 4 columns of 2, 3 floors of 2 and 5 rows of 2 give 8 by 6 by 10.
	EXPECT_EQ(box_text(object->box), "(0 0 0) + (8 6 10)");
	render->set("visible", false);
	EXPECT_EQ(box_text(object->box), box_text(Rect3()));
	render->set("visible", true);
	EXPECT_EQ(box_text(object->box), "(0 0 0) + (8 6 10)");
	// Announcing the same box again would leave its text unchanged, so the number of announcements
	// is compared instead.
	int boxes = object->boxes_set;
	render->set("something_else", false);
	EXPECT_EQ(object->boxes_set, boxes);
	// The node's matrix never moves the box.
	Matrix4 moved;
	moved.load_translate(50, 0, 0);
	render->set_global_matrix(moved);
	EXPECT_EQ(box_text(object->box), "(0 0 0) + (8 6 10)");
	scene->remove_child(render);
	EXPECT_EQ(box_text(object->box), box_text(Rect3()));
}

TEST_F(MapRenderTest, AResizedMapIsAnnouncedAtItsNewSize) {
	MapRef map = make_map(3, 4, 5);
	RenderRef render = make_render(map);
	scene->add_child(render);
	// The arguments are floors, columns, rows: 30 * 2 = 60 along x, 2 * 2 = 4 up and 7 * 2 = 14
	// along z. The node is already in the scene, so the change has to reach its object without
	// entering again.
	map->set_map_size(2, 30, 7);
	EXPECT_EQ(box_text(render->get_static_volume()), "(0 0 0) + (60 4 14)");
	EXPECT_EQ(box_text(object_of_last()->box), "(0 0 0) + (60 4 14)");
	ReportCapture refused;
	// A size with no floors is refused as a whole. The box keeps the earlier 30 columns and 7
	// rows.
	map->set_map_size(0, 30, 7);
	EXPECT_EQ(box_text(render->get_static_volume()), "(0 0 0) + (60 4 14)");
}

TEST_F(MapRenderTest, EnteringAndLeavingTheSceneRegistersAndRemovesTheSameBody) {
	MapRef map = make_map(1, 4, 4);
	RenderRef render = make_render(map);
	Physics *world = loop->get_physics();
	Quorvel::MapCollision *body = render->get_collision();
	ASSERT_NE(body, nullptr);
	// The body exists from construction on, but belongs to no world until the node enters the
	// scene.
	EXPECT_EQ(body->get_world(), nullptr);
	EXPECT_TRUE(map->get_edit_data()->cursor_material.is_null());

	scene->add_child(render);
	EXPECT_EQ(body->get_world(), world);
	EXPECT_EQ(world->get_body_list_count(), 1);
	// Holding this reference keeps the first material alive, so the second one cannot be allocated
	// at the same address and the pointer comparison further down means something.
	IRef<Material> first = map->get_edit_data()->cursor_material;
	ASSERT_FALSE(first.is_null());

	scene->remove_child(render);
	EXPECT_EQ(body->get_world(), nullptr);
	EXPECT_EQ(world->get_body_list_count(), 0);
	EXPECT_EQ(map->get_edit_data()->cursor_material.ptr(), first.ptr()) << "the material stays with the map";

	scene->add_child(render);
	EXPECT_EQ(render->get_collision(), body);
	EXPECT_EQ(body->get_world(), world);
	// Entering again replaces the map's material with a new one, whereas the body is kept.
	IRef<Material> second = map->get_edit_data()->cursor_material;
	EXPECT_NE(second.ptr(), first.ptr());
	scene->remove_child(render);
}

TEST_F(MapRenderTest, TheCursorMaterialIsFlatTranslucentAndNeverHidden) {
	MapRef map = make_map(1, 4, 4);
	RenderRef render = make_render(map);
	scene->add_child(render);
	IRef<Material> m = map->get_edit_data()->cursor_material;
	ASSERT_FALSE(m.is_null());
	EXPECT_EQ(m->get("flags/visible").get_bool(), true);
	EXPECT_EQ(m->get("flags/double_sided").get_bool(), true);
	EXPECT_EQ(m->get("flags/shaded").get_bool(), false);
	EXPECT_EQ(m->get("flags/test_z").get_int(), 8);
	// Compared with a tolerance, since 0.9 has no exact binary form.
	EXPECT_NEAR(m->get("vars/transparency").get_real(), 0.9, 1e-6);
	EXPECT_NEAR(m->get("vars/shininess").get_real(), 0.0, 1e-6);
	EXPECT_NEAR(m->get("vars/line_thickness").get_real(), 1.0, 1e-6);
	EXPECT_EQ(m->get("layer").get_int(), 100);
	scene->remove_child(render);
}

TEST_F(MapRenderTest, DestroyingTheNodeRemovesItsObjectFromTheIndexer) {
	// Counted relative to the start, so objects that are already in the indexer do not matter.
	size_t before = gl()->indexer.live.size();
	{
		// The only reference ends with this block, which destroys the node.
		RenderRef render = make_render(make_map(1, 2, 2));
		EXPECT_EQ(gl()->indexer.live.size(), before + 1);
	}
	EXPECT_EQ(gl()->indexer.live.size(), before);
}

TEST_F(MapRenderTest, WithoutAMapOrARegistryTheNodeIsInert) {
	size_t before = gl()->indexer.live.size();
	{
		ReportCapture capture;
		RenderRef render = iref_from_new<MapRender>(memnew(MapRender(MapRef(), data)));
		// single() expects one report, so the constructor must stop at its first failed condition
		// and not go on to complain about later ones.
		EXPECT_EQ(capture.single(), "Condition ' p_map.is_null() ' failed.");
		EXPECT_EQ(render->get_collision(), nullptr);
		// Entering, drawing and leaving have nothing to check on the spot. They have to get
		// through without a map, and the counts at the end of the test show that nothing was left
		// behind.
		scene->add_child(render);
		render->draw(SpatialRenderData());
		scene->remove_child(render);
	}
	{
		// An address no registry lives at (never dereferenced).
		alignas(MapData) static unsigned char no_registry[64];
		MapData *gone = reinterpret_cast<MapData *>(no_registry);
		ReportCapture capture;
		// The map is valid here, so the registry check is the one that fails.
		RenderRef render = iref_from_new<MapRender>(memnew(MapRender(make_map(1, 2, 2), gone)));
		EXPECT_EQ(capture.single(), "Condition ' !MapData::is_alive(p_map_data) ' failed.");
		EXPECT_EQ(render->get_collision(), nullptr);
	}
	EXPECT_EQ(gl()->indexer.live.size(), before);
	EXPECT_EQ(loop->get_physics()->get_body_list_count(), 0);
}

TEST_F(MapRenderTest, AnIndexerWithoutObjectsLeavesTheNodeUndrawn) {
	// Makes the indexer hand out no object, as if it could not create one.
	gl()->indexer.can_create = false;
	ReportCapture capture;
	RenderRef render = make_render(make_map(1, 2, 2));
	EXPECT_EQ(capture.single(), "Condition ' !so ' failed.");
	scene->add_child(render);
	render->set("visible", false); // no handler: nothing happens
	// Drawing and collision are independent: the body is filed in the world although the node has
	// no object to be drawn by.
	EXPECT_EQ(loop->get_physics()->get_body_list_count(), 1);
	scene->remove_child(render);
	gl()->indexer.can_create = true;
}

/* Floors */

TEST_F(MapRenderTest, DesignModeDrawsTheFloorsAroundTheActiveLevelNearestFirst) {
	struct Case {
		int above;
		std::vector<int> floors;
	};
	// With level 5 and two floors below, the walk goes down first, 4 then 3, and then up from the
	// active level itself. One floor above adds 6, thirty above also stop at 6 because the map has
	// seven floors, and none above leaves 5 as the last.
	for (const Case &c : { Case{ 1, { 4, 3, 5, 6 } }, Case{ 30, { 4, 3, 5, 6 } }, Case{ 0, { 4, 3, 5 } } }) {
		MapRef map = make_map(7, 3, 3);
		for (int f = 0; f < 7; f++) {
			fill(map, f, 1, 1);
		}
		map->set_edit_mode(true);
		map->edit_set_active_level(5);
		map->edit_set_floors_visible(2, c.above);
		map->edit_set_grid_visible(false);
		RenderRef render = make_render(map);
		scene->add_child(render);
		place_camera(3, 10, 3);
		draw(render);
		EXPECT_EQ(model_floors(map), c.floors) << "floors above " << c.above;
		scene->remove_child(render);
	}
}

TEST_F(MapRenderTest, AnActiveLevelFarOutsideTheMapDrawsOnlyItsFloorsAndEnds) {
	struct Case {
		int level;
		std::vector<int> floors;
	};
	// A level above the map begins at the top floor and goes down, and one below it begins at the
	// bottom floor and goes up.
	const Case cases[] = { { 2000000000, { 2, 1, 0 } }, { -2000000000, { 0, 1, 2 } } };
	for (const Case &c : cases) {
		MapRef map = make_map(3, 3, 3);
		for (int f = 0; f < 3; f++) {
			fill(map, f, 1, 1);
		}
		map->set_edit_mode(true);
		map->edit_set_grid_visible(false);
		// Written straight into the edit data and not through edit_set_active_level, so the draw
		// meets the extreme value whatever that setter does with its argument.
		map->get_edit_data()->active_level = c.level;
		// This is the largest 32-bit int. Adding it to a level of 2000000000, or taking it from
		// -2000000000, does not fit an int, so the range must be worked out without such a sum.
		map->edit_set_floors_visible(2147483647, 2147483647);
		RenderRef render = make_render(map);
		scene->add_child(render);
		place_camera(3, 3, 3);
		ReportCapture reports;
		draw(render);
		EXPECT_EQ(model_floors(map), c.floors) << "level " << c.level;
		// One report is expected for the whole draw. Walking through the absent levels one at a
		// time and reporting each would fail here, if it ended at all.
		EXPECT_EQ(reports.single(), "Index p_floor out of size (floor_count).") << "level " << c.level;
		scene->remove_child(render);
	}
}

TEST_F(MapRenderTest, PlayModeStartsAtTheCamerasFloorThenGoesDownThenUp) {
	struct Case {
		float height;
		std::vector<int> floors;
	};
	// With floors 2 high, y = 9 lies in floor 4 (9 / 2 = 4.5), so the walk is 4 down to 0 and then
	// 5 and 6. Heights -5 and 15 are outside the map and start at the nearest end, floor 0 or
	// floor 6, which leaves one direction to walk.
	const Case cases[] = {
		{ 9, { 4, 3, 2, 1, 0, 5, 6 } },
		{ -5, { 0, 1, 2, 3, 4, 5, 6 } },
		{ 15, { 6, 5, 4, 3, 2, 1, 0 } }, // above the map, still near its bundles
	};
	for (const Case &c : cases) {
		MapRef map = make_map(7, 3, 3);
		for (int f = 0; f < 7; f++) {
			fill(map, f, 1, 1);
		}
		RenderRef render = make_render(map);
		scene->add_child(render);
		place_camera(3, c.height, 3);
		draw(render);
		EXPECT_EQ(model_floors(map), c.floors) << "camera at " << c.height;
		scene->remove_child(render);
	}
}

TEST_F(MapRenderTest, AFloorOutOfViewEndsItsDirection) {
	MapRef map = make_map(7, 3, 3);
	for (int f = 0; f < 7; f++) {
		fill(map, f, 1, 1);
	}
	RenderRef render = make_render(map);
	scene->add_child(render);
	// Height 5 puts the camera in floor 2, so the draw starts there.
	place_camera(3, 5, 3);
	// Keeps 3 <= y <= 9, before the two-cell widening (4 units with cell size 2).
	SpatialRenderData view;
	// A point is inside when normal · p <= d. As given, the two planes ask for y <= 5 and y >= 7,
	// which no point meets, so without the widening nothing would be drawn. Floor bases lie at 0,
	// 2, 4 and so on: 2, 3 and 4 are within 3 to 9, floor 1 at y = 2 ends the way down and floor 5
	// at y = 10 ends the way up.
	view.frustum_planes.push_back(Plane(Vector3(0, 1, 0), 9 - 4));
	view.frustum_planes.push_back(Plane(Vector3(0, -1, 0), -3 - 4));
	gl()->clear_log();
	render->draw(view);
	EXPECT_EQ(model_floors(map), std::vector<int>({ 2, 3, 4 }));
	scene->remove_child(render);
}

TEST_F(MapRenderTest, WithoutACurrentCameraNothingIsDrawnAndThePassStays) {
	MapRef map = make_map(1, 3, 3);
	fill(map, 0, 1, 1);
	RenderRef render = make_render(map);
	scene->add_child(render);
	// Taken from the loop while the camera node itself stays in the scene.
	loop->set_current_camera(IRef<CameraNode>());
	draw(render);
	EXPECT_TRUE(gl()->meshes.empty());
	EXPECT_EQ(render->get_pass(), 0);
	loop->set_current_camera(camera);
	draw(render);
	// The first draw was not counted, so this one is pass 1 and not 2.
	EXPECT_EQ(render->get_pass(), 1);
	scene->remove_child(render);
}

TEST_F(MapRenderTest, HostileViewsAndCameraPlacesDrawWithoutHarm) {
	MapRef map = make_map(3, 8, 8);
	fill_floor(map, 0);
	fill_floor(map, 2);
	RenderRef render = make_render(map);
	scene->add_child(render);
	// These reach the floor choice through the camera and the clipping through the planes, where a
	// careless conversion to int or an unending loop would show.
	const float nan = std::nanf(""), inf = INFINITY;
	const Plane planes[] = { Plane(Vector3(nan, 0, 0), 1), Plane(Vector3(0, 1, 0), nan), Plane(Vector3(1, 1, 0), inf),
		Plane(Vector3(0, 0, 1), -inf), Plane(Vector3(1e30f, 0, 1e-30f), 1e30f) };
	const Vector3 cameras[] = { Vector3(nan, nan, nan), Vector3(1e30f, -1e30f, 1e30f), Vector3(inf, 3, -inf), Vector3(8, 3, 8) };
	for (const Vector3 &at : cameras) {
		for (const Plane &plane : planes) {
			for (bool design : { false, true }) {
				map->set_edit_mode(design);
				place_camera(at.x, at.y, at.z);
				SpatialRenderData view;
				view.frustum_planes.push_back(plane);
				// Means z >= -4, which the whole map satisfies, so the odd plane is combined with
				// an ordinary one.
				view.frustum_planes.push_back(Plane(Vector3(0, 0, -1), 4));
				gl()->clear_log();
				// Reports are allowed here and left unchecked. What counts is that the draw
				// returns and stays within its bound.
				ReportCapture any;
				render->draw(view);
				// Two floors of 8 by 8 cells are filled, so drawing each cell once gives 128
				// meshes. The 16 on top leave room for bundle meshes.
				EXPECT_LE(gl()->meshes.size(), 2u * 64u + 16u);
			}
		}
	}
	scene->remove_child(render);
}

/* Rows and cells */

TEST_F(MapRenderTest, AWholeFloorInViewIsScannedFromTheLastRowDownEachRowByColumn) {
	MapRef map = make_map(1, 4, 3);
	fill_floor(map, 0);
	RenderRef render = make_render(map);
	scene->add_child(render);
	place_camera(4, 1, 3);
	draw(render);
	std::vector<Place> expected;
	// Rows run from the last to the first while columns run upwards, and the comparison is on the
	// sequence and not just on the set of cells.
	for (int r = 2; r >= 0; r--) {
		for (int c = 0; c < 4; c++) {
			expected.push_back({ 0, c, r });
		}
	}
	EXPECT_TRUE(model_places(map, models[THEME_MODEL].ptr()) == expected);
	scene->remove_child(render);
}

// The columns of a row that a convex polygon covers, from the polygon itself:
// its part inside the row's strip of z, and the cells under that part's x range.
std::pair<int, int> strip_columns(const std::vector<std::pair<double, double> > &p_polygon, double p_z0, double p_z1,
		double p_cell, int p_columns) {
	// Start values that any real point replaces. The polygon has to touch the strip, because
	// otherwise they survive to the divisions at the end, whose results would not fit an int.
	double lo = 1e300, hi = -1e300;
	size_t n = p_polygon.size();
	for (size_t i = 0; i < n; i++) {
		auto a = p_polygon[i], b = p_polygon[(i + 1) % n];
		// Corners on the strip's border count as inside, which is why the crossing test below can
		// skip edges that merely end on it.
		if (a.second >= p_z0 && a.second <= p_z1) {
			lo = std::min(lo, a.first);
			hi = std::max(hi, a.first);
		}
		for (double z : { p_z0, p_z1 }) {
			// The product is negative when the ends lie strictly on opposite sides of z. An edge
			// of constant z never qualifies, so the division below cannot be by zero.
			if ((a.second - z) * (b.second - z) < 0) {
				double x = a.first + (b.first - a.first) * (z - a.second) / (b.second - a.second);
				lo = std::min(lo, x);
				hi = std::max(hi, x);
			}
		}
	}
	// Points to cells by dropping the fraction. For row 9 of the test below, the strip is z = 18
	// to 20 and its widest x is 21 - 18 = 3, so the last column is 3 / 2 = 1. In row 0 the widest
	// x is 20, which gives 10 and is held to the last column, 9.
	int first = std::max(0, (int)(lo / p_cell));
	int last = std::min(p_columns - 1, (int)(hi / p_cell));
	return { first, last };
}

TEST_F(MapRenderTest, AClippedFloorDrawsTheRowSpansThePolygonCovers) {
	MapRef map = make_map(1, 10, 10);
	fill_floor(map, 0);
	RenderRef render = make_render(map);
	scene->add_child(render);
	place_camera(0, 1, 0);
	// x + z <= 21, given before the widening by two cells (4 units).
	const double s = std::sqrt(0.5);
	SpatialRenderData view;
	view.frustum_planes.push_back(Plane(Vector3((float)s, 0, (float)s), (float)(21 * s - 4)));
	gl()->clear_log();
	render->draw(view);

	// The 20 by 20 floor with the corner beyond x + z = 21 cut off. At each row border z is even,
	// so x = 21 - z is odd and falls in the middle of a cell of size 2, where rounding cannot
	// change the last column.
	const std::vector<std::pair<double, double> > polygon = { { 0, 0 }, { 20, 0 }, { 20, 1 }, { 1, 20 }, { 0, 20 } };
	std::vector<Place> expected;
	for (int u = 9; u >= 0; u--) {
		auto span = strip_columns(polygon, 2.0 * u, 2.0 * u + 2, 2, 10);
		for (int c = span.first; c <= span.second; c++) {
			expected.push_back({ 0, c, u });
		}
	}
	std::vector<Place> got = model_places(map, models[THEME_MODEL].ptr());
	// Stops the test on a mismatch, since the loop reads both lists with one index.
	ASSERT_EQ(got.size(), expected.size());
	for (size_t i = 0; i < got.size(); i++) {
		EXPECT_TRUE(got[i] == expected[i]) << "draw " << i << ": got column " << got[i].column << " row " << got[i].row
										   << ", expected column " << expected[i].column << " row " << expected[i].row;
	}
	scene->remove_child(render);
}

TEST_F(MapRenderTest, ACellIsDrawnAtItsPlacementTurnedByItsOrientation) {
	MapRef map = make_map(2, 4, 4, 2.5f, 3);
	Cell cell;
	cell.floor_theme = THEME_MODEL;
	cell.floor_orientation = 3;
	map->set_cell(1, 2, 3, &cell);
	RenderRef render = make_render(map);
	Matrix4 node;
	// The node's matrix does move the models, unlike the announced box, and shows up as the extra
	// 0.5 in the expected x.
	node.load_translate(0.5f, 0, 0);
	scene->add_child(render);
	render->set_global_matrix(node);
	place_camera(5, 3, 5);
	draw(render);
	ASSERT_EQ(gl()->meshes.size(), 1u);
	const Matrix4 &w = gl()->meshes[0].world;
	// Three quarter turns about +y take x to (0, 0, 1) and z to (-1, 0, 0).
	const float expected[16] = { 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0.5f + 2 * 2.5f + 1.25f, 3, 3 * 2.5f + 1.25f, 1 };
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(w.elements[i], expected[i], 1e-5) << "element " << i;
	}
	EXPECT_EQ(gl()->meshes[0].material, nullptr);
	scene->remove_child(render);
}

/* Bundles */

TEST_F(MapRenderTest, ACellSwitchesToItsBundleAtTheModesDistance) {
	struct Case {
		bool design;
		float distance;
		bool bundled;
	};
	// Each pair brackets a switching distance, which lies between 24 and 26 in play mode and
	// between 49 and 51 in design mode.
	const Case cases[] = { { false, 24, false }, { false, 26, true }, { true, 49, false }, { true, 51, true } };
	for (const Case &c : cases) {
		MapRef map = make_map(1, 10, 10);
		fill(map, 0, 3, 3);
		map->set_edit_mode(c.design);
		map->edit_set_grid_visible(false);
		RenderRef render = make_render(map);
		scene->add_child(render);
		// The bundle's centre: the middle of the 10 x 10 block, at half of its
		// floors' height in play mode and at the floor's base in design mode.
		Vector3 centre(10, c.design ? 0 : 10, 10);
		// Straight above the centre, so the height difference is the whole distance.
		place_camera(centre.x, centre.y + c.distance, centre.z);
		draw(render);
		// Gives the bundle a mesh to look up in the near cases too. A mesh that was just drawn has
		// to survive the call, because its draws are counted by pointer.
		map->refresh_bundles();
		Map::BundleBlock bundle = map->get_bundles().get(0);
		ASSERT_FALSE(bundle.mesh.is_null());
		EXPECT_EQ(draws_of(bundle.mesh.ptr()), c.bundled ? 1 : 0) << "distance " << c.distance;
		// Without an editor model a covered cell shows only its bundle, in either mode.
		EXPECT_EQ(draws_of(models[THEME_MODEL].ptr()), c.bundled ? 0 : 1) << "distance " << c.distance;
		// A drawn bundle carries the stamp of that draw, and one passed over keeps 0.
		EXPECT_EQ(bundle.last_pass, c.bundled ? render->get_draw_stamp() : 0);
		scene->remove_child(render);
	}
}

TEST_F(MapRenderTest, EachBundleIsDrawnOncePerPassByTheFirstFarCellReached) {
	MapRef map = make_map(12, 25, 25);
	std::set<int> filled_bundles;
	for (int f = 0; f < 12; f += 3) {
		for (int r = 0; r < 25; r += 2) {
			// The starting column shifts with the row, so the cells reached first differ from row
			// to row. Row 0 starts at column 0, row 2 at 1, row 4 at 2 and row 6 at 0 again.
			for (int c = (r / 2) % 3; c < 25; c += 3) {
				fill(map, f, c, r);
				// get_bundle_idx takes the row before the column, the reverse of fill.
				filled_bundles.insert(map->get_bundle_idx(f, r, c));
			}
		}
	}
	RenderRef render = make_render(map);
	scene->add_child(render);
	place_camera(-300, 300, -300); // far from every bundle
	// Several frames are needed to show that a stamp left by an earlier pass does not keep a
	// bundle from being drawn in the next.
	for (int frame = 1; frame <= 3; frame++) {
		draw(render);
		std::map<Mesh *, int> counts;
		for (const auto &d : gl()->meshes) {
			counts[d.mesh]++;
		}
		EXPECT_EQ(counts.count(models[THEME_MODEL].ptr()), 0u);
		DVector<Map::BundleBlock> bundles = map->get_bundles();
		int drawn = 0;
		for (int i = 0; i < bundles.size(); i++) {
			Map::BundleBlock b = bundles.get(i);
			bool filled = filled_bundles.count(i) != 0;
			EXPECT_EQ(!b.mesh.is_null(), filled) << "bundle " << i;
			if (b.mesh.is_null()) {
				continue;
			}
			// Zero would mean a bundle was skipped and two that its cells did not notice it had
			// been drawn already in this pass.
			EXPECT_EQ(counts[b.mesh.ptr()], 1) << "bundle " << i << " in frame " << frame;
			EXPECT_EQ(b.last_pass, render->get_draw_stamp()) << "bundle " << i;
			drawn++;
		}
		EXPECT_EQ(drawn, (int)filled_bundles.size());
		// Together with the single count for each filled bundle, this leaves no room for other
		// meshes.
		EXPECT_EQ(gl()->meshes.size(), filled_bundles.size());
	}
	scene->remove_child(render);
}

TEST_F(MapRenderTest, TwoRenderersOfOneMapEachDrawEveryFarBundle) {
	MapRef map = make_map(1, 30, 30);
	// One cell in each 10 by 10 block, so 3 * 3 = 9 bundles with one cell each.
	for (int r = 0; r < 30; r += 10) {
		for (int c = 0; c < 30; c += 10) {
			fill(map, 0, c, r);
		}
	}
	RenderRef first = make_render(map);
	RenderRef second = make_render(map);
	scene->add_child(first);
	scene->add_child(second);
	place_camera(-300, 300, -300);
	for (int frame = 0; frame < 3; frame++) {
		gl()->clear_log();
		first->draw(SpatialRenderData());
		EXPECT_EQ(gl()->meshes.size(), 9u) << "first renderer, frame " << frame;
		gl()->clear_log();
		second->draw(SpatialRenderData());
		EXPECT_EQ(gl()->meshes.size(), 9u) << "second renderer, frame " << frame;
		// Both renderers are at the same pass number while sharing the map's bundles. The pass
		// alone could therefore not tell whose draw marked a bundle, and the second renderer would
		// skip all nine. The stamp has to differ between them.
		EXPECT_EQ(first->get_pass(), second->get_pass());
	}
	scene->remove_child(first);
	scene->remove_child(second);
}

TEST_F(MapRenderTest, DesignModeOverridesTheCursorFloorsMaterials) {
	MapRef map = make_map(2, 10, 10);
	fill(map, 0, 1, 1);
	fill(map, 0, 2, 2);
	// Same column and row as the cursor but one floor up, to show that the override ends with the
	// cursor's floor.
	fill(map, 1, 2, 2);
	fill(map, 0, 8, 8, THEME_EDITOR);
	map->set_edit_mode(true);
	map->edit_set_active_level(0);
	map->edit_set_floors_visible(0, 1);
	map->edit_set_grid_visible(false);
	IRef<Material> floor_material = renderer->create_material();
	IRef<Material> cell_material = renderer->create_material();
	map->edit_set_current_floor_material(floor_material);
	map->edit_set_current_cell_material(cell_material);
	// Floor 0, column 2, row 2, with a cursor one cell wide and one deep.
	map->edit_set_current_cell(0, 2, 2, 1, 1);
	RenderRef render = make_render(map);
	scene->add_child(render);
	place_camera(5, 3, 5);
	draw(render);
	std::map<std::tuple<int, int, int>, Material *> materials;
	for (const auto &d : gl()->meshes) {
		Vector3 t = d.world.get_translation();
		// Keys a draw by floor, column and row, with the same reverse placement as model_places
		// written out for cell size 2 and a half cell of 1.
		materials[std::make_tuple((int)std::lround(t.y / 2), (int)std::lround((t.x - 1) / 2), (int)std::lround((t.z - 1) / 2))] = d.material;
	}
	EXPECT_EQ(materials[std::make_tuple(0, 1, 1)], floor_material.ptr());
	EXPECT_EQ(materials[std::make_tuple(0, 2, 2)], cell_material.ptr());
	EXPECT_EQ(materials[std::make_tuple(1, 2, 2)], nullptr);
	EXPECT_EQ(draws_of(editor_model.ptr()), 1);
	EXPECT_EQ(draws_of(models[THEME_EDITOR].ptr()), 0) << "design mode shows the editor model instead";

	// Without a cell material the cursor cell takes the floor's.
	map->edit_set_current_cell_material(IRef<Material>());
	draw(render);
	for (const auto &d : gl()->meshes) {
		Vector3 t = d.world.get_translation();
		// Limits the check to theme models on floor 0, so the editor model and the cell above the
		// cursor stay out of it.
		if (std::lround(t.y) == 0 && d.mesh == models[THEME_MODEL].ptr()) {
			EXPECT_EQ(d.material, floor_material.ptr());
		}
	}
	// Hidden paths hide the editor model.
	map->edit_set_path_visible(false);
	draw(render);
	EXPECT_EQ(draws_of(editor_model.ptr()), 0);
	EXPECT_EQ(draws_of(models[THEME_EDITOR].ptr()), 0);
	scene->remove_child(render);
}

TEST_F(MapRenderTest, AFarBundleReachedFirstOnTheCursorFloorTakesItsOverride) {
	MapRef map = make_map(1, 10, 10);
	fill(map, 0, 1, 1);
	fill(map, 0, 2, 2);
	map->set_edit_mode(true);
	map->edit_set_grid_visible(false);
	IRef<Material> floor_material = renderer->create_material();
	map->edit_set_current_floor_material(floor_material);
	// The cursor is on one of the two cells of the bundle and no cell material is set, so the
	// floor's material is the one to expect.
	map->edit_set_current_cell(0, 2, 2, 1, 1);
	RenderRef render = make_render(map);
	scene->add_child(render);
	// 100 units above the floor, well past the design mode distance, so both cells are shown by
	// their bundle.
	place_camera(10, 100, 10);
	draw(render);
	map->refresh_bundles();
	Mesh *bundle = map->get_bundles().get(0).mesh.ptr();
	ASSERT_NE(bundle, nullptr);
	// Makes sure the loop below has a draw to check.
	ASSERT_EQ(draws_of(bundle), 1);
	for (const auto &d : gl()->meshes) {
		if (d.mesh == bundle) {
			EXPECT_EQ(d.material, floor_material.ptr());
		}
	}
	scene->remove_child(render);
}

/* The editor's shapes */

TEST_F(MapRenderTest, TheGridCursorSelectionAndOutlineLieOnTheActiveFloor) {
	MapRef map = make_map(3, 6, 4, 2.5f, 3);
	fill(map, 1, 0, 0);
	map->set_edit_mode(true);
	map->edit_set_active_level(1);
	// No floors below or above, so the active one is the whole range.
	map->edit_set_floors_visible(0, 0);
	map->edit_set_current_cell(1, 3, 2, 3, 2);
	// Floor 1, from column 1 and row 0 to column 2 and row 3, both ends included.
	map->edit_set_selection(1, 1, 0, 2, 3);
	map->edit_set_grid_color(Color(1, 2, 3, 4));
	map->edit_set_cursor_color(Color(5, 6, 7, 8));
	map->edit_set_selection_color(Color(9, 10, 11, 12));
	IRef<Material> grid_material = renderer->create_material();
	IRef<Texture> grid_texture = renderer->create_texture();
	map->edit_set_grid_material(grid_material);
	map->edit_set_grid_texture(grid_texture);
	RenderRef render = make_render(map);
	scene->add_child(render);
	place_camera(7, 4, 5);
	draw(render);
	const auto &prims = gl()->primitives;
	// The order is fixed: the grid, the cursor, the selection and then the outline, which the
	// indices below rely on.
	ASSERT_GE(prims.size(), 3u);

	const auto &grid = prims[0];
	ASSERT_EQ(grid.points.size(), 4u);
	const float w = 6 * 2.5f, h = 4 * 2.5f;
	const Vector3 grid_points[4] = { Vector3(0, 0, 0), Vector3(w, 0, 0), Vector3(w, 0, h), Vector3(0, 0, h) };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(grid.points[i], grid_points[i]) << "grid corner " << i;
		EXPECT_TRUE(grid.colors[i] == Color(1, 2, 3, 4));
	}
	// The texture repeats once per cell, so the coordinates run to 6 columns and 4 rows, not to
	// the world size of 15 by 10.
	EXPECT_EQ(grid.uvs, std::vector<float>({ 0, 0, 6, 0, 6, 4, 0, 4 }));
	EXPECT_EQ(grid.material, grid_material.ptr());
	EXPECT_EQ(grid.texture, grid_texture.ptr());
	// The corners are flat at y = 0 and the matrix lifts the grid to level 1 * 3 = 3.
	EXPECT_FLOAT_EQ(grid.world.get_translation().y, 3);

	// The near corner steps by the whole cell size 2, the far one by 2.5.
	const auto &cursor = prims[1];
	const float x0 = 2 * (3 - 1), z0 = 2 * (2 - 1);
	const Vector3 cursor_points[4] = { Vector3(x0, 0, z0), Vector3(x0 + 3 * 2.5f, 0, z0), Vector3(x0 + 3 * 2.5f, 0, z0 + 2 * 2.5f),
		Vector3(x0, 0, z0 + 2 * 2.5f) };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(cursor.points[i], cursor_points[i]) << "cursor corner " << i;
		EXPECT_TRUE(cursor.colors[i] == Color(5, 6, 7, 8));
	}
	EXPECT_EQ(cursor.material, map->get_edit_data()->cursor_material.ptr());
	EXPECT_TRUE(cursor.uvs.empty());

	const auto &selection = prims[2];
	// The far edges include the last cell: (2 + 1) * 2.5 = 7.5 along x and (3 + 1) * 2.5 = 10
	// along z.
	const Vector3 selection_points[4] = { Vector3(2.5f, 0, 0), Vector3(7.5f, 0, 0), Vector3(7.5f, 0, 10), Vector3(2.5f, 0, 10) };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(selection.points[i], selection_points[i]) << "selection corner " << i;
		EXPECT_TRUE(selection.colors[i] == Color(9, 10, 11, 12));
	}
	EXPECT_EQ(selection.material, cursor.material) << "drawn with the cursor's material";

	// The outline: the whole floor in view, closed, red, in the node's space at the floor's height.
	std::vector<content_test::RecordingGL::Primitive> lines(prims.begin() + 3, prims.end());
	ASSERT_EQ(lines.size(), 4u);
	for (size_t i = 0; i < lines.size(); i++) {
		ASSERT_EQ(lines[i].points.size(), 2u);
		EXPECT_EQ(lines[i].points[0], lines[(i + lines.size() - 1) % lines.size()].points[1]) << "line " << i;
		// Here the height is in the points themselves, unlike the grid, whose matrix carries it.
		EXPECT_FLOAT_EQ(lines[i].points[0].y, 3);
		EXPECT_TRUE(lines[i].colors[0] == Color(255, 0, 0, 255));
		EXPECT_EQ(lines[i].material, renderer->get_indicator_material().ptr());
	}
	scene->remove_child(render);
}

TEST_F(MapRenderTest, HiddenGridAndUnsetSelectionDrawNoShapes) {
	MapRef map = make_map(1, 4, 4);
	map->set_edit_mode(true);
	RenderRef render = make_render(map);
	scene->add_child(render);
	place_camera(4, 4, 4);
	// A first column of -1 marks the selection as unset, although its other numbers are usable.
	map->edit_set_selection(0, -1, 0, 2, 2);
	draw(render);
	EXPECT_EQ(gl()->primitives.size(), 2u + 4u) << "grid, cursor and four outline lines, no selection";
	// Hiding the grid takes the cursor and the outline with it.
	map->edit_set_grid_visible(false);
	draw(render);
	EXPECT_TRUE(gl()->primitives.empty());
	scene->remove_child(render);
}

TEST_F(MapRenderTest, AForcedCameraCullsOnlyInDesignMode) {
	MapRef map = make_map(1, 10, 10);
	fill(map, 0, 1, 1);
	fill(map, 0, 8, 8);
	map->edit_set_grid_visible(false);
	RenderRef render = make_render(map);
	scene->add_child(render);
	place_camera(10, 5, 10);
	// Looking down -z from (3, 5, 60) through a narrow frustum: only the
	// cells near x = 3 are within it (and its widening).
	IRef<CameraNode> forced = iref_from_new<CameraNode>(memnew(CameraNode));
	Matrix4 projection;
	// Half a width of 0.01 at distance 1 grows to 0.57 at the first cell, 57 units away at z = 3.
	// With the widening by 4 this reaches x from about -1.6 to 7.6, which covers column 1 (2 to 4)
	// and leaves out column 8 (16 to 18).
	projection.set_frustum(-0.01f, 0.01f, -1, 1, 1, 100);
	forced->set_projection_matrix(projection);
	Matrix4 place;
	place.load_translate(3, 5, 60);
	forced->set_global_matrix(place);
	render->debug_set_force_camera(forced);

	draw(render);
	EXPECT_EQ(draws_of(models[THEME_MODEL].ptr()), 2) << "play mode: the drawing camera culls";
	map->set_edit_mode(true);
	map->edit_set_grid_visible(false);
	draw(render);
	std::vector<Place> places = model_places(map, models[THEME_MODEL].ptr());
	ASSERT_EQ(places.size(), 1u);
	EXPECT_EQ(places[0].column, 1);
	// An empty reference ends the forcing, and the far cell comes back in the next draw.
	render->debug_set_force_camera(IRef<CameraNode>());
	draw(render);
	EXPECT_EQ(draws_of(models[THEME_MODEL].ptr()), 2);
	scene->remove_child(render);
}

/* The collision body */

TEST_F(MapRenderTest, TheBodyIsRefiledWhenTheMapGrows) {
	MapRef map = make_map(3, 2, 2);
	// Block volumes, so that a segment has something to hit in every cell.
	Plane planes[6] = {
		Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(0, 1, 0), 2),
		Plane(Vector3(0, -1, 0), 0), Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, 0, -1), 1),
	};
	FloorThemeModel solid;
	solid.volume = iref_from_new<Volume>(memnew(ConvexPolygonVolume(planes, 6)));
	// Added after the fixture's own themes. The returned slot is what a cell stores to use this
	// volume.
	int slot = data->add_floor(solid);
	RenderRef render = make_render(map);
	scene->add_child(render);
	// The body was filed with a 4 by 6 by 4 box on entering the scene, and the grid now measures
	// 40 by 6 by 40.
	map->set_map_size(3, 20, 20);
	fill(map, 0, 15, 15, slot);
	Vector3 point, normal;
	// Within the grid's height, far beyond the box the body was filed with.
	PhysicsBody *hit = loop->get_physics()->intersect_segment(Vector3(31, 5.5f, 31), Vector3(31, -1, 31), point, normal);
	EXPECT_EQ(hit, render->get_collision());
	EXPECT_NEAR(point.y, 2, 1e-4);
	scene->remove_child(render);
}

} // namespace
