// The camera node: its default projection, the stored property and the "set_as_current" method, becoming current, and rendering what a real indexer culls from its placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/default_indexer.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/visual_node.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"

using scene_test::make_node;
using scene_test::RecordingRenderer;
using scene_test::SceneTest;
using test_support::ReportCapture;

namespace {

// The handle counts references, so clearing or reassigning the last one destroys the camera; the
// test of a dying current camera relies on this.
typedef IRef<CameraNode> CameraRef;

// Writes its name to the shared log when the indexer has it draw.
class Marker : public VisualNode {
public:
	// Not owned. It must be set before the first draw, because draw() follows it without a null
	// check, and the vector must outlive the draws.
	std::vector<std::string> *log = nullptr;
	void draw(const SpatialRenderData &) override { log->push_back("draw " + std::string(get_name().utf8().get_data())); }
	void set_box(const Rect3 &p_box) { set_AABB(p_box); }
};

// Ends each entry with a bar, so the entries "matrix 0" and "matrix 1" give "matrix 0|matrix 1|"
// and an empty log gives an empty string. One comparison then checks content, order and count.
std::string joined(const std::vector<std::string> &p_lines) {
	std::string all;
	for (const std::string &l : p_lines) {
		all += l + "|";
	}
	return all;
}

// Gives each test its own main loop, made after the base set-up and deleted before the base
// tear-down, so the loop lives entirely within what the base class prepares.
class CameraNodeTest : public SceneTest {
protected:
	SceneMainLoop *loop = nullptr;
	void SetUp() override {
		SceneTest::SetUp();
		loop = new SceneMainLoop;
	}
	void TearDown() override {
		delete loop;
		SceneTest::TearDown();
	}
};

} // namespace

// The expected elements come from the perspective formulas: f = 1 / tan(fov / 2).
TEST_F(CameraNodeTest, ANewCameraHasTheDefaultPerspective) {
	CameraRef camera = make_node<CameraNode>("camera");
	Matrix4 p = camera->get_projection_matrix();
	// With a 60 degree field of view f is 1.732051, and dividing by 4/3 gives 1.299038. Element 10
	// is 100.1 / -99.9 = -1.002002 and element 14 is 20 / -99.9 = -0.2002002. The literals further
	// down repeat these numbers, so a slip in the formulas here would show too.
	const double f = 1.0 / std::tan(30.0 * M_PI / 180.0), aspect = 4.0 / 3.0, n = 0.1, far = 100;
	double expected[16] = { 0 };
	expected[0] = f / aspect;
	expected[5] = f;
	expected[10] = (far + n) / (n - far);
	expected[11] = -1;
	expected[14] = 2 * far * n / (n - far);
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(p.elements[i], expected[i], 2e-6) << "element " << i;
	}
	EXPECT_NEAR(p.elements[0], 1.299038, 1e-6);
	EXPECT_NEAR(p.elements[5], 1.732051, 1e-6);
	EXPECT_NEAR(p.elements[10], -1.002002, 1e-6);
	EXPECT_NEAR(p.elements[14], -0.2002002, 1e-7);
	EXPECT_EQ(p.elements[11], -1.0f);
	EXPECT_EQ(p.elements[15], 0.0f);
}

TEST_F(CameraNodeTest, TheProjectionIsAStoredProperty) {
	CameraRef camera = make_node<CameraNode>("camera");
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		// Runs from -1 to 2.75 in quarter steps. Each value is exact in a float, so equality can
		// be tested without a tolerance, and all differ, so a swapped or transposed element would
		// be noticed.
		m.elements[i] = 0.25f * i - 1;
	}
	camera->set("projection_matrix", Variant(m));
	Matrix4 back = camera->get("projection_matrix").get_matrix4();
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(back.elements[i], m.elements[i]) << i;
	}
	EXPECT_EQ(camera->get_projection_matrix().elements[3], m.elements[3]);
	List<IAPI::PropertyInfo> list;
	camera->get_property_list(&list);
	// Must stop the test on failure, since the lines below index up to 7. The inherited properties
	// come first and the camera's own is last.
	ASSERT_EQ(list.size(), 8);
	EXPECT_EQ(list[0].path, "name");
	EXPECT_EQ(list[7].path, "projection_matrix");
	EXPECT_EQ(list[7].type, Variant::MATRIX4);
	EXPECT_EQ(list[7].usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_DEFAULT);
	EXPECT_EQ(camera->get_property_hint("projection_matrix").type, IAPI::PropertyHint::HINT_NONE);
	List<IAPI::MethodInfo> methods;
	camera->get_method_list(&methods);
	ASSERT_GE(methods.size(), 1);
	EXPECT_EQ(methods[methods.size() - 1].name, "set_as_current");
	EXPECT_EQ(methods[methods.size() - 1].parameters.size(), 0);
	EXPECT_EQ(methods[methods.size() - 1].return_type, Variant::NIL);
}

TEST_F(CameraNodeTest, AProjectionOfTheWrongKindIsReportedAndLeavesTheIdentity) {
	CameraRef camera = make_node<CameraNode>("camera");
	ReportCapture reports;
	camera->set("projection_matrix", Variant(3));
	// The failed conversion still returns a default matrix and the setter stores it, so the
	// perspective set at construction is lost rather than kept.
	EXPECT_EQ(reports.single(), "Condition ' _type!=MATRIX4 ' failed. returned: Matrix4()");
	Matrix4 identity;
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(camera->get_projection_matrix().elements[i], identity.elements[i]) << i;
	}
}

TEST_F(CameraNodeTest, BecomingCurrentNeedsNoSceneAndDyingEndsIt) {
	CameraRef first = make_node<CameraNode>("first");
	CameraRef second = make_node<CameraNode>("second");
	List<Variant> no_args;
	// Goes through the lookup by name, while the second camera below uses the direct call; both
	// must reach the loop.
	Variant answer = first->call("set_as_current", no_args);
	EXPECT_EQ(answer.get_type(), Variant::NIL);
	EXPECT_FALSE(first->is_inside_scene_tree());
	EXPECT_EQ(loop->get_current_camera(), first);
	second->set_as_current();
	EXPECT_EQ(loop->get_current_camera(), second);
	ReportCapture reports;
	// Drops the only handle. The loop must not keep the camera alive, and it goes back to no
	// current camera instead of to the first one, which still exists. The capture starts just
	// before, so it covers the destruction.
	second = CameraRef();
	EXPECT_TRUE(loop->get_current_camera().is_null());
	EXPECT_TRUE(reports.texts().empty());
	EXPECT_EQ(first->get_type(), "CameraNode");
	for (const char *type : { "CameraNode", "Node", "IAPI_Layer", "IAPI" }) {
		EXPECT_TRUE(first->is_type(type)) << type;
	}
}

TEST_F(CameraNodeTest, RenderingSetsBothMatricesThenHasTheIndexerDraw) {
	std::vector<std::string> commands;
	DefaultIndexer indexer;
	RecordingRenderer renderer(&commands, &indexer);
	CameraRef camera = make_node<CameraNode>("camera");
	camera->set_global_matrix(scene_test::translated(1, 2, 3));
	camera->render();
	EXPECT_EQ(joined(commands), "matrix 0|matrix 1|");
	EXPECT_EQ(indexer.get_render_pass(), 1);
	// The renderer receives the camera's placement itself, not its inverse, which would have the
	// translation (-1, -2, -3).
	Matrix4 given = renderer.render_get_matrix(Renderer::MATRIX_CAMERA);
	EXPECT_EQ(given.get_translation(), Vector3(1, 2, 3));
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(renderer.render_get_matrix(Renderer::MATRIX_PROJECTION).elements[i], camera->get_projection_matrix().elements[i]);
	}
}

struct ViewCase {
	const char *name;
	float x, y, z;
};

// Whether a point is inside the default camera's view from the origin,
// looking down -z, by the field of view itself.
bool in_default_view(double p_x, double p_y, double p_z) {
	// Half the view height per unit of depth, about 0.577. At depth 20 the limits are about 11.5
	// in y and 15.4 in x, so "ahead, high" at y = 9 is inside and "wide right" at x = 40 is
	// outside.
	double half = std::tan(30.0 * M_PI / 180.0);
	double depth = -p_z;
	return depth > 0.1 && depth < 100 && std::fabs(p_y) < depth * half && std::fabs(p_x) < depth * half * (4.0 / 3.0);
}

// Small boxes placed in and around the view volume; the indexer must draw
// exactly those whose centres the field of view holds (none lies near an edge).
TEST_F(CameraNodeTest, TheCurrentCamerasViewCullsThroughTheIndexer) {
	std::vector<std::string> commands;
	DefaultIndexer indexer;
	RecordingRenderer renderer(&commands, &indexer);
	const ViewCase cases[] = {
		{ "ahead", 0, 0, -10 },
		{ "ahead, left", -8, 1, -20 },
		{ "ahead, high", 0, 9, -20 },
		{ "behind", 0, 0, 10 },
		{ "too far", 0, 0, -150 },
		{ "too near", 0, 0, -0.05f },
		{ "wide right", 40, 0, -20 },
		{ "far corner", 60, 40, -95 },
		{ "beside", 10, 0, 0 },
	};
	IRef<Node> scene = make_node<Node>("scene");
	// The root is never handed to the loop, so its state is set by hand, and set back at the end
	// while the nodes still exist.
	scene->_set_inside_scene(true);
	std::vector<IRef<Marker> > markers;
	std::vector<std::string> drawn;
	// Small enough that a box lies wholly on one side of each plane: "too near" spans depths 0.04
	// to 0.06, short of the near plane at 0.1. Testing the centre alone is therefore enough.
	const float half = 0.01f;
	for (const ViewCase &c : cases) {
		IRef<Marker> m = make_node<Marker>(c.name);
		m->log = &drawn;
		m->set_box(Rect3(Vector3(-half, -half, -half), Vector3(2 * half, 2 * half, 2 * half)));
		m->set_global_matrix(scene_test::translated(c.x, c.y, c.z));
		scene->add_child(m);
		markers.push_back(m);
	}
	// A hidden one in plain view, and one outside the scene.
	IRef<Marker> hidden = make_node<Marker>("hidden");
	hidden->log = &drawn;
	hidden->set_box(Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	hidden->set_global_matrix(scene_test::translated(0, 0, -10));
	scene->add_child(hidden);
	// It shares its position with "ahead", which is drawn in the first pass, so only the
	// visibility flag can keep it out.
	hidden->set_visible(false);
	IRef<Marker> outside = make_node<Marker>("outside");
	outside->log = &drawn;
	outside->set_box(Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	outside->set_global_matrix(scene_test::translated(0, 0, -10));

	CameraRef camera = make_node<CameraNode>("camera");
	scene->add_child(camera);
	camera->set_as_current();
	for (int turned = 0; turned < 2; turned++) {
		// Each pass must start empty, or names drawn in the first would count as drawn in the
		// second.
		drawn.clear();
		loop->draw();
		for (const ViewCase &c : cases) {
			// Turned half way round about y, the camera sees -x, -z as x, z.
			double x = turned ? -c.x : c.x, z = turned ? -c.z : c.z;
			// The first pass expects "ahead", "ahead, left", "ahead, high" and "far corner"; the
			// turned pass expects only "behind".
			bool expected = in_default_view(x, c.y, z);
			bool got = std::find(drawn.begin(), drawn.end(), "draw " + std::string(c.name)) != drawn.end();
			EXPECT_EQ(got, expected) << c.name << (turned ? " (turned)" : "");
		}
		EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "draw hidden"), drawn.end());
		EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "draw outside"), drawn.end());
		Matrix4 turn;
		for (int i = 0; i < 16; i++) {
			turn.elements[i] = 0;
		}
		// A half turn about y negates the x and z axes. Writing the elements directly keeps them
		// exact, without rounding from sine and cosine. The matrix is set after the checks, so it
		// first matters in the second pass.
		turn.elements[0] = -1;
		turn.elements[5] = 1;
		turn.elements[10] = -1;
		turn.elements[15] = 1;
		camera->set_global_matrix(turn);
	}
	scene->_set_inside_scene(false);
}
