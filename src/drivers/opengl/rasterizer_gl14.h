// Rasterizer_GL14: replays the OpenGL renderer's recorded render list on the fixed-function pipeline.
#ifndef RASTERIZER_GL14_H
#define RASTERIZER_GL14_H

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "types/iapi/iref.h"
#include "types/math/matrix4.h"
#include "types/math/vector3.h"

// Walks the records strictly in table order and carries little between them:
// the three matrices, the eight bound lights and the current batch of surface
// instances. Every drawing record sets its own blending and depth mask, and
// its material, lights and world matrix when it carries them; any other GL
// state a record leaves stays for the records after it and after the list.
//
// Needs the GL context of the renderer that owns it to be current. Main thread
// only; nothing is allocated per record except the pixels of a screen copy.
class Rasterizer_GL14 {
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
	// texture unit whose coordinate array was enabled.
	bool bind_arrays(const Surface_GL14 *p_surface, const uint8_t *p_base, int &r_index_array,
			const uint8_t *&r_weights, uint32_t &r_tex_units);
	void skin(const Surface_GL14 *p_surface, const Skeleton_GL *p_skeleton, const uint8_t *p_base,
			const uint8_t *p_weights);
	void release_arrays(const Surface_GL14 *p_surface, int p_index_array, uint32_t p_tex_units, bool p_locked);
	void draw_instance(const Surface_GL14 *p_surface, int p_index_array, int p_mode);

	// The modelview matrix becomes view × p_world (the view alone without one).
	void load_modelview(const Matrix4 *p_world) const;
	static void set_blending(bool p_alpha);
	static void apply_material(const Material_GL *p_material);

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
