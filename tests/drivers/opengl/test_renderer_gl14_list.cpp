// The OpenGL renderer's commands as records of its render list, without a GL context: sizes from the configuration, meshes by slot, casts, refusals and what a frame keeps alive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/foreign_resources.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/surface_test_support.h"
#include "os/memory.h"
#include "support/test_support.h"
#include "types/global_vars.h"

using surface_test::real_array;
using test_support::ReportCapture;

namespace {

typedef Renderer_GL14::List RecordList;
using render_test::ForeignMaterial;
using render_test::ForeignMesh;
using render_test::ForeignSurface;

// Builds Renderer_GL14 directly instead of through Renderer::create(), so tests can reach its
// render list and the static factory pointer stays untouched. Tests may delete and remake the
// renderer, but must leave the member pointing at a live object or null for TearDown.
class RendererGL14List : public render_test::RenderStore {
protected:
	Renderer_GL14 *renderer = nullptr;

	// Without a context the construction stops after the list is sized.
	void make_renderer() {
		// Swallows the report of the failed start, so that captures opened by the tests see only
		// what their own commands report.
		ReportCapture quiet;
		renderer = memnew(Renderer_GL14);
	}
	void SetUp() override {
		RenderStore::SetUp();
		make_renderer();
	}
	void TearDown() override {
		if (renderer) {
			memdelete(renderer);
		}
		RenderStore::TearDown();
	}
	// This is a reference to the live list, not a snapshot: element pointers taken from it are
	// good only until the next frame_begin empties it.
	const RecordList &list() const { return renderer->get_render_list(); }
	int records() const { return list().get_element_count(); }
	int kind(int p_index) const { return list().get_element(p_index)->type; }

	// Makes two points that share one z, (0, 0, z) and (1, 1, z), so the depth expected of the
	// surface follows from p_z alone.
	IRef<Surface> surface(float p_z) {
		IRef<Surface> s = renderer->create_surface();
		s->create(Surface::PRIMITIVE_POINTS, Surface::FORMAT_ARRAY_VERTEX, 0, 2);
		s->set_array(Surface::ARRAY_VERTEX, real_array({ 0, 0, p_z, 1, 1, p_z }));
		return s;
	}
};

} // namespace

TEST_F(RendererGL14List, WithoutAConfigurationTheListHasTheBuiltInSizes) {
	// No GlobalVars object exists in this test, so the fallbacks apply: 32768 elements and 6144
	// KiB, which is 6291456 bytes.
	EXPECT_EQ(list().get_max_elements(), 32768);
	EXPECT_EQ(list().get_buffer_size(), 6144u * 1024);
	EXPECT_EQ(records(), 0);
}

TEST_F(RendererGL14List, TheSizesComeFromTheConfiguration) {
	// The sizes are read while a renderer is constructed, so the fixture's renderer has to go and
	// the variables have to be set before a new one is made.
	memdelete(renderer);
	GlobalVars *vars = memnew(GlobalVars);
	vars->set("render/render_list_elements", 100);
	vars->set("render/render_list_size_kb", 12);
	make_renderer();
	EXPECT_EQ(list().get_max_elements(), 100);
	// The setting is in KiB and the list counts bytes: 12 becomes 12288.
	EXPECT_EQ(list().get_buffer_size(), 12u * 1024);
	memdelete(renderer);

	// A buffer of 0 KiB: every command is refused and frames are empty.
	vars->set("render/render_list_size_kb", 0);
	// The variables can be deleted straight after this, because the sizes have already been taken.
	// TearDown deletes this last renderer.
	make_renderer();
	memdelete(vars);
	ReportCapture capture;
	renderer->frame_begin();
	renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH);
	renderer->render_scene_begin();
	renderer->frame_end();
	// The two reports belong to render_clear and render_scene_begin. Beginning and ending the
	// frame report nothing, even with no room for a single record.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' is_render_list_full() ' failed."));
	EXPECT_EQ(records(), 0);
}

// The mesh has one filled slot, so here each call between frame_begin and frame_end leaves exactly
// one record and the kinds can be compared one to one with the calls.
TEST_F(RendererGL14List, EveryCommandIsRecorded) {
	IRef<Light> light = renderer->create_light();
	IRef<Material> material = renderer->create_material();
	IRef<Texture> texture = renderer->create_texture();
	IRef<Mesh> mesh = renderer->create_mesh();
	mesh->add_surface(surface(0));
	Vector3 point;
	float uv[2] = { 0, 0 };
	ReportCapture capture;
	renderer->frame_begin();
	renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH);
	renderer->render_set_fog(Renderer::FOG_LINEAR, 1, 2, 3, 4, Color(), Renderer::SRC_FOG_COORD);
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	// The lights are passed as a pointer and a count, so the address of a single reference serves
	// as an array of one.
	renderer->render_set_lights(&light, 1);
	renderer->render_primitive_set_material(material);
	renderer->render_primitive_change_texture(texture);
	renderer->render_to_texture(texture);
	renderer->render_scene_begin();
	renderer->render_primitive(1, &point, nullptr, nullptr, nullptr, uv);
	renderer->render_mesh(mesh);
	renderer->render_scene_end();
	EXPECT_TRUE(capture.texts().empty()) << capture.texts()[0];
	std::vector<int> kinds;
	// The kinds are copied out, so their number can still be compared with the list after
	// frame_end.
	for (int i = 0; i < records(); i++) {
		kinds.push_back(kind(i));
	}
	EXPECT_EQ(kinds, (std::vector<int>{ RecordList::TYPE_CLEAR, RecordList::TYPE_SET_FOG, RecordList::TYPE_SET_MATRIX, RecordList::TYPE_SET_LIGHTS,
							 RecordList::TYPE_SET_MATERIAL, RecordList::TYPE_SET_TEXTURE, RecordList::TYPE_COPY_SCREEN_TO_TEXTURE,
							 RecordList::TYPE_SCENE_BEGIN, RecordList::TYPE_PRIMITIVE, RecordList::TYPE_SURFACE, RecordList::TYPE_SCENE_END }));
	renderer->frame_end();
	// frame_end keeps the frame; only frame_begin empties it.
	EXPECT_EQ((int)kinds.size(), records());
	renderer->frame_begin();
	EXPECT_EQ(records(), 0);
}

// Slot 1 of the three is left empty. It must give neither a record nor a gap: slots 0 and 2 become
// records 0 and 1.
TEST_F(RendererGL14List, AMeshRecordsItsFilledSlotsInSlotOrder) {
	IRef<Surface> first = surface(1);
	IRef<Surface> third = surface(3);
	IRef<Mesh> mesh = renderer->create_mesh();
	mesh->set_surface_count(3);
	mesh->set_surface(0, first);
	mesh->set_surface(2, third);
	renderer->frame_begin();
	renderer->render_mesh(mesh);
	ASSERT_EQ(records(), 2);
	const RecordList::SurfaceElement *a = static_cast<const RecordList::SurfaceElement *>(list().get_element(0));
	const RecordList::SurfaceElement *b = static_cast<const RecordList::SurfaceElement *>(list().get_element(1));
	// The pointers are compared as bare addresses, which shows that the record names the very
	// surface in the slot and not a copy.
	EXPECT_EQ((const void *)a->surface, (const void *)first.ptr());
	EXPECT_EQ((const void *)b->surface, (const void *)third.ptr());
	EXPECT_EQ(a->material, nullptr);
	EXPECT_EQ(a->skeleton, nullptr);
}

// The override is cast anew for each surface, so two surfaces give two reports. A failed cast does
// not drop the surface: it is recorded without the override, and the skeleton passed beside it
// still arrives.
TEST_F(RendererGL14List, AnOverrideOfAnotherClassIsReportedForEachSurfaceAndLeftOut) {
	IRef<Mesh> mesh = renderer->create_mesh();
	mesh->add_surface(surface(0));
	mesh->add_surface(surface(1));
	IRef<Material> foreign(memnew(ForeignMaterial));
	IRef<Skeleton> skeleton = renderer->create_skeleton();
	renderer->frame_begin();
	ReportCapture capture;
	renderer->render_mesh(mesh, skeleton, foreign);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Invalid Type Assignment (safe cast failed)"));
	ASSERT_EQ(records(), 2);
	for (int i = 0; i < 2; i++) {
		const RecordList::SurfaceElement *s = static_cast<const RecordList::SurfaceElement *>(list().get_element(i));
		EXPECT_EQ(s->material, nullptr);
		EXPECT_EQ((const void *)s->skeleton, (const void *)skeleton.ptr());
	}
}

TEST_F(RendererGL14List, AMissingMeshRecordsNothing) {
	renderer->frame_begin();
	ReportCapture capture;
	renderer->render_mesh(IRef<Mesh>());
	EXPECT_EQ(capture.single(), "Condition ' p_other.is_null() ' failed.");
	EXPECT_EQ(records(), 0);
}

TEST_F(RendererGL14List, AMeshOfAnotherClassIsDrawnThroughItsInterface) {
	// The raw pointer is kept only to reach the test class's own fields. The IRef made from it
	// owns the mesh, so foreign must not be used once the last reference is gone.
	ForeignMesh *foreign = memnew(ForeignMesh);
	IRef<Mesh> mesh(foreign);
	IRef<Surface> first = surface(1), second = surface(2);
	// The empty slot in the middle must be passed over silently: two records and no report.
	foreign->slots = { first, IRef<Surface>(), second };
	renderer->frame_begin();
	{
		ReportCapture capture;
		renderer->render_mesh(mesh);
		EXPECT_TRUE(capture.reports().empty());
	}
	ASSERT_EQ(records(), 2);
	EXPECT_EQ((const void *)static_cast<const RecordList::SurfaceElement *>(list().get_element(0))->surface,
			(const void *)first.ptr());
	EXPECT_EQ((const void *)static_cast<const RecordList::SurfaceElement *>(list().get_element(1))->surface,
			(const void *)second.ptr());
	// The list keeps the mesh for the frame, as it keeps the driver's own.
	WeakRef<Mesh> weak;
	// From here the test drops its own reference, so what keeps the mesh alive is the list, until
	// the next frame_begin lets it go.
	weak = mesh;
	mesh.clear();
	EXPECT_FALSE(weak.is_null());
	renderer->frame_begin();
	EXPECT_TRUE(weak.is_null());
}

// The mesh claims 2147483647 slots but has no surfaces to give. The count of slots asked for shows
// that the walk stops at 65536 instead of trusting the claim, which keeps one bad mesh from
// stalling the frame.
TEST_F(RendererGL14List, AMeshClaimingEndlessSlotsIsReadNoFurtherThanAMeshCanHold) {
	ForeignMesh *foreign = memnew(ForeignMesh);
	IRef<Mesh> mesh(foreign);
	foreign->claimed = 0x7FFFFFFF;
	renderer->frame_begin();
	renderer->render_mesh(mesh);
	EXPECT_EQ(foreign->asked, 65536);
	EXPECT_EQ(records(), 0);
}

TEST_F(RendererGL14List, SurfacesOfAnotherClassInAMeshAreSkipped) {
	ForeignMesh *foreign = memnew(ForeignMesh);
	IRef<Mesh> mesh(foreign);
	IRef<Surface> own = surface(1);
	// The foreign surface comes first, so the record for the second slot proves that a failed cast
	// skips one slot and does not end the walk.
	foreign->slots = { IRef<Surface>(memnew(ForeignSurface)), own };
	renderer->frame_begin();
	ReportCapture capture;
	renderer->render_mesh(mesh);
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	ASSERT_EQ(records(), 1);
	EXPECT_EQ((const void *)static_cast<const RecordList::SurfaceElement *>(list().get_element(0))->surface,
			(const void *)own.ptr());
}

TEST_F(RendererGL14List, ANullTextureIsRefusedByTheRendererItself) {
	renderer->frame_begin();
	ReportCapture capture;
	renderer->render_primitive_change_texture(IRef<Texture>());
	EXPECT_EQ(capture.single(), "Condition ' p_texture.is_null() ' failed.");
	// Both refusals have the same text, so the reporting file is what tells them apart: here the
	// renderer, for the screen copy below the render list.
	EXPECT_EQ(capture.reports()[0].file, "drivers/opengl/renderer_gl14");
	EXPECT_EQ(records(), 0);
	// The screen copy leaves the refusal to the list.
	capture.clear();
	renderer->render_to_texture(IRef<Texture>());
	EXPECT_EQ(capture.single(), "Condition ' p_texture.is_null() ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "render/templates/render_list");
}

// A refused material must leave the current one in force rather than clear it. The single record
// is the first, accepted change.
TEST_F(RendererGL14List, AMaterialOfAnotherClassChangesNothing) {
	IRef<Material> material = renderer->create_material();
	renderer->frame_begin();
	renderer->render_primitive_set_material(material);
	ReportCapture capture;
	renderer->render_primitive_set_material(IRef<Material>(memnew(ForeignMaterial)));
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	EXPECT_EQ((const void *)list().get_current_material(), (const void *)material.ptr());
	EXPECT_EQ(records(), 1);
}

TEST_F(RendererGL14List, MatricesReadBackWithinTheFrameAndAreForgottenAtItsStart) {
	renderer->frame_begin();
	EXPECT_TRUE(renderer->render_get_matrix(Renderer::MATRIX_WORLD).is_identity());
	Matrix4 camera;
	// One changed element is enough to tell the camera matrix from the identity expected after the
	// next frame_begin.
	camera.elements[12] = 5;
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, camera);
	EXPECT_TRUE(renderer->render_get_matrix(Renderer::MATRIX_CAMERA) == camera);
	// The frame is begun again without a frame_end, so forgetting the matrices depends on the
	// beginning alone.
	renderer->frame_begin();
	EXPECT_TRUE(renderer->render_get_matrix(Renderer::MATRIX_CAMERA).is_identity());
}

TEST_F(RendererGL14List, WhatACommandNamedLivesUntilTheNextFrameBegin) {
	WeakRef<Texture> watched;
	{
		IRef<Texture> texture = renderer->create_texture();
		watched = texture;
		renderer->frame_begin();
		renderer->render_primitive_change_texture(texture);
	}
	renderer->frame_end();
	EXPECT_FALSE(watched.is_null());
	renderer->frame_begin();
	EXPECT_TRUE(watched.is_null());
}

// Draws are submitted in the wrong order on purpose: layer 1 first, then the glass, then the two
// opaque points. Sorting has to go by layer first, then put opaque before transparent; depth
// orders the opaque ones.
TEST_F(RendererGL14List, ASceneIsPutInOrderByTheDriversOwnMaterialsAndSurfaces) {
	IRef<Material> upper = renderer->create_material();
	upper->set("layer", 1);
	IRef<Material> clear_glass = renderer->create_material();
	clear_glass->set("vars/transparency", 0.5);
	// With the camera left in place, depth is the distance along negative z: -2 gives 2, and the
	// points at -1 and -9 give 1 and 9. Sorted by depth alone, the glass would land between them.
	IRef<Surface> glass = surface(-2);
	glass->set_material(clear_glass);
	IRef<Mesh> glass_mesh = renderer->create_mesh();
	glass_mesh->add_surface(glass);

	renderer->frame_begin();
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	renderer->render_scene_begin();
	Vector3 near(0, 0, -1), far(0, 0, -9);
	renderer->render_primitive_set_material(upper);
	renderer->render_primitive(1, &near, nullptr, nullptr, nullptr, nullptr);
	renderer->render_mesh(glass_mesh);
	// A fresh material brings the next draws back to layer 0 and opaque. The test keeps no
	// reference to it, so it lives on through the renderer.
	renderer->render_primitive_set_material(renderer->create_material());
	renderer->render_primitive(1, &near, nullptr, nullptr, nullptr, nullptr);
	renderer->render_primitive(1, &far, nullptr, nullptr, nullptr, nullptr);
	renderer->render_scene_end();

	// Camera, begin, then layer 0 opaque near to far, the glass, then layer 1.
	ASSERT_EQ(records(), 7);
	const RecordList::Visual *order[4];
	for (int i = 0; i < 4; i++) {
		// The offset of 2 steps over the camera and scene-begin records.
		order[i] = static_cast<const RecordList::Visual *>(list().get_element(2 + i));
	}
	EXPECT_EQ(order[0]->depth, 1.0f);
	EXPECT_FALSE(order[0]->alpha);
	EXPECT_EQ(order[1]->depth, 9.0f);
	EXPECT_EQ(order[2]->type, RecordList::TYPE_SURFACE);
	EXPECT_TRUE(order[2]->alpha);
	EXPECT_FLOAT_EQ(order[2]->depth, 2.0f);
	EXPECT_EQ(order[3]->layer, 1);
}

// The getter must answer null after a start that stopped early, so callers have to check before
// they use the indexer.
TEST_F(RendererGL14List, WithoutAContextThereIsNoSpatialIndexer) {
	EXPECT_EQ(renderer->get_spatial_indexer(), nullptr);
}
