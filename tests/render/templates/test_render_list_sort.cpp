// The scene order of the render list on random scenes, against std::stable_sort over keys the test computes itself from what it recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "render/templates/render_list_test_resources.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

using namespace render_list_test;
using test_support::ReportCapture;

namespace {

// What the test knows of one visual it recorded: its place in recording
// order, its record, and the sort key worked out from the inputs alone.
struct Expected {
	// Used in failure messages alone; ties are settled by the stable sort, not by comparing this.
	int order;
	// The test identifies a visual by this address, so it relies on an element staying at the same
	// address from recording until the scene has been sorted.
	const TestList::Element *record;
	SortKey key;
};

// Leaves the recording order out, so two visuals with equal keys compare as neither before the
// other and std::stable_sort keeps them as recorded.
bool expected_before(const Expected &a, const Expected &b) {
	return drawn_before(a.key, b.key);
}

// A rotation about a random unit axis followed by a translation, column-major.
Matrix4 placement(std::mt19937 &p_rng, bool p_rotate, float p_spread) {
	std::uniform_real_distribution<float> unit(-1, 1);
	std::uniform_int_distribution<int> grid(-(int)p_spread, (int)p_spread);
	Matrix4 m;
	// Four random components, scaled to unit length, form a quaternion. Without rotation the
	// matrix keeps its identity axes and gets a translation only.
	if (p_rotate) {
		float qx = unit(p_rng), qy = unit(p_rng), qz = unit(p_rng), qw = unit(p_rng);
		float len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
		// A near-zero length would blow up in the division below; setting both qw and len to 1
		// gives almost the identity rotation instead.
		if (len < 1e-3f) {
			qw = len = 1;
		}
		qx /= len, qy /= len, qz /= len, qw /= len;
		m.set(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qz * qw), 2 * (qx * qz - qy * qw), 0, //
				2 * (qx * qy - qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qx * qw), 0, //
				2 * (qx * qz + qy * qw), 2 * (qy * qz - qx * qw), 1 - 2 * (qx * qx + qy * qy), 0, //
				0, 0, 0, 1);
	}
	// Whole-number translations make equal depths likely when nothing is rotated: a spread of 1
	// leaves just -1, 0 and 1 per axis.
	m.elements[12] = (float)grid(p_rng);
	m.elements[13] = (float)grid(p_rng);
	m.elements[14] = (float)grid(p_rng);
	return m;
}

// The point as the camera sees it: carried by the world placement, then
// measured along the camera's viewing direction (its -Z axis).
float model_depth(Vector3 p_point, const Matrix4 &p_world, const Matrix4 &p_camera) {
	const float *w = p_world.elements;
	float x = w[0] * p_point.x + w[4] * p_point.y + w[8] * p_point.z + w[12];
	float y = w[1] * p_point.x + w[5] * p_point.y + w[9] * p_point.z + w[13];
	float z = w[2] * p_point.x + w[6] * p_point.y + w[10] * p_point.z + w[14];
	const float *c = p_camera.elements;
	float dx = x - c[12], dy = y - c[13], dz = z - c[14];
	// Elements 8 to 10 are the camera's Z axis, of unit length here, so the dot product is a
	// distance. With an identity camera, a point at z = -3 gets depth 3.
	return -(dx * c[8] + dy * c[9] + dz * c[10]);
}

struct SceneShape {
	const char *name;
	bool rotate; // rotated placements give depths of every value; without, few distinct ones and many ties
	int layers; // layers drawn from 0 .. layers - 1, shifted to start below zero
	// Bounds both the placements and the primitive vertices, cut to a whole number.
	float spread;
};

const SceneShape SHAPES[] = {
	{ "ties: unrotated grid, two layers", false, 2, 2 },
	{ "ties: one layer, a tiny grid", false, 1, 1 },
	{ "rotated, four layers", true, 4, 50 },
	{ "rotated, one layer", true, 1, 20 },
};

// The store exists before each test body runs and outlives the resources and lists local to that
// body, which are gone by the time TearDown deletes it.
class RenderListSort : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;
	void SetUp() override { store = memnew(IAPI_Persist(nullptr)); }
	void TearDown() override { memdelete(store); }
};

// Records one random scene and returns what the test expects of each visual.
std::vector<Expected> record_scene(TestList &p_list, std::mt19937 &p_rng, const SceneShape &p_shape, int p_visuals,
		std::vector<IRef<TestMaterial>> &p_materials, std::vector<IRef<TestSurface>> &p_surfaces,
		const IRef<TestTexture> &p_texture) {
	// Every draw comes from the one generator, so adding or moving a draw changes all the scenes
	// after it. The expected keys are computed from the values actually drawn and stay valid.
	std::uniform_int_distribution<int> coin(0, 1);
	std::uniform_int_distribution<int> grid(-(int)p_shape.spread, (int)p_shape.spread);
	std::uniform_int_distribution<int> points(1, 4);
	std::uniform_int_distribution<int> pick_material(0, (int)p_materials.size() - 1);
	std::uniform_int_distribution<int> pick_surface(0, (int)p_surfaces.size() - 1);
	std::uniform_int_distribution<int> one_in_four(0, 3);

	Matrix4 camera = placement(p_rng, p_shape.rotate, p_shape.spread);
	p_list.cmd_set_matrix(Renderer::MATRIX_CAMERA, camera);
	p_list.cmd_scene_begin();
	Matrix4 world; // identity until the first placement
	std::vector<Expected> expected;
	for (int i = 0; i < p_visuals; i++) {
		// About one visual in four moves the world matrix; the others inherit the last one, so the
		// local copy must change together with the list's.
		if (one_in_four(p_rng) == 0) {
			world = placement(p_rng, p_shape.rotate, p_shape.spread);
			p_list.cmd_set_matrix(Renderer::MATRIX_WORLD, world);
		}
		Expected e;
		e.order = i;
		if (coin(p_rng)) {
			const IRef<TestSurface> &surface = p_surfaces[pick_surface(p_rng)];
			// The randomly picked material passed here has no part in the expected key: layer and
			// alpha come from the surface itself, with layer 0 when it has no material.
			p_list.cmd_add_surface(surface, IRef<TestSkeleton>(), p_materials[pick_material(p_rng)]);
			e.key.layer = surface->material.is_null() ? 0 : surface->material->layer;
			e.key.alpha = surface->alpha;
			Vector3 centre(surface->aabb.pos.x + surface->aabb.size.x * 0.5f,
					surface->aabb.pos.y + surface->aabb.size.y * 0.5f,
					surface->aabb.pos.z + surface->aabb.size.z * 0.5f);
			e.key.depth = model_depth(centre, world, camera);
		} else {
			const IRef<TestMaterial> &material = p_materials[pick_material(p_rng)];
			p_list.cmd_set_material(material);
			int n = points(p_rng);
			Vector3 vertices[4];
			Color colors[4];
			bool translucent_color = false;
			float sx = 0, sy = 0, sz = 0;
			for (int k = 0; k < n; k++) {
				vertices[k] = Vector3((float)grid(p_rng), (float)grid(p_rng), (float)grid(p_rng));
				sx += vertices[k].x, sy += vertices[k].y, sz += vertices[k].z;
				// 254 is one step below opaque, so the slightest translucency in a single vertex
				// has to count.
				colors[k] = Color(10, 20, 30, one_in_four(p_rng) == 0 ? 254 : 255);
				translucent_color = translucent_color || colors[k].a != 255;
			}
			bool with_colors = coin(p_rng);
			bool with_uvs = coin(p_rng);
			if (with_uvs) {
				p_list.cmd_set_texture(p_texture);
			}
			float uvs[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
			p_list.cmd_add_primitive(n, vertices, nullptr, nullptr, with_colors ? colors : nullptr,
					with_uvs ? uvs : nullptr);
			e.key.layer = material->layer;
			// Any one of three sources makes a primitive translucent. Scissor cancels the
			// texture's alpha only: a material with both alpha and scissor still counts as
			// translucent. Vertex colours and texture matter only if colours or UVs were passed.
			e.key.alpha = (with_colors && translucent_color) || material->alpha ||
					(with_uvs && p_texture->alpha && !material->scissor);
			// Multiplying by the inverse can round differently from dividing when n is 3, and a
			// last-bit change in depth can make or break a tie in the expected order.
			float inv = 1.0f / n;
			e.key.depth = model_depth(Vector3(sx * inv, sy * inv, sz * inv), world, camera);
		}
		// Must be read straight after recording, while this visual is still the last element; the
		// sort may move it later.
		e.record = p_list.get_element(p_list.get_element_count() - 1);
		expected.push_back(e);
	}
	p_list.cmd_scene_end();
	return expected;
}

} // namespace

TEST_F(RenderListSort, RandomScenesComeOutInTheOrderOfAStableSortOnTheSameKeys) {
	std::mt19937 rng(20261215);
	IRef<TestTexture> texture = make<TestTexture>("texture");
	texture->alpha = true;
	for (const SceneShape &shape : SHAPES) {
		std::vector<IRef<TestMaterial>> materials;
		// Six materials cover all four pairings of alpha and scissor: 0 has both, 1 neither, 2
		// scissor alone, 3 alpha alone.
		for (int m = 0; m < 6; m++) {
			IRef<TestMaterial> material = make<TestMaterial>("material");
			// Four layers give -2 to 1, two give -1 and 0, and one gives 0.
			material->layer = m % shape.layers - shape.layers / 2; // some layers below zero
			material->alpha = m % 3 == 0;
			material->scissor = m % 2 == 0;
			materials.push_back(material);
		}
		std::vector<IRef<TestSurface>> surfaces;
		for (int s = 0; s < 5; s++) {
			IRef<TestSurface> surface = make<TestSurface>("surface");
			surface->alpha = s % 2 == 1;
			if (s != 4) { // one surface without a material of its own
				surface->material = materials[s];
			}
			// The centre works out as (s + 1, 1 - s, s + 1), so each surface has its own; surface
			// 0 has a box with no depth.
			surface->aabb = Rect3(Vector3((float)s, (float)-s, 1), Vector3(2, 2, (float)(2 * s)));
			surfaces.push_back(surface);
		}
		// Covers the empty scene, a single visual, and counts on both sides of 16 and 32.
		for (int visuals : { 0, 1, 2, 15, 16, 17, 31, 32, 33, 100, 257, 1000 }) {
			TestList list(4096, 1024);
			ReportCapture capture;
			std::vector<Expected> expected = record_scene(list, rng, shape, visuals, materials, surfaces, texture);
			// The message is evaluated only on failure, so indexing the first text is valid there.
			ASSERT_TRUE(capture.texts().empty()) << shape.name << ", " << visuals << ": " << capture.texts()[0];

			std::stable_sort(expected.begin(), expected.end(), expected_before);
			// Camera matrix, scene begin, the visuals, scene end.
			ASSERT_EQ(list.get_element_count(), visuals + 3) << shape.name;
			// The scene markers must stay at the two ends, even with no visuals between them.
			EXPECT_EQ(list.get_element(1)->type, (int)TestList::TYPE_SCENE_BEGIN);
			EXPECT_EQ(list.get_element(visuals + 2)->type, (int)TestList::TYPE_SCENE_END);
			for (int i = 0; i < visuals; i++) {
				ASSERT_EQ(list.get_element(2 + i), expected[i].record)
						<< shape.name << ", " << visuals << " visuals: place " << i << " should hold the visual recorded as "
						<< expected[i].order;
			}
		}
	}
}

// Compares the keys directly, which tells a wrong key from a wrong sort when the order test fails.
TEST_F(RenderListSort, EachVisualCarriesTheKeyTheTestWorkedOut) {
	std::mt19937 rng(7);
	IRef<TestTexture> texture = make<TestTexture>("texture");
	std::vector<IRef<TestMaterial>> materials = { make<TestMaterial>("a"), make<TestMaterial>("b") };
	materials[1]->layer = 3;
	materials[1]->alpha = true;
	std::vector<IRef<TestSurface>> surfaces = { make<TestSurface>("s") };
	surfaces[0]->material = materials[1];
	// The centre is (3, 5, 7), from position plus half the size.
	surfaces[0]->aabb = Rect3(Vector3(1, 2, 3), Vector3(4, 6, 8));
	TestList list(4096, 1024);
	std::vector<Expected> expected = record_scene(list, rng, SHAPES[2], 300, materials, surfaces, texture);
	for (const Expected &e : expected) {
		// The cast holds because record_scene stores only elements added by a surface or primitive
		// call.
		const TestList::Visual *v = static_cast<const TestList::Visual *>(e.record);
		EXPECT_EQ(v->layer, e.key.layer) << e.order;
		EXPECT_EQ(v->alpha, e.key.alpha) << e.order;
		// The tolerance grows with the distance, from 0.001 at depth 0 to about 0.1 at depth 100.
		EXPECT_NEAR(v->depth, e.key.depth, 1e-3f * (1 + std::fabs(e.key.depth))) << e.order;
	}
}

TEST_F(RenderListSort, SeveralScenesInOneFrameAreEachSortedAlone) {
	TestList list(256, 64);
	IRef<TestMaterial> material = make<TestMaterial>("m");
	list.cmd_set_material(material);
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	std::vector<const TestList::Element *> first_scene, second_scene;
	for (int scene = 0; scene < 2; scene++) {
		list.cmd_scene_begin();
		// Recorded far to near: each scene reverses its own.
		for (int d = 1; d <= 3; d++) {
			// Depths run 3, 2, 1 in the first scene and 13, 12, 11 in the second.
			Vector3 point(0, 0, -(float)(scene * 10 + 4 - d));
			list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, nullptr);
			(scene ? second_scene : first_scene).push_back(list.get_element(list.get_element_count() - 1));
		}
		list.cmd_scene_end();
	}
	// Material, camera, begin, 3 visuals, end, begin, 3 visuals, end.
	ASSERT_EQ(list.get_element_count(), 12);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(list.get_element(3 + i), first_scene[2 - i]) << i;
		EXPECT_EQ(list.get_element(8 + i), second_scene[2 - i]) << i;
	}
}

TEST_F(RenderListSort, AVisualWithNoFiniteDistanceGoesFarthestAndTheSortStaysWhole) {
	TestList list(256, 64);
	IRef<TestMaterial> material = make<TestMaterial>("m");
	list.cmd_set_material(material);
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.cmd_scene_begin();
	std::vector<const TestList::Element *> recorded;
	for (int i = 0; i < 40; i++) {
		Matrix4 world;
		if (i % 5 == 0) {
			// The NaN carries through to the depth. NaN compares false with everything, so a plain
			// less-than on depths would not be a valid ordering for a sort.
			world.elements[14] = NAN;
		} else {
			// Depth is 40 - i, from 39 at i = 1 down to 1 at i = 39.
			world.elements[14] = -(float)(40 - i);
		}
		list.cmd_set_matrix(Renderer::MATRIX_WORLD, world);
		Vector3 point(0, 0, 0);
		list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, nullptr);
		recorded.push_back(list.get_element(list.get_element_count() - 1));
	}
	list.cmd_scene_end();
	// The four extra elements are material, camera, begin and end; the world matrices set inside
	// the scene add none.
	ASSERT_EQ(list.get_element_count(), 40 + 4);
	// The 32 finite ones near to far (recorded far to near), then the eight
	// without a distance in recording order.
	std::vector<const TestList::Element *> want;
	for (int i = 39; i >= 0; i--) {
		if (i % 5) {
			want.push_back(recorded[i]);
		}
	}
	for (int i = 0; i < 40; i += 5) {
		want.push_back(recorded[i]);
	}
	for (int i = 0; i < 40; i++) {
		EXPECT_EQ(list.get_element(3 + i), want[i]) << i;
	}
}
