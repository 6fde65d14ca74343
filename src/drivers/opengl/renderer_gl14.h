// Renderer_GL14: the OpenGL renderer: its GL set-up, persistent types, resource creation, viewport, buffer clears and the frame's commands.
#ifndef RENDERER_GL14_H
#define RENDERER_GL14_H

#include "render/renderer.h"
#include "types/vector.h"

class Renderer_GL14 : public Renderer {
	static Renderer_GL14 *singleton;

	// True once the GL entry points are loaded and the start state is set; a
	// renderer whose construction stopped draws nothing.
	bool gl_ready = false;

	static Renderer *create_func_GL14();

	// The frame's state as the commands leave it (renderer_gl14_commands.cpp).
	Matrix4 matrices[3];
	bool matrix_set[3] = { false, false, false };
	// Every resource a command of this frame named, held until frame_begin.
	Vector<IObjRef> frame_resources;
	// Holds p_object for the rest of the frame; nothing for an empty reference.
	void keep_for_frame(const IObjRef &p_object);

public:
	// Installs this driver as the renderer's factory.
	static void set_as_default();
	// The one constructed OpenGL renderer, or null.
	static Renderer_GL14 *get_singleton();

	// The persistent render types, each registered once in the object store
	// (cached): "Texture" with its creation parameters "file" and "flags",
	// "Skeleton" and "Light" without any, then
	// "Skeleton_GL" and "Light_GL", the names those two are stored under.
	// Construction calls it; nothing happens without a store, and a type
	// already registered (by an earlier renderer) is left as it is.
	static void register_persistent_types();

	// None needs a GL context.
	IRef<Texture> create_texture() override;
	IRef<Material> create_material() override;
	IRef<Shader> create_shader() override;
	IRef<Light> create_light() override;
	IRef<Skeleton> create_skeleton() override;
	void render_set_fog(FogMode p_mode, float p_density, float p_start, float p_end, float p_index, Color p_color,
			FogCoordSrc p_source) override;
	void render_clear(unsigned int p_flags, const Color &p_color = Color(0, 0, 0, 255), float p_depth = 1.0) override;
	void render_scene_begin() override;
	// A matrix mode outside the three is refused with a report.
	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override;
	Matrix4 render_get_matrix(MatrixMode p_mode) const override;
	void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton = IRef<Skeleton>(),
			IRef<Material> p_material = IRef<Material>()) override;
	void render_set_lights(IRef<Light> *p_lights, int p_count) override;
	void render_primitive_set_material(IRef<Material> p_material) override;
	void render_primitive_change_texture(IRef<Texture> p_texture) override;
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_third,
			const Color *p_colors, const float *p_uvs) override;
	void render_scene_end() override;
	void render_to_texture(IRef<Texture> p_texture) override;
	// Forgets the previous frame's matrices and lets go of its resources.
	void frame_begin() override;
	void frame_end() override;
	// False only for a renderer whose construction stopped (no GL context).
	bool can_render() const override;
	bool is_idle() const override;
	void render_lock() override;
	void render_unlock() override;
	void get_viewport(int &r_x, int &r_y, int &r_width, int &r_height) override;
	void set_viewport(int p_x, int p_y, int p_width, int p_height) override;
	String get_name() const override;
	// None yet: null.
	SpatialIndexer *get_spatial_indexer() override;

	// Needs the window's GL context to be current: loads the extension entry
	// points and sets the start state.
	Renderer_GL14();
	~Renderer_GL14();
};

#endif
