// Rasterizer_GL14: replays the OpenGL renderer's recorded render list on the fixed-function pipeline.
#ifndef RASTERIZER_GL14_H
#define RASTERIZER_GL14_H

#include <stdint.h>

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "types/iapi/iref.h"
#include "types/math/matrix4.h"
#include "types/math/vector3.h"

// Walks the records strictly in table order and carries little between them:
// the three matrices, the eight bound lights, the current batch of surface
// instances and, from one surface record to the next, what GL state it knows. Every drawing record sets its own blending and depth mask, and
// its material, lights and world matrix when it carries them; any other GL
// state a record leaves stays for the records after it and after the list.
//
// Needs the GL context of the renderer that owns it to be current. Main thread
// only; nothing is allocated per record except the pixels of a screen copy.
class Rasterizer_GL14 {
	typedef unsigned int GLenumValue;

public:
	typedef Renderer_GL14::List List;

	enum {
		MAX_GL_LIGHTS = 8,
		// Consecutive equal surface records drawn with one array set-up.
		MAX_BATCH = 64,
		// Skinned positions; surfaces of more vertices are drawn unskinned.
		SKIN_BUFFER_SIZE = 4096,
	};

private:
	const List::SurfaceElement *batch[MAX_BATCH];
	Vector3 *skin_buffer = nullptr; // SKIN_BUFFER_SIZE positions from the static pool
	Matrix4 projection;
	Matrix4 world;
	Matrix4 view; // the inverse of the last camera matrix
	IRef<Light_GL> gl_lights[MAX_GL_LIGHTS];

	// Counts light updates over the whole program; a light stamped with the
	// current value was asked for by the update under way.
	static int light_id;

	// What GL is known to hold between the surface records of one list, so a
	// surface changes only what differs from the one before it. -1: unknown
	// (the call is made), 0 off, 1 on. Surfaces leave their texture, client
	// arrays and buffers in place; before any record that draws another way
	// or reads them, and at the list's end, they are put back as a surface
	// used to leave them (texture off, arrays off, buffers unbound) and the
	// cache forgets everything.
	struct StateCache {
		int8_t blend = -1;
		int8_t depth_mask = -1;
		int8_t texture_2d = -1;
		int8_t texture_gen = -1;
		int8_t vertex_array = -1;
		int8_t normal_array = -1;
		int8_t color_array = -1;
		int8_t stray_arrays = -1; // edge flag, index and secondary colour arrays
		uint32_t coord_units_on = 0; // texture coordinate arrays known enabled
		int64_t array_buffer = -1; // the bound buffer names, -1 unknown
		int64_t element_buffer = -1;
		// The material whose state GL holds, or null.
		const Material_GL *material = nullptr;
	};
	StateCache cache;
	bool list_open = false;

	void set_cap(GLenumValue p_cap, int8_t &r_known, bool p_on);
	void set_client_array(GLenumValue p_array, int8_t &r_known, bool p_on);
	void set_depth_mask(bool p_on);
	void set_array_buffer(unsigned int p_id);
	void set_element_buffer(unsigned int p_id);
	// Puts surface state back as a finished surface left it, then forgets.
	void settle();

	void replay_clear(const List::Clear *p_clear);
	void replay_set_matrix(const List::SetMatrix *p_set);
	void replay_set_fog(const List::SetFog *p_fog);
	void replay_set_texture(const List::SetTexture *p_set);
	void replay_primitive(const List::PrimitiveElement *p_element);
	// Draws the record at p_index with the equal records behind it; answers
	// the index of the last record it consumed.
	int replay_surface(List::Element *const *p_elements, int p_index, int p_count);
	void replay_copy_to_texture(const List::CopyScreenToTexture *p_copy);

	// The records after p_index that join its batch, the record itself included.
	int gather_batch(List::Element *const *p_elements, int p_index, int p_count);
	// Client arrays of the surface from p_base; false, after the report, when
	// the vertex array is not there to draw with. r_tex_units gets a bit per
	// texture unit whose coordinate array was enabled, r_normals and r_colors
	// whether those arrays were.
	bool bind_arrays(const Surface_GL14 *p_surface, const uint8_t *p_base, int &r_index_array,
			const uint8_t *&r_weights, uint32_t &r_tex_units, bool &r_normals, bool &r_colors);
	void skin(const Surface_GL14 *p_surface, const Skeleton_GL *p_skeleton, const uint8_t *p_base,
			const uint8_t *p_weights);
	// The surface's arrays are left on for the next surface; memory is unlocked.
	void release_arrays(const Surface_GL14 *p_surface, int p_index_array, uint32_t p_tex_units, bool p_locked);
	void draw_instance(const Surface_GL14 *p_surface, int p_index_array, int p_mode);

	// The modelview matrix becomes view × p_world (the view alone without one).
	void load_modelview(const Matrix4 *p_world) const;
	void set_blending(bool p_alpha);
	void apply_material(const Material_GL *p_material);

public:
	// Replays elements [0, count) of the list. Called by the renderer only,
	// from frame_end, with its GL context current.
	void raster_list(List *p_list);
	// Makes the given lights the enabled GL lights: lights already bound keep
	// their units untouched, the others take free units in order, at most 8
	// in all. Null entries are passed over.
	void update_lights(Light_GL *const *p_lights, int p_count);
	// One immediate-mode primitive with its colours, normals and coordinates.
	void draw_primitive(const List::PrimitiveElement *p_element);
	// Binds the material's texture and draws the first p_count entries of the
	// batch; p_index_array is the position of the surface's index array, or -1.
	void draw_surface_data(const Surface_GL14 *p_surface, const Material_GL *p_material, int p_index_array,
			int p_count);

	// The surface drawing (OpenGL mode) of each surface primitive type, and
	// of each primitive point count (index 1 to 4).
	static unsigned int gl_primitive_of(int p_primitive_type);
	static unsigned int gl_primitive_of_points(int p_points);

	Rasterizer_GL14();
	~Rasterizer_GL14();
	Rasterizer_GL14(const Rasterizer_GL14 &) = delete;
	Rasterizer_GL14 &operator=(const Rasterizer_GL14 &) = delete;
};

#endif
