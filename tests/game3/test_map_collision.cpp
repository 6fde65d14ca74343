// The map's collision body: its constant answers and grid box, segments and volumes against a model of every filled cell's box, and bodies resting on and stopped by the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "collision/volume_separator_manager.h"
#include "drivers/sdl/mutex_sdl.h"
#include "game3/map.h"
#include "game3/map_collision.h"
#include "game3/map_data.h"
#include "physics/narrow_pair.h"
#include "physics/physics.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "support/fake_time.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"
#include "types/performance_metrics.h"

using physics_test::translated;
using Quorvel::Cell;
using Quorvel::FloorThemeModel;
using Quorvel::Map;
using Quorvel::MapCollision;
using Quorvel::MapData;
using test_support::ReportCapture;

namespace {

// A cell at (floor f, column c, row r) spans x from c * CS, y from f * FH and z from r * CS. Cell
// (1, 4, 0), for example, covers x 8 to 10, y 1.5 to 3 and z 0 to 2. The literal coordinates in
// the cases below are worked out from these two sizes, so changing either one invalidates them.
const float CS = 2.0f; // cell size
const float FH = 1.5f; // floor height
// One simulation step at 60 steps a second: 600 steps are 10 s of motion, and a speed of 40 moves
// a body 0.67 per step.
const float DT = 1.0f / 60.0f;

// Theme slots of the fixture's registry.
enum {
	// The first three values must follow the order in which SetUp adds the themes, because
	// add_floor answers the slot number and SetUp asserts that it equals the value here.
	THEME_BLOCK = 0, // fills the whole cell
	THEME_CORNER = 1, // a low piece off the cell's centre, so that turning it shows
	THEME_NO_VOLUME = 2,
	THEME_COUNT = 3,
	// Beyond the three registered slots, so looking it up in the registry is reported; the cases
	// count or capture those reports.
	THEME_UNREGISTERED = 7,
};

struct Box {
	Vector3 lo, hi;
};

// The theme's solid in the cell's own frame: origin at the centre of the floor square.
Box theme_box(int p_theme) {
	if (p_theme == THEME_BLOCK) {
		// x and z from -1 to 1 and y from 0 to 1.5: a quarter turn maps this box onto itself.
		return { Vector3(-CS / 2, 0, -CS / 2), Vector3(CS / 2, FH, CS / 2) };
	}
	// x from -1 to 0.2, y from 0 to 0.9, z from -1 to 0.5. The unequal extents give each of the
	// four orientations a different box, so an ignored or reversed turn changes the expected
	// answers.
	return { Vector3(-CS / 2, 0, -CS / 2), Vector3(0.1f * CS, 0.6f * FH, 0.25f * CS) };
}

IRef<Volume> box_volume(const Box &p_box) {
	// Each plane is an outward normal and its distance along that normal, which is why the low
	// faces negate their coordinate: lo.x = -1 lies at distance 1 along -x.
	Plane planes[6] = {
		Plane(Vector3(1, 0, 0), p_box.hi.x), Plane(Vector3(-1, 0, 0), -p_box.lo.x),
		Plane(Vector3(0, 1, 0), p_box.hi.y), Plane(Vector3(0, -1, 0), -p_box.lo.y),
		Plane(Vector3(0, 0, 1), p_box.hi.z), Plane(Vector3(0, 0, -1), -p_box.lo.z),
	};
	return iref_from_new<Volume>(memnew(ConvexPolygonVolume(planes, 6)));
}

// Exact quarter turns, right-handed about +Y: (cos, sin) of o x 90 degrees.
const float QUARTER_COS[4] = { 1, 0, -1, 0 };
const float QUARTER_SIN[4] = { 0, 1, 0, -1 };

// The cell's frame built from its definition: turned by o quarter turns, its
// origin at the centre of the cell's floor square at the floor's base.
Matrix4 model_frame(int p_floor, int p_column, int p_row, int p_orientation) {
	// Only the turn about Y and the translation are written below; the frame relies on a new
	// Matrix4 being the identity for the rest, such as the Y scale in element 5.
	Matrix4 m;
	float c = QUARTER_COS[p_orientation], s = QUARTER_SIN[p_orientation];
	// These four entries give x' = c * x + s * z and z' = -s * x + c * z, the same turn that
	// placed_box applies to its corners. The two must stay in step, or the segment model and the
	// volume model would describe different maps.
	m.elements[0] = c;
	m.elements[2] = -s;
	m.elements[8] = s;
	m.elements[10] = c;
	m.elements[12] = p_column * CS + CS / 2;
	m.elements[13] = p_floor * FH;
	m.elements[14] = p_row * CS + CS / 2;
	return m;
}

// The world box of a theme's solid placed in a cell.
Box placed_box(int p_theme, int p_floor, int p_column, int p_row, int p_orientation) {
	Box local = theme_box(p_theme);
	float c = QUARTER_COS[p_orientation], s = QUARTER_SIN[p_orientation];
	// Starts inverted in x and z, so the first corner replaces both bounds. The heights are copied
	// because a turn about Y leaves them alone.
	Box out = { Vector3(1e30f, local.lo.y, 1e30f), Vector3(-1e30f, local.hi.y, -1e30f) };
	// Turning the four corners and taking their extremes is exact for quarter turns. The corner
	// piece with one turn goes from x -1..0.2, z -1..0.5 to x -1..0.5, z -0.2..1; in cell (0, 0,
	// 0) that becomes x 0..1.5, z 0.8..2.
	for (float x : { local.lo.x, local.hi.x }) {
		for (float z : { local.lo.z, local.hi.z }) {
			float wx = c * x + s * z, wz = -s * x + c * z;
			out.lo.x = std::min(out.lo.x, wx);
			out.hi.x = std::max(out.hi.x, wx);
			out.lo.z = std::min(out.lo.z, wz);
			out.hi.z = std::max(out.hi.z, wz);
		}
	}
	Vector3 at(p_column * CS + CS / 2, p_floor * FH, p_row * CS + CS / 2);
	out.lo += at;
	out.hi += at;
	return out;
}

bool inside(const Box &p_box, const Vector3 &p) {
	// Strict on every side: a point lying exactly on a face counts as outside.
	return p.x > p_box.lo.x && p.x < p_box.hi.x && p.y > p_box.lo.y && p.y < p_box.hi.y && p.z > p_box.lo.z && p.z < p_box.hi.z;
}

// Slab test of a segment against a box from outside: the entry parameter and face.
struct Entry {
	bool hit = false;
	float t = 0;
	Vector3 normal;
};

float axis_of(const Vector3 &p_v, int p_axis) {
	return p_axis == 0 ? p_v.x : (p_axis == 1 ? p_v.y : p_v.z);
}

// Cuts the segment's range 0..1 down to the part within the box's slab on each axis; what is left
// after three axes is the part inside the box. From (0.5, 0.5, 3) to (5.5, 0.5, 3) against x 2..4,
// the x axis gives 1.5 / 5 = 0.3 and 3.5 / 5 = 0.7, so the entry is at t = 0.3 with normal (-1, 0,
// 0).
Entry enter_box(const Box &p_box, const Vector3 &a, const Vector3 &b) {
	Entry e;
	float t_in = 0, t_out = 1;
	Vector3 n;
	for (int axis = 0; axis < 3; axis++) {
		float from = axis_of(a, axis), d = axis_of(b, axis) - from;
		float lo = axis_of(p_box.lo, axis), hi = axis_of(p_box.hi, axis);
		// A segment parallel to this slab would divide by zero. It is either outside for its whole
		// length, a miss, or within the slab, faces included, and then this axis limits nothing.
		if (d == 0) {
			if (from < lo || from > hi) {
				return e;
			}
			continue;
		}
		float t0 = (lo - from) / d, t1 = (hi - from) / d;
		// Moving up the axis enters through the low face, whose outward normal is -1. Moving down
		// swaps the two parameters and enters through the high face, with normal +1.
		float side = -1;
		if (t0 > t1) {
			std::swap(t0, t1);
			side = 1;
		}
		// Strictly greater, so a segment that starts inside the box keeps t = 0 and a zero normal.
		// There is no entry face to compare in that case, which is why the random case skips such
		// starts.
		if (t0 > t_in) {
			t_in = t0;
			n = Vector3();
			n.set(axis, side);
		}
		t_out = std::min(t_out, t1);
		// Also rejects boxes behind the start, where t_out falls below 0, and boxes past the end,
		// where t_in rises above 1.
		if (t_in > t_out) {
			return e;
		}
	}
	e.hit = true;
	e.t = t_in;
	e.normal = n;
	return e;
}

struct FilledCell {
	int floor, column, row, theme, orientation;
};

struct RecordedContact {
	Vector3 a, b;
};

class RecordingHandler : public VolumeContactHandler {
public:
	std::vector<RecordedContact> contacts;
	void add_contact(const VolumeContact &p_contact, bool p_flag) override {
		// Contacts passed with a false flag are dropped. The body under test and the model are
		// both recorded through this class, so the same filter applies to both lists.
		if (p_flag) {
			contacts.push_back({ p_contact.point_A, p_contact.point_B });
		}
	}
};

std::string str(const Vector3 &v) {
	return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The broad phase start-up installs, with the memory pools a world needs; the
// factory it replaced is answered, to be put back after the case.
BroadPhase::CreateFunc install_broad_phase() {
	test_support::ensure_memory_pools();
	// Must be read before set_as_default replaces it, or the destructor would put back the wrong
	// factory.
	BroadPhase::CreateFunc before = BroadPhase::create_func;
	BroadPhaseBasic::set_as_default();
	return before;
}

// Keeps each level twice: in the map, which the collision body reads, and in the list of filled
// cells, from which brute_force and separate_every_cell work out the expected answers without the
// body's own walk over the grid. A case calls make_map, then fill, then either builds a local body
// or calls body_in_world when it needs the world's broad phase or separator manager.
class MapCollisionTest : public ::testing::Test {
	// Must stay declared before the world: members are initialised in declaration order, and this
	// initialiser is what installs the memory pools and the broad phase factory that the world's
	// construction depends on.
	BroadPhase::CreateFunc saved_create = install_broad_phase();
	// The timing areas read a clock. Once a network case has run, the program
	// keeps a real one for good: a case brings its own only while none runs.
	std::unique_ptr<test_support::FakeTime> clock;
	// Created before the registry and the map in SetUp and deleted after them in TearDown, so it
	// outlives the objects the fixture holds.
	IAPI_Persist *store = nullptr;

protected:
	std::unique_ptr<MapData> data;
	IRef<Map> map;
	std::vector<FilledCell> filled;
	Physics world; // made after the base installed the broad phase
	std::unique_ptr<MapCollision> map_body;

	// The map's body, standing in the fixture's world.
	MapCollision &body_in_world() {
		// Call make_map first: the body is built from whatever map the fixture holds now, and a
		// later make_map puts a new map in the fixture without touching this body.
		map_body.reset(new MapCollision(map, data.get()));
		world.register_body(map_body.get());
		return *map_body;
	}

	MapCollisionTest() {
		if (!Time::get_singleton()) {
			clock.reset(new test_support::FakeTime(1));
		}
	}
	// The factory is global, so leaving it changed would reach into the cases that run afterwards.
	~MapCollisionTest() override { BroadPhase::create_func = saved_create; }

	IRef<Volume> sphere(float p_radius) { return iref_from_new<Volume>(memnew(SphereVolume(p_radius))); }

	void SetUp() override {
		Mutex_SDL::set_as_default();
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_NE(store, nullptr);
		data.reset(new MapData());
		FloorThemeModel block, corner, bare;
		block.volume = box_volume(theme_box(THEME_BLOCK));
		corner.volume = box_volume(theme_box(THEME_CORNER));
		ASSERT_EQ(data->add_floor(block), THEME_BLOCK);
		ASSERT_EQ(data->add_floor(corner), THEME_CORNER);
		// This model's volume is never set, which makes it a registered theme with nothing to
		// collide with.
		ASSERT_EQ(data->add_floor(bare), THEME_NO_VOLUME);
	}
	void TearDown() override {
		// Taken down in order of dependence: the body was built from the map and a raw pointer to
		// the registry, and the map was given the same raw pointer, so the registry goes after
		// both.
		map_body.reset();
		map = IRef<Map>();
		data.reset();
		memdelete(store);
	}

	void make_map(int p_floors, int p_columns, int p_rows, float p_height = FH, float p_cell = CS) {
		// Map takes the height and cell size before the counts, the reverse of this helper's
		// parameters. Numbers convert silently, so a swapped pair would still compile.
		map = iref_from_new<Map>(memnew(Map(p_height, p_cell, p_floors, p_columns, p_rows)));
		// A raw pointer: the fixture keeps ownership of the registry.
		map->set_map_data(data.get());
		// The new map is empty, so the model has to forget the cells of the previous one.
		filled.clear();
	}
	void fill(int p_floor, int p_column, int p_row, int p_theme, int p_orientation = 0) {
		Cell c;
		c.floor_theme = (uint16_t)p_theme;
		c.floor_orientation = (uint8_t)p_orientation;
		// The cell goes into the map and into the model together; one set on the map alone would
		// be unknown to the expected answers. Fill a cell only once per map, because the list
		// appends and would keep the old theme beside the new one.
		map->set_cell(p_floor, p_column, p_row, &c);
		filled.push_back({ p_floor, p_column, p_row, p_theme, p_orientation });
	}
	// A random map: every theme in every orientation, a few cells of the
	// theme without volume and of an unregistered slot, the rest empty.
	void make_random_map(std::mt19937 &p_rng, int p_floors, int p_columns, int p_rows) {
		make_map(p_floors, p_columns, p_rows);
		std::uniform_real_distribution<float> u(0, 1);
		for (int f = 0; f < p_floors; f++) {
			for (int c = 0; c < p_columns; c++) {
				for (int r = 0; r < p_rows; r++) {
					float pick = u(p_rng);
					// The mask guards the upper end: should the draw round up to 1, 4 & 3 gives 0
					// and not a fifth orientation. A draw of 0.9 gives 3.
					int o = (int)(u(p_rng) * 4) & 3;
					// The thresholds are cumulative: 20% blocks, 15% corner pieces, 3% without
					// volume, 2% unregistered and 60% empty. In the 4 x 7 x 6 map of the segment
					// case, that is about 34 blocks and 25 corner pieces among 168 cells.
					if (pick < 0.2f) {
						fill(f, c, r, THEME_BLOCK, o);
					} else if (pick < 0.35f) {
						fill(f, c, r, THEME_CORNER, o);
					} else if (pick < 0.38f) {
						fill(f, c, r, THEME_NO_VOLUME, o);
					} else if (pick < 0.40f) {
						fill(f, c, r, THEME_UNREGISTERED, o);
					}
				}
			}
		}
	}
	// The only two themes with a volume. Testing this first also keeps the model from looking up
	// the unregistered slot, which would add reports of its own.
	bool solid(const FilledCell &p_cell) const { return p_cell.theme == THEME_BLOCK || p_cell.theme == THEME_CORNER; }

	// The nearest entry of the segment into any filled cell's box.
	Entry brute_force(const Vector3 &a, const Vector3 &b) const {
		Entry best;
		for (const FilledCell &fc : filled) {
			if (!solid(fc)) {
				continue;
			}
			Entry e = enter_box(placed_box(fc.theme, fc.floor, fc.column, fc.row, fc.orientation), a, b);
			// Visits every solid cell and keeps the smallest t, so the order of filling matters
			// only between equal entries, where the first one stays.
			if (e.hit && (!best.hit || e.t < best.t)) {
				best = e;
			}
		}
		return best;
	}
	bool inside_any(const Vector3 &p) const {
		for (const FilledCell &fc : filled) {
			if (solid(fc) && inside(placed_box(fc.theme, fc.floor, fc.column, fc.row, fc.orientation), p)) {
				return true;
			}
		}
		return false;
	}
	// The volume separated against every filled cell's volume in its frame,
	// column by column, floor by floor, row by row.
	std::vector<RecordedContact> separate_every_cell(VolumeSeparatorManager *p_vs, const Volume &p_volume, const Matrix4 &p_transform) const {
		// Contacts are compared index by index, so the model must produce them in the order in
		// which the body is expected to visit cells: column first, then floor, then row. A cell on
		// floor 1 of column 0 thus comes before one on floor 0 of column 1, unlike the fill order.
		std::vector<FilledCell> order = filled;
		std::sort(order.begin(), order.end(), [](const FilledCell &x, const FilledCell &y) {
			return std::make_tuple(x.column, x.floor, x.row) < std::make_tuple(y.column, y.floor, y.row);
		});
		RecordingHandler handler;
		for (const FilledCell &fc : order) {
			if (!solid(fc)) {
				continue;
			}
			IRef<Volume> v = data->get_floor(fc.theme).volume;
			// The cell's volume goes first and the tested volume second. The cases compare the two
			// points of a contact separately, so the argument order is part of the expectation.
			p_vs->separate(*v.ptr(), model_frame(fc.floor, fc.column, fc.row, fc.orientation), p_volume, p_transform, &handler);
		}
		return handler.contacts;
	}
};

float height(const PhysicsBody &p_body) {
	return p_body.get_transform().get_translation().y;
}

TEST_F(MapCollisionTest, AnswersTheConstantsOfAStaticPureCollisionBody) {
	make_map(2, 3, 4);
	MapCollision body(map, data.get());
	EXPECT_EQ(body.get_friction(), 1.0f);
	EXPECT_EQ(body.get_bounce(), 0.0f);
	EXPECT_EQ(body.get_mass(), 0.0f);
	EXPECT_EQ(body.get_inv_mass(), 0.0f);
	EXPECT_EQ(body.get_flags(), (uint32_t)PhysicsBody::FLAG_STATIC);
	EXPECT_TRUE(body.get_volume().is_null());
	EXPECT_TRUE(body.is_pure_collision());
	EXPECT_TRUE(body.is_collidable());
	EXPECT_TRUE(body.can_process());
	EXPECT_FALSE(body.can_freeze());
	EXPECT_TRUE(body.get_owner().is_null());
	Matrix4 tensor = body.get_inv_inertia_tensor();
	for (int i = 0; i < 16; i++) {
		// A tiny diagonal, 1e-7, leaves the body practically unturnable without being exactly
		// zero; element 15 is the homogeneous 1.
		float expected = (i == 0 || i == 5 || i == 10) ? 1e-7f : (i == 15 ? 1.0f : 0.0f);
		EXPECT_EQ(tensor.elements[i], expected) << "element " << i;
	}
}

TEST_F(MapCollisionTest, VelocitiesAndImpulsesChangeNothingAndTheBodyNeverFreezes) {
	make_map(1, 2, 2);
	MapCollision body(map, data.get());
	// The setters, the impulse and both integration steps run before the checks, so a velocity
	// that was stored, or a transform that moved, would show up in the zeros expected below.
	body.set_linear_velocity(Vector3(1, 2, 3));
	body.set_angular_velocity(Vector3(4, 5, 6));
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 100, 0));
	body.integrate_forces(DT);
	body.integrate_velocities(DT);
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
	EXPECT_EQ(body.get_velocity_at_point(Vector3(3, 4, 5)), Vector3());
	EXPECT_EQ(body.get_transform().get_translation(), Vector3());
	// Freezing is requested directly and then given 10 as its step, so the last check does not
	// depend on the body having been idle in a world.
	body.try_to_freeze();
	body.update_freeze(10);
	EXPECT_FALSE(body.is_freezen());
}

TEST_F(MapCollisionTest, ItsBoxIsTheWholeGridPlacedByTheTransform) {
	struct Case {
		int floors, columns, rows;
		float height, cell;
	};
	// Columns span x, floors span y and rows span z: the second case is 20 * 2 = 40 by 3 * 1.5 =
	// 4.5 by 10 * 2 = 20. Its unequal counts expose swapped axes. The products are exact in float,
	// which allows the exact comparisons.
	const Case cases[] = { { 1, 1, 1, 2, 2 }, { 3, 20, 10, 1.5f, 2 }, { 255, 255, 255, 0.5f, 3 }, { 8, 64, 64, 2, 2 } };
	for (const Case &c : cases) {
		make_map(c.floors, c.columns, c.rows, c.height, c.cell);
		MapCollision body(map, data.get());
		std::string name = std::to_string(c.floors) + "x" + std::to_string(c.columns) + "x" + std::to_string(c.rows);
		Rect3 box = body.get_aabb();
		EXPECT_EQ(box.pos, Vector3()) << name;
		EXPECT_EQ(box.size, Vector3(c.columns * c.cell, c.floors * c.height, c.rows * c.cell)) << name;
		body.set_transform(translated(5, -1, 2));
		box = body.get_aabb();
		EXPECT_EQ(box.pos, Vector3(5, -1, 2)) << name;
		EXPECT_EQ(box.size, Vector3(c.columns * c.cell, c.floors * c.height, c.rows * c.cell)) << name;
		EXPECT_EQ(body.get_transform().get_translation(), Vector3(5, -1, 2)) << name;
	}
}

TEST_F(MapCollisionTest, RandomSegmentsHitWhereTheNearestFilledCellBoxIs) {
	// A fixed seed, so a failing segment's number leads back to the same segment on the next run.
	std::mt19937 rng(20261215);
	const int floors = 4, columns = 7, rows = 6;
	make_random_map(rng, floors, columns, rows);
	MapCollision &body = body_in_world();
	const Vector3 extent(columns * CS, floors * FH, rows * CS);
	std::uniform_real_distribution<float> u(0, 1);
	ReportCapture reports; // the unregistered slot reports at every look
	int hits = 0, misses = 0;
	for (int i = 0; i < 3000; i++) {
		Vector3 a(u(rng) * extent.x, u(rng) * extent.y, u(rng) * extent.z);
		// The model gives no entry face for a start inside a solid, so these are skipped; fewer
		// than 3000 segments are really compared.
		if (inside_any(a)) {
			continue;
		}
		// Ends reach 2 beyond the grid on each side, so some segments leave it through a side, the
		// top or the bottom.
		Vector3 b(-2 + u(rng) * (extent.x + 4), -2 + u(rng) * (extent.y + 4), -2 + u(rng) * (extent.z + 4));
		if (i % 3 == 0) {
			b = a + (b - a) * 0.2f; // short ones too, often ending in an empty cell
		}
		Entry expected = brute_force(a, b);
		// Values that no hit can produce, so that a miss which writes to the outputs is noticed.
		Vector3 point(-99, -99, -99), normal(-99, -99, -99);
		bool hit = body.intersect_segment(a, b, point, normal);
		std::string name = "segment " + std::to_string(i) + " " + str(a) + " -> " + str(b);
		ASSERT_EQ(hit, expected.hit) << name;
		if (!hit) {
			EXPECT_EQ(point, Vector3(-99, -99, -99)) << name << ": a miss leaves the outputs";
			misses++;
			continue;
		}
		hits++;
		Vector3 at = a + (b - a) * expected.t;
		EXPECT_NEAR(point.x, at.x, 1e-3f) << name;
		EXPECT_NEAR(point.y, at.y, 1e-3f) << name;
		EXPECT_NEAR(point.z, at.z, 1e-3f) << name;
		EXPECT_NEAR(normal.x, expected.normal.x, 1e-4f) << name;
		EXPECT_NEAR(normal.y, expected.normal.y, 1e-4f) << name;
		EXPECT_NEAR(normal.z, expected.normal.z, 1e-4f) << name;
		// The world's own query answers the same through the broad phase.
		Vector3 world_point, world_normal;
		// The map's body is the only one registered, so the world has to answer exactly this
		// object.
		EXPECT_EQ(world.intersect_segment(a, b, world_point, world_normal), &body) << name;
	}
	// Guards against a run that proves little, such as a map so full or so empty that nearly all
	// segments end the same way.
	EXPECT_GT(hits, 300);
	EXPECT_GT(misses, 300);
}

TEST_F(MapCollisionTest, SegmentsAtTheEdgesOfTheGridFollowTheWalk) {
	// One floor, 3 x 3; a block in column 1, row 1 (x and z from 2 to 4, y to 1.5).
	make_map(1, 3, 3);
	fill(0, 1, 1, THEME_BLOCK);
	// Stands in no world: segment queries need only the map and its registry, unlike
	// collide_volume.
	MapCollision body(map, data.get());
	struct Case {
		const char *name;
		Vector3 from, to;
		bool hit;
		Vector3 point, normal;
	};
	// These answers follow the walk through the grid and not a plain box test. From x = -1 the
	// walk starts in column 0 and finds the block, while from x = -2.5 the same line is a miss
	// although it crosses the block. The slanting case reaches x = 2 halfway, at t = 0.5, where z
	// is 3.2 - 0.3 = 2.9.
	const Case cases[] = {
		{ "from an empty cell through the block", Vector3(0.5f, 0.5f, 3), Vector3(5.5f, 0.5f, 3), true, Vector3(2, 0.5f, 3), Vector3(-1, 0, 0) },
		{ "slanting into its side", Vector3(0.5f, 1, 3.2f), Vector3(3.5f, 1, 2.6f), true, Vector3(2, 1, 2.9f), Vector3(-1, 0, 0) },
		{ "ending in an empty cell before it", Vector3(0.5f, 0.5f, 3), Vector3(1.5f, 0.5f, 3), false, Vector3(), Vector3() },
		{ "starting between -cs and 0 starts in column 0", Vector3(-1, 0.5f, 3), Vector3(5, 0.5f, 3), true, Vector3(2, 0.5f, 3), Vector3(-1, 0, 0) },
		{ "starting a whole cell below zero", Vector3(-2.5f, 0.5f, 3), Vector3(5, 0.5f, 3), false, Vector3(), Vector3() },
		{ "starting below the floor by a whole floor", Vector3(3, -1.6f, 3), Vector3(3, 1, 3), false, Vector3(), Vector3() },
		{ "starting beyond the far side", Vector3(7, 0.5f, 3), Vector3(-1, 0.5f, 3), false, Vector3(), Vector3() },
		{ "starting above the grid", Vector3(3, 2, 3), Vector3(3, 0.5f, 3), false, Vector3(), Vector3() },
		// Along a boundary the walk keeps to one row (or column): the block's
		// side lies in the segment's plane and is only grazed.
		{ "running along the boundary z = 2", Vector3(0.5f, 0.5f, 2), Vector3(5.5f, 0.5f, 2), false, Vector3(), Vector3() },
		{ "running along the boundary x = 4 toward -z", Vector3(4, 0.5f, 5.5f), Vector3(4, 0.5f, 0.5f), false, Vector3(), Vector3() },
		{ "just below the block's top into its side", Vector3(0.5f, 1.4f, 2.5f), Vector3(3.5f, 1.4f, 2.5f), true, Vector3(2, 1.4f, 2.5f), Vector3(-1, 0, 0) },
		{ "a point", Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		Vector3 point, normal;
		bool hit = body.intersect_segment(c.from, c.to, point, normal);
		ASSERT_EQ(hit, c.hit) << c.name;
		if (hit) {
			EXPECT_NEAR((point - c.point).length(), 0, 1e-4f) << c.name << ": " << str(point);
			EXPECT_NEAR((normal - c.normal).length(), 0, 1e-4f) << c.name << ": " << str(normal);
		}
	}
}

TEST_F(MapCollisionTest, HostileSegmentsMissWithoutAHang) {
	make_map(2, 4, 4);
	// Only floor 0 is filled, up to y = 1.5, so starts at y = 2 or 2.5 lie on the empty floor
	// above it. The far end stays at y = 2.5 and meets no block before leaving the grid; the
	// infinite end points straight down at one and must still be a miss.
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			fill(0, c, r, THEME_BLOCK);
		}
	}
	MapCollision body(map, data.get());
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct {
		const char *name;
		Vector3 from, to;
	} cases[] = {
		{ "NaN start", Vector3(nan, 2, 2), Vector3(2, 0.5f, 2) },
		{ "NaN end", Vector3(2, 2, 2), Vector3(2, nan, 2) },
		{ "infinite end", Vector3(2, 2, 2), Vector3(2, -inf, 2) },
		{ "huge start", Vector3(1e30f, 2, 2), Vector3(2, 0.5f, 2) },
		{ "huge negative start", Vector3(-1e30f, 2, 2), Vector3(2, 0.5f, 2) },
		{ "far end", Vector3(1, 2.5f, 1), Vector3(1e30f, 2.5f, 1e30f) },
	};
	for (const auto &c : cases) {
		// Preset so that a rejected segment can be seen to leave the point alone.
		Vector3 point(7, 7, 7), normal(7, 7, 7);
		EXPECT_FALSE(body.intersect_segment(c.from, c.to, point, normal)) << c.name;
		EXPECT_EQ(point, Vector3(7, 7, 7)) << c.name;
	}
}

TEST_F(MapCollisionTest, RandomVolumesTouchWhatSeparatingEveryFilledCellGives) {
	std::mt19937 rng(7);
	const int floors = 3, columns = 6, rows = 5;
	make_random_map(rng, floors, columns, rows);
	MapCollision &body = body_in_world();
	// The model uses the world's own separator manager, so any difference comes from which cells
	// the body visits and how it places them, not from the separation itself.
	VolumeSeparatorManager *vs = world.get_broad_phase()->get_volume_separator_manager();
	ASSERT_NE(vs, nullptr);
	std::uniform_real_distribution<float> u(0, 1);
	IRef<Volume> cube = iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(0.4f, 0.4f, 0.4f))));
	ReportCapture reports;
	int touching = 0;
	for (int i = 0; i < 400; i++) {
		// Odd turns use the cube, even ones a sphere with a radius between 0.2 and 1.2.
		IRef<Volume> volume = (i % 2) ? cube : sphere(0.2f + u(rng));
		Matrix4 transform = translated(-1 + u(rng) * (columns * CS + 2), -1 + u(rng) * (floors * FH + 2), -1 + u(rng) * (rows * CS + 2));
		// Turns every second cube, since turning a sphere would show nothing.
		if (i % 4 == 1) {
			transform.rotate_y(u(rng) * 3);
		}
		std::vector<RecordedContact> expected = separate_every_cell(vs, *volume.ptr(), transform);
		RecordingHandler handler;
		// Both differ from the map body's own friction of 1 and bounce of 0, so a call that
		// overwrote them with its own values would be caught.
		float friction = 0.25f, extra = 0.5f;
		body.collide_volume(*volume.ptr(), transform, &handler, friction, extra);
		EXPECT_EQ(friction, 0.25f);
		EXPECT_EQ(extra, 0.5f);
		std::string name = "volume " + std::to_string(i) + " at " + str(transform.get_translation());
		// Has to stop the case on a mismatch, because the loop below indexes both lists by the
		// expected count.
		ASSERT_EQ(handler.contacts.size(), expected.size()) << name;
		for (size_t k = 0; k < expected.size(); k++) {
			EXPECT_NEAR((handler.contacts[k].a - expected[k].a).length(), 0, 1e-4f) << name << " contact " << k;
			EXPECT_NEAR((handler.contacts[k].b - expected[k].b).length(), 0, 1e-4f) << name << " contact " << k;
		}
		touching += !expected.empty();
	}
	// Requires enough of the 400 placements to touch something, as two empty lists also compare
	// equal.
	EXPECT_GT(touching, 50);
	EXPECT_TRUE(collision_test::has_area("MapCollision collide_volume"));
	EXPECT_TRUE(collision_test::has_area("MapCollision collide_volume get_cell"));
	EXPECT_TRUE(collision_test::has_area("MapCollision collide_volume separate"));
}

TEST_F(MapCollisionTest, CellsWithoutAVolumeGiveNoContactsAndUnregisteredSlotsReportEach) {
	make_map(1, 4, 1);
	fill(0, 0, 0, THEME_NO_VOLUME);
	fill(0, 1, 0, THEME_UNREGISTERED);
	fill(0, 2, 0, THEME_UNREGISTERED);
	MapCollision &body = body_in_world();
	// A ball in every cell of the row.
	IRef<Volume> ball = sphere(3);
	RecordingHandler handler;
	float friction = 1, extra = 0;
	ReportCapture reports;
	// Centred at x = 4 with radius 3, the ball spans x 1 to 7 and so reaches columns 0 to 3.
	body.collide_volume(*ball.ptr(), translated(4, 0.5f, 1), &handler, friction, extra);
	EXPECT_TRUE(handler.contacts.empty());
	std::vector<std::string> texts = reports.texts();
	// One report for each of the two unregistered cells; neither the theme without volume nor the
	// empty fourth cell adds one.
	ASSERT_EQ(texts.size(), 2u);
	for (const std::string &t : texts) {
		EXPECT_EQ(t, "Index p_theme out of size (last_floor+1).");
	}
}

TEST_F(MapCollisionTest, AVolumeOutsideTheGridGetsNoContactsAndOneTouchingACellsSideDoes) {
	make_map(1, 3, 3);
	fill(0, 0, 0, THEME_BLOCK);
	MapCollision &body = body_in_world();
	IRef<Volume> ball = sphere(0.5f);
	struct Case {
		const char *name;
		Vector3 at;
		bool touches;
	};
	// The block fills x 0 to 2, y 0 to 1.5 and z 0 to 2, and the ball's radius is 0.5. At x =
	// -0.45 it reaches 0.05 into the side, at y = 1.95 it reaches 0.05 into the top, and at x =
	// 2.5 it ends exactly on the side.
	const Case cases[] = {
		{ "outside, before the grid", Vector3(-3, 0.5f, 1), false },
		{ "outside, below the grid", Vector3(1, -3, 1), false },
		{ "outside, beyond the grid", Vector3(20, 0.5f, 20), false },
		{ "just inside the block's side, from outside the grid", Vector3(-0.45f, 0.75f, 1), true },
		{ "just inside the block's top", Vector3(1, 1.95f, 1), true },
		// Its box starts at the block's side, in the next column: the margin still tests the block.
		{ "touching the block's side from the next cell", Vector3(2.5f, 0.75f, 1), true },
	};
	VolumeSeparatorManager *vs = world.get_broad_phase()->get_volume_separator_manager();
	for (const Case &c : cases) {
		RecordingHandler handler;
		float friction = 1, extra = 0;
		Matrix4 at = translated(c.at.x, c.at.y, c.at.z);
		body.collide_volume(*ball.ptr(), at, &handler, friction, extra);
		EXPECT_EQ(!handler.contacts.empty(), c.touches) << c.name;
		EXPECT_EQ(handler.contacts.size(), separate_every_cell(vs, *ball.ptr(), at).size()) << c.name;
	}
}

TEST_F(MapCollisionTest, EditsCollideAtOnce) {
	make_map(2, 2, 2);
	MapCollision &body = body_in_world();
	IRef<Volume> ball = sphere(0.5f);
	// The ball's lowest point is at 1.9 - 0.5 = 1.4, which is 0.1 below the top of a block on
	// floor 0.
	Matrix4 on_top = translated(1, 1.9f, 1);
	RecordingHandler before;
	float friction = 1, extra = 0;
	body.collide_volume(*ball.ptr(), on_top, &before, friction, extra);
	EXPECT_TRUE(before.contacts.empty());
	Vector3 point, normal;
	EXPECT_FALSE(body.intersect_segment(Vector3(1, 2.9f, 1), Vector3(1, 0.5f, 1), point, normal));

	// Filled after the body was built and queried: the same body must see the edit without being
	// rebuilt or registered again.
	fill(0, 0, 0, THEME_BLOCK);
	RecordingHandler after;
	body.collide_volume(*ball.ptr(), on_top, &after, friction, extra);
	EXPECT_FALSE(after.contacts.empty());
	ASSERT_TRUE(body.intersect_segment(Vector3(1, 2.9f, 1), Vector3(1, 0.5f, 1), point, normal));
	EXPECT_NEAR(point.y, FH, 1e-5f);
	EXPECT_NEAR(normal.y, 1, 1e-5f);
}

TEST_F(MapCollisionTest, AResizedMapIsFiledAtItsNewBoxInTheWorld) {
	make_map(2, 2, 2);
	MapCollision &body = body_in_world();
	// Resized after registration on purpose. The grid grows from 4 to 60 across, and the filled
	// cell lies far outside the box the body was first filed under.
	map->set_map_size(2, 30, 30);
	fill(0, 25, 25, THEME_BLOCK);
	EXPECT_NEAR(body.get_aabb().size.x, 30 * CS, 1e-4f);
	// Found by the world's broad phase only where the body is filed now.
	Vector3 point, normal;
	// 25 * 2 + 1 = 51, the centre of the cell; it serves as both x and z because column and row
	// are equal.
	const float x = 25 * CS + CS / 2;
	EXPECT_EQ(world.intersect_segment(Vector3(x, 2.9f, x), Vector3(x, 0.5f, x), point, normal), &body);
	EXPECT_NEAR(point.y, FH, 1e-5f);
}

TEST_F(MapCollisionTest, MissingPartsAreReportedAndGiveNothing) {
	make_map(1, 2, 2);
	fill(0, 0, 0, THEME_BLOCK);
	IRef<Volume> ball = sphere(0.5f);
	// The middle of the filled block, where a complete body would give contacts, so an empty list
	// really comes from the missing part.
	const Matrix4 in_block = translated(1, 0.75f, 1);
	float friction = 1, extra = 0;
	Vector3 point, normal;
	{
		// Outside any world there is no separator manager.
		MapCollision body(map, data.get());
		RecordingHandler handler;
		ReportCapture reports;
		body.collide_volume(*ball.ptr(), in_block, &handler, friction, extra);
		EXPECT_TRUE(handler.contacts.empty());
		EXPECT_EQ(reports.single(), "Condition ' !vs ' failed.");
	}
	{
		// Opened before the body is built, because construction without a map already reports
		// once. The capture is cleared later, so that single() sees only the report of the
		// collision call.
		ReportCapture reports;
		MapCollision body(IRef<Map>(), data.get());
		EXPECT_EQ(reports.texts().size(), 1u);
		// Registered so that a separator manager exists and the missing map is the condition that
		// fails.
		world.register_body(&body);
		RecordingHandler handler;
		reports.clear();
		body.collide_volume(*ball.ptr(), in_block, &handler, friction, extra);
		EXPECT_TRUE(handler.contacts.empty());
		EXPECT_EQ(reports.single(), "Condition ' !map ' failed.");
		EXPECT_FALSE(body.intersect_segment(Vector3(1, 2, 1), Vector3(1, 0, 1), point, normal));
		EXPECT_EQ(body.get_aabb().size, Vector3());
	}
	{
		// A registry that scripts deleted while the map body still names it.
		MapCollision &body = body_in_world();
		// The map body and the map both still refer to this registry when it is destroyed.
		// TearDown resets the pointer again, which does nothing once it is empty.
		data.reset();
		RecordingHandler handler;
		ReportCapture reports;
		body.collide_volume(*ball.ptr(), in_block, &handler, friction, extra);
		EXPECT_TRUE(handler.contacts.empty());
		EXPECT_FALSE(body.intersect_segment(Vector3(1, 2, 1), Vector3(1, 0, 1), point, normal));
		// One report from the volume query and one from the segment query.
		EXPECT_EQ(reports.texts().size(), 2u);
	}
}

TEST_F(MapCollisionTest, HostileVolumePlacementsCostNoMoreThanTheGrid) {
	make_map(2, 3, 3);
	fill(0, 1, 1, THEME_BLOCK);
	MapCollision &body = body_in_world();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	IRef<Volume> huge = sphere(1e30f);
	IRef<Volume> ball = sphere(0.5f);
	RecordingHandler handler;
	float friction = 1, extra = 0;
	body.collide_volume(*ball.ptr(), translated(nan, 1, 1), &handler, friction, extra);
	EXPECT_TRUE(handler.contacts.empty());
	// 1e35 is still finite in a float but far outside the range of an int, so a cell index cannot
	// be taken from it directly.
	body.collide_volume(*ball.ptr(), translated(1e35f, -1e35f, 1e35f), &handler, friction, extra);
	EXPECT_TRUE(handler.contacts.empty());
	// Covers every cell: only the grid's cells are visited.
	body.collide_volume(*huge.ptr(), translated(3, 1, 3), &handler, friction, extra);
	// Nothing is claimed about the contacts of the huge sphere; the case passes by the call
	// returning.
	SUCCEED();
}

TEST_F(MapCollisionTest, ARigidSphereComesToRestOnTheMapsFloor) {
	make_map(3, 6, 6);
	for (int c = 0; c < 6; c++) {
		for (int r = 0; r < 6; r++) {
			// Mixes all four orientations. A turned block fills the same box, so the floor stays
			// flat.
			fill(0, c, r, THEME_BLOCK, (c + r) & 3);
		}
	}
	body_in_world();
	RigidBody ball(sphere(0.5f), 1);
	// Above the centre of column 2, row 3, with the ball's lowest point 2 above the floor's top.
	ball.set_transform(translated(5, 4, 7));
	world.register_body(&ball);
	for (int i = 0; i < 600; i++) {
		world.process(DT);
		// The centre must stay above the floor's top at every step, so the ball can never sink by
		// a full radius, not even on impact.
		ASSERT_GT(height(ball), FH) << "step " << i;
	}
	// Resting on the floor's top, one radius up, where it was dropped.
	EXPECT_NEAR(height(ball), FH + 0.5f, 0.02f);
	EXPECT_LE(ball.get_linear_velocity().length(), 0.05f);
	EXPECT_NEAR(ball.get_transform().get_translation().x, 5, 0.05f);
	EXPECT_NEAR(ball.get_transform().get_translation().z, 7, 0.05f);
	// The pair against the map keeps the ball's own friction.
	List<NarrowPair *> *pairs = world.get_broad_phase()->get_narrow_pair_list();
	// Only one pair is expected although the floor has 36 filled cells: the whole map is a single
	// body.
	ASSERT_EQ(pairs->size(), 1);
	EXPECT_EQ((*pairs)[0]->get_friction(), ball.get_friction());
}

TEST_F(MapCollisionTest, WallsStopBodies) {
	// Floor 0 is solid; floor 1 has a wall across the map in column 4 (x from 8 to 10).
	make_map(4, 8, 6);
	for (int c = 0; c < 8; c++) {
		for (int r = 0; r < 6; r++) {
			fill(0, c, r, THEME_BLOCK);
		}
	}
	// The wall is two floors high, y 1.5 to 4.5, so a ball that hops on impact does not simply
	// clear it.
	for (int r = 0; r < 6; r++) {
		fill(1, 4, r, THEME_BLOCK);
		fill(2, 4, r, THEME_BLOCK);
	}
	body_in_world();
	struct Case {
		const char *name;
		float speed;
	};
	// At 60 steps a second the ball moves about 0.07 or 0.67 per step; the fast one covers more
	// than its radius in a step, though less than the wall's thickness of 2.
	const Case cases[] = { { "rolling", 4 }, { "fast", 40 } };
	for (const Case &c : cases) {
		RigidBody ball(sphere(0.5f), 1);
		ball.set_transform(translated(3, FH + 0.55f, 5));
		ball.set_linear_velocity(Vector3(c.speed, 0, 0));
		world.register_body(&ball);
		float furthest = 0;
		for (int i = 0; i < 240; i++) {
			world.process(DT);
			furthest = std::max(furthest, ball.get_transform().get_translation().x);
		}
		// The wall's face is at x = 8, so the centre may reach 7.5, with 0.05 allowed for
		// penetration.
		EXPECT_LE(furthest, 8 - 0.5f + 0.05f) << c.name;
		// Without this, a ball that stopped early on the floor would pass as stopped by the wall.
		EXPECT_GT(furthest, 7) << c.name << ": it reached the wall";
		EXPECT_GT(height(ball), FH) << c.name;
		// The ball lives only for this round of the loop, so it must leave the world before it is
		// destroyed, and the next round starts without it.
		world.remove_body(&ball);
	}
}

TEST_F(MapCollisionTest, AFastBodyInsideTheGridDoesNotPassThroughTheFloor) {
	// Eight floors make the grid 12 high, so the ball starts inside it at y = 10.
	make_map(8, 4, 4);
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			fill(0, c, r, THEME_BLOCK);
		}
	}
	body_in_world();
	RigidBody ball(sphere(0.25f), 1);
	ball.set_transform(translated(3, 10, 5));
	// 300 / 60 = 5 per step, more than three times the floor's thickness of 1.5. Moved by position
	// alone, the ball would go from 10 to 5 to 0 to -5.
	ball.set_linear_velocity(Vector3(0, -300, 0));
	world.register_body(&ball);
	for (int i = 0; i < 120; i++) {
		world.process(DT);
		// Allows the centre to dip at most one radius below the floor's top, to y = 1.25; the
		// unchecked second step, at about 0, would already fail.
		ASSERT_GT(height(ball), FH - 0.25f) << "step " << i;
	}
}

} // namespace
