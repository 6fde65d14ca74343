// RenderList: the OpenGL driver's per-frame command buffer, every record packed in one preallocated byte buffer, scenes sorted by layer, transparency and depth.
#ifndef RENDER_LIST_H
#define RENDER_LIST_H

#include <stdint.h>
#include <string.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

#include "os/memory.h"
#include "render/renderer.h"
#include "types/color.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iref.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/typedefs.h"

// How the visuals of a scene are put in drawing order when the scene closes.
enum RenderListSortMethod {
	RENDER_LIST_SORT_NONE = 0, // recording order
	RENDER_LIST_SORT_LAYER_ALPHA_DEPTH = 1, // _LAD_Comparator: layer, opaque first, opaque near first, transparent far first
};

// One frame's commands as records in a single byte buffer that is allocated
// once, when the list is made, and emptied by clear. Outside a scene records
// stand in recording order; inside a scene the list holds only visuals, each
// capturing the state current when it was recorded, and closing the scene
// puts them in the order of T_SORT. Every resource a record points to is held
// by a reference record in the same buffer until the next clear.
//
// Recording never asks the allocator for memory. Main thread only; no locks.
// T_UNUSED_PARAM is part of the driver's instantiation; no command depends on it.
template <class T_Light, class T_Texture, class T_Surface, class T_Skeleton, class T_Material, int T_UNUSED_PARAM,
		RenderListSortMethod T_SORT>
class RenderList {
public:
	enum {
		GUARD_SIZE = 1024, // bytes every record leaves free behind it for its arrays and references
		// Every record and array starts on this boundary, so 8-byte pointers
		// and doubles in records stay aligned on 64-bit machines.
		RECORD_ALIGN = alignof(std::max_align_t),
		// Scenes up to this many visuals are put in order by insertion alone.
		SORT_RUN = 16,
	};

	enum ElementType {
		TYPE_CLEAR = 0,
		TYPE_SET_LIGHTS = 1,
		TYPE_SET_MATRIX = 2,
		TYPE_SET_MATERIAL = 3,
		TYPE_SET_FOG = 4,
		// No record kind has the number 5.
		TYPE_SCENE_BEGIN = 6,
		TYPE_SCENE_END = 7,
		TYPE_SET_TEXTURE = 8,
		TYPE_PRIMITIVE = 9,
		TYPE_SURFACE = 10,
		TYPE_COPY_SCREEN_TO_TEXTURE = 11,
	};

	// Bits of PrimitiveElement::flags besides the point count minus one in bits 0 and 1.
	enum {
		PRIMITIVE_POINTS_MASK = 3,
		PRIMITIVE_HAS_NORMALS = 4,
		PRIMITIVE_HAS_TANGENTS = 8, // never set: the third vector array is not kept
		PRIMITIVE_HAS_COLORS = 16,
		PRIMITIVE_HAS_UVS = 32,
	};

	struct Element {
		int type;
		explicit Element(int p_type) :
				type(p_type) {}
		virtual ~Element() {}
	};

	struct Clear : public Element {
		uint32_t flags = 0; // Renderer's CLEAR_ bits
		float depth = 0;
		Color color;
		Clear() :
				Element(TYPE_CLEAR) {}
	};

	struct SetLights : public Element {
		uint8_t light_count = 0;
		T_Light **lights = nullptr; // light_count entries; an entry may be null
		SetLights() :
				Element(TYPE_SET_LIGHTS) {}
	};

	struct SetMatrix : public Element {
		Renderer::MatrixMode mode = Renderer::MATRIX_PROJECTION;
		Matrix4 *matrix = nullptr;
		SetMatrix() :
				Element(TYPE_SET_MATRIX) {}
	};

	struct SetMaterial : public Element {
		T_Material *material = nullptr;
		SetMaterial() :
				Element(TYPE_SET_MATERIAL) {}
	};

	struct SetFog : public Element {
		Renderer::FogMode mode = Renderer::FOG_DISABLED;
		float density = 0;
		float start = 0;
		float end = 0;
		float index = 0;
		Color color;
		Renderer::FogCoordSrc coord_src = Renderer::SRC_FOG_COORD;
		SetFog() :
				Element(TYPE_SET_FOG) {}
	};

	struct SceneBegin : public Element {
		SceneBegin() :
				Element(TYPE_SCENE_BEGIN) {}
	};

	struct SceneEnd : public Element {
		SceneEnd() :
				Element(TYPE_SCENE_END) {}
	};

	struct SetTexture : public Element {
		T_Texture *texture = nullptr;
		SetTexture() :
				Element(TYPE_SET_TEXTURE) {}
	};

	struct CopyScreenToTexture : public Element {
		T_Texture *texture = nullptr;
		CopyScreenToTexture() :
				Element(TYPE_COPY_SCREEN_TO_TEXTURE) {}
	};

	// A drawable record. Its sort key (layer, alpha, depth) is computed once,
	// when it is recorded inside a scene; outside a scene it stays zero.
	struct Visual : public Element {
		Matrix4 *world_matrix = nullptr;
		T_Light **lights = nullptr;
		uint8_t light_count = 0;
		bool alpha = false; // drawn with the transparent geometry
		int layer = 0;
		float depth = 0; // distance in front of the camera; larger is farther
		explicit Visual(int p_type) :
				Element(p_type) {}
	};

	struct PrimitiveElement : public Visual {
		uint32_t flags = 0;
		Vector3 *vertices = nullptr;
		int8_t *normals = nullptr; // three components per point, scaled by 127
		Color *colors = nullptr;
		float *uvs = nullptr; // two per point
		T_Material *material = nullptr;
		T_Texture *texture = nullptr;
		PrimitiveElement() :
				Visual(TYPE_PRIMITIVE) {}
		int get_point_count() const { return (int)(flags & PRIMITIVE_POINTS_MASK) + 1; }
	};

	struct SurfaceElement : public Visual {
		Rect3 *aabb = nullptr; // the surface's box in its own space; only inside a scene
		T_Surface *surface = nullptr;
		T_Skeleton *skeleton = nullptr;
		T_Material *material = nullptr; // drawn over the surface's own material
		SurfaceElement() :
				Visual(TYPE_SURFACE) {}
	};

	// Keeps one resource alive until clear. Not in the element table.
	struct IRefCache {
		IRef<IAPI> ref;
		IRefCache *next = nullptr;
	};

	// Visual a goes before visual b: the lower layer first; within a layer
	// opaque before transparent; opaque near to far, transparent far to near.
	struct _LAD_Comparator {
		// For visuals, and for anything else that carries their three keys.
		template <class T>
		bool operator()(const T *a, const T *b) const {
			if (a->layer != b->layer) {
				return a->layer < b->layer;
			}
			if (a->alpha != b->alpha) {
				return !a->alpha;
			}
			return a->alpha ? a->depth > b->depth : a->depth < b->depth;
		}
	};

private:
	int MAX_ELEMENTS = 0;
	uint32_t BUFFER_SIZE = 0; // bytes

	struct alignas(RECORD_ALIGN) BufferBlock {
		uint8_t bytes[RECORD_ALIGN];
	};
	uint8_t *buffer = nullptr;
	Element **elements = nullptr;
	// A visual's sort key copied beside it, so that sorting reads keys from
	// one contiguous array instead of from records all over the buffer.
	struct SortEntry {
		int layer;
		bool alpha;
		float depth;
		Element *element;
	};
	// Two arrays as long as the table, for the merge passes of the scene sort.
	SortEntry *sort_entries = nullptr;

	int element_count = 0;
	uint32_t buffer_pos = 0;
	bool inside_scene = false;
	IRefCache *ref_cache = nullptr;

	T_Light **current_lights = nullptr;
	uint8_t current_light_count = 0;
	Matrix4 *current_matrix[3] = { nullptr, nullptr, nullptr };
	T_Material *current_material = nullptr;
	T_Texture *current_texture = nullptr;

	static uint32_t round_to_record(uint64_t p_bytes) {
		return (uint32_t)((p_bytes + RECORD_ALIGN - 1) & ~(uint64_t)(RECORD_ALIGN - 1));
	}

	// Sizes as far as the allocations succeeded: a list without its buffer or
	// table places nothing, as if it were full.
	uint32_t buffer_capacity() const { return buffer ? BUFFER_SIZE : 0; }
	int element_capacity() const { return elements ? MAX_ELEMENTS : 0; }
	uint32_t bytes_left() const { return buffer_capacity() - buffer_pos; }

	template <class T>
	T *alloc_element() {
		// Compared without wrap-around: with less than the guard left, nothing fits.
		uint32_t left = bytes_left();
		if (left < (uint32_t)GUARD_SIZE || round_to_record(sizeof(T)) > left - GUARD_SIZE) {
			ERR_PRINT("Condition ' sizeof(T)>(BUFFER_SIZE-buffer_pos-GUARD_SIZE) ' failed. returned: __null");
			return nullptr;
		}
		// A full table refuses silently; the command reports its own failure.
		if (element_count >= element_capacity()) {
			return nullptr;
		}
		T *record = new (buffer + buffer_pos) T;
		buffer_pos += round_to_record(sizeof(T));
		elements[element_count++] = record;
		return record;
	}

	// Room for p_bytes in the buffer, or null. Zero bytes give the current position.
	void *alloc_data(uint64_t p_bytes) {
		uint64_t to_alloc = round_to_record(p_bytes);
		if (p_bytes > bytes_left() || to_alloc > bytes_left()) {
			ERR_PRINT("Condition ' to_alloc>(BUFFER_SIZE-buffer_pos) ' failed. returned: __null");
			return nullptr;
		}
		void *data = buffer + buffer_pos;
		buffer_pos += (uint32_t)to_alloc;
		return data;
	}

	// Holds the resource until clear and answers its plain pointer; null for
	// a null reference or when the reference record does not fit.
	template <class T>
	T *cache_ref(const IRef<T> &p_ref) {
		static_assert(std::is_base_of<IAPI, T>::value, "render resources are engine objects");
		if (p_ref.is_null()) {
			return nullptr;
		}
		if (round_to_record(sizeof(IRefCache)) > bytes_left()) {
			ERR_PRINT("Condition ' sizeof(IRefCache)>(BUFFER_SIZE-buffer_pos) ' failed. returned: __null");
			return nullptr;
		}
		IRefCache *cache = new (buffer + buffer_pos) IRefCache;
		buffer_pos += round_to_record(sizeof(IRefCache));
		// T derives from IAPI, so the conversion needs no run-time test.
		cache->ref = IRef<IAPI>::from_unchecked(p_ref);
		cache->next = ref_cache;
		ref_cache = cache;
		return p_ref.ptr();
	}

	template <class T_Handle>
	T_Light *cache_light(const IRef<T_Handle> &p_light) {
		if (p_light.is_null()) {
			return nullptr;
		}
		T_Light *light = dynamic_cast<T_Light *>(p_light.ptr());
		if (!light) {
			ERR_PRINT("Invalid Type Assignment (safe cast failed)");
			return nullptr;
		}
		return cache_ref(p_light) ? light : nullptr;
	}

	// The record's distance in front of the camera for a point in the visual's own space.
	float depth_of(Vector3 p_point) const {
		if (current_matrix[Renderer::MATRIX_WORLD]) {
			current_matrix[Renderer::MATRIX_WORLD]->transform(p_point);
		}
		const Matrix4 *camera = current_matrix[Renderer::MATRIX_CAMERA];
		if (!camera) {
			return 0;
		}
		float depth = -((p_point - camera->get_translation()).dot(camera->get_z()));
		// A non-finite matrix gives no distance; such visuals go farthest so
		// that the order stays a strict one.
		if (std::isnan(depth)) {
			return std::numeric_limits<float>::infinity();
		}
		return depth;
	}

	void capture_state(Visual *p_visual) const {
		p_visual->world_matrix = current_matrix[Renderer::MATRIX_WORLD];
		p_visual->lights = current_lights;
		p_visual->light_count = current_light_count;
	}

	static int8_t pack_normal_component(float p_value) {
		float scaled = p_value * 127.0f;
		if (std::isnan(scaled)) {
			return 0;
		}
		// Clamped before the conversion, which is undefined out of range.
		if (scaled > 127.0f) {
			scaled = 127.0f;
		} else if (scaled < -127.0f) {
			scaled = -127.0f;
		}
		return (int8_t)(int)scaled; // truncates toward zero
	}

	// The scene's visuals, from the SceneBegin just before p_end: false when a
	// record of another kind stands in the scene or no SceneBegin is found.
	bool find_scene_start(int p_end, int &r_first) const {
		for (int i = p_end - 1; i >= 0; i--) {
			int type = elements[i]->type;
			if (type == TYPE_SCENE_BEGIN) {
				r_first = i + 1;
				return true;
			}
			if (type != TYPE_PRIMITIVE && type != TYPE_SURFACE) {
				return false;
			}
		}
		return false;
	}

	static bool goes_before(const SortEntry &a, const SortEntry &b) { return _LAD_Comparator()(&a, &b); }
	static bool goes_before(const Element *a, const Element *b) {
		return _LAD_Comparator()(static_cast<const Visual *>(a), static_cast<const Visual *>(b));
	}

	template <class T>
	static void insertion_sort(T *p_items, int p_count) {
		for (int i = 1; i < p_count; i++) {
			T item = p_items[i];
			int j = i;
			// Only a strictly earlier item moves past another: ties keep their order.
			while (j > 0 && goes_before(item, p_items[j - 1])) {
				p_items[j] = p_items[j - 1];
				j--;
			}
			p_items[j] = item;
		}
	}

	static void merge(const SortEntry *p_left, const SortEntry *p_mid, const SortEntry *p_end, SortEntry *r_out) {
		const SortEntry *l = p_left;
		const SortEntry *r = p_mid;
		while (l < p_mid && r < p_end) {
			// The left run wins ties, which keeps the sort stable.
			*r_out++ = goes_before(*r, *l) ? *r++ : *l++;
		}
		while (l < p_mid) {
			*r_out++ = *l++;
		}
		while (r < p_end) {
			*r_out++ = *r++;
		}
	}

	// Stable: visuals the comparator leaves tied stay in recording order.
	// Insertion-sorted runs, then merge passes between the two key arrays.
	void sort_visuals(Element **p_items, int p_count) {
		if (p_count < 2) {
			return;
		}
		SortEntry *from = sort_entries;
		SortEntry *to = sort_entries + MAX_ELEMENTS;
		for (int i = 0; i < p_count; i++) {
			const Visual *v = static_cast<const Visual *>(p_items[i]);
			from[i] = SortEntry{ v->layer, v->alpha, v->depth, p_items[i] };
		}
		for (int start = 0; start < p_count; start += SORT_RUN) {
			int run = p_count - start < SORT_RUN ? p_count - start : SORT_RUN;
			insertion_sort(from + start, run);
		}
		for (int width = SORT_RUN; width < p_count; width *= 2) {
			for (int lo = 0; lo < p_count; lo += 2 * width) {
				int mid = lo + width < p_count ? lo + width : p_count;
				int hi = lo + 2 * width < p_count ? lo + 2 * width : p_count;
				merge(from + lo, from + mid, from + hi, to + lo);
			}
			SortEntry *swap = from;
			from = to;
			to = swap;
		}
		for (int i = 0; i < p_count; i++) {
			p_items[i] = from[i].element;
		}
	}

	void sort_scene() {
		int first = 0;
		bool render_list_valid = find_scene_start(element_count - 1, first);
		ERR_FAIL_COND(!render_list_valid);
		if (T_SORT == RENDER_LIST_SORT_LAYER_ALPHA_DEPTH) {
			sort_visuals(elements + first, element_count - 1 - first);
		}
	}

	void release_references() {
		// Taken off the chain before any is released, so that nothing a
		// destroyed object does can walk a half-released chain.
		while (ref_cache) {
			IRefCache *cache = ref_cache;
			ref_cache = nullptr;
			while (cache) {
				IRefCache *next = cache->next;
				cache->~IRefCache();
				cache = next;
			}
		}
	}

	RenderList(const RenderList &) = delete;
	RenderList &operator=(const RenderList &) = delete;

public:
	// True when fewer than GUARD_SIZE bytes are left (always, for a list
	// without a buffer).
	bool is_render_list_full() const { return bytes_left() < (uint32_t)GUARD_SIZE; }

	// What the rasteriser replays: elements [0, count) in table order.
	int get_element_count() const { return element_count; }
	Element *const *get_elements() const { return elements; }
	Element *get_element(int p_index) const {
		ERR_FAIL_INDEX_V(p_index, element_count, __null);
		return elements[p_index];
	}
	bool is_inside_scene() const { return inside_scene; }
	int get_max_elements() const { return MAX_ELEMENTS; }
	uint32_t get_buffer_size() const { return BUFFER_SIZE; }
	uint32_t get_buffer_used() const { return buffer_pos; }
	// Where the records live, for checking that a pointer lies in the buffer.
	const uint8_t *get_buffer() const { return buffer; }

	T_Light *const *get_current_lights() const { return current_lights; }
	int get_current_light_count() const { return current_light_count; }
	T_Material *get_current_material() const { return current_material; }
	T_Texture *get_current_texture() const { return current_texture; }

	void cmd_clear(uint32_t p_flags, const Color &p_color, float p_depth) {
		ERR_FAIL_COND(is_render_list_full());
		Clear *clear = alloc_element<Clear>();
		ERR_FAIL_COND(!clear);
		clear->flags = p_flags;
		clear->color = p_color;
		clear->depth = p_depth;
	}

	// The array is read during the call; its handles may be of a base class
	// of T_Light, and an object that is not a T_Light is reported and kept as
	// a null entry. The count is kept in 8 bits; more than 255 lights keep 255
	// (drawing uses far fewer).
	template <class T_Handle>
	void cmd_set_lights(const IRef<T_Handle> *p_lights, int p_count) {
		ERR_FAIL_COND(p_count < 0);
		ERR_FAIL_COND(p_count > 0 && !p_lights);
		ERR_FAIL_COND(is_render_list_full());
		T_Light **lights = (T_Light **)alloc_data(sizeof(T_Light *) * (uint64_t)p_count);
		ERR_FAIL_COND(!lights);
		for (int i = 0; i < p_count; i++) {
			lights[i] = cache_light(p_lights[i]);
		}
		current_lights = lights;
		current_light_count = (uint8_t)(p_count > 255 ? 255 : p_count);
		if (inside_scene) {
			return;
		}
		SetLights *set_lights = alloc_element<SetLights>();
		ERR_FAIL_COND(!set_lights);
		set_lights->light_count = current_light_count;
		set_lights->lights = lights;
	}

	void cmd_set_lights(const IRef<T_Light> *p_lights, int p_count) { cmd_set_lights<T_Light>(p_lights, p_count); }

	void cmd_set_matrix(Renderer::MatrixMode p_matrix_mode, const Matrix4 &p_matrix) {
		ERR_FAIL_INDEX(p_matrix_mode, 3);
		ERR_FAIL_COND(is_render_list_full());
		ERR_FAIL_COND(inside_scene && p_matrix_mode!=Renderer::MATRIX_WORLD);
		void *matptr = alloc_data(sizeof(Matrix4));
		ERR_FAIL_COND(!matptr);
		Matrix4 *copy = new (matptr) Matrix4(p_matrix);
		if (!inside_scene) {
			SetMatrix *set_matrix = alloc_element<SetMatrix>();
			ERR_FAIL_COND(!set_matrix);
			set_matrix->mode = p_matrix_mode;
			set_matrix->matrix = copy;
		}
		current_matrix[p_matrix_mode] = copy;
	}

	// A copy of the current matrix of the mode; the identity when none is set.
	Matrix4 cmd_get_matrix(Renderer::MatrixMode p_matrix_mode) const {
		ERR_FAIL_INDEX_V(p_matrix_mode, 3, Matrix4());
		return current_matrix[p_matrix_mode] ? *current_matrix[p_matrix_mode] : Matrix4();
	}

	// A null material is ignored without a report.
	void cmd_set_material(const IRef<T_Material> &p_material) {
		if (p_material.is_null()) {
			return;
		}
		ERR_FAIL_COND(is_render_list_full());
		current_material = cache_ref(p_material);
		if (inside_scene) {
			return;
		}
		SetMaterial *set_material = alloc_element<SetMaterial>();
		ERR_FAIL_COND(!set_material);
		set_material->material = current_material;
	}

	void cmd_set_fog(Renderer::FogMode p_mode, float p_density, float p_start, float p_end, float p_index,
			const Color &p_color, Renderer::FogCoordSrc p_coord_src) {
		ERR_FAIL_COND(inside_scene);
		// No full test: the record's own guard applies.
		SetFog *csetfog = alloc_element<SetFog>();
		ERR_FAIL_COND(!csetfog);
		csetfog->mode = p_mode;
		csetfog->density = p_density;
		csetfog->start = p_start;
		csetfog->end = p_end;
		csetfog->index = p_index;
		csetfog->color = p_color;
		csetfog->coord_src = p_coord_src;
	}

	void cmd_scene_begin() {
		ERR_FAIL_COND(inside_scene);
		ERR_FAIL_COND(is_render_list_full());
		SceneBegin *scene_begin = alloc_element<SceneBegin>();
		ERR_FAIL_COND(!scene_begin);
		inside_scene = true;
	}

	// Closes the scene and puts its visuals in drawing order.
	void cmd_scene_end() {
		ERR_FAIL_COND(!inside_scene);
		ERR_FAIL_COND(is_render_list_full());
		SceneEnd *scene_end = alloc_element<SceneEnd>();
		ERR_FAIL_COND(!scene_end);
		inside_scene = false;
		sort_scene();
	}

	void cmd_set_texture(const IRef<T_Texture> &p_texture) {
		ERR_FAIL_COND(p_texture.is_null());
		ERR_FAIL_COND(is_render_list_full());
		current_texture = cache_ref(p_texture);
		if (inside_scene) {
			return;
		}
		SetTexture *set_texture = alloc_element<SetTexture>();
		ERR_FAIL_COND(!set_texture);
		set_texture->texture = current_texture;
	}

	void cmd_copy_to_texture(const IRef<T_Texture> &p_texture) {
		ERR_FAIL_COND(inside_scene);
		ERR_FAIL_COND(p_texture.is_null());
		ERR_FAIL_COND(is_render_list_full());
		CopyScreenToTexture *csttexture = alloc_element<CopyScreenToTexture>();
		ERR_FAIL_COND(!csttexture);
		csttexture->texture = cache_ref(p_texture);
	}

	// One immediate primitive of 1 to 4 points; every array but the vertices
	// may be null and all are copied. The third array is not kept.
	void cmd_add_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_tangents,
			const Color *p_colors, const float *p_uvs) {
		(void)p_tangents;
		ERR_FAIL_COND(is_render_list_full());
		ERR_FAIL_COND(p_points<1 || p_points>4);
		ERR_FAIL_COND(!p_vertices);
		PrimitiveElement *re = alloc_element<PrimitiveElement>();
		ERR_FAIL_COND(!re);
		re->flags = (uint32_t)(p_points - 1);

		re->vertices = (Vector3 *)alloc_data(sizeof(Vector3) * p_points);
		ERR_FAIL_COND(!re->vertices);
		for (int i = 0; i < p_points; i++) {
			new (&re->vertices[i]) Vector3(p_vertices[i]);
		}

		if (p_normals) {
			re->flags |= PRIMITIVE_HAS_NORMALS;
			// Three bytes a point, padded to four so that what follows stays aligned.
			re->normals = (int8_t *)alloc_data((3 * p_points + 3) & ~3);
			ERR_FAIL_COND(!re->normals);
			for (int i = 0; i < p_points; i++) {
				re->normals[i * 3 + 0] = pack_normal_component(p_normals[i].x);
				re->normals[i * 3 + 1] = pack_normal_component(p_normals[i].y);
				re->normals[i * 3 + 2] = pack_normal_component(p_normals[i].z);
			}
		}

		if (p_colors) {
			re->flags |= PRIMITIVE_HAS_COLORS;
			re->colors = (Color *)alloc_data(sizeof(Color) * p_points);
			ERR_FAIL_COND(!re->colors);
			for (int i = 0; i < p_points; i++) {
				new (&re->colors[i]) Color(p_colors[i]);
				if (p_colors[i].a != 255) {
					re->alpha = true;
				}
			}
		}

		if (p_uvs) {
			re->flags |= PRIMITIVE_HAS_UVS;
			re->uvs = (float *)alloc_data(sizeof(float) * 2 * p_points);
			ERR_FAIL_COND(!re->uvs);
			memcpy(re->uvs, p_uvs, sizeof(float) * 2 * p_points);
		}

		re->material = current_material;
		if (current_material && current_material->has_alpha()) {
			re->alpha = true;
		}
		if (p_uvs) {
			if (current_texture && current_texture->has_alpha() &&
					(!current_material || !current_material->has_scissor_enabled())) {
				re->alpha = true;
			}
		} else {
			// An untextured primitive ends the texture for those that follow.
			current_texture = nullptr;
		}

		if (!inside_scene) {
			return;
		}
		re->layer = current_material ? current_material->get_layer() : 0;
		re->texture = current_texture;
		capture_state(re);
		Vector3 sum = re->vertices[0];
		for (int i = 1; i < p_points; i++) {
			sum += re->vertices[i];
		}
		re->depth = depth_of(sum * (1.0f / p_points));
	}

	// One surface of a mesh, with the skeleton and override material of the
	// mesh's draw; a null surface is refused.
	void cmd_add_surface(const IRef<T_Surface> &p_surface, const IRef<T_Skeleton> &p_skeleton,
			const IRef<T_Material> &p_material) {
		ERR_FAIL_COND(is_render_list_full());
		ERR_FAIL_COND(p_surface.is_null());
		SurfaceElement *surface_element = alloc_element<SurfaceElement>();
		ERR_FAIL_COND(!surface_element);
		surface_element->surface = cache_ref(p_surface);
		surface_element->skeleton = cache_ref(p_skeleton);
		surface_element->material = cache_ref(p_material);
		if (!inside_scene) {
			return;
		}
		capture_state(surface_element);
		T_Surface *surface = p_surface.ptr();
		surface_element->alpha = surface->has_alpha();
		// The surface's own material places it; the override has no say.
		auto own_material = surface->get_material();
		surface_element->layer = own_material.is_null() ? 0 : own_material->get_layer();

		void *box = alloc_data(sizeof(Rect3));
		if (!box) {
			ERR_PRINT("Condition ' !surface_element->aabb ' failed.");
			return;
		}
		surface_element->aabb = new (box) Rect3(surface->get_AABB());
		surface_element->depth = depth_of(surface_element->aabb->pos + surface_element->aabb->size * 0.5f);
	}

	// Holds a resource that a command named but no record points to (a mesh
	// beside its surfaces' records) until clear; nothing, quietly, when the
	// list is full, where the command's own records report the refusal.
	template <class T>
	void keep_until_clear(const IRef<T> &p_ref) {
		if (is_render_list_full()) {
			return;
		}
		cache_ref(p_ref);
	}

	// Empties the list and releases every resource it kept alive. The buffer
	// and the table stay allocated.
	void clear() {
		for (int i = 0; i < element_count; i++) {
			elements[i]->~Element();
			elements[i] = nullptr;
		}
		element_count = 0;
		inside_scene = false;
		current_lights = nullptr;
		current_light_count = 0;
		current_matrix[0] = current_matrix[1] = current_matrix[2] = nullptr;
		current_material = nullptr;
		current_texture = nullptr;
		release_references();
		buffer_pos = 0;
	}

	// The sizes are read once, here: the buffer of p_buffer_size_kb KiB and the
	// table of p_max_elements records are allocated now and never again.
	// Negative sizes count as 0; a buffer is at most what 32 bits can address,
	// and a table at most what its two arrays of sort keys let it be.
	RenderList(int p_max_elements, int p_buffer_size_kb) {
		const int max_elements = (int)((0xFFFFFFFFull - RECORD_ALIGN) / (2 * sizeof(SortEntry)));
		MAX_ELEMENTS = p_max_elements > 0 ? (p_max_elements < max_elements ? p_max_elements : max_elements) : 0;
		const int max_kb = (int)((0xFFFFFFFFull - 2 * RECORD_ALIGN) / 1024);
		int kb = p_buffer_size_kb > 0 ? (p_buffer_size_kb < max_kb ? p_buffer_size_kb : max_kb) : 0;
		BUFFER_SIZE = (uint32_t)kb * 1024;
		if (BUFFER_SIZE) {
			// Made of aligned blocks: the records start on the boundary.
			buffer = (uint8_t *)memnew_arr(BufferBlock, BUFFER_SIZE / RECORD_ALIGN);
		}
		if (MAX_ELEMENTS) {
			// The table comes only with its sort keys, so that every scene
			// sorts in the same bounded time.
			sort_entries = memnew_arr(SortEntry, 2 * (uint32_t)MAX_ELEMENTS);
			if (sort_entries) {
				elements = memnew_arr(Element *, (uint32_t)MAX_ELEMENTS);
			}
		}
	}

	~RenderList() {
		clear();
		if (buffer) {
			memdelete_arr((BufferBlock *)buffer);
		}
		if (elements) {
			memdelete_arr(elements);
		}
		if (sort_entries) {
			memdelete_arr(sort_entries);
		}
	}
};

#endif
