// The OpenGL renderer without a GL context: construction stops at the entry points and the renderer draws nothing, but still makes its resources and keeps each frame's matrices and named resources.
#include <gtest/gtest.h>

#include <string.h>

#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

// This is a plain TEST with no store fixture, so it readies the memory pools itself before
// anything is allocated. No window is opened here; construction ends with one report, yet create()
// still returns an object that the test must delete.
TEST(RendererGL14NoContext, StopsAtTheEntryPointsAndCannotRender) {
	test_support::ensure_memory_pools();
	Renderer_GL14::set_as_default();
	ReportCapture capture;
	Renderer *r = Renderer::create();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(capture.single(), "Condition ' err!=0 ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "drivers/opengl/renderer_gl14");
	// The two singletons part here: the base class has taken the new object as its singleton,
	// while the OpenGL class leaves its own null after the failed start.
	EXPECT_EQ(Renderer::get_singleton(), r);
	EXPECT_EQ(Renderer_GL14::get_singleton(), nullptr);
	EXPECT_FALSE(r->can_render());
	EXPECT_FALSE(r->is_idle());
	EXPECT_EQ(r->get_name(), "OpenGL");
	r->set_viewport(0, 0, 10, 10);
	r->render_clear(Renderer::CLEAR_COLOR_DEPTH);
	// The outputs start at 1, so a width of 0 shows that get_viewport wrote to it and that the 10
	// by 10 viewport set above was not kept.
	int x = 1, y = 1, w = 1, h = 1;
	r->get_viewport(x, y, w, h);
	EXPECT_EQ(w, 0);
	memdelete(r);
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	// The factory pointer is static. Left set, it would carry this test's choice of renderer into
	// later tests in the same process.
	Renderer::create_func = nullptr;
}

// The resources are plain records: they need no context.
using RendererGL14NoContextResources = render_test::RenderStore;

TEST_F(RendererGL14NoContextResources, MakesLightsAndSkeletonsAllTheSame) {
	Renderer_GL14::set_as_default();
	Renderer *r = nullptr;
	{
		// Construction without a context reports its failure. This scope takes that report, so the
		// capture below can demand that making resources reports nothing.
		ReportCapture capture;
		r = Renderer::create();
	}
	ASSERT_NE(r, nullptr);
	{
		// The inner scope also ends the life of the light and skeleton before the renderer is
		// deleted.
		ReportCapture capture;
		IRef<Light> light = r->create_light();
		IRef<Skeleton> skeleton = r->create_skeleton();
		EXPECT_TRUE(capture.reports().empty());
		ASSERT_FALSE(light.is_null());
		ASSERT_FALSE(skeleton.is_null());
		EXPECT_EQ(light->get_type(), "Light_GL");
		EXPECT_EQ(light->get_mode(), Light::MODE_DIRECTIONAL);
		EXPECT_EQ(light->get_diffuse().r, 50);
		EXPECT_EQ(skeleton->get_type(), "Skeleton_GL");
		EXPECT_EQ(skeleton->get_bone_count(), 0);
		// The first light is still held, so its address cannot be reused and a different pointer
		// proves that a new light was made.
		EXPECT_NE(r->create_light().ptr(), light.ptr());
	}
	memdelete(r);
	Renderer::create_func = nullptr;
}

// The frame's commands without a context: what the contract promises of the
// matrices and of the resources the commands name.
class RendererGL14NoContextFrame : public render_test::RenderStore {
protected:
	Renderer *r = nullptr;
	// The store comes up before the renderer, and TearDown goes the other way round. A failed
	// assertion in here skips the test body but not TearDown, which is why TearDown checks r for
	// null.
	void SetUp() override {
		render_test::RenderStore::SetUp();
		Renderer_GL14::set_as_default();
		ReportCapture capture;
		r = Renderer::create();
		ASSERT_NE(r, nullptr);
	}
	void TearDown() override {
		if (r) {
			memdelete(r);
		}
		Renderer::create_func = nullptr;
		render_test::RenderStore::TearDown();
	}
	// Gives sixteen different values, so a shifted or transposed copy would show: numbered(10)
	// holds 10 to 25.
	static Matrix4 numbered(float p_base) {
		Matrix4 m;
		for (int i = 0; i < 16; i++) {
			m.elements[i] = p_base + (float)i;
		}
		return m;
	}
	// Compares the bytes of the sixteen floats, without tolerance; even 0 and -0 would count as
	// different.
	static bool same(const Matrix4 &p_a, const Matrix4 &p_b) {
		return memcmp(p_a.elements, p_b.elements, sizeof(p_a.elements)) == 0;
	}
};

TEST_F(RendererGL14NoContextFrame, AMatrixNotSetThisFrameReadsAsTheIdentity) {
	const Renderer::MatrixMode modes[] = { Renderer::MATRIX_PROJECTION, Renderer::MATRIX_CAMERA, Renderer::MATRIX_WORLD };
	Matrix4 identity;
	identity.load_identity();
	r->frame_begin();
	for (Renderer::MatrixMode mode : modes) {
		EXPECT_TRUE(same(r->render_get_matrix(mode), identity)) << mode;
	}
	// Each mode keeps a copy of its own matrix.
	for (Renderer::MatrixMode mode : modes) {
		// The base depends on the mode, so matrices stored under the wrong mode would differ.
		// Changing m after the call shows that the renderer does not read the caller's matrix
		// later.
		Matrix4 m = numbered(10.0f * mode);
		r->render_set_matrix(mode, m);
		m.elements[0] = -1;
	}
	// Reading back starts only after the three modes are set, so a set that overwrote another
	// mode's matrix would be caught.
	for (Renderer::MatrixMode mode : modes) {
		EXPECT_TRUE(same(r->render_get_matrix(mode), numbered(10.0f * mode))) << mode;
	}
	// The next frame forgets them.
	r->frame_end();
	r->frame_begin();
	for (Renderer::MatrixMode mode : modes) {
		EXPECT_TRUE(same(r->render_get_matrix(mode), identity)) << mode;
	}
}

TEST_F(RendererGL14NoContextFrame, AModeOutsideTheThreeIsRefused) {
	ReportCapture capture;
	// 3 is the first value above the range and -1, used below, the first one under it. The refused
	// read still has to return a usable matrix, the identity.
	r->render_set_matrix((Renderer::MatrixMode)3, numbered(1));
	EXPECT_EQ(capture.single(), "Index p_mode out of size (3).");
	capture.clear();
	Matrix4 identity;
	EXPECT_TRUE(same(r->render_get_matrix((Renderer::MatrixMode)-1), identity));
	EXPECT_EQ(capture.single(), "Index p_mode out of size (3).");
}

TEST_F(RendererGL14NoContextFrame, WhatACommandNamedLivesUntilTheNextFrameBegins) {
	r->frame_begin();
	// Weak references watch the objects without keeping them alive, so is_null() tells when the
	// last strong reference has gone.
	WeakRef<Material> material;
	WeakRef<Texture> texture;
	WeakRef<Light> light;
	WeakRef<Mesh> mesh;
	WeakRef<Texture> target;
	{
		IRef<Material> m = r->create_material();
		IRef<Texture> t = r->create_texture();
		IRef<Light> l[2] = { r->create_light(), r->create_light() };
		IRef<Mesh> s = r->create_mesh();
		IRef<Texture> copy = r->create_texture();
		material = m;
		texture = t;
		// The second light is the one watched, which shows that the renderer holds the array's
		// later entries and not just the first.
		light = l[1];
		mesh = s;
		target = copy;
		r->render_primitive_set_material(m);
		r->render_primitive_change_texture(t);
		r->render_set_lights(l, 2);
		r->render_mesh(s);
		r->render_to_texture(copy);
	}
	EXPECT_FALSE(material.is_null());
	EXPECT_FALSE(texture.is_null());
	EXPECT_FALSE(light.is_null());
	EXPECT_FALSE(mesh.is_null());
	EXPECT_FALSE(target.is_null());
	r->frame_end();
	EXPECT_FALSE(mesh.is_null());
	r->frame_begin();
	EXPECT_TRUE(material.is_null());
	EXPECT_TRUE(texture.is_null());
	EXPECT_TRUE(light.is_null());
	EXPECT_TRUE(mesh.is_null());
	EXPECT_TRUE(target.is_null());
}
