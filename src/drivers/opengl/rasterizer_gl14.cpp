// The rasteriser's replay of a render list: clears, matrices, fog, lights, materials, immediate primitives, batched and skinned surfaces and screen copies.
#include "drivers/opengl/rasterizer_gl14.h"

#include <GL/glew.h>
#include <stdint.h>

#include "drivers/opengl/texture_gl.h"
#include "os/memory.h"
#include "render/renderer.h"
#include "types/dvector.h"
#include "types/image/image.h"
#include "types/typedefs.h"

static_assert(sizeof(Vector3) == 3 * sizeof(float), "skinned positions are handed to GL as packed floats");

int Rasterizer_GL14::light_id = 0;

namespace {

const float BYTE_TO_FLOAT = 1.0f / 255.0f;

void color_to_floats(const Color &p_color, GLfloat *r_out) {
	r_out[0] = p_color.r * BYTE_TO_FLOAT;
	r_out[1] = p_color.g * BYTE_TO_FLOAT;
	r_out[2] = p_color.b * BYTE_TO_FLOAT;
	r_out[3] = p_color.a * BYTE_TO_FLOAT;
}

// Material colours go to GL opaque; only the diffuse one carries the transparency.
void material_color(GLenum p_name, const Color &p_color) {
	GLfloat c[4];
	color_to_floats(p_color, c);
	c[3] = 1.0f;
	glMaterialfv(GL_FRONT_AND_BACK, p_name, c);
}

// GL refuses a specular exponent outside 0 to 128 and would keep the one of
// the material drawn before.
float shininess_exponent(float p_shininess) {
	float exponent = 255.0f * p_shininess;
	if (!(exponent > 0.0f)) {
		return 0.0f;
	}
	return exponent > 128.0f ? 128.0f : exponent;
}

const GLenum depth_funcs[8] = { GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS };

const GLenum surface_modes[7] = { GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
	GL_TRIANGLE_FAN };

const GLenum primitive_modes[5] = { GL_POINTS, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_QUADS };

void active_texture_unit(int p_unit) {
	if (glActiveTextureARB) {
		glActiveTextureARB(GL_TEXTURE0_ARB + p_unit);
	}
}

void client_texture_unit(int p_unit) {
	if (glClientActiveTextureARB) {
		glClientActiveTextureARB(GL_TEXTURE0_ARB + p_unit);
	}
}

void bind_buffer(GLenum p_target, GLuint p_id) {
	if (glBindBufferARB) {
		glBindBufferARB(p_target, p_id);
	}
}

// The same lights in the same order.
bool same_lights(Light_GL *const *p_a, Light_GL *const *p_b, int p_count) {
	if (p_a == p_b || p_count == 0) {
		return true;
	}
	if (!p_a || !p_b) {
		return false;
	}
	for (int i = 0; i < p_count; i++) {
		if (p_a[i] != p_b[i]) {
			return false;
		}
	}
	return true;
}

} // namespace

unsigned int Rasterizer_GL14::gl_primitive_of(int p_primitive_type) {
	if (p_primitive_type < 0 || p_primitive_type > 6) {
		return GL_POINTS;
	}
	return surface_modes[p_primitive_type];
}

unsigned int Rasterizer_GL14::gl_primitive_of_points(int p_points) {
	if (p_points < 1 || p_points > 4) {
		return GL_POINTS;
	}
	return primitive_modes[p_points];
}

/* Shared steps */

void Rasterizer_GL14::set_cap(GLenumValue p_cap, int8_t &r_known, bool p_on) {
	if (r_known == (p_on ? 1 : 0)) {
		return;
	}
	if (p_on) {
		glEnable(p_cap);
	} else {
		glDisable(p_cap);
	}
	r_known = p_on ? 1 : 0;
}

void Rasterizer_GL14::set_client_array(GLenumValue p_array, int8_t &r_known, bool p_on) {
	if (r_known == (p_on ? 1 : 0)) {
		return;
	}
	if (p_on) {
		glEnableClientState(p_array);
	} else {
		glDisableClientState(p_array);
	}
	r_known = p_on ? 1 : 0;
}

void Rasterizer_GL14::set_depth_mask(bool p_on) {
	if (cache.depth_mask == (p_on ? 1 : 0)) {
		return;
	}
	glDepthMask(p_on ? GL_TRUE : GL_FALSE);
	cache.depth_mask = p_on ? 1 : 0;
}

void Rasterizer_GL14::set_array_buffer(unsigned int p_id) {
	if (cache.array_buffer == (int64_t)p_id) {
		return;
	}
	bind_buffer(GL_ARRAY_BUFFER_ARB, p_id);
	cache.array_buffer = p_id;
}

void Rasterizer_GL14::set_element_buffer(unsigned int p_id) {
	if (cache.element_buffer == (int64_t)p_id) {
		return;
	}
	bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, p_id);
	cache.element_buffer = p_id;
}

void Rasterizer_GL14::settle() {
	if (cache.texture_2d == 1) {
		glDisable(GL_TEXTURE_2D);
	}
	if (cache.texture_gen == 1) {
		glDisable(GL_TEXTURE_GEN_S);
		glDisable(GL_TEXTURE_GEN_T);
	}
	if (cache.vertex_array == 1) {
		glDisableClientState(GL_VERTEX_ARRAY);
	}
	if (cache.normal_array == 1) {
		glDisableClientState(GL_NORMAL_ARRAY);
	}
	if (cache.color_array == 1) {
		glDisableClientState(GL_COLOR_ARRAY);
	}
	if (cache.coord_units_on) {
		for (int unit = 0; unit < 8; unit++) {
			if (cache.coord_units_on & (1u << unit)) {
				client_texture_unit(unit);
				glDisableClientState(GL_TEXTURE_COORD_ARRAY);
			}
		}
		client_texture_unit(0);
	}
	if (cache.element_buffer > 0) {
		bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
	}
	if (cache.array_buffer > 0) {
		bind_buffer(GL_ARRAY_BUFFER_ARB, 0);
	}
	cache = StateCache();
}

void Rasterizer_GL14::load_modelview(const Matrix4 *p_world) const {
	glMatrixMode(GL_MODELVIEW);
	glLoadMatrixf(view.elements);
	if (p_world) {
		glMultMatrixf(p_world->elements);
	}
}

void Rasterizer_GL14::set_blending(bool p_alpha) {
	// Transparent geometry is blended over what is drawn and leaves depth alone.
	set_cap(GL_BLEND, cache.blend, p_alpha);
	set_depth_mask(!p_alpha);
}

void Rasterizer_GL14::apply_material(const Material_GL *m) {
	// The state of the material GL already holds is left as it is, but for the
	// depth mask, which blending set since.
	if (m == cache.material) {
		set_depth_mask(m->draw_z);
		return;
	}
	cache.material = m;
	glEnable(GL_COLOR_MATERIAL);
	glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

	material_color(GL_AMBIENT, m->ambient);
	GLfloat diffuse[4];
	color_to_floats(m->diffuse, diffuse);
	diffuse[3] = 1.0f - m->transparency;
	// The current colour first: with GL_COLOR_MATERIAL it is what GL tracks.
	glColor4f(diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
	glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
	material_color(GL_SPECULAR, m->specular);
	material_color(GL_EMISSION, m->emission);
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess_exponent(m->shininess));

	if (m->double_sided) {
		glDisable(GL_CULL_FACE);
	} else {
		glEnable(GL_CULL_FACE);
		glCullFace(m->invert_normals ? GL_FRONT : GL_BACK);
	}
	if (m->shaded) {
		glEnable(GL_LIGHTING);
	} else {
		glDisable(GL_LIGHTING);
	}
	if (m->scissor_alpha) {
		glEnable(GL_ALPHA_TEST);
		glAlphaFunc(GL_GREATER, m->scissor_alpha_treshold);
	} else {
		glDisable(GL_ALPHA_TEST);
	}
	if (m->test_z == Renderer::DEPTH_TEST_NONE) {
		glDisable(GL_DEPTH_TEST);
	} else if (m->test_z >= Renderer::DEPTH_TEST_NEVER && m->test_z <= Renderer::DEPTH_TEST_ALWAYS) {
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(depth_funcs[m->test_z - Renderer::DEPTH_TEST_NEVER]);
	}
	set_depth_mask(m->draw_z);
	if (m->wireframe) {
		glLineWidth(m->line_thickness);
		glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
	} else {
		glLineWidth(1.0f);
		glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
	}
}

/* Lights */

void Rasterizer_GL14::update_lights(Light_GL *const *p_lights, int p_count) {
	if (p_count < 0 || !p_lights) {
		p_count = 0;
	}
	// Wraps instead of overflowing: a long-running program makes billions of updates.
	light_id = (int)((uint32_t)light_id + 1u);
	for (int i = 0; i < p_count; i++) {
		if (p_lights[i]) {
			p_lights[i]->rasterizer_stamp = light_id;
			p_lights[i]->rasterizer_bound = false;
		}
	}
	// Units whose light is asked for again keep it, without a GL call.
	for (int i = 0; i < MAX_GL_LIGHTS; i++) {
		if (!gl_lights[i].is_null() && gl_lights[i]->rasterizer_stamp == light_id) {
			gl_lights[i]->rasterizer_bound = true;
			continue;
		}
		gl_lights[i].clear();
		glDisable(GL_LIGHT0 + i);
	}
	int cursor = 0;
	for (int i = 0; i < p_count; i++) {
		Light_GL *light = p_lights[i];
		if (!light || light->rasterizer_bound) {
			continue;
		}
		int slot = cursor;
		while (slot < MAX_GL_LIGHTS && !gl_lights[slot].is_null()) {
			slot++;
		}
		if (slot >= MAX_GL_LIGHTS) {
			continue;
		}
		gl_lights[slot] = IRef<Light_GL>(light);
		light->rasterizer_bound = true;
		cursor = slot + 1;

		GLenum unit = GL_LIGHT0 + slot;
		glEnable(unit);
		GLfloat c[4];
		color_to_floats(light->ambient, c);
		glLightfv(unit, GL_AMBIENT, c);
		color_to_floats(light->diffuse, c);
		glLightfv(unit, GL_DIFFUSE, c);
		color_to_floats(light->specular, c);
		glLightfv(unit, GL_SPECULAR, c);
		// Spot and point lights keep whatever position the unit holds.
		if (light->mode == Light::MODE_DIRECTIONAL) {
			glMatrixMode(GL_MODELVIEW);
			glPushMatrix();
			glLoadIdentity();
			Matrix4 eye = view * light->matrix;
			// The light arrives from its own +Y side.
			Vector3 dir = eye.get_y();
			dir.normalize();
			GLfloat position[4] = { dir.x, dir.y, dir.z, 0.0f };
			glLightfv(unit, GL_POSITION, position);
			glPopMatrix();
		}
	}
}

/* Records without geometry */

void Rasterizer_GL14::replay_clear(const List::Clear *p_clear) {
	// A masked depth buffer would not be cleared.
	set_depth_mask(true);
	GLbitfield mask = 0;
	if (p_clear->flags & Renderer::CLEAR_COLOR) {
		GLfloat c[4];
		color_to_floats(p_clear->color, c);
		glClearColor(c[0], c[1], c[2], c[3]);
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if (p_clear->flags & Renderer::CLEAR_DEPTH) {
		mask |= GL_DEPTH_BUFFER_BIT;
		glClearDepth(p_clear->depth);
	}
	if (p_clear->flags & Renderer::CLEAR_STENCIL) {
		mask |= GL_STENCIL_BUFFER_BIT;
	}
	glClear(mask);
}

void Rasterizer_GL14::replay_set_matrix(const List::SetMatrix *p_set) {
	if (!p_set->matrix) {
		return;
	}
	switch (p_set->mode) {
		case Renderer::MATRIX_PROJECTION:
			projection = *p_set->matrix;
			glMatrixMode(GL_PROJECTION);
			glLoadMatrixf(projection.elements);
			break;
		case Renderer::MATRIX_CAMERA:
			view = p_set->matrix->inverse();
			load_modelview(&world);
			break;
		case Renderer::MATRIX_WORLD:
			world = *p_set->matrix;
			load_modelview(&world);
			break;
		default:
			break;
	}
}

void Rasterizer_GL14::replay_set_fog(const List::SetFog *p_fog) {
	if (p_fog->mode == Renderer::FOG_DISABLED) {
		glDisable(GL_FOG);
		return;
	}
	glEnable(GL_FOG);
	GLfloat mode = GL_LINEAR;
	if (p_fog->mode == Renderer::FOG_EXP) {
		mode = GL_EXP;
	} else if (p_fog->mode == Renderer::FOG_EXP2) {
		mode = GL_EXP2;
	}
	glFogfv(GL_FOG_MODE, &mode);
	glFogfv(GL_FOG_DENSITY, &p_fog->density);
	glFogfv(GL_FOG_START, &p_fog->start);
	glFogfv(GL_FOG_END, &p_fog->end);
	glFogfv(GL_FOG_INDEX, &p_fog->index);
	GLfloat c[4];
	color_to_floats(p_fog->color, c);
	glFogfv(GL_FOG_COLOR, c);
	// Fog always follows the fragment's depth, whatever source was asked for.
	GLfloat source = GL_FRAGMENT_DEPTH;
	glFogfv(GL_FOG_COORDINATE_SOURCE, &source);
}

void Rasterizer_GL14::replay_set_texture(const List::SetTexture *p_set) {
	if (!p_set->texture) {
		return;
	}
	glEnable(GL_TEXTURE_2D);
	active_texture_unit(0);
	glBindTexture(GL_TEXTURE_2D, p_set->texture->get_gl_tex_id());
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void Rasterizer_GL14::replay_copy_to_texture(const List::CopyScreenToTexture *p_copy) {
	Texture_GL *t = p_copy->texture;
	if (!t) {
		return;
	}
	if (!t->is_active()) {
		ERR_PRINT("Condition ' !t->is_active() ' failed. Continuing..:");
		return;
	}
	GLfloat vp[4] = { 0, 0, 0, 0 };
	glGetFloatv(GL_VIEWPORT, vp);
	int w = (int)vp[2];
	int h = (int)vp[3];
	// An image has at most 4096 pixels a side; nothing larger is read.
	if (w < 1 || h < 1 || w > 4096 || h > 4096 || t->get_width() < 1 || t->get_height() < 1) {
		ERR_PRINT("Condition ' imgdata.size() != (vp[2]*vp[3]*3) ' failed. Continuing..:");
		return;
	}
	DVector<Uint8> imgdata;
	imgdata.resize(w * h * 3);
	if (imgdata.size() != w * h * 3) {
		ERR_PRINT("Condition ' imgdata.size() != (vp[2]*vp[3]*3) ' failed. Continuing..:");
		return;
	}
	imgdata.write_lock();
	// Rows of three-byte pixels come packed only with an alignment of 1.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, imgdata.write());
	imgdata.write_unlock();

	Image image(w, h, Image::FORMAT_RGB, imgdata);
	imgdata = DVector<Uint8>();
	if (image.empty()) {
		return;
	}
	image.resize(t->get_width(), t->get_height(), Image::INTERPOLATE_BILINEAR);
	// GL's rows run bottom to top, an image's top to bottom.
	image.flip_h();
	t->paste_area(0, 0, image);
}

/* Primitives */

void Rasterizer_GL14::draw_primitive(const List::PrimitiveElement *e) {
	// Outside a list nothing is known of what GL holds.
	if (!list_open) {
		cache = StateCache();
	}
	bool has_uvs = (e->flags & List::PRIMITIVE_HAS_UVS) != 0;
	if (!has_uvs) {
		glDisable(GL_TEXTURE_2D);
	} else if (e->texture) {
		glEnable(GL_TEXTURE_2D);
		glBindTexture(GL_TEXTURE_2D, e->texture->get_gl_tex_id());
	}
	set_blending(e->alpha);
	bool has_colors = (e->flags & List::PRIMITIVE_HAS_COLORS) != 0 && e->colors;
	bool has_normals = (e->flags & List::PRIMITIVE_HAS_NORMALS) != 0 && e->normals;
	has_uvs = has_uvs && e->uvs;
	if (!has_colors) {
		glColor4f(1, 1, 1, 1);
	}
	int points = e->get_point_count();
	glBegin(gl_primitive_of_points(points));
	for (int i = 0; i < points; i++) {
		if (has_normals) {
			const float scale = 1.0f / 127.0f;
			glNormal3f(e->normals[i * 3] * scale, e->normals[i * 3 + 1] * scale, e->normals[i * 3 + 2] * scale);
		}
		if (has_colors) {
			const Color &c = e->colors[i];
			glColor4f(c.r * BYTE_TO_FLOAT, c.g * BYTE_TO_FLOAT, c.b * BYTE_TO_FLOAT, c.a * BYTE_TO_FLOAT);
		}
		if (has_uvs) {
			glTexCoord2f(e->uvs[i * 2], e->uvs[i * 2 + 1]);
		}
		glVertex3f(e->vertices[i].x, e->vertices[i].y, e->vertices[i].z);
	}
	glEnd();
	if (e->texture) {
		glDisable(GL_TEXTURE_2D);
	}
}

void Rasterizer_GL14::replay_primitive(const List::PrimitiveElement *e) {
	if (!e->vertices) {
		return;
	}
	if (e->material) {
		apply_material(e->material);
	}
	// After the material: the record's transparency decides the depth mask.
	set_blending(e->alpha);
	if (e->lights) {
		update_lights(e->lights, e->light_count);
	}
	if (e->world_matrix) {
		load_modelview(e->world_matrix);
	}
	draw_primitive(e);
}

/* Surfaces */

int Rasterizer_GL14::gather_batch(List::Element *const *p_elements, int p_index, int p_count) {
	const List::SurfaceElement *first = static_cast<const List::SurfaceElement *>(p_elements[p_index]);
	batch[0] = first;
	int size = 1;
	while (size < MAX_BATCH && p_index + size < p_count) {
		const List::Element *next = p_elements[p_index + size];
		if (next->type != List::TYPE_SURFACE) {
			break;
		}
		const List::SurfaceElement *s = static_cast<const List::SurfaceElement *>(next);
		if (s->surface != first->surface || s->skeleton != first->skeleton || s->material != first->material ||
				s->light_count != first->light_count) {
			break;
		}
		if (!same_lights(s->lights, first->lights, first->light_count)) {
			break;
		}
		batch[size++] = s;
	}
	return size;
}

bool Rasterizer_GL14::bind_arrays(const Surface_GL14 *p_surface, const uint8_t *p_base, int &r_index_array,
		const uint8_t *&r_weights, uint32_t &r_tex_units, bool &r_normals, bool &r_colors) {
	GLsizei stride = p_surface->stride;
	for (int i = 0; i < p_surface->array_count; i++) {
		const Surface_GL14::ArrayData &a = p_surface->array[i];
		if (!a.configured) {
			if (a.type == Surface::ARRAY_VERTEX) {
				ERR_PRINT("Condition ' a.type==Surface::ARRAY_VERTEX ' failed.");
				return false;
			}
			ERR_PRINT("Condition ' !a.configured ' failed. Continuing..:");
			continue;
		}
		// Arrays in a buffer object are given to GL as their offsets in it, an
		// integer in the pointer's place (there is no object at address 0 to
		// add them to); arrays in memory by their addresses.
		const void *address = p_base ? static_cast<const void *>(p_base + a.offset)
									 : reinterpret_cast<const void *>(static_cast<uintptr_t>(a.offset));
		switch (a.type) {
			case Surface::ARRAY_VERTEX:
				set_client_array(GL_VERTEX_ARRAY, cache.vertex_array, true);
				glVertexPointer(3, GL_FLOAT, stride, address);
				break;
			case Surface::ARRAY_NORMAL:
				set_client_array(GL_NORMAL_ARRAY, cache.normal_array, true);
				r_normals = true;
				glNormalPointer(GL_FLOAT, stride, address);
				break;
			case Surface::ARRAY_COLOR:
				set_client_array(GL_COLOR_ARRAY, cache.color_array, true);
				r_colors = true;
				glColorPointer(4, GL_UNSIGNED_BYTE, stride, address);
				break;
			case Surface::ARRAY_WEIGHTS:
				// Skinning reads them on the CPU, so only from memory.
				r_weights = p_base ? p_base + a.offset : nullptr;
				break;
			case Surface::ARRAY_INDEX:
				r_index_array = i;
				break;
			default:
				if (a.type >= Surface::ARRAY_TEX_UV_0 && a.type <= Surface::ARRAY_TEX_UV_7) {
					int unit = a.type - Surface::ARRAY_TEX_UV_0;
					client_texture_unit(unit);
					if (!(cache.coord_units_on & (1u << unit))) {
						glEnableClientState(GL_TEXTURE_COORD_ARRAY);
						cache.coord_units_on |= 1u << unit;
					}
					glTexCoordPointer(2, GL_FLOAT, stride, address);
					r_tex_units |= 1u << unit;
				}
				// Binormals, tangents and custom arrays are not drawn with.
				break;
		}
	}
	return true;
}

void Rasterizer_GL14::skin(const Surface_GL14 *p_surface, const Skeleton_GL *p_skeleton, const uint8_t *p_base,
		const uint8_t *p_weights) {
	static const char *const bad_bone[4] = {
		"Condition ' bone_ptr[0<<1] >= skeleton_size ' failed. Continuing..:",
		"Condition ' bone_ptr[1<<1] >= skeleton_size ' failed. Continuing..:",
		"Condition ' bone_ptr[2<<1] >= skeleton_size ' failed. Continuing..:",
		"Condition ' bone_ptr[3<<1] >= skeleton_size ' failed. Continuing..:",
	};
	const Matrix4 *bones = p_skeleton->get_bones_ptr();
	int bone_count = p_skeleton->get_bone_count();
	int stride = p_surface->stride;
	glVertexPointer(3, GL_FLOAT, 0, skin_buffer);
	for (int v = 0; v < p_surface->array_len; v++) {
		// The vertex array is first in every record.
		const float *p = (const float *)(p_base + (size_t)v * stride);
		const uint8_t *w = p_weights + (size_t)v * stride;
		Vector3 out;
		for (int k = 0; k < Surface::MAX_WEIGHTS; k++) {
			int bone = w[2 * k];
			if (bone >= bone_count) {
				ERR_PRINT(bad_bone[k]);
				break;
			}
			int weight = w[2 * k + 1];
			if (weight == 0) {
				break;
			}
			const float *m = bones[bone].elements;
			float f = weight / 255.0f;
			out.x += (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]) * f;
			out.y += (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]) * f;
			out.z += (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]) * f;
		}
		skin_buffer[v] = out;
	}
}

void Rasterizer_GL14::draw_instance(const Surface_GL14 *s, int p_index_array, int p_mode) {
	if (p_index_array < 0 || s->index_array_len < 1) {
		glDrawArrays(p_mode, 0, s->array_len);
		return;
	}
	// The surface chose the index width for its store, from both the index
	// and the vertex count.
	GLenum type = s->index_width == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
	if (s->use_VBO) {
		// Without its buffer GL would read indices from address 0.
		if (s->index_id == 0) {
			return;
		}
		set_element_buffer(s->index_id);
		glDrawElements(p_mode, s->index_array_len, type, nullptr);
	} else if (!s->index_mem.is_null()) {
		// Indices from memory: no element buffer a surface before bound.
		if (cache.element_buffer > 0) {
			set_element_buffer(0);
		}
		Memory::lock(s->index_mem);
		const void *indices = Memory::get(s->index_mem);
		if (indices) {
			glDrawElements(p_mode, s->index_array_len, type, indices);
		}
		Memory::unlock(s->index_mem);
	}
}

void Rasterizer_GL14::draw_surface_data(const Surface_GL14 *p_surface, const Material_GL *m, int p_index_array,
		int p_count) {
	if (!list_open) {
		cache = StateCache();
	}
	bool sphere_mapped = false;
	if (!m->textures.diffuse.is_null()) {
		set_cap(GL_TEXTURE_2D, cache.texture_2d, true);
		glBindTexture(GL_TEXTURE_2D, m->textures.diffuse->get_gl_tex_id());
	} else {
		set_cap(GL_TEXTURE_2D, cache.texture_2d, false);
		if (!m->textures.reflection.is_null()) {
			set_cap(GL_TEXTURE_2D, cache.texture_2d, true);
			glBindTexture(GL_TEXTURE_2D, m->textures.reflection->get_gl_tex_id());
			if (cache.texture_gen != 1) {
				glEnable(GL_TEXTURE_GEN_S);
				glEnable(GL_TEXTURE_GEN_T);
				cache.texture_gen = 1;
			}
			GLint sphere = GL_SPHERE_MAP;
			glTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &sphere);
			glTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &sphere);
			sphere_mapped = true;
		}
	}
	// Generation a reflection left on goes off for a pass without one.
	if (!sphere_mapped && cache.texture_gen == 1) {
		glDisable(GL_TEXTURE_GEN_S);
		glDisable(GL_TEXTURE_GEN_T);
		cache.texture_gen = 0;
	}
	int mode = (int)gl_primitive_of(p_surface->primitive);
	if (p_count > MAX_BATCH) {
		p_count = MAX_BATCH;
	}
	for (int i = 0; i < p_count; i++) {
		load_modelview(batch[i]->world_matrix);
		draw_instance(p_surface, p_index_array, mode);
	}
	// Outside a list nothing follows to take the state over.
	if (!list_open) {
		settle();
	}
}

void Rasterizer_GL14::release_arrays(const Surface_GL14 *s, int p_index_array, uint32_t p_tex_units, bool p_locked) {
	(void)p_index_array;
	(void)p_tex_units;
	// These three are never drawn with; they go off once, after the first
	// surface, as they always have.
	if (cache.stray_arrays != 0) {
		glDisableClientState(GL_EDGE_FLAG_ARRAY);
		glDisableClientState(GL_INDEX_ARRAY);
		glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
		cache.stray_arrays = 0;
	}
	// The colour array has replaced the current colour (and, through colour
	// tracking, the diffuse material) that the material set.
	if (cache.color_array == 1) {
		cache.material = nullptr;
	}
	if (!s->use_VBO && p_locked) {
		Memory::unlock(s->vertex_mem);
	}
	if (!list_open) {
		settle();
	}
}

int Rasterizer_GL14::replay_surface(List::Element *const *p_elements, int p_index, int p_count) {
	int count = gather_batch(p_elements, p_index, p_count);
	int last = p_index + count - 1;
	const List::SurfaceElement *e = batch[0];

	set_blending(e->alpha);
	if (e->lights) {
		update_lights(e->lights, e->light_count);
	}

	const Surface_GL14 *surf = e->surface;
	if (!surf) {
		ERR_PRINT("Condition ' !surf ' failed.");
		return last;
	}
	if (!surf->configured) {
		ERR_PRINT("Condition ' !surf->configured ' failed.");
		return last;
	}
	if (!surf->use_VBO && surf->vertex_mem.is_null()) {
		ERR_PRINT("Condition ' !surf->use_VBO && surf->vertex_mem.is_null() ' failed.");
		return last;
	}
	// A surface whose buffer could not be made has no vertices to point GL at:
	// its offsets would be read as addresses.
	if (surf->use_VBO && (surf->vertex_id == 0 || !glBindBufferARB)) {
		ERR_PRINT("Condition ' surf->use_VBO && surf->vertex_id==0 ' failed.");
		return last;
	}

	const uint8_t *base = nullptr;
	bool locked = false;
	if (surf->use_VBO) {
		set_array_buffer(surf->vertex_id);
	} else {
		// Addresses in memory: no buffer a surface before bound.
		if (cache.array_buffer > 0) {
			set_array_buffer(0);
		}
		Memory::lock(surf->vertex_mem);
		locked = true;
		base = (const uint8_t *)Memory::get(surf->vertex_mem);
		if (!base) {
			release_arrays(surf, -1, 0, locked);
			return last;
		}
	}

	set_blending(e->alpha || (e->material && e->material->has_alpha()));

	int index_array = -1;
	const uint8_t *weights = nullptr;
	uint32_t tex_units = 0;
	bool normals = false;
	bool colors = false;
	bool arrays_ready = bind_arrays(surf, base, index_array, weights, tex_units, normals, colors);
	// Arrays a surface before enabled that this one does not have.
	uint32_t unused_units = cache.coord_units_on & ~tex_units;
	for (int unit = 0; unused_units && unit < 8; unit++) {
		if (unused_units & (1u << unit)) {
			client_texture_unit(unit);
			glDisableClientState(GL_TEXTURE_COORD_ARRAY);
			cache.coord_units_on &= ~(1u << unit);
		}
	}
	if (cache.normal_array == 1 && !normals) {
		set_client_array(GL_NORMAL_ARRAY, cache.normal_array, false);
	}
	if (cache.color_array == 1 && !colors) {
		set_client_array(GL_COLOR_ARRAY, cache.color_array, false);
	}
	active_texture_unit(0);
	client_texture_unit(0);
	if (!arrays_ready) {
		release_arrays(surf, index_array, tex_units, locked);
		return last;
	}

	// Weighted surfaces live in memory, so the weights are real addresses.
	if (e->skeleton && e->skeleton->get_bones_ptr() && weights && !surf->use_VBO && skin_buffer &&
			surf->array_len <= SKIN_BUFFER_SIZE - 1) {
		skin(surf, e->skeleton, base, weights);
	}

	const Material_GL *material = surf->material.is_null() ? nullptr : surf->material.ptr();
	IRef<Material> default_material;
	if (!material) {
		Renderer *renderer = Renderer::get_singleton();
		if (renderer) {
			default_material = renderer->get_default_material();
			material = dynamic_cast<const Material_GL *>(default_material.ptr());
		}
	}
	if (!material) {
		ERR_PRINT("Condition ' !material ' failed.");
		release_arrays(surf, index_array, tex_units, locked);
		return last;
	}
	for (const Material_GL *m = material; m; m = m->next_pass.is_null() ? nullptr : m->next_pass.ptr()) {
		apply_material(m);
		draw_surface_data(surf, m, index_array, count);
	}
	// The override is drawn once over the surface's own passes; its own chain is not followed.
	if (e->material) {
		apply_material(e->material);
		draw_surface_data(surf, e->material, index_array, count);
	}

	release_arrays(surf, index_array, tex_units, locked);
	return last;
}

/* The list */

void Rasterizer_GL14::raster_list(List *p_list) {
	ERR_FAIL_COND(!p_list);
	projection = Matrix4();
	world = Matrix4();
	view = Matrix4();
	// Lights the previous list left enabled stay so in GL until the first light update.
	for (int i = 0; i < MAX_GL_LIGHTS; i++) {
		gl_lights[i].clear();
	}
	List::Element *const *elements = p_list->get_elements();
	int count = p_list->get_element_count();
	// Whatever ran since the last list may have changed any state.
	cache = StateCache();
	list_open = true;
	for (int i = 0; i < count; i++) {
		List::Element *element = elements[i];
		bool foreign = element->type == List::TYPE_PRIMITIVE || element->type == List::TYPE_SET_TEXTURE ||
				element->type == List::TYPE_COPY_SCREEN_TO_TEXTURE;
		// These draw, bind or read with state of their own.
		if (foreign) {
			settle();
		}
		switch (element->type) {
			case List::TYPE_CLEAR:
				replay_clear(static_cast<const List::Clear *>(element));
				break;
			case List::TYPE_SET_LIGHTS: {
				const List::SetLights *set = static_cast<const List::SetLights *>(element);
				update_lights(set->lights, set->light_count);
			} break;
			case List::TYPE_SET_MATRIX:
				replay_set_matrix(static_cast<const List::SetMatrix *>(element));
				break;
			case List::TYPE_SET_MATERIAL: {
				const List::SetMaterial *set = static_cast<const List::SetMaterial *>(element);
				if (set->material) {
					apply_material(set->material);
				}
			} break;
			case List::TYPE_SET_FOG:
				replay_set_fog(static_cast<const List::SetFog *>(element));
				break;
			case List::TYPE_SET_TEXTURE:
				replay_set_texture(static_cast<const List::SetTexture *>(element));
				break;
			case List::TYPE_PRIMITIVE:
				replay_primitive(static_cast<const List::PrimitiveElement *>(element));
				break;
			case List::TYPE_SURFACE:
				i = replay_surface(elements, i, count);
				break;
			case List::TYPE_COPY_SCREEN_TO_TEXTURE:
				replay_copy_to_texture(static_cast<const List::CopyScreenToTexture *>(element));
				break;
			default:
				// Scene brackets and unknown kinds draw nothing.
				break;
		}
		if (foreign) {
			cache = StateCache();
		}
	}
	settle();
	list_open = false;
}

Rasterizer_GL14::Rasterizer_GL14() {
	for (int i = 0; i < MAX_BATCH; i++) {
		batch[i] = nullptr;
	}
	skin_buffer = memnew_arr(Vector3, SKIN_BUFFER_SIZE);
}

Rasterizer_GL14::~Rasterizer_GL14() {
	if (skin_buffer) {
		memdelete_arr(skin_buffer);
		skin_buffer = nullptr;
	}
}
