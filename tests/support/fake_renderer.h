// A renderer that draws nothing, for tests of what stands around the renderer (its singleton and factory, the application object).
#ifndef TEST_SUPPORT_FAKE_RENDERER_H
#define TEST_SUPPORT_FAKE_RENDERER_H

#include "render/renderer.h"

namespace test_support {

// Makes no resources (null handles) and ignores every drawing command; always able to render and never idle; its viewport is all zeros, it has no spatial indexer and it is named "Fake".
class FakeRenderer : public Renderer {
public:
	IRef<Texture> create_texture() override { return IRef<Texture>(); }
	IRef<Material> create_material() override { return IRef<Material>(); }
	IRef<Shader> create_shader() override { return IRef<Shader>(); }
	IRef<Light> create_light() override { return IRef<Light>(); }
	IRef<Skeleton> create_skeleton() override { return IRef<Skeleton>(); }
	IRef<Surface> create_surface() override { return IRef<Surface>(); }
	IRef<Mesh> create_mesh() override { return IRef<Mesh>(); }
	void render_set_fog(FogMode, float, float, float, float, Color, FogCoordSrc) override {}
	void render_clear(unsigned int, const Color &, float) override {}
	void render_scene_begin() override {}
	void render_set_matrix(MatrixMode, const Matrix4 &) override {}
	Matrix4 render_get_matrix(MatrixMode) const override { return Matrix4(); }
	void render_mesh(IRef<Mesh>, IRef<Skeleton>, IRef<Material>) override {}
	void render_set_lights(IRef<Light> *, int) override {}
	void render_primitive_set_material(IRef<Material>) override {}
	void render_primitive_change_texture(IRef<Texture>) override {}
	void render_primitive(int, const Vector3 *, const Vector3 *, const Vector3 *, const Color *, const float *) override {}
	void render_scene_end() override {}
	void render_to_texture(IRef<Texture>) override {}
	void frame_begin() override {}
	void frame_end() override {}
	bool can_render() const override { return true; }
	bool is_idle() const override { return false; }
	void render_lock() override {}
	void render_unlock() override {}
	void get_viewport(int &r_x, int &r_y, int &r_width, int &r_height) override { r_x = r_y = r_width = r_height = 0; }
	void set_viewport(int, int, int, int) override {}
	String get_name() const override { return "Fake"; }
	SpatialIndexer *get_spatial_indexer() override { return nullptr; }
};

} // namespace test_support

#endif
