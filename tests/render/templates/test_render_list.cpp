// The render list's recording: every record kind, the refusals with their reports, a full buffer and table, alignment, and the references kept until clear.
#include <gtest/gtest.h>

#include <stdint.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/templates/render_list_test_resources.h"
#include "support/test_support.h"
#include "types/container_test_helpers.h"
#include "types/iapi/iapi_persist.h"

using namespace render_list_test;
using test_support::ReportCapture;

namespace {

// The reports give the source path without an extension, and it is compared in full.
const char *SOURCE = "render/templates/render_list";
// The reports are compared letter by letter, and they contain the text of the failing condition
// with its spacing. Rewording a condition in the list therefore means changing the strings here as
// well.
const char *FULL = "Condition ' is_render_list_full() ' failed.";
// Reported when a piece of data would reach into the guard kept free at the buffer's end. The tail
// is NULL as GCC's headers expand it, so it depends on the toolchain.
const char *GUARD = "Condition ' sizeof(T)>(BUFFER_SIZE-buffer_pos-GUARD_SIZE) ' failed. returned: __null";
// Reported by cmd_scene_end() when something in the scene, such as a clear, rules out sorting it.
const char *INVALID_SCENE = "Condition ' !render_list_valid ' failed.";

// The common base of the records; its type field says which derived record a pointer may be cast
// to.
typedef TestList::Element Element;

// Gives each case a fresh object store and an empty destruction log. The lists and handles are
// locals of the test bodies, so they are gone before TearDown() deletes the store.
class RenderListTest : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;
	void SetUp() override {
		store = memnew(IAPI_Persist(nullptr));
		// The log is one static vector shared by the whole program, so names left by an earlier
		// case would break the exact comparisons.
		destroyed().clear();
	}
	void TearDown() override { memdelete(store); }
};

Matrix4 translation(float p_x, float p_y, float p_z) {
	Matrix4 m;
	// Elements 12 to 14 hold the translation, as in a column-major matrix.
	m.elements[12] = p_x;
	m.elements[13] = p_y;
	m.elements[14] = p_z;
	return m;
}

// Needs at least one record, since an empty list would ask for index -1. Inside a scene this is
// the newest record, but cmd_scene_end() sorts the table, so a pointer to a certain visual has to
// be taken before that call.
const Element *last(const TestList &p_list) {
	return p_list.get_element(p_list.get_element_count() - 1);
}

// The cast is unchecked: T has to be the type of the newest record, which the caller knows from
// the command it has just given.
template <class T>
const T *last_as(const TestList &p_list) {
	return static_cast<const T *>(last(p_list));
}

// One point at depth p_depth in front of an identity camera.
void add_point(TestList &p_list, float p_depth, const Color *p_color = nullptr) {
	// The identity camera looks down -Z, so depth 5 means z = -5. With a single point the mean
	// position that depth is measured from is the point itself.
	Vector3 point(0, 0, -p_depth);
	p_list.cmd_add_primitive(1, &point, nullptr, nullptr, p_color, nullptr);
}

bool in_buffer(const TestList &p_list, const void *p_ptr, size_t p_bytes) {
	const uint8_t *p = (const uint8_t *)p_ptr;
	// Compares with the bytes used, not with the buffer's full size, so a pointer into the part
	// not yet handed out also counts as wrong.
	return p >= p_list.get_buffer() && p + p_bytes <= p_list.get_buffer() + p_list.get_buffer_used();
}

bool aligned(const void *p_ptr) {
	// The strictest alignment of a standard type, which is enough for the records, matrices and
	// pointers placed in the buffer.
	return (uintptr_t)p_ptr % alignof(std::max_align_t) == 0;
}

// Walks the table as the rasteriser replays it and checks that every record
// and everything it points to can be read: in the buffer, aligned, every
// resource alive. Answers the kinds in table order.
std::vector<int> replay(const TestList &p_list) {
	std::vector<int> kinds;
	for (int i = 0; i < p_list.get_element_count(); i++) {
		const Element *e = p_list.get_element(i);
		EXPECT_TRUE(in_buffer(p_list, e, sizeof(Element))) << i;
		EXPECT_TRUE(aligned(e)) << i;
		kinds.push_back(e->type);
		if (e->type == TestList::TYPE_PRIMITIVE) {
			const TestList::PrimitiveElement *p = static_cast<const TestList::PrimitiveElement *>(e);
			int n = p->get_point_count();
			// The number of points is read back from the record, so a wrong count in its flags
			// shows up as an array running past the used bytes.
			EXPECT_TRUE(in_buffer(p_list, p->vertices, n * sizeof(Vector3))) << i;
			for (const void *array : { (const void *)p->vertices, (const void *)p->normals, (const void *)p->colors,
						 (const void *)p->uvs }) {
				// Normals, colours and uvs are optional, and null stands for an array that was not
				// given.
				if (array) {
					EXPECT_TRUE(aligned(array)) << i;
				}
			}
			if (p->material) {
				// Reading the name goes through the pointer, so a resource released too early can
				// be noticed. In return, lists passed to replay() must have materials and surfaces
				// with non-empty names.
				EXPECT_FALSE(p->material->name.empty());
			}
		} else if (e->type == TestList::TYPE_SURFACE) {
			const TestList::SurfaceElement *s = static_cast<const TestList::SurfaceElement *>(e);
			EXPECT_NE(s->surface, nullptr) << i;
			if (s->surface) {
				EXPECT_FALSE(s->surface->name.empty());
			}
			if (s->aabb) {
				EXPECT_TRUE(aligned(s->aabb)) << i;
				EXPECT_TRUE(in_buffer(p_list, s->aabb, sizeof(Rect3))) << i;
			}
		} else if (e->type == TestList::TYPE_SET_MATRIX) {
			const TestList::SetMatrix *m = static_cast<const TestList::SetMatrix *>(e);
			EXPECT_TRUE(aligned(m->matrix)) << i;
			EXPECT_TRUE(in_buffer(p_list, m->matrix, sizeof(Matrix4))) << i;
		} else if (e->type == TestList::TYPE_SET_LIGHTS) {
			const TestList::SetLights *l = static_cast<const TestList::SetLights *>(e);
			EXPECT_TRUE(aligned(l->lights)) << i;
		}
	}
	return kinds;
}

} // namespace

TEST_F(RenderListTest, ANewListIsEmptyWithItsSizesFromTheArguments) {
	// The first argument is the number of records the table holds, the second the buffer size in
	// KiB: 8 gives 8192 bytes.
	TestList list(100, 8);
	EXPECT_EQ(list.get_element_count(), 0);
	EXPECT_EQ(list.get_buffer_used(), 0u);
	EXPECT_EQ(list.get_buffer_size(), 8u * 1024);
	EXPECT_EQ(list.get_max_elements(), 100);
	EXPECT_FALSE(list.is_inside_scene());
	EXPECT_FALSE(list.is_render_list_full());
	EXPECT_TRUE(aligned(list.get_buffer()));
	EXPECT_TRUE(list.cmd_get_matrix(Renderer::MATRIX_WORLD).is_identity());
}

TEST_F(RenderListTest, EveryKindIsRecordedWithItsValuesAlignedInTheBuffer) {
	TestList list(100, 16);
	IRef<TestLight> lights[2] = { make<TestLight>("l0"), make<TestLight>("l1") };
	IRef<TestMaterial> material = make<TestMaterial>("m");
	IRef<TestTexture> texture = make<TestTexture>("t");
	IRef<TestSurface> surface = make<TestSurface>("s");
	IRef<TestSkeleton> skeleton = make<TestSkeleton>("k");
	ReportCapture capture;

	list.cmd_clear(Renderer::CLEAR_COLOR_DEPTH, Color(1, 2, 3, 4), 0.5f);
	const TestList::Clear *clear = last_as<TestList::Clear>(list);
	// The kinds are written as numbers here and in the final order, not as enumerators, so that
	// renumbering them doesn't go unnoticed.
	EXPECT_EQ(clear->type, 0);
	// Colour and depth together are the two lowest bits, 1 + 2 = 3.
	EXPECT_EQ(clear->flags, 3u);
	EXPECT_EQ(clear->depth, 0.5f);
	EXPECT_EQ(clear->color.a, 4);

	list.cmd_set_lights(lights, 2);
	const TestList::SetLights *set_lights = last_as<TestList::SetLights>(list);
	EXPECT_EQ(set_lights->type, 1);
	EXPECT_EQ(set_lights->light_count, 2);
	// The record holds plain pointers, while the references that keep the lights alive are held by
	// the list.
	EXPECT_EQ(set_lights->lights[0], lights[0].ptr());
	EXPECT_EQ(set_lights->lights[1], lights[1].ptr());

	Matrix4 placed = translation(1, 2, 3);
	list.cmd_set_matrix(Renderer::MATRIX_WORLD, placed);
	const TestList::SetMatrix *set_matrix = last_as<TestList::SetMatrix>(list);
	EXPECT_EQ(set_matrix->type, 2);
	EXPECT_EQ(set_matrix->mode, Renderer::MATRIX_WORLD);
	// The record points to a copy of the matrix, which replay() later finds inside the buffer.
	EXPECT_TRUE(*set_matrix->matrix == placed);
	EXPECT_TRUE(list.cmd_get_matrix(Renderer::MATRIX_WORLD) == placed);

	list.cmd_set_material(material);
	EXPECT_EQ(last(list)->type, 3);
	EXPECT_EQ(last_as<TestList::SetMaterial>(list)->material, material.ptr());

	list.cmd_set_fog(Renderer::FOG_EXP, 0.25f, 1, 100, 7, Color(9, 8, 7, 6), Renderer::SRC_FRAGMENT_DEPTH);
	const TestList::SetFog *fog = last_as<TestList::SetFog>(list);
	EXPECT_EQ(fog->type, 4);
	EXPECT_EQ(fog->mode, Renderer::FOG_EXP);
	EXPECT_EQ(fog->density, 0.25f);
	EXPECT_EQ(fog->start, 1.0f);
	EXPECT_EQ(fog->end, 100.0f);
	EXPECT_EQ(fog->index, 7.0f);
	EXPECT_EQ(fog->color.r, 9);
	EXPECT_EQ(fog->coord_src, Renderer::SRC_FRAGMENT_DEPTH);

	list.cmd_set_texture(texture);
	EXPECT_EQ(last(list)->type, 8);
	EXPECT_EQ(last_as<TestList::SetTexture>(list)->texture, texture.ptr());

	list.cmd_copy_to_texture(texture);
	EXPECT_EQ(last(list)->type, 11);

	Vector3 quad[4] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	float uvs[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
	list.cmd_add_primitive(4, quad, nullptr, nullptr, nullptr, uvs);
	const TestList::PrimitiveElement *primitive = last_as<TestList::PrimitiveElement>(list);
	EXPECT_EQ(primitive->type, 9);
	// The low bits hold one less than the number of points, so four points give 3, and 32 marks
	// the uvs. A single point with no arrays therefore has flags 0.
	EXPECT_EQ(primitive->flags, 3u | 32u);
	EXPECT_EQ(primitive->vertices[2].y, 1.0f);
	// The uvs are stored in pairs, so index 5 is the v of the third point.
	EXPECT_EQ(primitive->uvs[5], 1.0f);
	// The current material goes into the record even outside a scene, unlike the matrix and the
	// texture checked next.
	EXPECT_EQ(primitive->material, material.ptr());
	// Outside a scene the state is not captured.
	EXPECT_EQ(primitive->world_matrix, nullptr);
	EXPECT_EQ(primitive->texture, nullptr);

	list.cmd_add_surface(surface, skeleton, material);
	const TestList::SurfaceElement *surface_element = last_as<TestList::SurfaceElement>(list);
	EXPECT_EQ(surface_element->type, 10);
	EXPECT_EQ(surface_element->surface, surface.ptr());
	EXPECT_EQ(surface_element->skeleton, skeleton.ptr());
	EXPECT_EQ(surface_element->material, material.ptr());

	list.cmd_scene_begin();
	EXPECT_EQ(last(list)->type, 6);
	list.cmd_scene_end();
	EXPECT_EQ(last(list)->type, 7);

	EXPECT_TRUE(capture.texts().empty());
	std::vector<int> kinds = replay(list);
	// The kinds come in the order of the commands. The scene at the end holds no visuals, so
	// closing it has nothing to reorder.
	EXPECT_EQ(kinds, (std::vector<int>{ 0, 1, 2, 3, 4, 8, 11, 9, 10, 6, 7 }));
	// The used size is rounded up as well, so whatever is placed next starts aligned without
	// further work.
	EXPECT_EQ(list.get_buffer_used() % alignof(std::max_align_t), 0u);
}

TEST_F(RenderListTest, TheRecordsStartNeutral) {
	TestList list(10, 8);
	list.cmd_clear(0, Color(), 0);
	// A default colour is opaque, with alpha 255. A default of 0 would make primitives drawn with
	// such colours count as transparent.
	EXPECT_EQ(last_as<TestList::Clear>(list)->color.a, 255);
	// Inside a scene the current state is captured, so the nulls below mean that nothing had been
	// set, not that capturing was skipped.
	list.cmd_scene_begin();
	Vector3 point;
	list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, nullptr);
	const TestList::PrimitiveElement *p = last_as<TestList::PrimitiveElement>(list);
	EXPECT_EQ(p->normals, nullptr);
	EXPECT_EQ(p->colors, nullptr);
	EXPECT_EQ(p->uvs, nullptr);
	EXPECT_EQ(p->material, nullptr);
	EXPECT_EQ(p->lights, nullptr);
	EXPECT_EQ(p->light_count, 0);
	EXPECT_FALSE(p->alpha);
	EXPECT_EQ(p->layer, 0);
	EXPECT_EQ(p->flags, 0u);
}

TEST_F(RenderListTest, AnEmptySceneRecordsBothEnds) {
	TestList list(10, 8);
	ReportCapture capture;
	list.cmd_scene_begin();
	EXPECT_TRUE(list.is_inside_scene());
	list.cmd_scene_end();
	EXPECT_FALSE(list.is_inside_scene());
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(replay(list), (std::vector<int>{ 6, 7 }));
}

TEST_F(RenderListTest, DepthOrdersOpaqueNearFirstAndTransparentFarFirst) {
	struct Case {
		const char *name;
		bool transparent;
		float first_recorded;
		float second_recorded;
		float drawn_first;
	};
	// The two cases already in order are there to catch a sort that just reverses what it is
	// given.
	const Case cases[] = {
		{ "opaque", false, 5, 2, 2 },
		{ "transparent", true, 2, 5, 5 },
		{ "opaque already in order", false, 2, 5, 2 },
		{ "transparent already in order", true, 5, 2, 5 },
	};
	// An alpha below 255 on the one vertex is enough to make the primitive transparent.
	Color translucent(0, 0, 0, 200);
	for (const Case &c : cases) {
		TestList list(10, 8);
		// Depth is worked out when a visual is recorded, so the camera has to be set before the
		// points are added; otherwise both depths would be 0.
		list.cmd_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
		list.cmd_scene_begin();
		add_point(list, c.first_recorded, c.transparent ? &translucent : nullptr);
		add_point(list, c.second_recorded, c.transparent ? &translucent : nullptr);
		list.cmd_scene_end();
		// The camera matrix and the scene's beginning occupy indices 0 and 1, so the first sorted
		// visual is at 2.
		EXPECT_EQ(static_cast<const TestList::Visual *>(list.get_element(2))->depth, c.drawn_first) << c.name;
	}
}

TEST_F(RenderListTest, AHigherLayerComesAfterTransparentVisualsOfALowerOne) {
	TestList list(10, 8);
	IRef<TestMaterial> upper = make<TestMaterial>("upper");
	upper->layer = 1;
	IRef<TestMaterial> lower = make<TestMaterial>("lower");
	lower->alpha = true;
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.cmd_scene_begin();
	list.cmd_set_material(upper);
	// Both points have the same depth, so layer and transparency alone decide the order.
	add_point(list, 1);
	const Element *opaque_upper = last(list);
	list.cmd_set_material(lower);
	add_point(list, 1);
	const Element *transparent_lower = last(list);
	list.cmd_scene_end();
	// By transparency the opaque point would come first, but the layer is compared before it:
	// layer 0 goes ahead of layer 1. Comparing pointers works because sorting rearranges the table
	// and leaves the records where they are.
	EXPECT_EQ(list.get_element(2), transparent_lower);
	EXPECT_EQ(list.get_element(3), opaque_upper);
}

TEST_F(RenderListTest, WithoutACameraMatrixTheDepthIsZero) {
	TestList list(10, 8);
	list.cmd_set_matrix(Renderer::MATRIX_WORLD, translation(0, 0, -9));
	list.cmd_scene_begin();
	add_point(list, 4);
	// With an identity camera the point at z = -4, placed by -9, would be 13 deep. A camera matrix
	// that was never set isn't treated as identity for this, although cmd_get_matrix() answers
	// identity.
	EXPECT_EQ(last_as<TestList::Visual>(list)->depth, 0.0f);
}

TEST_F(RenderListTest, DepthIsMeasuredAlongTheCameraViewFromTheWorldPlacedMean) {
	TestList list(10, 8);
	// Camera at (0, 0, 10) looking down -Z; the triangle placed 3 units lower in Z.
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, translation(0, 0, 10));
	list.cmd_scene_begin();
	list.cmd_set_matrix(Renderer::MATRIX_WORLD, translation(0, 0, -3));
	// The points also differ in x and y, which must not count: depth is the distance along the
	// view, not the distance to the camera.
	Vector3 triangle[3] = { Vector3(0, 0, 1), Vector3(3, 0, 2), Vector3(0, 6, 3) };
	list.cmd_add_primitive(3, triangle, nullptr, nullptr, nullptr, nullptr);
	// Mean z 2, placed at -1: 11 in front of the camera.
	EXPECT_FLOAT_EQ(last_as<TestList::Visual>(list)->depth, 11.0f);

	IRef<TestSurface> surface = make<TestSurface>("s");
	// The box starts at z = -4 and is 2 deep, which puts its centre at -3.
	surface->aabb = Rect3(Vector3(0, 0, -4), Vector3(2, 2, 2));
	list.cmd_add_surface(surface, IRef<TestSkeleton>(), IRef<TestMaterial>());
	// Box centre z -3, placed at -6: 16 in front.
	EXPECT_FLOAT_EQ(last_as<TestList::Visual>(list)->depth, 16.0f);
	ASSERT_NE(last_as<TestList::SurfaceElement>(list)->aabb, nullptr);
	EXPECT_TRUE(*last_as<TestList::SurfaceElement>(list)->aabb == surface->aabb);
}

TEST_F(RenderListTest, AClearInsideASceneIsRecordedAndLeavesTheSceneUnsorted) {
	TestList list(20, 8);
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.cmd_scene_begin();
	add_point(list, 5);
	const Element *far = last(list);
	list.cmd_clear(Renderer::CLEAR_DEPTH, Color(), 1);
	add_point(list, 9);
	add_point(list, 1);
	const Element *near = last(list);
	ReportCapture capture;
	list.cmd_scene_end();
	// The scene is closed in spite of the report, unlike a scene end that finds no room, which
	// leaves it open.
	EXPECT_EQ(capture.single(), INVALID_SCENE);
	EXPECT_EQ(capture.reports()[0].file, SOURCE);
	EXPECT_FALSE(list.is_inside_scene());
	// Sorting could carry a visual from one side of the clear to the other and change the picture,
	// so the recorded order stays.
	EXPECT_EQ(replay(list), (std::vector<int>{ 2, 6, 9, 0, 9, 9, 7 }));
	EXPECT_EQ(list.get_element(2), far);
	// The point at depth 1 would be first after sorting; it is still the last of the three, just
	// ahead of the scene's end.
	EXPECT_EQ(list.get_element(5), near);
}

TEST_F(RenderListTest, SceneBracketsAreRefusedOutOfTurn) {
	TestList list(20, 8);
	{
		ReportCapture capture;
		list.cmd_scene_end();
		EXPECT_EQ(capture.single(), "Condition ' !inside_scene ' failed.");
		// A refused end must not leave a record, or the replay would meet an end without a
		// beginning.
		EXPECT_EQ(list.get_element_count(), 0);
	}
	list.cmd_scene_begin();
	{
		ReportCapture capture;
		list.cmd_scene_begin();
		EXPECT_EQ(capture.single(), "Condition ' inside_scene ' failed.");
		EXPECT_EQ(list.get_element_count(), 1);
	}
}

TEST_F(RenderListTest, InsideASceneOnlyTheWorldMatrixChangesAndItIsNotRecorded) {
	TestList list(20, 8);
	Matrix4 camera = translation(0, 0, 4);
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, camera);
	list.cmd_scene_begin();
	// All visuals of a scene are sorted by depths measured from one camera, so neither the view
	// nor the projection may change halfway.
	for (Renderer::MatrixMode mode : { Renderer::MATRIX_CAMERA, Renderer::MATRIX_PROJECTION }) {
		ReportCapture capture;
		list.cmd_set_matrix(mode, translation(7, 7, 7));
		EXPECT_EQ(capture.single(), "Condition ' inside_scene && p_matrix_mode!=Renderer::MATRIX_WORLD ' failed.");
	}
	EXPECT_TRUE(list.cmd_get_matrix(Renderer::MATRIX_CAMERA) == camera);
	EXPECT_TRUE(list.cmd_get_matrix(Renderer::MATRIX_PROJECTION).is_identity());

	int before = list.get_element_count();
	Matrix4 world = translation(1, 0, 0);
	list.cmd_set_matrix(Renderer::MATRIX_WORLD, world);
	// The matrix is stored for the visuals that follow to point at. A separate record would lose
	// its place among them once they are sorted.
	EXPECT_EQ(list.get_element_count(), before);
	add_point(list, 1);
	ASSERT_NE(last_as<TestList::Visual>(list)->world_matrix, nullptr);
	EXPECT_TRUE(*last_as<TestList::Visual>(list)->world_matrix == world);
}

TEST_F(RenderListTest, SceneOnlyCommandsAreRefusedInsideAScene) {
	TestList list(20, 8);
	IRef<TestTexture> texture = make<TestTexture>("t");
	list.cmd_scene_begin();
	ReportCapture capture;
	list.cmd_set_fog(Renderer::FOG_LINEAR, 1, 2, 3, 4, Color(), Renderer::SRC_FOG_COORD);
	list.cmd_copy_to_texture(texture);
	// Both commands act at a fixed point of the drawing order, which sorting would not preserve,
	// so each is refused with its own report.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' inside_scene ' failed.",
									   "Condition ' inside_scene ' failed." }));
	EXPECT_EQ(list.get_element_count(), 1);
}

TEST_F(RenderListTest, StateCommandsInsideASceneChangeTheStateWithoutRecords) {
	TestList list(20, 8);
	IRef<TestLight> light = make<TestLight>("l");
	IRef<TestMaterial> material = make<TestMaterial>("m");
	IRef<TestTexture> texture = make<TestTexture>("t");
	list.cmd_scene_begin();
	// Outside a scene each of these three commands adds a record; inside, it just changes what the
	// next visual captures.
	list.cmd_set_lights(&light, 1);
	list.cmd_set_material(material);
	list.cmd_set_texture(texture);
	EXPECT_EQ(list.get_element_count(), 1);
	EXPECT_EQ(list.get_current_material(), material.ptr());
	EXPECT_EQ(list.get_current_texture(), texture.ptr());
	Vector3 point;
	// The uvs are needed here, because a primitive without them drops the current texture.
	float uv[2] = { 0, 0 };
	list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, uv);
	const TestList::PrimitiveElement *p = last_as<TestList::PrimitiveElement>(list);
	EXPECT_EQ(p->light_count, 1);
	EXPECT_EQ(p->lights[0], light.ptr());
	EXPECT_EQ(p->material, material.ptr());
	EXPECT_EQ(p->texture, texture.ptr());
	// The state carries on past the scene's end.
	list.cmd_scene_end();
	EXPECT_EQ(list.get_current_material(), material.ptr());
	EXPECT_EQ(list.get_current_light_count(), 1);
}

TEST_F(RenderListTest, PrimitivePointCountsOutsideOneToFourAreRefused) {
	TestList list(20, 8);
	// Room for five points, so that the count of 5 names memory that exists and it is the count
	// itself that gets refused.
	Vector3 points[5];
	for (int n : { 0, 5, -1 }) {
		ReportCapture capture;
		list.cmd_add_primitive(n, points, nullptr, nullptr, nullptr, nullptr);
		EXPECT_EQ(capture.single(), "Condition ' p_points<1 || p_points>4 ' failed.") << n;
	}
	ReportCapture capture;
	list.cmd_add_primitive(2, nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !p_vertices ' failed.");
	EXPECT_EQ(list.get_element_count(), 0);
	// The arguments are checked before any space is taken, so a refused primitive costs nothing.
	EXPECT_EQ(list.get_buffer_used(), 0u);
}

TEST_F(RenderListTest, PrimitiveTransparency) {
	struct Case {
		const char *name;
		uint8_t second_alpha; // of the colours, 0 for no colours
		bool with_material;
		bool material_alpha;
		bool scissor;
		bool with_uvs;
		bool texture_alpha;
		bool transparent;
	};
	// A primitive is transparent if a colour has an alpha below 255, if its material has alpha, or
	// if it has uvs and a texture with alpha. A scissor material cancels the last reason alone: in
	// the final case the colour's alpha of 1 still makes it transparent.
	const Case cases[] = {
		{ "a colour of alpha 254", 254, false, false, false, false, false, true },
		{ "all colours opaque, no material, no uvs", 255, false, false, false, false, false, false },
		{ "no colours", 0, false, false, false, false, false, false },
		{ "a transparent material", 255, true, true, false, false, false, true },
		{ "uvs, texture with alpha, scissor material", 255, true, false, true, true, true, false },
		{ "uvs, texture with alpha, no material", 255, false, false, false, true, true, true },
		{ "uvs, texture with alpha, material without scissor", 255, true, false, false, true, true, true },
		{ "uvs, opaque texture", 255, false, false, false, true, false, false },
		{ "texture with alpha but no uvs", 255, false, false, false, false, true, false },
		{ "scissor material, colour of alpha 0", 0 + 1, true, false, true, true, true, true },
	};
	for (const Case &c : cases) {
		TestList list(20, 8);
		IRef<TestMaterial> material = make<TestMaterial>("m");
		material->alpha = c.material_alpha;
		material->scissor = c.scissor;
		IRef<TestTexture> texture = make<TestTexture>("t");
		texture->alpha = c.texture_alpha;
		if (c.with_material) {
			list.cmd_set_material(material);
		}
		list.cmd_set_texture(texture);
		list.cmd_scene_begin();
		Vector3 line[2];
		// The first colour is opaque, so the list has to look past the first vertex to find the
		// translucent one.
		Color colors[2] = { Color(1, 1, 1, 255), Color(1, 1, 1, c.second_alpha) };
		float uvs[4] = { 0, 0, 1, 1 };
		list.cmd_add_primitive(2, line, nullptr, nullptr, c.second_alpha ? colors : nullptr, c.with_uvs ? uvs : nullptr);
		EXPECT_EQ(last_as<TestList::Visual>(list)->alpha, c.transparent) << c.name;
	}
}

TEST_F(RenderListTest, APrimitiveWithoutUvsEndsTheCurrentTexture) {
	TestList list(20, 8);
	IRef<TestTexture> texture = make<TestTexture>("t");
	list.cmd_set_texture(texture);
	list.cmd_scene_begin();
	Vector3 point;
	float uv[2] = { 0, 0 };
	list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, uv);
	EXPECT_EQ(last_as<TestList::PrimitiveElement>(list)->texture, texture.ptr());
	// Leaving out the uvs changes the state and not just this one record. The next primitive has
	// uvs again but gets no texture until cmd_set_texture() is called anew.
	list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(list.get_current_texture(), nullptr);
	list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, uv);
	EXPECT_EQ(last_as<TestList::PrimitiveElement>(list)->texture, nullptr);
}

TEST_F(RenderListTest, NullMaterialsAreIgnoredQuietlyAndNullTexturesAreRefused) {
	TestList list(20, 8);
	IRef<TestMaterial> material = make<TestMaterial>("m");
	IRef<TestTexture> texture = make<TestTexture>("t");
	list.cmd_set_material(material);
	list.cmd_set_texture(texture);
	int records = list.get_element_count();
	ReportCapture capture;
	// A null material is a quiet no-op that keeps the current one, whereas a null texture is
	// reported. Neither of them clears the state.
	list.cmd_set_material(IRef<TestMaterial>());
	EXPECT_TRUE(capture.texts().empty());
	list.cmd_set_texture(IRef<TestTexture>());
	EXPECT_EQ(capture.single(), "Condition ' p_texture.is_null() ' failed.");
	capture.clear();
	list.cmd_copy_to_texture(IRef<TestTexture>());
	EXPECT_EQ(capture.single(), "Condition ' p_texture.is_null() ' failed.");
	EXPECT_EQ(list.get_current_material(), material.ptr());
	EXPECT_EQ(list.get_current_texture(), texture.ptr());
	EXPECT_EQ(list.get_element_count(), records);
}

TEST_F(RenderListTest, SurfacesOutsideASceneAreOpaqueLayerZeroWithoutABox) {
	TestList list(20, 8);
	IRef<TestMaterial> own = make<TestMaterial>("own");
	own->layer = 4;
	own->alpha = true;
	IRef<TestSurface> surface = make<TestSurface>("s");
	surface->alpha = true;
	surface->material = own;
	// The camera is set so that the depth of 0 below comes from being outside a scene and not from
	// a missing camera.
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, translation(0, 0, 5));
	list.cmd_add_surface(surface, IRef<TestSkeleton>(), IRef<TestMaterial>());
	const TestList::SurfaceElement *s = last_as<TestList::SurfaceElement>(list);
	// The surface and its own material both have alpha, and the material is on layer 4. None of it
	// is taken over, since these values serve the sorting inside a scene.
	EXPECT_FALSE(s->alpha);
	EXPECT_EQ(s->layer, 0);
	EXPECT_EQ(s->aabb, nullptr);
	EXPECT_EQ(s->world_matrix, nullptr);
	EXPECT_EQ(s->depth, 0.0f);
}

TEST_F(RenderListTest, ASurfaceTakesItsLayerFromItsOwnMaterialNotTheOverride) {
	TestList list(20, 8);
	IRef<TestMaterial> override_material = make<TestMaterial>("override");
	// Layer -5 would sort ahead of everything else here, so a layer taken from the override would
	// change the values checked below.
	override_material->layer = -5;
	override_material->alpha = true;
	IRef<TestMaterial> own = make<TestMaterial>("own");
	own->layer = 2;
	IRef<TestSurface> bare = make<TestSurface>("bare");
	IRef<TestSurface> layered = make<TestSurface>("layered");
	layered->material = own;
	list.cmd_scene_begin();
	list.cmd_add_surface(layered, IRef<TestSkeleton>(), override_material);
	const Element *second = last(list);
	EXPECT_EQ(last_as<TestList::Visual>(list)->layer, 2);
	// The override's alpha is ignored too; neither the surface nor its own material has any.
	EXPECT_FALSE(last_as<TestList::Visual>(list)->alpha);
	list.cmd_add_surface(bare, IRef<TestSkeleton>(), override_material);
	const Element *first = last(list);
	// A surface without a material of its own falls back to layer 0, even when an override is
	// given.
	EXPECT_EQ(last_as<TestList::Visual>(list)->layer, 0);
	list.cmd_scene_end();
	// No camera record this time, so the visuals start at index 1. Layer 0 comes before layer 2,
	// although it was recorded later.
	EXPECT_EQ(list.get_element(1), first);
	EXPECT_EQ(list.get_element(2), second);
}

TEST_F(RenderListTest, NormalsArePackedAsSignedBytes) {
	struct Case {
		float in;
		int8_t out;
	};
	// Each component is limited to -1..1, multiplied by 127 and cut towards zero: 0.5 gives 63.5
	// and so 63, and 0.999 gives 126.87 and so 126. The result stays symmetric, without -128, and
	// a NaN becomes 0.
	const Case cases[] = { { 1.0f, 127 }, { -1.0f, -127 }, { 0.5f, 63 }, { -0.5f, -63 }, { 2.0f, 127 }, { -3.0f, -127 },
		{ 0.0f, 0 }, { 0.999f, 126 }, { 1e30f, 127 }, { -INFINITY, -127 }, { NAN, 0 } };
	TestList list(40, 8);
	for (const Case &c : cases) {
		Vector3 point;
		Vector3 normal(c.in, c.in, c.in);
		list.cmd_add_primitive(1, &point, &normal, nullptr, nullptr, nullptr);
		const TestList::PrimitiveElement *p = last_as<TestList::PrimitiveElement>(list);
		// The bit 4 says that the record has normals.
		EXPECT_EQ(p->flags & 4u, 4u);
		for (int k = 0; k < 3; k++) {
			EXPECT_EQ(p->normals[k], c.out) << c.in;
		}
	}
	Vector3 points[3];
	Vector3 normals[3] = { Vector3(1, -1, 0.5f), Vector3(0, 0, 0), Vector3(0, 0, 0) };
	// Three normals take nine bytes, an odd size that the list has to pad so that whatever follows
	// is aligned again.
	list.cmd_add_primitive(3, points, normals, nullptr, nullptr, nullptr);
	const int8_t *n = last_as<TestList::PrimitiveElement>(list)->normals;
	EXPECT_EQ(n[0], 127);
	EXPECT_EQ(n[1], -127);
	EXPECT_EQ(n[2], 63);
	// Eleven single points and the triangle make 12 records, and replay() checks the alignment of
	// each.
	EXPECT_TRUE(replay(list).size() == 12u);
}

TEST_F(RenderListTest, TheThirdVectorArrayIsNotKept) {
	TestList list(10, 8);
	Vector3 point, third(1, 2, 3);
	list.cmd_add_primitive(1, &point, nullptr, &third, nullptr, nullptr);
	// The array is accepted as an argument, but the bit 8 stays clear, so a reader of the record
	// doesn't look for it.
	EXPECT_EQ(last_as<TestList::PrimitiveElement>(list)->flags & 8u, 0u);
}

TEST_F(RenderListTest, AListOfNoBufferRefusesEveryCommand) {
	TestList list(100, 0);
	IRef<TestMaterial> material = make<TestMaterial>("m");
	IRef<TestTexture> texture = make<TestTexture>("t");
	IRef<TestSurface> surface = make<TestSurface>("s");
	IRef<TestLight> light = make<TestLight>("l");
	EXPECT_TRUE(list.is_render_list_full());
	ReportCapture capture;
	Vector3 point;
	list.cmd_clear(1, Color(), 1);
	list.cmd_set_lights(&light, 1);
	list.cmd_set_matrix(Renderer::MATRIX_WORLD, Matrix4());
	list.cmd_set_material(material);
	list.cmd_set_texture(texture);
	list.cmd_copy_to_texture(texture);
	list.cmd_scene_begin();
	list.cmd_add_primitive(1, &point, nullptr, nullptr, nullptr, nullptr);
	list.cmd_add_surface(surface, IRef<TestSkeleton>(), IRef<TestMaterial>());
	list.cmd_set_fog(Renderer::FOG_LINEAR, 1, 2, 3, 4, Color(), Renderer::SRC_FOG_COORD);
	// The nine commands before the fog ask whether the list is full and stop there. The fog
	// command goes straight to taking space, which gives the guard's report, and then reports its
	// own missing record.
	std::vector<std::string> want(9, FULL);
	want.push_back(GUARD);
	want.push_back("Condition ' !csetfog ' failed.");
	EXPECT_EQ(capture.texts(), want);
	EXPECT_EQ(list.get_element_count(), 0);
	// The refused scene beginning must not set the state, or later commands would behave as if
	// inside a scene.
	EXPECT_FALSE(list.is_inside_scene());
}

TEST_F(RenderListTest, AFullBufferRefusesAndTheFrameStaysReplayable) {
	// The table is far larger than 16 KiB of records could fill, so it is the buffer that runs
	// out.
	TestList list(100000, 16);
	IRef<TestMaterial> material = make<TestMaterial>("m");
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.cmd_set_material(material);
	list.cmd_scene_begin();
	Vector3 quad[4];
	Color colors[4];
	float uvs[8] = {};
	Vector3 normals[4];
	int refused_at = -1;
	for (int i = 0; i < 1000 && refused_at < 0; i++) {
		ReportCapture capture;
		for (int k = 0; k < 4; k++) {
			quad[k] = Vector3((float)k, 0, -(float)(i % 13));
		}
		// All the optional arrays but the unused third one are passed, so a record takes several
		// pieces of the buffer and space can run out between them.
		list.cmd_add_primitive(4, quad, normals, nullptr, colors, uvs);
		if (!capture.texts().empty()) {
			// Either the list is full, or the record would eat into the guard.
			std::vector<std::string> guarded = { GUARD, "Condition ' !re ' failed." };
			EXPECT_TRUE(capture.texts() == std::vector<std::string>{ FULL } || capture.texts() == guarded)
					<< capture.texts()[0];
			refused_at = i;
		}
	}
	// Makes sure a fair number of primitives fitted before the refusal, so the checks below have
	// records to look at.
	ASSERT_GT(refused_at, 10);
	// World matrices inside a scene take room but no record: fill up to the guard.
	for (int i = 0; i < 100 && !list.is_render_list_full(); i++) {
		list.cmd_set_matrix(Renderer::MATRIX_WORLD, Matrix4());
	}
	{
		ReportCapture capture;
		list.cmd_set_matrix(Renderer::MATRIX_WORLD, Matrix4());
		EXPECT_EQ(capture.single(), FULL);
	}
	EXPECT_TRUE(list.is_render_list_full());
	EXPECT_LE(list.get_buffer_used(), list.get_buffer_size());
	// Every record placed still has all its arrays.
	int visuals = list.get_element_count() - 3;
	// The first three records are the camera, the material and the scene's beginning. Counting
	// from 0, the index of the first refused primitive equals the number placed before it, so the
	// refused one left no record.
	EXPECT_EQ(visuals, refused_at);
	for (int i = 3; i < list.get_element_count(); i++) {
		const TestList::PrimitiveElement *p = static_cast<const TestList::PrimitiveElement *>(list.get_element(i));
		// A primitive that got only some of its arrays would show a null here, and the replay
		// would draw it incomplete.
		EXPECT_NE(p->vertices, nullptr);
		EXPECT_NE(p->normals, nullptr);
		EXPECT_NE(p->colors, nullptr);
		EXPECT_NE(p->uvs, nullptr);
	}
	{
		// The scene cannot be closed; it stays open until clear.
		ReportCapture capture;
		list.cmd_scene_end();
		EXPECT_EQ(capture.single(), FULL);
		EXPECT_TRUE(list.is_inside_scene());
	}
	// The scene is still open and unsorted, yet what has been recorded so far must be readable in
	// full.
	replay(list);
	list.clear();
	EXPECT_FALSE(list.is_render_list_full());
	EXPECT_EQ(list.get_element_count(), 0);
	// The next frame records again from the start.
	list.cmd_clear(3, Color(), 1);
	EXPECT_EQ(list.get_element_count(), 1);
}

TEST_F(RenderListTest, AFullTableRefusesWithTheCommandsOwnReport) {
	struct Case {
		const char *report;
		// A plain function pointer, which the lambdas below can convert to because they capture
		// nothing.
		void (*command)(TestList &, const IRef<TestTexture> &);
	};
	const Case cases[] = {
		{ "Condition ' !clear ' failed.", [](TestList &l, const IRef<TestTexture> &) { l.cmd_clear(1, Color(), 1); } },
		{ "Condition ' !set_matrix ' failed.",
				[](TestList &l, const IRef<TestTexture> &) { l.cmd_set_matrix(Renderer::MATRIX_CAMERA, Matrix4()); } },
		{ "Condition ' !set_texture ' failed.",
				[](TestList &l, const IRef<TestTexture> &t) { l.cmd_set_texture(t); } },
		{ "Condition ' !csttexture ' failed.",
				[](TestList &l, const IRef<TestTexture> &t) { l.cmd_copy_to_texture(t); } },
		{ "Condition ' !scene_begin ' failed.", [](TestList &l, const IRef<TestTexture> &) { l.cmd_scene_begin(); } },
		{ "Condition ' !csetfog ' failed.",
				[](TestList &l, const IRef<TestTexture> &) {
					l.cmd_set_fog(Renderer::FOG_LINEAR, 1, 2, 3, 4, Color(), Renderer::SRC_FOG_COORD);
				} },
		{ "Condition ' !re ' failed.",
				[](TestList &l, const IRef<TestTexture> &) {
					Vector3 p;
					l.cmd_add_primitive(1, &p, nullptr, nullptr, nullptr, nullptr);
				} },
	};
	IRef<TestTexture> texture = make<TestTexture>("t");
	for (const Case &c : cases) {
		// Two clears fill the table of two while nearly all of the 8 KiB is free. The general
		// check for a full list therefore passes, and it is the command's own check that reports.
		TestList list(2, 8);
		list.cmd_clear(1, Color(), 1);
		list.cmd_clear(1, Color(), 1);
		// Begins after the two clears, so that single() sees just the report of the command under
		// test.
		ReportCapture capture;
		c.command(list, texture);
		EXPECT_EQ(capture.single(), c.report);
		EXPECT_EQ(list.get_element_count(), 2) << c.report;
	}
	// The matrix stays as it was when its record is refused.
	TestList list(1, 8);
	list.cmd_clear(1, Color(), 1);
	ReportCapture capture;
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, translation(1, 1, 1));
	// The record has to be obtained before the state is changed. In the other order, depths would
	// be measured with a camera that the replay never sets.
	EXPECT_TRUE(list.cmd_get_matrix(Renderer::MATRIX_CAMERA).is_identity());
}

TEST_F(RenderListTest, ASceneEndThatFindsNoRoomLeavesTheSceneOpen) {
	TestList list(2, 8);
	list.cmd_scene_begin();
	add_point(list, 1);
	ReportCapture capture;
	// The two places went to the scene's beginning and the point, so there is none left for the
	// end.
	list.cmd_scene_end();
	EXPECT_EQ(capture.single(), "Condition ' !scene_end ' failed.");
	EXPECT_TRUE(list.is_inside_scene());
	// clear() is the way out of a scene that could not be closed.
	list.clear();
	EXPECT_FALSE(list.is_inside_scene());
}

TEST_F(RenderListTest, EveryReportNamesTheListsSource) {
	TestList list(10, 8);
	ReportCapture capture;
	// Two refusals from different commands, to show that the file name doesn't depend on which one
	// reports.
	list.cmd_scene_end();
	list.cmd_set_texture(IRef<TestTexture>());
	ASSERT_EQ(capture.reports().size(), 2u);
	for (const test_support::Report &r : capture.reports()) {
		EXPECT_EQ(r.file, SOURCE);
	}
}

TEST_F(RenderListTest, ResourcesLiveUntilClearThenGoNewestFirst) {
	TestList list(20, 8);
	{
		IRef<TestMaterial> material = make<TestMaterial>("material");
		IRef<TestTexture> texture = make<TestTexture>("texture");
		IRef<TestSurface> surface = make<TestSurface>("surface");
		IRef<TestSkeleton> skeleton = make<TestSkeleton>("skeleton");
		IRef<TestLight> light = make<TestLight>("light");
		// The order of these commands matters for the end of the test: each takes its references
		// in turn, the surface before its skeleton.
		list.cmd_set_lights(&light, 1);
		list.cmd_set_material(material);
		list.cmd_set_texture(texture);
		list.cmd_add_surface(surface, skeleton, IRef<TestMaterial>());
	}
	// Every caller's handle is gone; the list alone holds them.
	EXPECT_TRUE(destroyed().empty());
	// These are plain pointers, readable because the list's own references outlive the handles of
	// the block above.
	const TestList::SurfaceElement *s = last_as<TestList::SurfaceElement>(list);
	EXPECT_EQ(s->surface->name, "surface");
	EXPECT_EQ(s->skeleton->name, "skeleton");
	list.clear();
	// The references are released in reverse order of being taken, so the skeleton, taken last,
	// goes first and the light last.
	EXPECT_EQ(destroyed(), (std::vector<std::string>{ "skeleton", "surface", "texture", "material", "light" }));
	EXPECT_EQ(list.get_buffer_used(), 0u);
}

TEST_F(RenderListTest, AResourceKeptBesideTheRecordsLivesUntilClear) {
	TestList list(20, 8);
	// Takes a reference without adding a record, for an object that the records depend on but
	// don't name.
	list.keep_until_clear(make<TestSkeleton>("kept"));
	EXPECT_EQ(list.get_element_count(), 0);
	EXPECT_TRUE(destroyed().empty());
	list.clear();
	EXPECT_EQ(destroyed(), (std::vector<std::string>{ "kept" }));

	// A full list keeps nothing and says nothing: the command's records report.
	TestList full(20, 0);
	ReportCapture capture;
	// The temporary handle is the only one, so the object is destroyed at the end of this
	// statement. A caller can't rely on the object being kept when the list is full.
	full.keep_until_clear(make<TestSkeleton>("dropped"));
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(destroyed(), (std::vector<std::string>{ "kept", "dropped" }));
}

TEST_F(RenderListTest, EachCommandHoldsItsOwnReference) {
	TestList list(40, 8);
	IRef<TestTexture> texture = make<TestTexture>("t");
	for (int i = 0; i < 10; i++) {
		// Setting the same texture again isn't merged with the previous call: each call takes a
		// reference that clear() has to give back.
		list.cmd_set_texture(texture);
	}
	texture.clear();
	EXPECT_TRUE(destroyed().empty());
	list.clear();
	// One entry shows that all ten references were released and that the object was destroyed just
	// once.
	EXPECT_EQ(destroyed(), (std::vector<std::string>{ "t" }));
}

TEST_F(RenderListTest, ClearResetsTheCurrentState) {
	TestList list(20, 8);
	IRef<TestMaterial> material = make<TestMaterial>("m");
	IRef<TestLight> light = make<TestLight>("l");
	list.cmd_set_material(material);
	list.cmd_set_lights(&light, 1);
	list.cmd_set_matrix(Renderer::MATRIX_CAMERA, translation(1, 2, 3));
	list.cmd_scene_begin();
	// Called with the scene still open, so the reset has to close it as well as drop the state and
	// the records.
	list.clear();
	EXPECT_EQ(list.get_element_count(), 0);
	EXPECT_FALSE(list.is_inside_scene());
	EXPECT_EQ(list.get_current_material(), nullptr);
	EXPECT_EQ(list.get_current_lights(), nullptr);
	EXPECT_EQ(list.get_current_light_count(), 0);
	EXPECT_TRUE(list.cmd_get_matrix(Renderer::MATRIX_CAMERA).is_identity());
}

TEST_F(RenderListTest, LightArraysAreCopiedAndNullEntriesStayNull) {
	TestList list(20, 8);
	IRef<TestLight> lights[3] = { make<TestLight>("a"), IRef<TestLight>(), make<TestLight>("c") };
	list.cmd_set_lights(lights, 3);
	// The caller may drop or change its array straight after the call; the name is still readable
	// below because the list holds the light itself.
	lights[0].clear();
	const TestList::SetLights *set = last_as<TestList::SetLights>(list);
	EXPECT_EQ(set->light_count, 3);
	EXPECT_EQ(set->lights[0]->name, "a");
	// An empty handle keeps its place and counts towards the three, so the lights after it keep
	// their index.
	EXPECT_EQ(set->lights[1], nullptr);
	EXPECT_EQ(set->lights[2]->name, "c");
	// A null array is accepted with a count of 0 and records that no lights are set.
	list.cmd_set_lights(nullptr, 0);
	EXPECT_EQ(last_as<TestList::SetLights>(list)->light_count, 0);
	EXPECT_EQ(list.get_current_light_count(), 0);
}

TEST_F(RenderListTest, LightHandlesOfABaseClassAreTakenWhenTheyHoldLights) {
	TestList list(20, 8);
	IRef<IAPI> handles[3] = { make<TestLight>("light"), make<TestTexture>("not a light"), IRef<IAPI>() };
	ReportCapture capture;
	list.cmd_set_lights(handles, 3);
	// One report for two nulls in the result: the texture fails the cast, while the empty handle
	// passes without comment.
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	const TestList::SetLights *set = last_as<TestList::SetLights>(list);
	EXPECT_EQ(set->light_count, 3);
	EXPECT_EQ(set->lights[0]->name, "light");
	EXPECT_EQ(set->lights[1], nullptr);
	EXPECT_EQ(set->lights[2], nullptr);
	// The handles are dropped one by one to find out which object the list refers to: the texture
	// goes at once, the light stays.
	handles[0].clear();
	handles[1].clear();
	// Only the light is held.
	EXPECT_EQ(destroyed(), (std::vector<std::string>{ "not a light" }));
	list.clear();
	EXPECT_EQ(destroyed(), (std::vector<std::string>{ "not a light", "light" }));
}

TEST_F(RenderListTest, HostileArgumentsAreRefused) {
	TestList list(20, 8);
	IRef<TestSurface> none;
	ReportCapture capture;
	// A null array with a positive count would be read through, and a negative count has no
	// meaning, so both are refused before anything is recorded.
	list.cmd_set_lights(nullptr, 3);
	list.cmd_set_lights(nullptr, -1);
	// One past the three matrix modes, and then one below them. Using either as an index would
	// reach outside the stored matrices.
	list.cmd_set_matrix((Renderer::MatrixMode)3, Matrix4());
	list.cmd_set_matrix((Renderer::MatrixMode)-1, Matrix4());
	list.cmd_add_surface(none, IRef<TestSkeleton>(), IRef<TestMaterial>());
	// One report for each of the five calls.
	EXPECT_EQ(capture.texts().size(), 5u);
	// Reading is covered too: an unknown mode answers the identity matrix.
	EXPECT_TRUE(list.cmd_get_matrix((Renderer::MatrixMode)7).is_identity());
	EXPECT_EQ(list.get_element_count(), 0);
	EXPECT_EQ(list.get_buffer_used(), 0u);
}

TEST_F(RenderListTest, MoreThan255LightsKeep255) {
	TestList list(20, 64);
	std::vector<IRef<TestLight>> lights(300);
	// The one real light sits at index 299, past the limit, so it is not among those kept; the
	// other handles are empty.
	lights[299] = make<TestLight>("last");
	list.cmd_set_lights(lights.data(), 300);
	EXPECT_EQ(last_as<TestList::SetLights>(list)->light_count, 255);
	EXPECT_EQ(list.get_current_light_count(), 255);
}

TEST_F(RenderListTest, SizesFromHostileSettingsStayInRange) {
	// Negative sizes become 0. Without that, -1 KiB turned into an unsigned size would be an
	// enormous buffer.
	TestList negative(-5, -1);
	EXPECT_EQ(negative.get_max_elements(), 0);
	EXPECT_EQ(negative.get_buffer_size(), 0u);
	ReportCapture capture;
	// The fog command is used because it doesn't stop at the check for a full list, and so gets as
	// far as trying to take space.
	negative.cmd_set_fog(Renderer::FOG_LINEAR, 1, 2, 3, 4, Color(), Renderer::SRC_FOG_COORD);
	EXPECT_EQ(negative.get_element_count(), 0);

	// A buffer but no table places no record.
	TestList no_table(0, 8);
	capture.clear();
	no_table.cmd_clear(1, Color(), 1);
	// The buffer has room, so the list doesn't count as full and the report comes from the missing
	// record.
	EXPECT_EQ(capture.single(), "Condition ' !clear ' failed.");
	EXPECT_EQ(no_table.get_element_count(), 0);
}

TEST_F(RenderListTest, AListWhoseAllocationsFailedRefusesAsIfFull) {
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	pool.fail_allocs = 2; // the buffer and the sort keys, without which the table is not made
	ReportCapture capture;
	TestList list(100, 8);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' !mem ' failed. returned: failptr"));
	// Two requests, not three: once the sort keys fail, the table isn't asked for.
	EXPECT_EQ(pool.allocs, 2);
	capture.clear();
	EXPECT_TRUE(list.is_render_list_full());
	list.cmd_clear(1, Color(), 1);
	list.cmd_set_fog(Renderer::FOG_LINEAR, 1, 2, 3, 4, Color(), Renderer::SRC_FOG_COORD);
	// Same answers as from a list made with a buffer of 0, so callers need no separate handling
	// for a failed allocation.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ FULL, GUARD, "Condition ' !csetfog ' failed." }));
	EXPECT_EQ(list.get_element_count(), 0);
}

TEST_F(RenderListTest, WithoutRoomForTheSortKeysNoTableIsMade) {
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	// Let the first request through and fail the second, which separates this case from the one
	// where the buffer is missing too.
	pool.pass_allocs = 1; // the buffer
	pool.fail_allocs = 1; // the sort keys
	ReportCapture capture;
	TestList list(100, 8);
	EXPECT_EQ(capture.single(), "Condition ' !mem ' failed. returned: failptr");
	EXPECT_EQ(pool.allocs, 2);
	capture.clear();
	list.cmd_clear(1, Color(), 1);
	// With the buffer in place the list isn't full, so the refusal comes from the absent table, as
	// with a table size of 0.
	EXPECT_EQ(capture.single(), "Condition ' !clear ' failed.");
	EXPECT_EQ(list.get_element_count(), 0);
}

TEST_F(RenderListTest, RecordingAFrameAsksTheAllocatorForNothing) {
	IRef<TestMaterial> material = make<TestMaterial>("m");
	IRef<TestTexture> texture = make<TestTexture>("t");
	IRef<TestSurface> surface = make<TestSurface>("s");
	IRef<TestLight> light = make<TestLight>("l");
	TestList list(4096, 512);
	// Fetched after the list and the resources are made, so that their own allocations don't count
	// towards the zeros expected below.
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	// Several frames, so that clear() and the reuse of the buffer are covered as well as the first
	// recording.
	for (int frame = 0; frame < 3; frame++) {
		list.clear();
		list.cmd_clear(3, Color(), 1);
		list.cmd_set_matrix(Renderer::MATRIX_CAMERA, translation(0, 0, 5));
		list.cmd_set_fog(Renderer::FOG_LINEAR, 1, 2, 3, 4, Color(), Renderer::SRC_FOG_COORD);
		list.cmd_scene_begin();
		for (int i = 0; i < 500; i++) {
			// Inside the scene the lights, the matrix, the material and the texture add no
			// records, but they use buffer space and references, which must come from what the
			// list already has.
			list.cmd_set_lights(&light, 1);
			list.cmd_set_matrix(Renderer::MATRIX_WORLD, translation(0, 0, -(float)(i % 37)));
			list.cmd_set_material(material);
			list.cmd_set_texture(texture);
			Vector3 tri[3];
			float uvs[6] = {};
			list.cmd_add_primitive(3, tri, tri, nullptr, nullptr, uvs);
			list.cmd_add_surface(surface, IRef<TestSkeleton>(), material);
		}
		list.cmd_scene_end();
	}
	EXPECT_EQ(pool.allocs, 0);
	EXPECT_EQ(pool.reallocs, 0);
	// The clear, the camera and the fog make 3, the two ends of the scene 2, and 500 rounds of a
	// primitive and a surface 1000, which gives 1005 for the last frame.
	EXPECT_EQ(list.get_element_count(), 3 + 2 + 1000);
}
