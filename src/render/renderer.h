// Renderer: the engine's one drawing service, its enumerations, the current renderer, the driver's factory and the built-in resources.
#ifndef RENDERER_H
#define RENDERER_H

#include "render/light.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/skeleton.h"
#include "render/surface.h"
#include "render/texture.h"
#include "types/color.h"
#include "types/iapi/iref.h"
#include "types/math/matrix4.h"
#include "types/math/vector3.h"
#include "types/signals/signal_target.h"
#include "types/string/rstring.h"

// Declared in render/spatial_indexer.h, which needs this header.
class SpatialIndexer;

// One renderer exists at a time. A driver installs its factory at start-up and
// the application object calls create once its window and GL context exist.
// Everything runs on the main thread.
class Renderer : public SignalTarget {
	static Renderer *singleton;

	// The built-in resources, each made by its getter on first use and
	// released in reverse order when the renderer goes.
	IRef<Material> default_material;
	IRef<Material> gui_material;
	IRef<Material> indicator_material;
	IRef<Texture> error_texture;
	IRef<Mesh> test_cube;

public:
	typedef Renderer *(*CreateFunc)();
	// Installed by a driver's set_as_default; null until then.
	static CreateFunc create_func;

	enum MatrixMode {
		MATRIX_PROJECTION,
		MATRIX_CAMERA, // the camera's placement in the world; drawing inverts it
		MATRIX_WORLD,
	};

	// A material's depth comparison; 0 turns the test off.
	enum DepthTest {
		DEPTH_TEST_NONE,
		DEPTH_TEST_NEVER,
		DEPTH_TEST_LESS,
		DEPTH_TEST_EQUAL,
		DEPTH_TEST_LEQUAL,
		DEPTH_TEST_GREATER,
		DEPTH_TEST_NOTEQUAL,
		DEPTH_TEST_GEQUAL,
		DEPTH_TEST_ALWAYS,
	};

	// Bits of the render_clear mask.
	enum {
		CLEAR_COLOR = 1,
		CLEAR_DEPTH = 2,
		CLEAR_STENCIL = 4,
		CLEAR_COLOR_DEPTH = 3,
	};

	enum FogMode {
		FOG_DISABLED = 0,
		FOG_LINEAR = 1,
		FOG_EXP = 2,
		FOG_EXP2 = 3,
		FOG_DEFAULT = 1,
	};

	enum FogCoordSrc {
		SRC_FOG_COORD = 0,
		SRC_FRAGMENT_DEPTH = 1,
		SRC_FOG_DEFAULT = 0,
	};

	// The current renderer, or null.
	static Renderer *get_singleton();
	// A new renderer from the installed factory (it becomes the singleton); null,
	// with a report, while a renderer exists or when no factory is installed.
	static Renderer *create();

	// A new, empty texture of the driver's class.
	virtual IRef<Texture> create_texture() = 0;
	// A new material of the driver's class with the material defaults; a null
	// handle (after the object store's report) when no object slot is free.
	virtual IRef<Material> create_material() = 0;
	// A new shader of the driver's class, without texts or program.
	virtual IRef<Shader> create_shader() = 0;
	// A new light of the driver's class with the light defaults; a null handle
	// (after the object store's report) when no object slot is free.
	virtual IRef<Light> create_light() = 0;
	// A new skeleton of the driver's class, without bones until its create.
	virtual IRef<Skeleton> create_skeleton() = 0;
	// A new surface of the driver's class, unconfigured until its own create.
	virtual IRef<Surface> create_surface() = 0;
	// A new mesh of the driver's class, without surfaces.
	virtual IRef<Mesh> create_mesh() = 0;
	// Fog for what is drawn after it: the fixed-function equation with its
	// density, start and end distances and colour-index value.
	virtual void render_set_fog(FogMode p_mode, float p_density, float p_start, float p_end, float p_index,
			Color p_color, FogCoordSrc p_source) = 0;
	// Clears the buffers named by the CLEAR_ bits: colour to p_color, depth to p_depth.
	virtual void render_clear(unsigned int p_flags, const Color &p_color = Color(0, 0, 0, 255), float p_depth = 1.0) = 0;
	// Opens a scene: what is drawn until render_scene_end is drawn in sorted
	// order. Inside a scene only MATRIX_WORLD may be set.
	virtual void render_scene_begin() = 0;
	// Replaces the current matrix of the mode with a copy of p_matrix.
	virtual void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) = 0;
	// The matrix last set for the mode in the current frame; the identity when none was.
	virtual Matrix4 render_get_matrix(MatrixMode p_mode) const = 0;
	// Every surface of the mesh with the current world matrix and lights,
	// deformed by the skeleton when one is given; p_material is drawn over
	// each surface in addition to the surface's own.
	virtual void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton = IRef<Skeleton>(),
			IRef<Material> p_material = IRef<Material>()) = 0;
	// The lights for what is drawn after it; the array is read during the call only.
	virtual void render_set_lights(IRef<Light> *p_lights, int p_count) = 0;
	// Material and texture of the immediate primitives that follow.
	virtual void render_primitive_set_material(IRef<Material> p_material) = 0;
	virtual void render_primitive_change_texture(IRef<Texture> p_texture) = 0;
	// One point, line, triangle or quad (1 to 4 points). Vertices are required;
	// normals, colours and uvs (two floats a point) may be null; p_third is
	// ignored. Every array is copied during the call.
	virtual void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals,
			const Vector3 *p_third, const Color *p_colors, const float *p_uvs) = 0;
	// Closes the scene opened by render_scene_begin and puts it in drawing order.
	virtual void render_scene_end() = 0;
	// Copies what the frame has drawn so far into the texture, scaled to its size.
	virtual void render_to_texture(IRef<Texture> p_texture) = 0;
	// Starts a frame, forgetting the previous frame's commands, matrices and
	// references. Every resource a command names stays alive until then.
	virtual void frame_begin() = 0;
	// Draws everything given since frame_begin.
	virtual void frame_end() = 0;
	// Whether a frame can be drawn now; the application object sets the viewport,
	// lets the main loop draw and swaps only when true.
	virtual bool can_render() const = 0;
	virtual bool is_idle() const = 0;
	// Bracket work that must not overlap drawing.
	virtual void render_lock() = 0;
	virtual void render_unlock() = 0;
	// The viewport rectangle in pixels.
	virtual void get_viewport(int &r_x, int &r_y, int &r_width, int &r_height) = 0;
	virtual void set_viewport(int p_x, int p_y, int p_width, int p_height) = 0;
	virtual String get_name() const = 0;

	// The built-in resources, made from the driver's factories on first use
	// and shared: every caller gets the same object, changes included.
	// Surfaces without a material are drawn with the default material.
	virtual IRef<Material> get_default_material();
	// Flat, double-sided, without depth test or depth writes, for interface drawing.
	virtual IRef<Material> get_gui_material();
	// Flat and double-sided, for the immediate primitives of scene helpers.
	virtual IRef<Material> get_indicator_material();
	// A gridded colour ramp that stands for a missing texture.
	virtual IRef<Texture> get_error_texture();
	// A cube from -1 to 1 on every axis, textured with the error texture.
	virtual IRef<Mesh> get_test_cube();
	// A new sphere mesh on every call, only the caller holds it; an empty
	// reference, with a report, when p_lats or p_lons is below 1.
	virtual IRef<Mesh> make_sphere(int p_lats, int p_lons, float p_radius = 1.0, Vector3 p_scale = Vector3(1, 1, 1));

	// The renderer's spatial indexer, owned by the renderer; null while it has none.
	virtual SpatialIndexer *get_spatial_indexer() = 0;

	// Becomes the singleton unless another renderer is (then that one stays, with a report).
	Renderer();
	// Clears the singleton when it is this renderer, then lets go of the
	// built-in resources (an object another holder keeps lives on).
	virtual ~Renderer();
};

#endif
