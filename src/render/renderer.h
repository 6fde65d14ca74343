// Renderer: the engine's one drawing service, its enumerations, the current renderer and the driver's factory.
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
#include "types/signals/signal_target.h"
#include "types/string/rstring.h"

// One renderer exists at a time. A driver installs its factory at start-up and
// the application object calls create once its window and GL context exist.
// Everything runs on the main thread.
class Renderer : public SignalTarget {
	static Renderer *singleton;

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
	// Clears the buffers named by the CLEAR_ bits: colour to p_color, depth to p_depth.
	virtual void render_clear(unsigned int p_flags, const Color &p_color = Color(0, 0, 0, 255), float p_depth = 1.0) = 0;
	// Starts a frame, forgetting the previous frame's commands.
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

	// Becomes the singleton unless another renderer is (then that one stays, with a report).
	Renderer();
	// Clears the singleton when it is this renderer.
	virtual ~Renderer();
};

#endif
