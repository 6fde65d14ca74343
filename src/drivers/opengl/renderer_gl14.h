// Renderer_GL14: the OpenGL renderer: its GL set-up, persistent types, resource creation, viewport, and the frame it records and hands to its rasteriser.
#ifndef RENDERER_GL14_H
#define RENDERER_GL14_H

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "render/default_indexer.h"
#include "render/renderer.h"
#include "render/templates/render_list.h"

class Rasterizer_GL14;

class Renderer_GL14 : public Renderer {
public:
	// The command buffer of a frame, over this driver's resource classes.
	typedef RenderList<Light_GL, Texture_GL, Surface_GL14, Skeleton_GL, Material_GL, 8,
			RENDER_LIST_SORT_LAYER_ALPHA_DEPTH>
			List;

private:
	static Renderer_GL14 *singleton;

	// True once the GL entry points are loaded and the start state is set; a
	// renderer whose construction stopped draws nothing.
	bool gl_ready = false;

	static Renderer *create_func_GL14();

	// Every command of a frame is a record here, replayed at frame_end.
	List list;
	// Made last in construction, when the GL is ready; null otherwise.
	Rasterizer_GL14 *rasterizer = nullptr;
	// True only while frame_end replays the list: commands made then are refused.
	bool rasterizer_active = false;
	// Made once the GL start state is set; null in a renderer whose construction stopped.
	DefaultIndexer *spatial_indexer = nullptr;

	// One of the list's sizes from the configuration, or its built-in default
	// without one.
	static int list_setting(const char *p_key, int p_default);
	// Reports a command made during replay, under the renderer's own source
	// name; true when the command must not run.
	bool refused_while_replaying() const;
	bool matrix_query_refused_while_replaying() const;
	bool texture_refused(const IRef<Texture> &p_texture) const;
	// A mesh of another class (a script's) drawn through the Mesh interface:
	// each of its surfaces that is this driver's is recorded, others are skipped.
	void record_foreign_mesh(const IRef<Mesh> &p_mesh, const IRef<Skeleton> &p_skeleton,
			const IRef<Material> &p_material);

public:
	// Installs this driver as the renderer's factory.
	static void set_as_default();
	// The one constructed OpenGL renderer, or null.
	static Renderer_GL14 *get_singleton();

	// The persistent render types, each registered once in the object store
	// (cached): "Texture" with its creation parameters "file" and "flags",
	// "Material", "Surface", "Skeleton", "Mesh" and "Light" without any, then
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
	IRef<Surface> create_surface() override;
	IRef<Mesh> create_mesh() override;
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
	// Empties the list: the previous frame's records go, and the resources
	// only they kept alive are released.
	void frame_begin() override;
	// Replays the recorded frame in GL when it holds a record; commands made
	// meanwhile are refused. The records stay until the next frame_begin.
	void frame_end() override;
	// False only for a renderer whose construction stopped (no GL context).
	bool can_render() const override;
	bool is_idle() const override;
	void render_lock() override;
	void render_unlock() override;
	void get_viewport(int &r_x, int &r_y, int &r_width, int &r_height) override;
	void set_viewport(int p_x, int p_y, int p_width, int p_height) override;
	String get_name() const override;
	// The renderer's own indexer, null when construction stopped before it was made.
	SpatialIndexer *get_spatial_indexer() override;

	// The frame recorded since frame_begin, as the rasteriser replays it.
	const List &get_render_list() const { return list; }

	// Needs the window's GL context to be current: loads the extension entry
	// points and sets the start state.
	Renderer_GL14();
	~Renderer_GL14();
};

#endif
