// Octree: growth, storage levels, pruning, and the three queries against brute-force scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/fake_time.h"
#include "support/test_support.h"
#include "types/container_test_helpers.h"
#include "types/math/octree.h"
#include "types/performance_metrics.h"
#include "types/string/rstring.h"

using test_support::ReportCapture;

namespace {

struct Body {
	int id = -1;
};

typedef Octree<Body> BodyTree;
typedef BodyTree::Element BodyElement;
typedef BodyTree::Octant Octant;

// Reaches the protected counter, as only a test needs to.
class PassTree : public BodyTree {
public:
	void set_pass(uint32_t p_pass) { pass = p_pass; }
};

BodyElement *make_element(int p_id, const Rect3 &p_box) {
	BodyElement *e = memnew(BodyElement);
	if (!e) {
		return nullptr; // a test that refuses allocations
	}
	e->id = p_id;
	e->aabb = p_box;
	return e;
}

// Takes the elements out of the tree and frees them.
void remove_and_free(BodyTree &p_tree, std::initializer_list<BodyElement *> p_elements) {
	for (BodyElement *e : p_elements) {
		p_tree.remove_element(e);
		memdelete(e);
	}
}

Rect3 box(float x, float y, float z, float sx, float sy, float sz) {
	return Rect3(Vector3(x, y, z), Vector3(sx, sy, sz));
}

// The frustum of a camera at p_eye looking at p_target.
ConvexGroup frustum_between(real_t p_fov, real_t p_aspect, real_t p_near, real_t p_far, const Vector3 &p_eye, const Vector3 &p_target) {
	Matrix4 projection;
	projection.set_projection(p_fov, p_aspect, p_near, p_far);
	Matrix4 camera;
	camera.set_lookat(p_eye, p_target, Vector3(0, 1, 0));
	ConvexGroup frustum;
	frustum.create_from_projection(projection * camera.inverse());
	return frustum;
}

// A world of random boxes: its name, how far boxes lie from the origin and
// how large they are.
struct WorldScale {
	const char *name;
	float spread;
	float size;
};

// Every octant, depth first.
void collect_octants(const Octant *p_octant, std::vector<const Octant *> &r_out) {
	if (!p_octant) {
		return;
	}
	r_out.push_back(p_octant);
	for (int i = 0; i < 8; i++) {
		collect_octants(p_octant->children[i], r_out);
	}
}

std::vector<const Octant *> octants_of(const BodyTree &p_tree) {
	std::vector<const Octant *> out;
	collect_octants(p_tree.get_root(), out);
	return out;
}

// The octants storing the element, as its owner list says.
std::vector<const Octant *> owners_of(BodyElement *p_e) {
	std::vector<const Octant *> out;
	for (auto *it = p_e->octant_owners.begin(); it; it = it->next()) {
		out.push_back(it->get().octant);
	}
	return out;
}

// The structure's promises: cells only while they store or have children,
// children halving their parent, elements where their owner lists say.
::testing::AssertionResult tree_is_sound(const BodyTree &p_tree) {
	for (const Octant *o : octants_of(p_tree)) {
		bool has_child = false;
		for (int i = 0; i < 8; i++) {
			const Octant *c = o->children[i];
			if (!c) {
				continue;
			}
			has_child = true;
			if (c->parent != o) {
				return ::testing::AssertionFailure() << "child with a wrong parent";
			}
			if (!o->aabb.contains(c->aabb) || c->aabb.size.x != o->aabb.size.x * 0.5f) {
				return ::testing::AssertionFailure() << "child box outside its parent or not half its size";
			}
			Rect3 computed(o->aabb.pos + Vector3(i & 1 ? o->aabb.size.x * 0.5f : 0, i & 2 ? o->aabb.size.y * 0.5f : 0,
												 i & 4 ? o->aabb.size.z * 0.5f : 0),
					o->aabb.size * 0.5f);
			if ((computed != c->aabb) != ((o->irregular_children >> i) & 1)) {
				return ::testing::AssertionFailure() << "child " << i << " marked irregular wrongly";
			}
		}
		if (!has_child && o->elements.empty()) {
			return ::testing::AssertionFailure() << "empty octant left in the tree";
		}
		for (auto *it = o->elements.begin(); it; it = it->next()) {
			BodyElement *e = it->get();
			bool listed = false;
			for (auto *ow = e->octant_owners.begin(); ow; ow = ow->next()) {
				listed = listed || (ow->get().octant == o && ow->get().list_entry == it);
			}
			if (!listed) {
				return ::testing::AssertionFailure() << "element " << e->id << " stored without its owner entry";
			}
			if (!o->aabb.intersects(e->aabb)) {
				return ::testing::AssertionFailure() << "element " << e->id << " stored in an octant it does not touch";
			}
		}
	}
	return ::testing::AssertionSuccess();
}

// A tree that files every move from the root, as if no filing were ever
// known to stay or to be local: the model the octree's moves must match.
class FromRootTree : public BodyTree {
public:
	void move_from_root(Body *p_object, const Rect3 &p_aabb) {
		next_epoch_for_model();
		inexact_octants++; // no cell counts as tiling exactly: no local filing
		move(p_object, p_aabb);
		inexact_octants--;
	}

private:
	void next_epoch_for_model() { next_epoch(); }
};

// Both trees alike, depth first: each cell's box, its elements' ids in list
// order and its children by index.
::testing::AssertionResult same_cells(const Octant *p_a, const Octant *p_b) {
	if (!p_a || !p_b) {
		return p_a == p_b ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "a cell on one side only";
	}
	if (p_a->aabb != p_b->aabb) {
		return ::testing::AssertionFailure() << "cell " << String(p_a->aabb).utf8().get_data() << " against "
											 << String(p_b->aabb).utf8().get_data();
	}
	const auto *ea = p_a->elements.begin();
	const auto *eb = p_b->elements.begin();
	for (; ea && eb; ea = ea->next(), eb = eb->next()) {
		if (ea->get()->id != eb->get()->id) {
			return ::testing::AssertionFailure() << "cell " << String(p_a->aabb).utf8().get_data() << " lists element "
												 << ea->get()->id << " where the other lists " << eb->get()->id;
		}
	}
	if (ea || eb) {
		return ::testing::AssertionFailure() << "cell " << String(p_a->aabb).utf8().get_data() << " holds another number of elements";
	}
	for (int i = 0; i < 8; i++) {
		::testing::AssertionResult r = same_cells(p_a->children[i], p_b->children[i]);
		if (!r) {
			return r;
		}
	}
	return ::testing::AssertionSuccess();
}

// The element's cells, by box, in owner order.
std::vector<Rect3> owner_boxes(BodyElement *p_e) {
	std::vector<Rect3> out;
	for (auto *it = p_e->octant_owners.begin(); it; it = it->next()) {
		out.push_back(it->get().octant->aabb);
	}
	return out;
}

std::vector<int> id_sequence(Body **p_result, int p_count) {
	std::vector<int> out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(p_result[i]->id);
	}
	return out;
}

std::set<int> ids(Body **p_result, int p_count) {
	std::set<int> out;
	for (int i = 0; i < p_count; i++) {
		out.insert(p_result[i]->id);
	}
	return out;
}

bool overlaps(const Rect3 &a, const Rect3 &b) {
	return b.pos.x <= a.pos.x + a.size.x && a.pos.x <= b.pos.x + b.size.x && b.pos.y <= a.pos.y + a.size.y &&
			a.pos.y <= b.pos.y + b.size.y && b.pos.z <= a.pos.z + a.size.z && a.pos.z <= b.pos.z + b.size.z;
}

// The eight corners of a frustum group: near and far, left and right, top and bottom.
bool frustum_corners(const ConvexGroup &p_group, Vector3 r_corners[8]) {
	int k = 0;
	for (int depth : { ConvexGroup::PLANE_NEAR, ConvexGroup::PLANE_FAR }) {
		for (int side : { ConvexGroup::PLANE_LEFT, ConvexGroup::PLANE_RIGHT }) {
			for (int height : { ConvexGroup::PLANE_TOP, ConvexGroup::PLANE_BOTTOM }) {
				if (!p_group.get(depth).get_intersection_with_planes(p_group.get(side), p_group.get(height), &r_corners[k++])) {
					return false;
				}
			}
		}
	}
	return true;
}

// An exact separating-axis test of a box against the convex hull of eight
// points, in double precision with a small margin: true only when the two
// certainly do not meet.
bool separated(const Vector3 p_hull[8], const Rect3 &p_box) {
	std::vector<std::array<double, 3> > axes = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
	for (int i = 0; i < 8; i++) {
		for (int j = i + 1; j < 8; j++) {
			double d[3] = { (double)p_hull[j].x - p_hull[i].x, (double)p_hull[j].y - p_hull[i].y, (double)p_hull[j].z - p_hull[i].z };
			for (int k = j + 1; k < 8; k++) {
				// Face normals of the hull are among the normals of corner triples.
				double e[3] = { (double)p_hull[k].x - p_hull[i].x, (double)p_hull[k].y - p_hull[i].y, (double)p_hull[k].z - p_hull[i].z };
				axes.push_back({ d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0] });
			}
			axes.push_back({ 0, -d[2], d[1] });
			axes.push_back({ d[2], 0, -d[0] });
			axes.push_back({ -d[1], d[0], 0 });
		}
	}
	for (const auto &a : axes) {
		double len = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
		if (len < 1e-9) {
			continue;
		}
		double hull_lo = 1e300, hull_hi = -1e300, box_lo = 1e300, box_hi = -1e300;
		for (int i = 0; i < 8; i++) {
			double v = (a[0] * p_hull[i].x + a[1] * p_hull[i].y + a[2] * p_hull[i].z) / len;
			hull_lo = fmin(hull_lo, v);
			hull_hi = fmax(hull_hi, v);
			Vector3 c = p_box.get_corner(i & 1, (i >> 1) & 1, (i >> 2) & 1);
			double w = (a[0] * c.x + a[1] * c.y + a[2] * c.z) / len;
			box_lo = fmin(box_lo, w);
			box_hi = fmax(box_hi, w);
		}
		if (hull_hi + 1e-2 < box_lo || box_hi + 1e-2 < hull_lo) {
			return true;
		}
	}
	return false;
}

// Random draws over a world of boxes: positions within the spread, sizes
// between the two given, unit steps and a choice among 100 kinds of change.
struct WorldDraws {
	std::mt19937 rng;
	std::uniform_real_distribution<float> pos;
	std::uniform_real_distribution<float> size;
	std::uniform_real_distribution<float> unit{ -1, 1 };
	std::uniform_int_distribution<int> kind{ 0, 99 };

	WorldDraws(unsigned p_seed, float p_spread, float p_smallest, float p_largest) :
			rng(p_seed), pos(-p_spread, p_spread), size(p_smallest, p_largest) {}
	Rect3 any_box() { return box(pos(rng), pos(rng), pos(rng), size(rng), size(rng), size(rng)); }
	Vector3 any_point() { return Vector3(pos(rng), pos(rng), pos(rng)); }
	Vector3 any_size() { return Vector3(size(rng), size(rng), size(rng)); }
	Vector3 any_step() { return Vector3(unit(rng), unit(rng), unit(rng)); }
};

// A random population with a few large, flat, grid-aligned and empty boxes.
class Population {
public:
	std::mt19937 rng;
	std::vector<BodyElement *> elements;
	BodyTree tree;

	explicit Population(unsigned p_seed) :
			rng(p_seed) {}
	~Population() {
		for (BodyElement *e : elements) {
			tree.remove_element(e);
			memdelete(e);
		}
	}

	Rect3 random_box() {
		std::uniform_real_distribution<float> pos(-200, 200);
		std::uniform_real_distribution<float> size(0.05f, 8);
		std::uniform_int_distribution<int> kind(0, 19);
		switch (kind(rng)) {
			case 0: // large
				return box(pos(rng), pos(rng), pos(rng), size(rng) * 20, size(rng) * 20, size(rng) * 20);
			case 1: // empty area
				return box(pos(rng), pos(rng), pos(rng), size(rng), 0, size(rng));
			case 2: // on integer boundaries
				return box(std::floor(pos(rng)), std::floor(pos(rng)), std::floor(pos(rng)), 1, 2, 1);
			default:
				return box(pos(rng), pos(rng), pos(rng), size(rng), size(rng), size(rng));
		}
	}

	void add(int p_count) {
		for (int i = 0; i < p_count; i++) {
			BodyElement *e = make_element((int)elements.size(), random_box());
			elements.push_back(e);
			tree.add_element(e);
		}
	}
};

} // namespace

TEST(Octree, EmptyTreeAnswersNothingAndKeepsItsPass) {
	BodyTree tree;
	Body *result[4];
	EXPECT_EQ(tree.cull_AABB(box(-10, -10, -10, 20, 20, 20), result, 4), 0);
	EXPECT_EQ(tree.cull_segment(Vector3(-10, 0, 0), Vector3(10, 0, 0), result, 4), 0);
	EXPECT_EQ(tree.cull_convex(ConvexGroup(), result, 4), 0);
	EXPECT_EQ(tree.get_pass(), 0u);
	EXPECT_EQ(tree.get_root(), nullptr);
}

TEST(Octree, FirstElementGrowsTheRootAroundTheOrigin) {
	struct Case {
		Rect3 element;
		Rect3 root;
	};
	// The unit cube doubles to [-1, 1], [-1, 3], [-5, 3], [-5, 11] and so on.
	const Case cases[] = {
		{ box(0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f), box(0, 0, 0, 1, 1, 1) },
		{ box(-0.5f, 0, 0, 0.5f, 0.5f, 0.5f), box(-1, -1, -1, 2, 2, 2) },
		{ box(2, 2, 2, 0.5f, 0.5f, 0.5f), box(-1, -1, -1, 4, 4, 4) },
		{ box(-4, 0, 0, 1, 1, 1), box(-5, -5, -5, 8, 8, 8) },
		{ box(10, 10, 10, 1, 1, 1), box(-5, -5, -5, 16, 16, 16) },
	};
	for (const Case &c : cases) {
		BodyTree tree;
		BodyElement *e = make_element(1, c.element);
		tree.add_element(e);
		ASSERT_NE(tree.get_root(), nullptr);
		EXPECT_EQ(tree.get_root()->aabb, c.root) << String(c.element).utf8().get_data();
		remove_and_free(tree, { e });
	}
}

TEST(Octree, ElementOnOctantBoundariesIsStoredInEveryOctantItTouches) {
	BodyTree tree;
	BodyElement *e = make_element(1, box(10, 10, 10, 1, 1, 1));
	tree.add_element(e);
	std::vector<const Octant *> owners = owners_of(e);
	ASSERT_EQ(owners.size(), 8u);
	std::set<std::vector<float> > cells;
	for (const Octant *o : owners) {
		EXPECT_EQ(o->aabb.size, Vector3(1, 1, 1));
		EXPECT_TRUE(o->aabb.pos.x == 9 || o->aabb.pos.x == 10);
		EXPECT_TRUE(o->aabb.pos.y == 9 || o->aabb.pos.y == 10);
		EXPECT_TRUE(o->aabb.pos.z == 9 || o->aabb.pos.z == 10);
		cells.insert({ o->aabb.pos.x, o->aabb.pos.y, o->aabb.pos.z });
	}
	EXPECT_EQ(cells.size(), 8u);
	EXPECT_TRUE(tree_is_sound(tree));

	Body *result[16];
	ASSERT_EQ(tree.cull_AABB(box(0, 0, 0, 20, 20, 20), result, 16), 1);
	EXPECT_EQ(result[0], static_cast<Body *>(e));
	remove_and_free(tree, { e });
}

TEST(Octree, LargeElementStaysInTheRoot) {
	BodyTree tree;
	BodyElement *small = make_element(1, box(10, 10, 10, 1, 1, 1));
	BodyElement *large = make_element(2, box(0, 0, 0, 9, 1, 1));
	tree.add_element(small);
	tree.add_element(large);
	EXPECT_EQ(tree.get_root()->aabb.size.x, 16);
	std::vector<const Octant *> owners = owners_of(large);
	ASSERT_EQ(owners.size(), 1u);
	EXPECT_EQ(owners[0], tree.get_root());
	remove_and_free(tree, { small, large });
}

// An element descends while its octant's side times 0.5 is at least its own
// longest side, and is stored in every octant of the level where that stops.
TEST(Octree, ElementsAreStoredAtTheLevelWhereDescentStops) {
	struct Case {
		float longest;
		float cell_side;
		size_t cells;
	};
	// In the root [-5, 11] that the element at (10, 10, 10) grows.
	const Case cases[] = {
		{ 9, 16, 1 }, // more than half the root: the root itself
		{ 8.001f, 16, 1 },
		{ 8, 8, 2 }, // exactly half: one level down, on both sides of x = 3
		{ 4, 4, 2 }, // on both sides of x = 3 again
		{ 3.9f, 4, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.longest);
		BodyTree tree;
		BodyElement *anchor = make_element(1, box(10, 10, 10, 1, 1, 1));
		BodyElement *e = make_element(2, box(0.5f, 0.5f, 0.5f, c.longest, 0.1f, 0.1f));
		tree.add_element(anchor);
		tree.add_element(e);
		ASSERT_EQ(tree.get_root()->aabb, box(-5, -5, -5, 16, 16, 16));
		std::vector<Rect3> cells = owner_boxes(e);
		EXPECT_EQ(cells.size(), c.cells);
		for (const Rect3 &cell : cells) {
			EXPECT_EQ(cell.size, Vector3(c.cell_side, c.cell_side, c.cell_side));
		}
		remove_and_free(tree, { anchor, e });
	}
}

// A size of 0 (or less) on any one axis keeps an element out of the tree.
TEST(Octree, NoSizeOnAnyOneAxisIsNeverStoredOrReported) {
	const Rect3 flat[] = {
		box(1, 1, 1, 0, 2, 2),
		box(1, 1, 1, 2, 0, 2),
		box(1, 1, 1, 2, 2, 0),
		box(1, 1, 1, 2, -1, 2),
	};
	for (const Rect3 &r : flat) {
		SCOPED_TRACE(String(r).utf8().get_data());
		BodyTree tree;
		BodyElement *solid = make_element(1, box(0, 0, 0, 4, 4, 4));
		BodyElement *e = make_element(2, r);
		tree.add_element(solid);
		tree.add_element(e);
		EXPECT_TRUE(e->octant_owners.empty());
		Body *result[4];
		EXPECT_EQ(id_sequence(result, tree.cull_AABB(box(-10, -10, -10, 20, 20, 20), result, 4)), std::vector<int>{ 1 });
		EXPECT_EQ(id_sequence(result, tree.cull_segment(Vector3(-10, 2, 2), Vector3(10, 2, 2), result, 4)), std::vector<int>{ 1 });
		EXPECT_EQ(id_sequence(result, tree.cull_convex(ConvexGroup(), result, 4)), std::vector<int>{ 1 });
		// Moved to a box with area, it is filed; moved back, it leaves again.
		tree.move(e, box(1, 1, 1, 1, 1, 1));
		EXPECT_FALSE(e->octant_owners.empty());
		tree.move(e, r);
		EXPECT_TRUE(e->octant_owners.empty());
		EXPECT_EQ(tree.cull_AABB(box(-10, -10, -10, 20, 20, 20), result, 4), 1);
		remove_and_free(tree, { solid, e });
		EXPECT_EQ(tree.get_root(), nullptr);
	}
}

TEST(Octree, EmptyAreaElementsAreNeverStored) {
	BodyTree tree;
	BodyElement *flat = make_element(1, box(1, 1, 1, 2, 0, 2));
	tree.add_element(flat);
	EXPECT_EQ(tree.get_root(), nullptr);
	EXPECT_TRUE(flat->octant_owners.empty());

	BodyElement *solid = make_element(2, box(0, 0, 0, 4, 4, 4));
	tree.add_element(solid);
	Body *result[4];
	EXPECT_EQ(tree.cull_AABB(box(-10, -10, -10, 20, 20, 20), result, 4), 1);

	// Moving to an empty box takes the element out; removing it then does nothing.
	tree.move(solid, box(0, 0, 0, 4, 4, -1));
	EXPECT_TRUE(solid->octant_owners.empty());
	EXPECT_EQ(tree.get_root(), nullptr);
	tree.remove_element(solid);
	tree.remove_element(flat);
	EXPECT_EQ(tree.get_root(), nullptr);
	memdelete(flat);
	memdelete(solid);
}

TEST(Octree, FullResultArrayEndsTheQuery) {
	Population p(5);
	p.add(200);
	Body *result[300];
	int all = p.tree.cull_AABB(box(-1000, -1000, -1000, 2000, 2000, 2000), result, 300);
	EXPECT_GT(all, 150);
	EXPECT_EQ(p.tree.cull_AABB(box(-1000, -1000, -1000, 2000, 2000, 2000), result, 7), 7);
	EXPECT_LE(p.tree.cull_segment(Vector3(-300, -300, -300), Vector3(300, 300, 300), result, 1), 1);
	EXPECT_EQ(p.tree.cull_convex(ConvexGroup(), result, 13), 13);
	EXPECT_EQ(p.tree.cull_convex(ConvexGroup(), result, 0), 0);
}

TEST(Octree, RemovingTheLastElementEmptiesTheTree) {
	BodyTree tree;
	BodyElement *far_away = make_element(1, box(100, 100, 100, 1, 1, 1));
	BodyElement *near_origin = make_element(2, box(-3, 2, 0, 1, 1, 1));
	tree.add_element(far_away);
	tree.add_element(near_origin);
	tree.remove_element(far_away);
	// The grown root stays while anything is stored.
	ASSERT_NE(tree.get_root(), nullptr);
	EXPECT_GT(tree.get_root()->aabb.size.x, 100);
	EXPECT_TRUE(tree_is_sound(tree));
	tree.remove_element(near_origin);
	EXPECT_EQ(tree.get_root(), nullptr);

	// The next insertion starts again from the unit cube.
	BodyElement *inside_unit = make_element(3, box(0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f));
	tree.add_element(inside_unit);
	EXPECT_EQ(tree.get_root()->aabb, box(0, 0, 0, 1, 1, 1));
	tree.remove_element(inside_unit);
	for (BodyElement *e : { far_away, near_origin, inside_unit }) {
		memdelete(e);
	}
}

TEST(Octree, EachQueryIsANewPass) {
	BodyTree tree;
	BodyElement *e = make_element(1, box(1, 1, 1, 1, 1, 1));
	tree.add_element(e);
	Body *result[2];
	EXPECT_EQ(tree.cull_AABB(box(0, 0, 0, 4, 4, 4), result, 2), 1);
	EXPECT_EQ(tree.cull_AABB(box(0, 0, 0, 4, 4, 4), result, 2), 1);
	EXPECT_EQ(tree.cull_segment(Vector3(0, 1.5f, 1.5f), Vector3(4, 1.5f, 1.5f), result, 2), 1);
	EXPECT_EQ(tree.get_pass(), 3u);
	EXPECT_EQ(e->last_pass, 3u);
	remove_and_free(tree, { e });
}

TEST(Octree, PassCounterWrapsWithoutSkippingElements) {
	PassTree tree;
	BodyElement *old_one = make_element(1, box(1, 1, 1, 1, 1, 1));
	tree.add_element(old_one);
	tree.set_pass(0xFFFFFFFEu);
	Body *result[2];
	EXPECT_EQ(tree.cull_AABB(box(0, 0, 0, 4, 4, 4), result, 2), 1);
	// Marked 0xFFFFFFFF; a new element carries the mark 0 that the wrap would meet.
	BodyElement *new_one = make_element(2, box(2, 2, 2, 1, 1, 1));
	tree.add_element(new_one);
	EXPECT_EQ(tree.cull_AABB(box(0, 0, 0, 4, 4, 4), result, 2), 2);
	EXPECT_EQ(tree.get_pass(), 1u);
	remove_and_free(tree, { old_one, new_one });
}

TEST(Octree, MoveWithinTheSameOctantsKeepsThem) {
	BodyTree tree;
	BodyElement *a = make_element(1, box(10.2f, 10.2f, 10.2f, 0.6f, 0.6f, 0.6f));
	BodyElement *b = make_element(2, box(10.1f, 10.1f, 10.1f, 0.7f, 0.7f, 0.7f));
	tree.add_element(a);
	tree.add_element(b);
	std::vector<const Octant *> before = octants_of(tree);
	std::vector<const Octant *> owners_before = owners_of(a);
	ASSERT_EQ(owners_before.size(), 1u);
	EXPECT_EQ(owners_before[0]->elements.begin()->get(), a);

	tree.move(a, box(10.25f, 10.2f, 10.2f, 0.6f, 0.6f, 0.6f));
	EXPECT_EQ(octants_of(tree), before);
	EXPECT_EQ(owners_of(a), owners_before);
	// Re-filed: now last in its octant's list.
	const Octant *o = owners_before[0];
	EXPECT_EQ(o->elements.begin()->get(), b);
	EXPECT_EQ(o->elements.begin()->next()->get(), a);
	remove_and_free(tree, { a, b });
}

TEST(Octree, MovePrunesLeftOctantsAndGrows) {
	BodyTree tree;
	BodyElement *anchor = make_element(1, box(0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f));
	BodyElement *mover = make_element(2, box(0.6f, 0.6f, 0.6f, 0.05f, 0.05f, 0.05f));
	tree.add_element(anchor);
	tree.add_element(mover);
	size_t with_both = octants_of(tree).size();
	tree.move(mover, box(500, -300, 20, 2, 2, 2));
	EXPECT_TRUE(tree_is_sound(tree));
	EXPECT_TRUE(tree.get_root()->aabb.contains(mover->aabb));
	// Back next to the anchor: the far octants go, the grown root stays.
	tree.move(mover, box(0.6f, 0.6f, 0.6f, 0.05f, 0.05f, 0.05f));
	EXPECT_TRUE(tree_is_sound(tree));
	EXPECT_GT(tree.get_root()->aabb.size.x, 500);
	EXPECT_LT(octants_of(tree).size(), with_both + 20);
	// An element spread over more than sixteen octants moves as well.
	tree.move(mover, box(0.05f, 0.05f, 0.05f, 0.9f, 0.01f, 0.9f));
	EXPECT_TRUE(tree_is_sound(tree));
	tree.move(mover, box(3, 3, 3, 1, 1, 1));
	EXPECT_TRUE(tree_is_sound(tree));
	remove_and_free(tree, { anchor, mover });
	EXPECT_EQ(tree.get_root(), nullptr);
}

TEST(Octree, BoxesNoFiniteRootCanHoldAreRefused) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const Rect3 refused[] = {
		box(nan, 0, 0, 1, 1, 1),
		box(0, 0, 0, 1, nan, 1),
		box(-inf, 0, 0, 1, 1, 1),
		box(0, 0, 0, inf, 1, 1),
		box(3e38f, 0, 0, 1e38f, 1, 1), // its far side overflows
		box(2e38f, 0, 0, 1, 1, 1), // no root of float size reaches it
	};
	for (const Rect3 &r : refused) {
		// Into an empty tree.
		{
			BodyTree tree;
			BodyElement *e = make_element(1, r);
			ReportCapture capture;
			tree.add_element(e);
			EXPECT_EQ(capture.single(), "Condition ' !root ' failed.") << String(r).utf8().get_data();
			EXPECT_EQ(tree.get_root(), nullptr);
			remove_and_free(tree, { e });
		}
		// Into a tree that has a root: it stays as it was.
		BodyTree tree;
		BodyElement *anchor = make_element(1, box(1, 1, 1, 1, 1, 1));
		tree.add_element(anchor);
		const Octant *root = tree.get_root();
		Rect3 root_box = root->aabb;
		BodyElement *e = make_element(2, r);
		{
			ReportCapture capture;
			tree.add_element(e);
			EXPECT_EQ(capture.single(), "Condition ' !root->aabb.contains( e->aabb) ' failed.") << String(r).utf8().get_data();
			ASSERT_EQ(capture.reports().size(), 1u);
			EXPECT_EQ(capture.reports()[0].file, "types/math/octree");
		}
		EXPECT_EQ(tree.get_root(), root);
		EXPECT_EQ(tree.get_root()->aabb, root_box);
		EXPECT_TRUE(e->octant_owners.empty());
		// Moving the anchor there takes it out of the tree, without a hang.
		{
			ReportCapture capture;
			tree.move(anchor, r);
		}
		EXPECT_TRUE(anchor->octant_owners.empty());
		EXPECT_EQ(tree.get_root(), nullptr);
		remove_and_free(tree, { e, anchor });
	}
}

TEST(Octree, TinyElementFarFromTheOriginStopsAtFloatPrecision) {
	BodyTree tree;
	// Far below the float spacing at 1000: halving cells there would repeat
	// their parent's box at every further level.
	BodyElement *tiny = make_element(1, box(1000.3f, 1000.3f, 1000.3f, 1e-9f, 1e-9f, 1e-9f));
	BodyElement *next = make_element(2, box(1000.3f, 1000.3f, 1000.3f, 1e-7f, 1e-7f, 1e-7f));
	tree.add_element(tiny);
	tree.add_element(next);
	EXPECT_LT(octants_of(tree).size(), 200u);
	EXPECT_LE(owners_of(tiny).size(), 8u);
	EXPECT_TRUE(tree_is_sound(tree));
	Body *result[4];
	EXPECT_EQ(ids(result, tree.cull_AABB(box(1000, 1000, 1000, 1, 1, 1), result, 4)), (std::set<int>{ 1, 2 }));
	remove_and_free(tree, { tiny, next });
	EXPECT_EQ(tree.get_root(), nullptr);
}

TEST(Octree, HugeWorldsWhoseGrownRootsRoundStillMatchABruteForceScan) {
	// Roots past 2^24 units no longer land exactly on their old root as the
	// child convention computes it: the adopted child keeps its own box.
	BodyTree tree;
	std::vector<BodyElement *> elements;
	std::mt19937 rng(8);
	std::uniform_real_distribution<float> spread(-4e8f, 4e8f);
	std::uniform_real_distribution<float> size(1, 5e6f);
	for (int i = 0; i < 400; i++) {
		Rect3 r = i == 0 ? box(0.3f, 0.3f, 0.3f, 0.2f, 0.2f, 0.2f) : box(spread(rng), spread(rng), spread(rng), size(rng), size(rng), size(rng));
		elements.push_back(make_element(i, r));
		tree.add_element(elements.back());
	}
	int irregular = 0;
	for (const Octant *o : octants_of(tree)) {
		irregular += o->irregular_children != 0;
	}
	EXPECT_GT(irregular, 0);
	ASSERT_TRUE(tree_is_sound(tree));
	std::vector<Body *> result(elements.size());
	for (int q = 0; q < 200; q++) {
		Rect3 query = q == 0 ? box(0, 0, 0, 1, 1, 1) : box(spread(rng), spread(rng), spread(rng), size(rng) * 20, size(rng) * 20, size(rng) * 20);
		std::set<int> expected;
		for (BodyElement *e : elements) {
			if (overlaps(e->aabb, query)) {
				expected.insert(e->id);
			}
		}
		int n = tree.cull_AABB(query, result.data(), (int)result.size());
		ASSERT_EQ(ids(result.data(), n), expected) << "query " << q;
		ASSERT_EQ((size_t)n, expected.size()) << "query " << q;
	}
	for (BodyElement *e : elements) {
		tree.remove_element(e);
		memdelete(e);
	}
	EXPECT_EQ(tree.get_root(), nullptr);
}

TEST(Octree, QueriesMatchABruteForceScan) {
	Population p(2024);
	p.add(3000);
	std::vector<Body *> result(p.elements.size() + 1);
	std::uniform_real_distribution<float> coord(-220, 220);
	std::uniform_real_distribution<float> extent(0, 60);

	auto check_all = [&](const char *p_phase) {
		ASSERT_TRUE(tree_is_sound(p.tree)) << p_phase;
		for (int q = 0; q < 60; q++) {
			// Box query.
			Rect3 query = box(coord(p.rng), coord(p.rng), coord(p.rng), extent(p.rng), extent(p.rng), extent(p.rng));
			std::set<int> expected;
			for (BodyElement *e : p.elements) {
				if (!e->aabb.is_empty_area() && overlaps(e->aabb, query)) {
					expected.insert(e->id);
				}
			}
			int n = p.tree.cull_AABB(query, result.data(), (int)result.size());
			ASSERT_EQ((size_t)n, expected.size()) << p_phase << " box query " << q << ": an element reported twice or missed";
			ASSERT_EQ(ids(result.data(), n), expected) << p_phase << " box query " << q;

			// Segment query.
			Vector3 from(coord(p.rng), coord(p.rng), coord(p.rng));
			Vector3 to(coord(p.rng), coord(p.rng), coord(p.rng));
			expected.clear();
			for (BodyElement *e : p.elements) {
				if (!e->aabb.is_empty_area() && e->aabb.intersect_segment(from, to)) {
					expected.insert(e->id);
				}
			}
			n = p.tree.cull_segment(from, to, result.data(), (int)result.size());
			ASSERT_EQ((size_t)n, expected.size()) << p_phase << " segment query " << q;
			ASSERT_EQ(ids(result.data(), n), expected) << p_phase << " segment query " << q;

			// Frustum query from a camera somewhere in the population.
			real_t far = 50 + extent(p.rng) * 4;
			real_t fov = 40 + extent(p.rng);
			ConvexGroup frustum = frustum_between(fov, 1.3f, 1, far, from, to);
			expected.clear();
			for (BodyElement *e : p.elements) {
				if (!e->aabb.is_empty_area() && frustum.intersects_with_aabb(e->aabb)) {
					expected.insert(e->id);
				}
			}
			n = p.tree.cull_convex(frustum, result.data(), (int)result.size());
			// The per-element test is conservative: an element across two cells,
			// each wholly beyond a different plane, passes it although it lies
			// outside the frustum, and the tree rightly drops it. Every element
			// the tree does not report must then really be outside.
			std::set<int> got = ids(result.data(), n);
			ASSERT_EQ((size_t)n, got.size()) << p_phase << " frustum query " << q << ": an element reported twice";
			Vector3 corners[8];
			ASSERT_TRUE(frustum_corners(frustum, corners));
			for (int id : got) {
				ASSERT_TRUE(expected.count(id)) << p_phase << " frustum query " << q << ": element " << id;
			}
			int dropped = 0;
			for (BodyElement *e : p.elements) {
				if (expected.count(e->id) && !got.count(e->id)) {
					ASSERT_TRUE(separated(corners, e->aabb)) << p_phase << " frustum query " << q << ": missed element " << e->id;
					dropped++;
				}
			}
			ASSERT_LE(dropped, 3) << p_phase << " frustum query " << q;
		}
	};

	check_all("after insertion");

	// Move every element: most a little, some far, some to an empty box.
	std::uniform_real_distribution<float> nudge(-3, 3);
	std::uniform_int_distribution<int> kind(0, 9);
	for (BodyElement *e : p.elements) {
		int k = kind(p.rng);
		Rect3 target;
		if (k == 0) {
			target = p.random_box();
		} else if (k == 1) {
			target = box(coord(p.rng), 0, 0, 1, 0, 1);
		} else {
			target = e->aabb;
			target.pos += Vector3(nudge(p.rng), nudge(p.rng), nudge(p.rng));
		}
		p.tree.move(e, target);
	}
	check_all("after moves");

	// Remove every other element (freeing them), then add some more.
	std::vector<BodyElement *> kept;
	for (size_t i = 0; i < p.elements.size(); i++) {
		if (i % 2) {
			p.tree.remove_element(p.elements[i]);
			memdelete(p.elements[i]);
		} else {
			kept.push_back(p.elements[i]);
		}
	}
	p.elements = kept;
	for (size_t i = 0; i < p.elements.size(); i++) {
		p.elements[i]->id = (int)i;
	}
	p.add(500);
	check_all("after removals");
}

TEST(Octree, QueriesAllocateNothing) {
	Population p(77);
	p.add(500);
	Body *result[1000];
	ConvexGroup frustum;
	Matrix4 projection;
	projection.set_projection(60, 1, 1, 300);
	frustum.create_from_projection(projection);
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	EXPECT_GT(p.tree.cull_AABB(box(-100, -100, -100, 200, 200, 200), result, 1000), 0);
	EXPECT_GT(p.tree.cull_segment(Vector3(-300, 0, 0), Vector3(300, 0, 0), result, 1000), 0);
	EXPECT_GT(p.tree.cull_convex(frustum, result, 1000), 0);
	EXPECT_EQ(pool.allocs, 0);
	EXPECT_EQ(pool.reallocs, 0);
	EXPECT_EQ(pool.frees, 0);
}

TEST(Octree, OutOfMemoryLeavesASoundTree) {
	Population p(31);
	p.add(50);
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	for (int pass = 0; pass < 12; pass++) {
		// Refuse a few allocations somewhere inside an insertion or a move.
		pool.reset();
		pool.pass_allocs = pass;
		pool.fail_allocs = 3;
		{
			ReportCapture capture;
			BodyElement *e = make_element((int)p.elements.size(), p.random_box());
			if (!e) {
				continue;
			}
			p.elements.push_back(e);
			p.tree.add_element(e);
			p.tree.move(p.elements[pass], box(-600.0f + pass, 400, 0, 3, 3, 3));
		}
		ASSERT_TRUE(tree_is_sound(p.tree)) << "pass " << pass;
	}
	pool.reset();
}

TEST(Octree, MoveIsTimedAsTheOctreeMoveArea) {
	// Every reading one microsecond after the last.
	test_support::FakeTime clock(1);
	const String area = "octree_move";
	BodyTree tree;
	BodyElement *a = make_element(1, box(1, 1, 1, 1, 1, 1));
	BodyElement *b = make_element(2, box(3, 3, 3, 1, 1, 1));
	tree.add_element(a);
	tree.add_element(b);
	PerformanceMetrics::create_area(PerformanceMetrics::SECTION_PROCESS, area);
	PerformanceMetrics::begin_section_frame(PerformanceMetrics::SECTION_PROCESS);
	// Each move reads the clock at its start and its end: one microsecond each,
	// whichever way it files the element.
	const Rect3 targets[] = {
		box(1.01f, 1, 1, 1, 1, 1), // the same cells
		box(40, 1, 1, 1, 1, 1), // far: the root grows
		box(40, 1, 1, 0, 1, 1), // out of the tree
		box(2, 2, 2, 0.1f, 0.1f, 0.1f), // back in, smaller
	};
	for (const Rect3 &r : targets) {
		tree.move(a, r);
	}
	PerformanceMetrics::end_section_frame(PerformanceMetrics::SECTION_PROCESS);
	ReportCapture capture;
	EXPECT_EQ(PerformanceMetrics::get_area_frame_time(PerformanceMetrics::SECTION_PROCESS, area), 4u);
	EXPECT_EQ(PerformanceMetrics::get_area_max(PerformanceMetrics::SECTION_PROCESS, area), 4u);
	EXPECT_TRUE(capture.texts().empty());
	remove_and_free(tree, { a, b });
}

TEST(Octree, CollectorsFromTheRootMatchABruteForceScanWithinTheCallersPass) {
	Population p(404);
	p.add(1500);
	std::vector<Body *> result(p.elements.size() * 2);
	std::vector<Body *> query_result(p.elements.size());
	std::uniform_real_distribution<float> coord(-220, 220);
	std::uniform_real_distribution<float> extent(0, 80);
	for (int q = 0; q < 40; q++) {
		Rect3 first = box(coord(p.rng), coord(p.rng), coord(p.rng), extent(p.rng), extent(p.rng), extent(p.rng));
		Rect3 second = box(coord(p.rng), coord(p.rng), coord(p.rng), extent(p.rng), extent(p.rng), extent(p.rng));
		Vector3 from(coord(p.rng), coord(p.rng), coord(p.rng));
		Vector3 to(coord(p.rng), coord(p.rng), coord(p.rng));
		std::set<int> in_first, in_second, crossed;
		for (BodyElement *e : p.elements) {
			if (e->aabb.is_empty_area()) {
				continue;
			}
			if (overlaps(e->aabb, first)) {
				in_first.insert(e->id);
			}
			if (overlaps(e->aabb, second)) {
				in_second.insert(e->id);
			}
			if (e->aabb.intersect_segment(from, to)) {
				crossed.insert(e->id);
			}
		}

		// One pass, one collector: what the query gives, in the same order.
		uint32_t pass = p.tree.start_pass();
		EXPECT_EQ(p.tree.get_pass(), pass);
		int count = 0;
		p.tree.cull_AABB(p.tree.get_root(), first, result.data(), &count, (int)result.size());
		ASSERT_EQ(ids(result.data(), count), in_first) << "box " << q;
		ASSERT_EQ((size_t)count, in_first.size()) << "box " << q;
		std::vector<int> collected = id_sequence(result.data(), count);
		int n = p.tree.cull_AABB(first, query_result.data(), (int)query_result.size());
		EXPECT_EQ(id_sequence(query_result.data(), n), collected) << "box " << q;

		// Two collectors in one pass add after what is there, and never an
		// element the pass has examined already (whether it was taken or not).
		p.tree.start_pass();
		count = 0;
		p.tree.cull_AABB(p.tree.get_root(), first, result.data(), &count, (int)result.size());
		int after_first = count;
		p.tree.cull_AABB(p.tree.get_root(), second, result.data(), &count, (int)result.size());
		EXPECT_EQ(ids(result.data(), after_first), in_first) << "boxes " << q;
		std::set<int> added = ids(result.data() + after_first, count - after_first);
		ASSERT_EQ(added.size(), (size_t)(count - after_first)) << "boxes " << q << ": an element reported twice";
		for (int id : added) {
			EXPECT_TRUE(in_second.count(id) && !in_first.count(id)) << "boxes " << q << ": element " << id;
		}

		// The segment collector, stopping at the caller's maximum.
		p.tree.start_pass();
		count = 0;
		p.tree.cull_segment(p.tree.get_root(), from, to, result.data(), &count, (int)result.size());
		ASSERT_EQ(ids(result.data(), count), crossed) << "segment " << q;
		ASSERT_EQ((size_t)count, crossed.size()) << "segment " << q;
		int limit = (int)crossed.size() / 2;
		p.tree.start_pass();
		count = 0;
		p.tree.cull_segment(p.tree.get_root(), from, to, result.data(), &count, limit);
		EXPECT_EQ(count, limit) << "segment " << q;
		for (int id : ids(result.data(), count)) {
			EXPECT_TRUE(crossed.count(id)) << "segment " << q << ": element " << id;
		}
		// A count already at the maximum adds nothing.
		p.tree.cull_AABB(p.tree.get_root(), first, result.data(), &count, limit);
		EXPECT_EQ(count, limit) << "segment " << q;
	}
	ReportCapture capture;
	int count = 0;
	p.tree.cull_AABB(nullptr, box(0, 0, 0, 1, 1, 1), result.data(), &count, 4);
	EXPECT_EQ(capture.single(), "Condition ' !p_octant ' failed.");
	EXPECT_EQ(count, 0);
}

TEST(Octree, AMoveWithinTheSameCellsAllocatesAndFreesNothing) {
	BodyTree tree;
	BodyElement *a = make_element(1, box(10.2f, 10.2f, 10.2f, 0.6f, 0.6f, 0.6f));
	BodyElement *b = make_element(2, box(10.1f, 10.1f, 10.1f, 0.7f, 0.7f, 0.7f));
	BodyElement *c = make_element(3, box(9.8f, 9.8f, 9.8f, 0.6f, 0.6f, 0.6f)); // on boundaries: eight cells
	for (BodyElement *e : { a, b, c }) {
		tree.add_element(e);
	}
	// The first move makes the timing area; the metrics keep it from then on.
	tree.move(b, b->aabb);
	std::vector<const Octant *> before = octants_of(tree);
	std::vector<const Octant *> c_owners = owners_of(c);
	ASSERT_EQ(c_owners.size(), 8u);
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	tree.move(a, box(10.25f, 10.2f, 10.2f, 0.6f, 0.6f, 0.6f));
	tree.move(c, box(9.75f, 9.85f, 9.8f, 0.5f, 0.6f, 0.55f));
	tree.move(c, box(9.8f, 9.8f, 9.8f, 0.6f, 0.6f, 0.6f));
	EXPECT_EQ(pool.allocs, 0);
	EXPECT_EQ(pool.frees, 0);
	EXPECT_EQ(octants_of(tree), before);
	EXPECT_EQ(owners_of(c), c_owners);
	for (const Octant *o : c_owners) {
		const auto *last = o->elements.begin();
		while (last->next()) {
			last = last->next();
		}
		EXPECT_EQ(last->get(), c) << "the moved element comes last in each of its cells";
	}
	EXPECT_TRUE(tree_is_sound(tree));
	remove_and_free(tree, { a, b, c });
}

// Many rounds of moves of every kind on two trees from one population: the
// octree's own moves and moves that always file from the root. The two must
// agree on every cell, every list order and every query answer, and the
// answers must be the brute-force ones.
TEST(Octree, ManyMovesLeaveWhatFilingFromTheRootLeaves) {
	const WorldScale worlds[] = {
		{ "scene", 200, 8 },
		{ "far from the origin, tiny", 1e5f, 0.02f }, // cells past float precision
		{ "huge", 4e8f, 5e6f }, // grown roots whose boxes round
	};
	for (const WorldScale &w : worlds) {
		SCOPED_TRACE(w.name);
		WorldDraws draws(99, w.spread, w.size * 0.05f, w.size);
		std::mt19937 &rng = draws.rng;
		auto &pos = draws.pos;
		auto &size = draws.size;
		auto &unit = draws.unit;
		auto &kind = draws.kind;
		const int count = 800;
		BodyTree tree;
		FromRootTree model;
		std::vector<BodyElement *> mine, theirs;
		for (int i = 0; i < count; i++) {
			Rect3 r = draws.any_box();
			mine.push_back(make_element(i, r));
			theirs.push_back(make_element(i, r));
			tree.add_element(mine.back());
			model.add_element(theirs.back());
		}
		std::vector<Body *> result(count), model_result(count);
		for (int round = 0; round < 25; round++) {
			for (int i = 0; i < count; i++) {
				int k = kind(rng);
				Rect3 r = mine[i]->aabb;
				if (r.is_empty_area() || k < 3) {
					r = draws.any_box(); // anywhere
				} else if (k < 5) {
					r.size.y = 0; // out of the tree
				} else if (k < 7) {
					r.pos = Vector3(pos(rng), pos(rng), pos(rng)) * 3.0f; // far, perhaps past the root
				} else if (k < 12) {
					r.size = Vector3(size(rng), size(rng), size(rng)); // grows or shrinks
				} else {
					real_t step = k < 40 ? w.size * 0.5f : w.size * 0.01f; // into other cells, or within them
					r.pos += Vector3(unit(rng), unit(rng), unit(rng)) * step;
				}
				tree.move(mine[i], r);
				model.move_from_root(theirs[i], r);
			}
			ASSERT_TRUE(tree_is_sound(tree)) << "round " << round;
			ASSERT_TRUE(same_cells(tree.get_root(), model.get_root())) << "round " << round;
			for (int i = 0; i < count; i++) {
				ASSERT_TRUE(owner_boxes(mine[i]) == owner_boxes(theirs[i])) << "round " << round << ", element " << i;
			}
			for (int q = 0; q < 5; q++) {
				Rect3 query = box(pos(rng), pos(rng), pos(rng), w.spread * 0.3f, w.spread * 0.3f, w.spread * 0.3f);
				std::set<int> expected;
				for (BodyElement *e : mine) {
					if (!e->aabb.is_empty_area() && overlaps(e->aabb, query)) {
						expected.insert(e->id);
					}
				}
				int n = tree.cull_AABB(query, result.data(), count);
				int m = model.cull_AABB(query, model_result.data(), count);
				ASSERT_EQ(ids(result.data(), n), expected) << "round " << round << ", query " << q;
				ASSERT_EQ((size_t)n, expected.size()) << "round " << round << ", query " << q;
				ASSERT_EQ(id_sequence(result.data(), n), id_sequence(model_result.data(), m)) << "round " << round << ", query " << q;
			}
		}
		for (int i = 0; i < count; i++) {
			tree.remove_element(mine[i]);
			model.remove_element(theirs[i]);
			memdelete(mine[i]);
			memdelete(theirs[i]);
		}
		EXPECT_EQ(tree.get_root(), nullptr);
	}
}

// Boxes of one size stepped a float at a time across a cell side, by their
// position or their far corner (whose sum rounds), at scales where floats are
// fine and coarse, with a box of another size in between: after every step the
// cells, their lists and the element's owners are what filing from the root
// gives.
TEST(Octree, OneFloatStepsAcrossCellSidesLeaveWhatFilingFromTheRootLeaves) {
	struct Walk {
		float side; // a cell side on every axis
		float size;
		bool far_corner; // the far corner crosses the side, else the position
	};
	// Sides where floats are fine and where they are coarse, sizes whose sums
	// round in different ways.
	const float sides[] = { 1, -2, 8, -3, 131072 };
	const float sizes[] = { 0.3f, 0.1f, 0.37f, 1.0f / 3, 0.7f, 0.45f, 0.61f, 0.9f, 1 };
	std::vector<Walk> walks;
	for (float side : sides) {
		for (float size : sizes) {
			walks.push_back({ side, size, true });
			walks.push_back({ side, size, false });
		}
	}
	const int STEPS = 24;
	for (const Walk &w : walks) {
		SCOPED_TRACE(std::string(w.far_corner ? "far corner" : "position") + " across " + std::to_string(w.side) + ", size " +
				std::to_string(w.size));
		BodyTree tree;
		FromRootTree model;
		std::vector<BodyElement *> mine, theirs;
		// Neighbours in the same cells, so that list order is checked too.
		const Rect3 neighbours[] = {
			box(w.side - 0.2f, w.side - 0.2f, w.side - 0.2f, 0.1f, 0.1f, 0.1f),
			box(w.side + 0.05f, w.side + 0.05f, w.side + 0.05f, 0.2f, 0.2f, 0.2f),
			box(w.side - 0.5f, w.side - 0.5f, w.side - 0.5f, 1, 1, 1),
		};
		for (int i = 0; i < 4; i++) {
			Rect3 r = i < 3 ? neighbours[i] : box(w.side, w.side, w.side, w.size, w.size, w.size);
			mine.push_back(make_element(i, r));
			theirs.push_back(make_element(i, r));
			tree.add_element(mine.back());
			model.add_element(theirs.back());
		}
		BodyElement *walker = mine[3];
		for (int axis = 0; axis < 3; axis++) {
			float on_side = w.far_corner ? w.side - w.size : w.side;
			float from = on_side;
			for (int i = 0; i < STEPS; i++) {
				from = std::nextafter(from, -INFINITY);
			}
			float p = from;
			for (int step = 0; step <= 2 * STEPS; step++) {
				Rect3 r = walker->aabb;
				(&r.pos.x)[axis] = p;
				if (step == STEPS) {
					// Another size once: the box is tested against the whole range.
					r.size = Vector3(w.size, w.size, w.size) * 0.999f;
				}
				tree.move(walker, r);
				model.move_from_root(theirs[3], r);
				// A neighbour moved to where it is: it comes last in its cells.
				tree.move(mine[step % 3], mine[step % 3]->aabb);
				model.move_from_root(theirs[step % 3], theirs[step % 3]->aabb);
				ASSERT_TRUE(tree_is_sound(tree)) << "axis " << axis << ", step " << step;
				ASSERT_TRUE(same_cells(tree.get_root(), model.get_root())) << "axis " << axis << ", step " << step;
				ASSERT_TRUE(owner_boxes(walker) == owner_boxes(theirs[3])) << "axis " << axis << ", step " << step;
				if (step == STEPS) {
					r.size = Vector3(w.size, w.size, w.size);
					tree.move(walker, r);
					model.move_from_root(theirs[3], r);
				}
				p = std::nextafter(p, INFINITY);
			}
			// Back on the side for the next axis.
			Rect3 r = walker->aabb;
			(&r.pos.x)[axis] = on_side;
			tree.move(walker, r);
			model.move_from_root(theirs[3], r);
		}
		for (size_t i = 0; i < mine.size(); i++) {
			tree.remove_element(mine[i]);
			model.remove_element(theirs[i]);
			memdelete(mine[i]);
			memdelete(theirs[i]);
		}
		EXPECT_EQ(tree.get_root(), nullptr);
	}
}

namespace {

// The cells of each element by box, sorted: what a tree holds independently
// of the order in which its elements came to be filed.
std::vector<std::vector<Rect3> > sorted_cells(const std::vector<BodyElement *> &p_elements) {
	std::vector<std::vector<Rect3> > out;
	for (BodyElement *e : p_elements) {
		std::vector<Rect3> cells = owner_boxes(e);
		std::sort(cells.begin(), cells.end(), [](const Rect3 &a, const Rect3 &b) {
			const float ka[6] = { a.pos.x, a.pos.y, a.pos.z, a.size.x, a.size.y, a.size.z };
			const float kb[6] = { b.pos.x, b.pos.y, b.pos.z, b.size.x, b.size.y, b.size.z };
			return std::lexicographical_compare(ka, ka + 6, kb, kb + 6);
		});
		out.push_back(cells);
	}
	return out;
}

// Boxes on the cell grid: sides of whole cells, placed on cell boundaries, so
// that one box touches up to three cells per axis (27 in all), beside boxes
// anywhere.
Rect3 grid_box(std::mt19937 &p_rng) {
	std::uniform_int_distribution<int> cell(-40, 40);
	std::uniform_int_distribution<int> kind(0, 3);
	std::uniform_real_distribution<float> free_pos(-80, 80);
	std::uniform_real_distribution<float> free_size(0.1f, 6);
	switch (kind(p_rng)) {
		case 0: // a cube of two units on the boundaries of the cells of that size (odd
			// coordinates, as the root grows around the origin): 27 cells
			return box(2.0f * cell(p_rng) + 1, 2.0f * cell(p_rng) + 1, 2.0f * cell(p_rng) + 1, 2, 2, 2);
		case 1: // on integer boundaries, flat on one axis side
			return box((float)cell(p_rng), (float)cell(p_rng), (float)cell(p_rng), 1, 2, 1);
		default:
			return box(free_pos(p_rng), free_pos(p_rng), free_pos(p_rng), free_size(p_rng), free_size(p_rng), free_size(p_rng));
	}
}

} // namespace

// Elements in many cells (up to 27) and in few, moved onto and off the grid,
// within their cells and across them: after every round each element is in
// the cells a tree built afresh from the same boxes puts it in, every cell's
// list holds exactly the elements whose owner lists name it, and box queries
// answer what a scan of the boxes answers.
TEST(Octree, MovesBetweenManyAndFewCellsMatchAFreshFiling) {
	std::mt19937 rng(7);
	std::uniform_int_distribution<int> kind(0, 9);
	std::uniform_real_distribution<float> nudge(-0.02f, 0.02f);
	std::uniform_real_distribution<float> coord(-90, 90);
	const int count = 600;
	BodyTree tree;
	std::vector<BodyElement *> elements;
	for (int i = 0; i < count; i++) {
		elements.push_back(make_element(i, grid_box(rng)));
		tree.add_element(elements.back());
	}
	// Keeps the root as large as any fresh tree's, so that both grids agree.
	BodyElement *frame = make_element(count, box(-100, -100, -100, 200, 200, 200));
	tree.add_element(frame);
	std::vector<Body *> result(count + 1);
	for (int round = 0; round < 12; round++) {
		for (BodyElement *e : elements) {
			int k = kind(rng);
			Rect3 r = e->aabb;
			if (k < 3) {
				r = grid_box(rng); // elsewhere, perhaps in many cells
			} else if (k < 5) {
				r.pos += Vector3(nudge(rng), nudge(rng), nudge(rng)); // off the boundaries, or within the cells
			} else if (k < 6) {
				// Back onto odd boundaries.
				r.pos = Vector3(std::round((r.pos.x - 1) * 0.5f) * 2 + 1, std::round((r.pos.y - 1) * 0.5f) * 2 + 1,
						std::round((r.pos.z - 1) * 0.5f) * 2 + 1);
			} else if (k < 7) {
				r.size.x = 0; // out of the tree
			}
			tree.move(e, r);
		}
		ASSERT_TRUE(tree_is_sound(tree)) << "round " << round;

		BodyTree fresh;
		std::vector<BodyElement *> copies;
		for (BodyElement *e : elements) {
			copies.push_back(make_element(e->id, e->aabb));
			fresh.add_element(copies.back());
		}
		BodyElement *fresh_frame = make_element(count, frame->aabb);
		fresh.add_element(fresh_frame);
		ASSERT_EQ(fresh.get_root()->aabb, tree.get_root()->aabb) << "round " << round;
		std::vector<std::vector<Rect3> > mine = sorted_cells(elements);
		std::vector<std::vector<Rect3> > theirs = sorted_cells(copies);
		size_t most_cells = 0;
		for (int i = 0; i < count; i++) {
			ASSERT_TRUE(mine[i] == theirs[i]) << "round " << round << ", element " << i << " in " << mine[i].size()
											  << " cells, freshly filed in " << theirs[i].size();
			most_cells = std::max(most_cells, mine[i].size());
		}
		EXPECT_EQ(most_cells, 27u) << "round " << round;

		for (int q = 0; q < 20; q++) {
			Rect3 query = box(coord(rng), coord(rng), coord(rng), 15, 15, 15);
			std::set<int> expected;
			for (BodyElement *e : elements) {
				if (!e->aabb.is_empty_area() && overlaps(e->aabb, query)) {
					expected.insert(e->id);
				}
			}
			expected.insert(count); // the frame holds every query
			int n = tree.cull_AABB(query, result.data(), (int)result.size());
			ASSERT_EQ((size_t)n, expected.size()) << "round " << round << ", query " << q;
			ASSERT_EQ(ids(result.data(), n), expected) << "round " << round << ", query " << q;
		}
		for (BodyElement *e : copies) {
			fresh.remove_element(e);
			memdelete(e);
		}
		remove_and_free(fresh, { fresh_frame });
		EXPECT_EQ(fresh.get_root(), nullptr);
	}
	for (BodyElement *e : elements) {
		tree.remove_element(e);
		memdelete(e);
	}
	remove_and_free(tree, { frame });
	EXPECT_EQ(tree.get_root(), nullptr);
}

// Adding, moving, removing and querying in a random order, against a list of
// the boxes: every query answers exactly what a scan of the live boxes does,
// and the tree stays sound throughout.
TEST(Octree, RandomOperationsMatchAScanOfTheBoxes) {
	std::mt19937 rng(1234);
	std::uniform_int_distribution<int> op(0, 99);
	std::uniform_real_distribution<float> coord(-60, 60);
	std::uniform_real_distribution<float> size(0.05f, 5);
	std::uniform_real_distribution<float> step(-0.6f, 0.6f);
	BodyTree tree;
	std::vector<BodyElement *> live;
	int next_id = 0;
	std::vector<Body *> result(4096);
	auto random_box = [&]() {
		return box(coord(rng), coord(rng), coord(rng), size(rng), size(rng), size(rng));
	};
	for (int i = 0; i < 20000; i++) {
		int o = op(rng);
		if (o < 10 || live.empty()) {
			live.push_back(make_element(next_id++, random_box()));
			tree.add_element(live.back());
		} else if (o < 15) {
			size_t at = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
			tree.remove_element(live[at]);
			memdelete(live[at]);
			live.erase(live.begin() + at);
		} else if (o < 90) {
			BodyElement *e = live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng)];
			Rect3 r = e->aabb;
			if (o < 20) {
				r = random_box();
			} else if (o < 22) {
				r.size.z = -1;
			} else {
				if (r.is_empty_area()) {
					r.size = Vector3(1, 1, 1);
				}
				r.pos += Vector3(step(rng), step(rng), step(rng));
			}
			tree.move(e, r);
		} else {
			Rect3 query = box(coord(rng), coord(rng), coord(rng), 20, 20, 20);
			std::set<int> expected;
			for (BodyElement *e : live) {
				if (!e->aabb.is_empty_area() && overlaps(e->aabb, query)) {
					expected.insert(e->id);
				}
			}
			int n = tree.cull_AABB(query, result.data(), (int)result.size());
			ASSERT_EQ((size_t)n, expected.size()) << "operation " << i;
			ASSERT_EQ(ids(result.data(), n), expected) << "operation " << i;
		}
		if (i % 2000 == 0) {
			ASSERT_TRUE(tree_is_sound(tree)) << "operation " << i;
		}
	}
	ASSERT_TRUE(tree_is_sound(tree));
	for (BodyElement *e : live) {
		tree.remove_element(e);
		memdelete(e);
	}
	EXPECT_EQ(tree.get_root(), nullptr);
}

// Once the last element has left, the tree holds no memory of its own; the
// next one is filed as into a new tree.
TEST(Octree, AnEmptiedTreeGivesBackItsMemory) {
	{
		// The first move makes the timing area, which the metrics keep.
		BodyTree warm_up;
		BodyElement *e = make_element(0, box(1, 1, 1, 1, 1, 1));
		warm_up.add_element(e);
		warm_up.move(e, box(2, 2, 2, 1, 1, 1));
		remove_and_free(warm_up, { e });
	}
	Population p(55);
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	p.add(300);
	std::uniform_real_distribution<float> step(-2, 2);
	for (BodyElement *e : p.elements) {
		Rect3 r = e->aabb;
		r.pos += Vector3(step(p.rng), step(p.rng), step(p.rng));
		p.tree.move(e, r);
	}
	for (BodyElement *e : p.elements) {
		p.tree.remove_element(e);
		memdelete(e);
	}
	p.elements.clear();
	EXPECT_EQ(p.tree.get_root(), nullptr);
	EXPECT_EQ(pool.allocs, pool.frees) << "every block the tree took went back";
	p.add(1);
	EXPECT_TRUE(tree_is_sound(p.tree));
	pool.reset();
}

// Segments along grid lines lie in the face planes of cells: each still finds
// every element whose box it crosses, as a scan of the boxes does.
TEST(Octree, SegmentsInCellFacePlanesFindWhatAScanFinds) {
	// At a hundredth of the size, the cells that hold the boxes are smaller
	// than a hundredth of a unit: a segment in their face planes still counts
	// as lying in them.
	for (float scale : { 1.0f, 0.01f }) {
		SCOPED_TRACE(scale);
		BodyTree tree;
		std::vector<BodyElement *> elements;
		int id = 0;
		for (float x : { -9.0f, 0.0f, 3.0f, 10.0f, 21.0f }) {
			for (float y : { -4.0f, 0.0f, 2.0f }) {
				elements.push_back(make_element(id++, box((x - 0.5f) * scale, (y - 0.5f) * scale, -0.5f * scale, scale, scale, scale)));
				tree.add_element(elements.back());
			}
		}
		std::vector<Body *> result(elements.size() + 1);
		int lines = 0;
		for (float y : { -4.0f, -2.0f, 0.0f, 2.0f, 4.0f, 8.0f }) {
			for (float z : { -0.5f, 0.0f, 0.5f }) {
				Vector3 from(-40 * scale, y * scale, z * scale);
				Vector3 to(40 * scale, y * scale, z * scale);
				std::set<int> expected;
				for (BodyElement *e : elements) {
					if (e->aabb.intersect_segment(from, to)) {
						expected.insert(e->id);
					}
				}
				int n = tree.cull_segment(from, to, result.data(), (int)result.size());
				EXPECT_EQ(ids(result.data(), n), expected) << "y " << y << " z " << z;
				lines += expected.empty() ? 0 : 1;
			}
		}
		EXPECT_EQ(lines, 3); // the three rows of boxes, through their middles
		for (BodyElement *e : elements) {
			tree.remove_element(e);
			memdelete(e);
		}
	}
}

// A segment that passes just beside a cell, off its face plane, does not
// enter it: an element stored on both sides of that face is reported from
// the cell the segment crosses, after the elements stored there before it.
TEST(Octree, SegmentQueriesEnterOnlyTheCellsTheSegmentCrosses) {
	BodyTree tree;
	// Root [-1, 3]; cells of side 1: F only in [1, 2] x [0, 1] x [0, 1], E in
	// that cell and in [0, 1]^3 (child 0 of child 0, walked first).
	BodyElement *f = make_element(1, box(1.00001f, 0.5f, 0.25f, 0.9f, 0.1f, 0.1f));
	BodyElement *e = make_element(0, box(0.5f, 0.2f, 0.2f, 1, 0.2f, 0.2f));
	tree.add_element(f);
	tree.add_element(e);
	ASSERT_EQ(tree.get_root()->aabb, box(-1, -1, -1, 4, 4, 4));
	ASSERT_EQ(owner_boxes(f), (std::vector<Rect3>{ box(1, 0, 0, 1, 1, 1) }));
	ASSERT_EQ(owner_boxes(e), (std::vector<Rect3>{ box(0, 0, 0, 1, 1, 1), box(1, 0, 0, 1, 1, 1) }));
	// At x = 1.00005: 0.00005 beyond the first cell, more than the box test's
	// tolerance, so that cell (and its parent) is not entered.
	Body *result[4];
	int n = tree.cull_segment(Vector3(1.00005f, -0.5f, 0.3f), Vector3(1.00005f, 0.9f, 0.3f), result, 4);
	EXPECT_EQ(id_sequence(result, n), (std::vector<int>{ 1, 0 }));
	n = tree.cull_segment(Vector3(1.00005f, -0.5f, 0.3f), Vector3(1.00005f, 0.9f, 0.3f), result, 1);
	EXPECT_EQ(id_sequence(result, n), (std::vector<int>{ 1 }));
	remove_and_free(tree, { e, f });
}

namespace {

// The order queries must give, worked out without the cells' lists: which
// elements a cell holds comes from the elements' owner lists, and their order
// in it from when the test itself last filed each one (every add or move with
// a box of some area files it, last in every cell it is stored in).
class OrderModel {
public:
	std::map<const BodyElement *, uint64_t> filed_at;
	uint64_t clock = 0;

	void filed(const BodyElement *p_e) { filed_at[p_e] = ++clock; }

	// A new element added to the tree, noted as filed and kept in r_elements.
	void add(BodyTree &p_tree, std::vector<BodyElement *> &r_elements, int p_id, const Rect3 &p_box) {
		r_elements.push_back(make_element(p_id, p_box));
		p_tree.add_element(r_elements.back());
		filed(r_elements.back());
	}

	std::map<const Octant *, std::vector<BodyElement *> > members(const std::vector<BodyElement *> &p_elements) const {
		std::map<const Octant *, std::vector<BodyElement *> > out;
		for (BodyElement *e : p_elements) {
			for (const Octant *o : owners_of(e)) {
				out[o].push_back(e);
			}
		}
		for (auto &cell : out) {
			std::sort(cell.second.begin(), cell.second.end(),
					[this](const BodyElement *a, const BodyElement *b) { return filed_at.at(a) < filed_at.at(b); });
		}
		return out;
	}

	// A query as the octree's walk defines it: a cell's own elements in their
	// storing order, each examined once, then the children that pass, by index.
	template <class Passes>
	void walk(const Octant *p_o, const std::map<const Octant *, std::vector<BodyElement *> > &p_members, const Passes &p_passes,
			std::set<const BodyElement *> &r_examined, std::vector<int> &r_out, size_t p_max) const {
		if (r_out.size() == p_max) {
			return;
		}
		auto cell = p_members.find(p_o);
		if (cell != p_members.end()) {
			for (BodyElement *e : cell->second) {
				if (!r_examined.insert(e).second) {
					continue;
				}
				if (p_passes(e->aabb)) {
					if (r_out.size() >= p_max) {
						return;
					}
					r_out.push_back(e->id);
				}
			}
		}
		for (int i = 0; i < 8; i++) {
			if (p_o->children[i] && p_passes(p_o->children[i]->aabb)) {
				walk(p_o->children[i], p_members, p_passes, r_examined, r_out, p_max);
			}
		}
	}

	template <class Passes>
	std::vector<int> query(const BodyTree &p_tree, const std::vector<BodyElement *> &p_elements, const Passes &p_passes, size_t p_max) const {
		std::vector<int> out;
		std::set<const BodyElement *> examined;
		if (p_tree.get_root()) {
			walk(p_tree.get_root(), members(p_elements), p_passes, examined, out, p_max);
		}
		return out;
	}
};

// A tree, its order model and the elements both hold, added through the
// model so that it knows their storing order.
struct ModelledTree {
	BodyTree tree;
	OrderModel model;
	std::vector<BodyElement *> elements;

	void add(int p_id, const Rect3 &p_box) { model.add(tree, elements, p_id, p_box); }
	// The ids the model's walk gives for the test, at most p_max of them.
	template <class Passes>
	std::vector<int> expected(const Passes &p_passes, size_t p_max) const {
		return model.query(tree, elements, p_passes, p_max);
	}
	// Takes every element out of the tree and frees it.
	void remove_all() {
		for (BodyElement *e : elements) {
			tree.remove_element(e);
			memdelete(e);
		}
		elements.clear();
	}
};

// The planes of a group, as the model's tests read them.
std::vector<Plane> planes_of(const ConvexGroup &p_group) {
	std::vector<Plane> out;
	for (int p = 0; p < p_group.size(); p++) {
		out.push_back(p_group.get(p));
	}
	return out;
}

// Wholly over one plane: all eight corners over it.
bool outside_planes(const std::vector<Plane> &p_planes, const Rect3 &p_box) {
	for (const Plane &p : p_planes) {
		bool all_over = true;
		for (int i = 0; i < 8 && all_over; i++) {
			all_over = p.is_point_over(p_box.get_corner(i & 1, (i >> 1) & 1, (i >> 2) & 1));
		}
		if (all_over) {
			return true;
		}
	}
	return false;
}

} // namespace

// Moves of random subsets in random order, mostly within their cells, leave
// lists whose stored order is not the storing order; every query and every
// reader of a list must still see the storing order.
TEST(Octree, QueriesAndListsFollowTheOrderElementsWereLastFiledIn) {
	struct World {
		const char *name;
		float spread;
		float size;
		float step;
	};
	const World worlds[] = {
		{ "crowded cells", 6, 3, 0.02f },
		{ "scattered", 200, 4, 0.05f },
		{ "crossing cells", 40, 2, 0.8f },
	};
	for (const World &w : worlds) {
		SCOPED_TRACE(w.name);
		WorldDraws draws(7, w.spread, w.size * 0.2f, w.size);
		std::mt19937 &rng = draws.rng;
		const int count = 400;
		ModelledTree world;
		for (int i = 0; i < count; i++) {
			world.add(i, draws.any_box());
		}
		std::vector<Body *> result(count);
		std::vector<int> order(count);
		for (int i = 0; i < count; i++) {
			order[i] = i;
		}
		for (int round = 0; round < 30; round++) {
			std::shuffle(order.begin(), order.end(), rng);
			int moving = std::uniform_int_distribution<int>(1, count)(rng);
			for (int n = 0; n < moving; n++) {
				BodyElement *e = world.elements[order[n]];
				Rect3 r = e->aabb;
				int k = draws.kind(rng);
				if (r.is_empty_area()) {
					r.size = draws.any_size();
				} else if (k < 2) {
					r.size.x = 0; // out of the tree for a while
				} else if (k < 5) {
					r = draws.any_box();
				} else {
					r.pos += draws.any_step() * w.step;
				}
				world.tree.move(e, r);
				if (!r.is_empty_area()) {
					world.model.filed(e);
				}
			}
			// Queries first: checking the tree reads every list, which puts it in order.
			struct Case {
				const char *name;
				size_t max;
			};
			const Case limits[] = { { "every result", (size_t)count }, { "one", 1 }, { "a few", 7 } };
			for (const Case &c : limits) {
				Rect3 query = Rect3(draws.any_point(), Vector3(w.spread, w.spread, w.spread));
				auto touches = [&query](const Rect3 &b) { return overlaps(b, query); };
				std::vector<int> expected = world.expected(touches, c.max);
				int n = world.tree.cull_AABB(query, result.data(), (int)c.max);
				ASSERT_EQ(id_sequence(result.data(), n), expected) << "box, " << c.name << ", round " << round;

				Vector3 eye = draws.any_point();
				ConvexGroup frustum = frustum_between(70, 1.2f, 0.5f, w.spread * 3, eye, draws.any_point());
				std::vector<Plane> planes = planes_of(frustum);
				auto inside = [&planes](const Rect3 &b) { return !outside_planes(planes, b); };
				expected = world.expected(inside, c.max);
				n = world.tree.cull_convex(frustum, result.data(), (int)c.max);
				ASSERT_EQ(id_sequence(result.data(), n), expected) << "frustum, " << c.name << ", round " << round;

				Vector3 from = draws.any_point();
				Vector3 to = draws.any_point();
				auto crosses = [&from, &to](const Rect3 &b) { return b.intersect_segment(from, to); };
				expected = world.expected(crosses, c.max);
				n = world.tree.cull_segment(from, to, result.data(), (int)c.max);
				ASSERT_EQ(id_sequence(result.data(), n), expected) << "segment, " << c.name << ", round " << round;
			}

			ASSERT_TRUE(tree_is_sound(world.tree)) << "round " << round;
			// A reader walking a cell's list sees the storing order too.
			auto members = world.model.members(world.elements);
			for (const auto &cell : members) {
				std::vector<int> listed, stored;
				for (const auto *it = cell.first->elements.begin(); it; it = it->next()) {
					listed.push_back(it->get()->id);
				}
				for (const BodyElement *e : cell.second) {
					stored.push_back(e->id);
				}
				ASSERT_EQ(listed, stored) << "round " << round;
				ASSERT_EQ(cell.first->elements.back()->get()->id, stored.back()) << "round " << round;
			}
		}
		world.remove_all();
		EXPECT_EQ(world.tree.get_root(), nullptr);
	}
}

// Queries that hold whole cells, up to the whole tree, and queries whose
// sides lie on cell faces, in worlds whose cells tile their parents
// exactly and in worlds where they do not: the answers, their order and the
// cut at the maximum are those of the walk that tests every box.
TEST(Octree, QueriesHoldingWholeCellsGiveWhatTestingEveryBoxGives) {
	const WorldScale worlds[] = {
		{ "scene", 200, 8 },
		{ "crowded cells", 6, 3 },
		{ "huge", 4e8f, 5e6f }, // cells whose children do not tile them exactly
	};
	for (const WorldScale &w : worlds) {
		SCOPED_TRACE(w.name);
		WorldDraws draws(31, w.spread, w.size * 0.05f, w.size);
		std::mt19937 &rng = draws.rng;
		const int count = 600;
		ModelledTree world;
		for (int i = 0; i < count; i++) {
			Rect3 r = draws.any_box();
			if (i % 5 == 0) {
				// On whole units: faces on the faces of cells.
				r = box(std::floor(r.pos.x), std::floor(r.pos.y), std::floor(r.pos.z), std::ceil(r.size.x), std::ceil(r.size.y),
						std::ceil(r.size.z));
			}
			world.add(i, r);
		}
		std::vector<Body *> result(count);
		for (int round = 0; round < 6; round++) {
			// Some moves first, so that lists hold elements filed again.
			for (int n = 0; n < count / 3; n++) {
				BodyElement *e = world.elements[std::uniform_int_distribution<int>(0, count - 1)(rng)];
				Rect3 r = e->aabb;
				r.pos += draws.any_step() * (w.size * 0.1f);
				world.tree.move(e, r);
				world.model.filed(e);
			}
			std::vector<const Octant *> cells = octants_of(world.tree);
			ASSERT_FALSE(cells.empty());
			std::vector<Rect3> queries = { world.tree.get_root()->aabb, cells[cells.size() / 2]->aabb, cells.back()->aabb };
			for (int q = 0; q < 6; q++) {
				Rect3 r = Rect3(draws.any_point(), Vector3(w.spread, w.spread, w.spread) * (0.2f + 0.3f * q));
				queries.push_back(r);
			}
			const size_t limits[] = { (size_t)count, 1, 7, (size_t)count / 4 };
			for (size_t q = 0; q < queries.size(); q++) {
				const Rect3 query = queries[q];
				auto touches = [&query](const Rect3 &b) { return overlaps(b, query); };
				for (size_t max : limits) {
					std::vector<int> expected = world.expected(touches, max);
					int n = world.tree.cull_AABB(query, result.data(), (int)max);
					ASSERT_EQ(id_sequence(result.data(), n), expected) << "box " << q << ", at most " << max << ", round " << round;
				}

				// The same box as six planes, their sides on the box's faces.
				ConvexGroup planes;
				for (int axis = 0; axis < 3; axis++) {
					Vector3 normal;
					normal.set(axis, 1);
					planes.push_back(Plane(normal, (&query.pos.x)[axis] + (&query.size.x)[axis]));
					planes.push_back(Plane(-normal, -(&query.pos.x)[axis]));
				}
				std::vector<Plane> listed = planes_of(planes);
				auto inside = [&listed](const Rect3 &b) { return !outside_planes(listed, b); };
				for (size_t max : limits) {
					std::vector<int> expected = world.expected(inside, max);
					int n = world.tree.cull_convex(planes, result.data(), (int)max);
					ASSERT_EQ(id_sequence(result.data(), n), expected) << "planes " << q << ", at most " << max << ", round " << round;
				}

				// A wide frustum reaching across the world from inside it.
				Vector3 eye = draws.any_point() * 0.5f;
				ConvexGroup frustum = frustum_between(100, 1.5f, w.spread * 0.01f, w.spread * 6, eye, draws.any_point());
				listed = planes_of(frustum);
				for (size_t max : limits) {
					std::vector<int> expected = world.expected(inside, max);
					int n = world.tree.cull_convex(frustum, result.data(), (int)max);
					ASSERT_EQ(id_sequence(result.data(), n), expected) << "frustum " << q << ", at most " << max << ", round " << round;
				}
			}
		}
		world.remove_all();
		EXPECT_EQ(world.tree.get_root(), nullptr);
	}
}
