// Map item test helpers: a store with a scene main loop's broad phase, maps held by handles, item scenes, recording visual nodes and a stand-in collision node, and the placement matrix worked out here.
#ifndef MAP_ITEM_TEST_SUPPORT_H
#define MAP_ITEM_TEST_SUPPORT_H

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game3/map.h"
#include "game3/map_item_scene.h"
#include "render/material.h"
#include "scene/nodes/matrix_model.h"
#include "scene/nodes/visual_node.h"
#include "scene/scene_test_support.h"
#include "support/fake_time.h"

namespace map_item_test {

typedef IRef<Quorvel::Map> MapRef;
typedef IRef<Quorvel::MapItemScene> ItemSceneRef;

// An object store for the maps and scenes, the broad phase that a scene main
// loop's world is made with, and a clock for the nodes' timed areas: the
// process's own when another case has left one for the whole run.
class ItemTest : public iapi_test::StoreTest {
	BroadPhase::CreateFunc saved_create = nullptr;
	std::unique_ptr<test_support::FakeTime> time;

protected:
	ItemTest() :
			saved_create(BroadPhase::create_func) {
		BroadPhaseBasic::set_as_default();
		if (!Time::get_singleton()) {
			time.reset(new test_support::FakeTime(1));
		}
	}
	~ItemTest() override { BroadPhase::create_func = saved_create; }
};

inline MapRef make_map(int p_floors, int p_columns, int p_rows, float p_floor_height = 2, float p_cell_size = 2) {
	return iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(p_floor_height, p_cell_size, p_floors, p_columns, p_rows)));
}

inline ItemSceneRef make_item_scene() {
	return iref_from_new<Quorvel::MapItemScene>(memnew(Quorvel::MapItemScene));
}

inline Quorvel::Item make_item(const ItemSceneRef &p_node, int p_points, unsigned p_orientation) {
	Quorvel::Item item;
	item.node = p_node;
	item.points = p_points;
	item.orientation = p_orientation;
	return item;
}

class TestMaterial : public Material {
	IOBJ_TYPE(TestMaterial, Material);

public:
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
	int get_layer() const override { return 0; }
	bool has_alpha() const override { return false; }
	bool has_scissor_enabled() const override { return false; }
};

inline IRef<Material> make_material() {
	return IRef<Material>(iref_from_new<TestMaterial>(memnew(TestMaterial)));
}

// A visual node that counts the writes of its two display properties.
class CountingVisual : public VisualNode {
	IOBJ_TYPE(CountingVisual, VisualNode);

	void _count(const String &p_path, const Variant &) {
		if (p_path == "visible" || p_path == "extra_material") {
			writes++;
		}
	}

public:
	int writes = 0;
	void draw(const SpatialRenderData &) override {}
	CountingVisual() { layer_set_signal.connect(Method2<const String &, const Variant &>(this, &CountingVisual::_count)); }
};

// Answers as a collision node and records "teleports".
class TeleportProbe : public Node {
	IOBJ_TYPE_NAMED("CollisionNode", TeleportProbe, Node);

	void _set(const String &p_path, const Variant &p_value) {
		if (p_path == "teleports") {
			teleports.push_back(p_value.get_bool());
		}
	}

public:
	std::vector<bool> teleports;
	TeleportProbe() { layer_set_signal.connect(Method2<const String &, const Variant &>(this, &TeleportProbe::_set)); }
};

// The local matrix of an item at (floor, column, row) with o quarter turns:
// a move to the cell's base centre, then the turn about y.
inline matrix_model::M4 expected_placement(int p_floor, int p_column, int p_row, unsigned p_orientation, double p_floor_height,
		double p_cell_size) {
	double a = p_orientation * (M_PI / 2);
	matrix_model::M4 rot = matrix_model::M4::identity();
	// Column-major, right-handed: x goes to (cos, 0, -sin), z to (sin, 0, cos).
	rot.e[0] = std::cos(a);
	rot.e[2] = -std::sin(a);
	rot.e[8] = std::sin(a);
	rot.e[10] = std::cos(a);
	matrix_model::M4 move = matrix_model::M4::identity();
	move.e[12] = p_column * p_cell_size + p_cell_size / 2;
	move.e[13] = p_floor * p_floor_height;
	move.e[14] = p_row * p_cell_size + p_cell_size / 2;
	return move * rot;
}

} // namespace map_item_test

#endif
