// Visual and dummy nodes: the spatial object made at registration, its box following the node's box, visibility and placement, the two properties, and removal with the node.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "scene/nodes/dummy_node.h"
#include "scene/nodes/visual_node.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"

using scene_test::BoxIndexer;
using scene_test::make_node;
using scene_test::RecordingRenderer;
using scene_test::SceneTest;
using test_support::ReportCapture;

namespace {

// Counts draw calls and lets a test set the local box directly.
class Shown : public VisualNode {
public:
	int draws = 0;
	void draw(const SpatialRenderData &) override { draws++; }
	void set_box(const Rect3 &p_box) { set_AABB(p_box); }
};

typedef IRef<Shown> ShownRef;

// A column-major 4x4 transform written element by element, and its own
// product and point transform: the expected boxes do not come from Matrix4.
struct Transform {
	float m[16];
	// The matrix is yaw times pitch, so a point is scaled and pitched first, then yawed, then
	// moved. With a yaw of 90 degrees and no pitch, (1, 0, 0) lands on (0, 0, -1).
	static Transform make(float p_yaw, float p_pitch, float p_scale, float p_x, float p_y, float p_z) {
		// Rotation about y by yaw, then about x by pitch; uniformly scaled.
		float cy = std::cos(p_yaw), sy = std::sin(p_yaw), cx = std::cos(p_pitch), sx = std::sin(p_pitch);
		float r[3][3] = {
			{ cy, sy * sx, sy * cx },
			{ 0, cx, -sx },
			{ -sy, cy * sx, cy * cx },
		};
		Transform t;
		for (int col = 0; col < 3; col++) {
			for (int row = 0; row < 3; row++) {
				// r is indexed by row and m by column, so the element for row 2, column 0 goes to
				// m[2]. Scale touches only this 3x3 part, never the offset.
				t.m[col * 4 + row] = r[row][col] * p_scale;
			}
			t.m[col * 4 + 3] = 0;
		}
		t.m[12] = p_x;
		t.m[13] = p_y;
		t.m[14] = p_z;
		t.m[15] = 1;
		return t;
	}
	// The right operand acts first: (a * b) applied to a point equals a applied to the result of
	// b. Sums run in double and are rounded once, when stored.
	Transform operator*(const Transform &p_b) const {
		Transform r;
		for (int col = 0; col < 4; col++) {
			for (int row = 0; row < 4; row++) {
				double sum = 0;
				for (int k = 0; k < 4; k++) {
					sum += (double)m[k * 4 + row] * p_b.m[col * 4 + k];
				}
				r.m[col * 4 + row] = (float)sum;
			}
		}
		return r;
	}
	// Treats the input as a point with w = 1 and ignores the bottom row, which make() sets to 0,
	// 0, 0, 1.
	void apply(const double p_in[3], double r_out[3]) const {
		for (int row = 0; row < 3; row++) {
			r_out[row] = m[row] * p_in[0] + m[4 + row] * p_in[1] + m[8 + row] * p_in[2] + m[12 + row];
		}
	}
	// Copies index for index, so it relies on Matrix4 keeping its elements in the same
	// column-major order.
	Matrix4 matrix() const {
		Matrix4 out;
		for (int i = 0; i < 16; i++) {
			out.elements[i] = m[i];
		}
		return out;
	}
};

// The smallest box around the eight placed corners of p_box.
void expected_box(const Transform &p_world, const Rect3 &p_box, double r_min[3], double r_max[3]) {
	for (int i = 0; i < 3; i++) {
		// The bounds start inside out, so the first corner replaces both of them.
		r_min[i] = 1e30;
		r_max[i] = -1e30;
	}
	for (int corner = 0; corner < 8; corner++) {
		// Each bit of the counter picks the near or far side of one axis: corner 5, binary 101, is
		// far in x, near in y and far in z.
		double p[3] = { p_box.pos.x + ((corner & 1) ? p_box.size.x : 0), p_box.pos.y + ((corner & 2) ? p_box.size.y : 0),
			p_box.pos.z + ((corner & 4) ? p_box.size.z : 0) };
		double w[3];
		p_world.apply(p, w);
		for (int i = 0; i < 3; i++) {
			r_min[i] = std::min(r_min[i], w[i]);
			r_max[i] = std::max(r_max[i], w[i]);
		}
	}
}

class VisualNodeTest : public SceneTest {
protected:
	std::vector<std::string> commands;
	BoxIndexer indexer;
	RecordingRenderer *renderer = nullptr;
	IRef<Node> scene;

	// The renderer comes first because nodes reach the indexer through it when they register. The
	// root is a plain Node marked as inside the scene by hand, so its children enter as soon as
	// they are added.
	void SetUp() override {
		SceneTest::SetUp();
		renderer = new RecordingRenderer(&commands, &indexer);
		scene = make_node<Node>("scene");
		scene->_set_inside_scene(true);
	}
	// Reverse order: the scene is left and released while the renderer still exists, so nodes
	// freed with it can still give back their objects. The indexer is a member and outlives this
	// call.
	void TearDown() override {
		scene->_set_inside_scene(false);
		scene = IRef<Node>();
		delete renderer;
		SceneTest::TearDown();
	}
	// The cast holds because BoxIndexer makes every object handed out here. The indexer keeps
	// ownership, so the pointer is good only while the node keeps its object.
	static BoxIndexer::Object *object_of(const ShownRef &p_node) {
		return static_cast<BoxIndexer::Object *>(p_node->get_spatial_object());
	}
	// Position counts as well as size: a zero-sized box elsewhere is a placed point, not an
	// emptied box.
	static bool empty_at_origin(const BoxIndexer::Object *p_object) {
		return p_object->box == Rect3(Vector3(0, 0, 0), Vector3(0, 0, 0));
	}
};

} // namespace

TEST_F(VisualNodeTest, RegistrationMakesOneObjectOwnedByTheNode) {
	ShownRef n = make_node<Shown>("n");
	// Making the node is enough to get an object; it has not been added to the scene. The
	// fixture's root is a plain Node and adds none to the count.
	ASSERT_EQ(indexer.created, 1);
	BoxIndexer::Object *o = object_of(n);
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->owner.ptr(), static_cast<IAPI *>(n.ptr()));
	// Made with whatever box the indexer gives: the node has not set one yet.
	EXPECT_EQ(o->boxes_set, 0);
	SpatialRenderData data;
	// Calls the callback stored on the object, as an indexer would, to show that it leads to the
	// node's own draw.
	o->draw.call(data);
	o->draw.call(data);
	EXPECT_EQ(n->draws, 2);
	EXPECT_TRUE(n->is_visible());
	EXPECT_EQ(n->get_local_AABB(), Rect3());
	EXPECT_EQ(n->get_visible_geometry().size(), 0);
}

TEST_F(VisualNodeTest, WithoutAnObjectTheNodeIsReportedOnceAndNeverDrawn) {
	// Set before the node is made, since the object is requested at registration.
	indexer.can_create = false;
	ReportCapture reports;
	ShownRef n = make_node<Shown>("n");
	EXPECT_EQ(reports.single(), "Condition ' !so ' failed.");
	EXPECT_EQ(n->get_spatial_object(), nullptr);
	scene->add_child(n);
	n->set_box(Rect3(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	n->set_visible(false);
	// Entering the scene, setting a box and hiding all run without an object and add no further
	// report.
	EXPECT_EQ(reports.texts().size(), 1u);
}

TEST_F(VisualNodeTest, WithoutARendererTheNodeGoesWithoutAnObject) {
	delete renderer;
	renderer = nullptr;
	ReportCapture reports;
	ShownRef n = make_node<Shown>("n");
	EXPECT_EQ(n->get_spatial_object(), nullptr);
	scene->add_child(n);
	n = ShownRef();
	EXPECT_EQ(indexer.created, 0);
	// A missing renderer is a silent case, unlike an indexer that refuses to make an object.
	EXPECT_TRUE(reports.texts().empty());
	// Put back so that TearDown takes the scene apart with a renderer present, as after the other
	// tests.
	renderer = new RecordingRenderer(&commands, &indexer);
}

TEST_F(VisualNodeTest, ANodeWithoutABoxEntersAsAPointAtItsPlace) {
	ShownRef n = make_node<Shown>("n");
	n->set_global_matrix(scene_test::translated(3, -2, 5));
	// Moving a node outside the scene does not place its box; that happens on entry below.
	EXPECT_TRUE(empty_at_origin(object_of(n)));
	scene->add_child(n);
	EXPECT_EQ(object_of(n)->box, Rect3(Vector3(3, -2, 5), Vector3(0, 0, 0)));
}

TEST_F(VisualNodeTest, VisibilityEmptiesAndRestoresTheBox) {
	ShownRef n = make_node<Shown>("n");
	n->set_box(Rect3(Vector3(-1, 0, -1), Vector3(2, 3, 2)));
	n->set_local_matrix(scene_test::translated(10, 0, 0));
	scene->add_child(n);
	// The local x of -1 plus the offset 10 gives 9; a pure translation leaves the size alone.
	const Rect3 world(Vector3(9, 0, -1), Vector3(2, 3, 2));
	EXPECT_EQ(object_of(n)->box, world);
	n->set_visible(false);
	EXPECT_TRUE(empty_at_origin(object_of(n)));
	// Shown again through the property, which must restore the box just as the setter does.
	n->set("visible", Variant(true));
	EXPECT_EQ(object_of(n)->box, world);
	EXPECT_EQ(n->get("visible").get_bool(), true);
	// Outside the scene the box stays empty whatever the visibility.
	scene->remove_child(n);
	EXPECT_TRUE(empty_at_origin(object_of(n)));
	n->set_visible(false);
	// Turning visibility on must check that the node is inside the scene, or a removed node would
	// get its world box back.
	n->set_visible(true);
	EXPECT_TRUE(empty_at_origin(object_of(n)));
	scene->add_child(n);
	EXPECT_EQ(object_of(n)->box, world);
}

// Records the child's box at the moment the parent announces its move.
class BoxAtParentEvent : public SignalTarget {
public:
	// Borrowed from the indexer, so the watched node must outlive any event heard here.
	BoxIndexer::Object *object;
	std::vector<Rect3> seen;
	explicit BoxAtParentEvent(BoxIndexer::Object *p_object) :
			object(p_object) {}
	void heard(Node::EventType p_type) {
		// Other event types are skipped, so the number of boxes seen equals the number of
		// announced moves.
		if (p_type == Node::EVENT_MATRIX_CHANGED) {
			seen.push_back(object->box);
		}
	}
};

TEST_F(VisualNodeTest, MovingAnAncestorMovesTheBoxBeforeTheAncestorIsTold) {
	IRef<Node> parent = make_node<DummyNode>("parent");
	ShownRef n = make_node<Shown>("n");
	n->set_box(Rect3(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	parent->add_child(n);
	scene->add_child(parent);
	BoxAtParentEvent watch(object_of(n));
	// Connected after the parent has entered the scene, so only the move below is recorded.
	parent->event_signal.connect(Method1<Node::EventType>(&watch, &BoxAtParentEvent::heard));
	parent->set_local_matrix(scene_test::translated(0, 4, 0));
	ASSERT_EQ(watch.seen.size(), 1u);
	// The box already sits at y = 4 when the parent's signal fires: children are updated before
	// the parent announces its change.
	EXPECT_EQ(watch.seen[0], Rect3(Vector3(0, 4, 0), Vector3(1, 1, 1)));
}

TEST_F(VisualNodeTest, AQuarterTurnWidensAUnitBox) {
	ShownRef n = make_node<Shown>("n");
	n->set_box(Rect3(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	// The angle is 45 degrees about y. The far corner's x becomes cos 45 + sin 45, about 1.414,
	// while z runs from -0.707 to 0.707, so both widths grow to the square root of 2 and the
	// height stays 1.
	n->set_local_matrix(Transform::make((float)M_PI / 4, 0, 1, 0, 0, 0).matrix());
	scene->add_child(n);
	const Rect3 &box = object_of(n)->box;
	EXPECT_NEAR(box.size.x, std::sqrt(2.0), 1e-5);
	EXPECT_NEAR(box.size.z, std::sqrt(2.0), 1e-5);
	EXPECT_NEAR(box.size.y, 1.0, 1e-6);
}

// Random placements of a parent and a child (with a pose) against the boxes
// computed here from the same elements.
TEST_F(VisualNodeTest, TheBoxFollowsRandomPlacements) {
	// A fixed seed lets a failing round be repeated with the same build.
	std::mt19937 rng(1234);
	std::uniform_real_distribution<float> angle(-3.1f, 3.1f), scale(0.5f, 2.0f), offset(-20, 20), extent(0.1f, 4);
	IRef<Node> parent = make_node<DummyNode>("parent");
	ShownRef n = make_node<Shown>("n");
	parent->add_child(n);
	scene->add_child(parent);
	for (int round = 0; round < 200; round++) {
		Transform p = Transform::make(angle(rng), angle(rng), scale(rng), offset(rng), offset(rng), offset(rng));
		Transform c = Transform::make(angle(rng), angle(rng), scale(rng), offset(rng), offset(rng), offset(rng));
		Transform pose = Transform::make(angle(rng), 0, 1, offset(rng), 0, 0);
		Rect3 local(Vector3(offset(rng), offset(rng), offset(rng)), Vector3(extent(rng), extent(rng), extent(rng)));
		// The node stays in the scene for all rounds, so each setter has to refresh the box at
		// once; nothing re-enters the scene to correct a stale one.
		parent->set_local_matrix(p.matrix());
		n->set_local_matrix(c.matrix());
		n->set_pose_matrix(pose.matrix());
		n->set_box(local);
		double lo[3], hi[3];
		// Read from the right: the pose acts on the box first, then the child's local matrix, then
		// the parent's.
		expected_box(p * c * pose, local, lo, hi);
		const Rect3 &box = object_of(n)->box;
		const float got_lo[3] = { box.pos.x, box.pos.y, box.pos.z };
		const float got_size[3] = { box.size.x, box.size.y, box.size.z };
		for (int i = 0; i < 3; i++) {
			// Float error grows with the coordinates, so the tolerance does too: bounds of 49 and
			// 51 allow 1e-4 * 101, about 0.01.
			double tolerance = 1e-4 * (1 + std::fabs(lo[i]) + std::fabs(hi[i]));
			EXPECT_NEAR(got_lo[i], lo[i], tolerance) << "round " << round << " axis " << i;
			EXPECT_NEAR(got_lo[i] + got_size[i], hi[i], tolerance) << "round " << round << " axis " << i;
		}
	}
}

TEST_F(VisualNodeTest, ThePropertiesFollowTheNodesOwn) {
	ShownRef n = make_node<Shown>("n");
	List<IAPI::PropertyInfo> list;
	n->get_property_list(&list);
	const char *names[] = { "name", "process_flags", "matrix/global_mode", "matrix/global", "matrix/pose",
		"matrix/position", "matrix/local", "visible", "extra_material" };
	// Also guards the loop's reads of names and the fixed indexes 7 and 8 below.
	ASSERT_EQ(list.size(), 9);
	int i = 0;
	for (const List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next(), i++) {
		EXPECT_EQ(it->get().path, names[i]) << i;
	}
	EXPECT_EQ(list[7].type, Variant::BOOL);
	EXPECT_EQ(list[7].usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_DEFAULT);
	EXPECT_EQ(list[8].type, Variant::IOBJ);
	EXPECT_EQ(list[8].usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_DEFAULT);
	IAPI::PropertyHint hint = n->get_property_hint("extra_material");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(hint.hint, "Material");
	EXPECT_EQ(n->get_property_hint("visible").type, IAPI::PropertyHint::HINT_NONE);
}

TEST_F(VisualNodeTest, TheExtraMaterialIsStoredAsAnObjectReference) {
	ShownRef n = make_node<Shown>("n");
	// An unset material reads as an object reference that is null, not as nil.
	EXPECT_EQ(n->get("extra_material").get_type(), Variant::IOBJ);
	EXPECT_TRUE(n->get("extra_material").get_IOBJ().is_null());
	// Any IAPI object is accepted: the "Material" hint describes the property, but the setter does
	// not enforce it.
	IRef<IAPI> material = make_node<DummyNode>("stand-in");
	n->set("extra_material", Variant(IObjRef(material)));
	EXPECT_EQ(n->get_extra_material(), material);
	EXPECT_EQ(n->get("extra_material").get_IOBJ(), IObjRef(material));
	n->set_extra_material(IRef<IAPI>());
	EXPECT_TRUE(n->get_extra_material().is_null());
}

TEST_F(VisualNodeTest, DestroyingARegisteredNodeRemovesItsObject) {
	ShownRef n = make_node<Shown>("n");
	scene->add_child(n);
	// Taken out of the scene first, so that n holds the last reference and clearing it destroys
	// the node.
	scene->remove_child(n);
	n = ShownRef();
	EXPECT_EQ(indexer.removed, 1);
	EXPECT_TRUE(indexer.live.empty());
	{
		// Never given a handle: never registered, and no indexer is touched.
		Shown unregistered;
	}
	// Still one object made and one removed, both from the node above. The unregistered one
	// neither asked for an object nor gave one back.
	EXPECT_EQ(indexer.created, 1);
	EXPECT_EQ(indexer.removed, 1);
}

TEST_F(VisualNodeTest, TheDummyNodeIsANodeOfItsOwnType) {
	IRef<Node> d = make_node<DummyNode>("d");
	EXPECT_EQ(d->get_type(), "DummyNode");
	for (const char *type : { "DummyNode", "Node", "IAPI_Layer", "IAPI" }) {
		EXPECT_TRUE(d->is_type(type)) << type;
	}
	EXPECT_FALSE(d->is_type("VisualNode"));
	ShownRef v = make_node<Shown>("v");
	for (const char *type : { "VisualNode", "Node", "IAPI_Layer", "IAPI" }) {
		EXPECT_TRUE(v->is_type(type)) << type;
	}
	// Shown declares no type name of its own, so it reports the one it inherits.
	EXPECT_EQ(v->get_type(), "VisualNode");
}
