// The surface builder: pending attributes captured by each added vertex, the merge of equal vertices into an index array, and the commit into a new surface.
#include "render/surface_tool.h"

#include "types/locked_read.h"

#include <string.h>

#include <type_traits>

#include "render/renderer.h"
#include "types/typedefs.h"

namespace {

// Positions are kept on this grid, so that near-equal ones compare equal.
const real_t VERTEX_SNAP = 0.0001;
// Two positions, UVs or normals closer than this are the same.
const real_t SAME_DISTANCE = 0.00001;

const int NORMAL_BITS[3] = { Surface::FORMAT_ARRAY_NORMAL, Surface::FORMAT_ARRAY_BINORMAL, Surface::FORMAT_ARRAY_TANGENT };
const int NORMAL_TYPES[3] = { Surface::ARRAY_NORMAL, Surface::ARRAY_BINORMAL, Surface::ARRAY_TANGENT };
const int UV_LAYERS = 8;
// Only the first four custom bits size the pending list.
const int CUSTOM_LAYERS = 4;

// The length a pending list needs: one past the highest of the group's bits
// that is set.
int list_length(int p_format, int p_first_bit, int p_bits) {
	int length = 0;
	for (int i = 0; i < p_bits; i++) {
		if (p_format & (1 << (p_first_bit + i))) {
			length = i + 1;
		}
	}
	return length;
}

int normal_list_length(int p_format) {
	int length = 0;
	for (int i = 0; i < 3; i++) {
		if (p_format & NORMAL_BITS[i]) {
			length = i + 1;
		}
	}
	return length;
}

// Sets the length, new entries being zero vectors or nil values.
template <class T>
void size_list(Vector<T> &r_list, int p_length) {
	r_list.resize(p_length);
	for (int i = 0; i < p_length; i++) {
		r_list[i] = T();
	}
}

// Each entry of a within the distance of b's; false when b's list is shorter.
bool same_entries(const Vector<Vector3> &p_a, const Vector<Vector3> &p_b) {
	if (p_b.size() < p_a.size()) {
		return false;
	}
	for (int i = 0; i < p_a.size(); i++) {
		if (p_a[i].distance_to(p_b[i]) > SAME_DISTANCE) {
			return false;
		}
	}
	return true;
}

// The entry, or zero where a vertex from outside has a shorter list.
Vector3 entry_or_zero(const Vector<Vector3> &p_list, int p_entry) {
	return p_entry < p_list.size() ? p_list[p_entry] : Vector3();
}

// The int the surface's colour array takes: r in the lowest byte, then g and
// b, a in the highest, which is the byte order the vertex record keeps.
int pack_color(const Color &p_color) {
	uint32_t v = (uint32_t)p_color.r | ((uint32_t)p_color.g << 8) | ((uint32_t)p_color.b << 16) | ((uint32_t)p_color.a << 24);
	return (int)v;
}

// A Variant array of the kind holding p_count elements written by p_fill.
template <class T, class F>
Variant filled_array(int p_count, F p_fill) {
	DVector<T> values;
	values.resize(p_count);
	values.write_lock();
	T *out = values.write();
	if (out) {
		p_fill(out);
	}
	values.write_unlock();
	Variant result;
	if constexpr (std::is_same<T, double>::value) {
		result.set_real_array(values);
	} else if constexpr (std::is_same<T, int>::value) {
		result.set_int_array(values);
	} else {
		result.set_byte_array(values);
	}
	return result;
}

} // namespace

/* Vertices */

bool SurfaceTool::Vertex::same_as(const Vertex &p_other) const {
	if (vertex.distance_to(p_other.vertex) > SAME_DISTANCE) {
		return false;
	}
	return same_entries(uv, p_other.uv) && same_entries(normal, p_other.normal);
}

/* Set-up */

SurfaceTool::SurfaceTool(Surface::PrimitiveType p_primitive, int p_format, const uint8_t *p_custom_formats,
		const DVector<Vertex> &p_vertices) {
	create(p_primitive, p_format, p_custom_formats);
	vertex_array = p_vertices;
}

SurfaceTool::SurfaceTool(IRef<Surface> p_surface) {
	if (p_surface.is_null()) {
		return;
	}
	// Its indices are not taken over, so the tool starts without the bit.
	create(p_surface->get_primitive_type(), p_surface->get_format() & ~Surface::FORMAT_ARRAY_INDEX);
}

SurfaceTool::~SurfaceTool() {
	vertex_array.dereference();
}

void SurfaceTool::create(Surface::PrimitiveType p_primitive, int p_format, const uint8_t *p_custom_formats) {
	(void)p_custom_formats;
	primitive = p_primitive;
	format = p_format;
	size_list(last_normal, normal_list_length(p_format));
	size_list(last_uv, list_length(p_format, Surface::ARRAY_TEX_UV_0, UV_LAYERS));
	size_list(last_custom, list_length(p_format, Surface::ARRAY_CUSTOM_0, CUSTOM_LAYERS));
}

/* Pending attributes */

void SurfaceTool::add_color(const Color &p_color) {
	last_color = p_color;
}

void SurfaceTool::add_normal(const Vector3 &p_normal) {
	ERR_FAIL_COND(last_normal.size()<1);
	last_normal[0] = p_normal;
}

void SurfaceTool::add_binormal(const Vector3 &p_binormal) {
	ERR_FAIL_COND(last_normal.size()<2);
	last_normal[1] = p_binormal;
}

void SurfaceTool::add_tangent(const Vector3 &p_tangent) {
	ERR_FAIL_COND(last_normal.size()<3);
	last_normal[2] = p_tangent;
}

void SurfaceTool::add_uv(int p_layer, const Vector3 &p_uv) {
	ERR_FAIL_INDEX(p_layer, last_uv.size());
	last_uv[p_layer] = p_uv;
}

void SurfaceTool::add_custom(int p_layer, const Variant &p_value) {
	ERR_FAIL_INDEX(p_layer, last_custom.size());
	last_custom[p_layer] = p_value;
}

void SurfaceTool::add_weight(const uint8_t *p_weights) {
	ERR_FAIL_COND(!p_weights);
	memcpy(last_weight, p_weights, sizeof(last_weight));
}

void SurfaceTool::set_weigh_bone_index(int p_layer, int p_bone) {
	ERR_FAIL_INDEX(p_layer, weight_bone_idx_array.size());
	weight_bone_idx_array[p_layer] = p_bone;
}

void SurfaceTool::add_vertex(const Vector3 &p_position) {
	Vertex v;
	v.vertex = p_position;
	v.vertex.snap(VERTEX_SNAP);
	v.color = last_color;
	v.normal = last_normal;
	v.uv = last_uv;
	v.custom = last_custom;
	memcpy(v.weight, last_weight, sizeof(v.weight));
	vertex_array.push_back(v);
}

DVector<SurfaceTool::Vertex> SurfaceTool::get_vertex_array() const {
	return vertex_array;
}

/* Indexing */

void SurfaceTool::index() {
	ERR_FAIL_COND(format & Surface::FORMAT_ARRAY_INDEX);
	int count = vertex_array.size();
	// Positions in vertex_array of the survivors, in order; sized once for the
	// worst case (no two vertices equal) and cut down at the end.
	Vector<int> unique;
	Vector<int> indices;
	ERR_FAIL_COND(unique.resize(count) || indices.resize(count));
	int unique_count = 0;

	vertex_array.read_lock();
	const Vertex *vertices = vertex_array.read();
	if (!vertices && count > 0) {
		vertex_array.read_unlock();
		ERR_FAIL_COND(!vertices); // the list's block could not be read
	}
	for (int i = 0; vertices && i < count; i++) {
		int found = -1;
		for (int u = 0; u < unique_count; u++) {
			if (vertices[i].same_as(vertices[unique[u]])) {
				found = u;
				break;
			}
		}
		if (found < 0) {
			found = unique_count;
			unique[unique_count++] = i;
		}
		indices[i] = found;
	}

	DVector<Vertex> merged;
	bool sized = merged.resize(unique_count) == OK;
	if (sized && unique_count > 0) {
		merged.write_lock();
		Vertex *out = merged.write();
		for (int u = 0; out && u < unique_count; u++) {
			out[u] = vertices[unique[u]];
		}
		merged.write_unlock();
	}
	vertex_array.read_unlock();
	// Out of memory: the tool stays as it was, unindexed.
	ERR_FAIL_COND(!sized);

	index_array = indices;
	vertex_array = merged;
	format |= Surface::FORMAT_ARRAY_INDEX;
}

void SurfaceTool::deindex() {
}

/* Commit */

Variant SurfaceTool::make_vector_array(const Vertex *p_vertices, int p_count, int p_entry) const {
	return filled_array<double>(p_count * 3, [&](double *out) {
		for (int i = 0; i < p_count; i++) {
			Vector3 v = p_entry < 0 ? p_vertices[i].vertex : entry_or_zero(p_vertices[i].normal, p_entry);
			out[i * 3] = v.x;
			out[i * 3 + 1] = v.y;
			out[i * 3 + 2] = v.z;
		}
	});
}

Variant SurfaceTool::make_color_array(const Vertex *p_vertices, int p_count) const {
	return filled_array<int>(p_count, [&](int *out) {
		for (int i = 0; i < p_count; i++) {
			out[i] = pack_color(p_vertices[i].color);
		}
	});
}

Variant SurfaceTool::make_uv_array(const Vertex *p_vertices, int p_count, int p_layer) const {
	return filled_array<double>(p_count * 2, [&](double *out) {
		for (int i = 0; i < p_count; i++) {
			Vector3 uv = entry_or_zero(p_vertices[i].uv, p_layer);
			out[i * 2] = uv.x;
			out[i * 2 + 1] = uv.y;
		}
	});
}

Variant SurfaceTool::make_weight_array(const Vertex *p_vertices, int p_count) const {
	return filled_array<Uint8>(p_count * Surface::MAX_WEIGHT_BYTES, [&](Uint8 *out) {
		for (int i = 0; i < p_count; i++) {
			memcpy(out + (size_t)i * Surface::MAX_WEIGHT_BYTES, p_vertices[i].weight, Surface::MAX_WEIGHT_BYTES);
		}
	});
}

Variant SurfaceTool::make_index_array() const {
	return filled_array<int>(index_array.size(), [&](int *out) {
		for (int i = 0; i < index_array.size(); i++) {
			out[i] = index_array[i];
		}
	});
}

IRef<Surface> SurfaceTool::commit() {
	Renderer *renderer = Renderer::get_singleton();
	ERR_FAIL_COND_V(!renderer, IRef<Surface>());
	IRef<Surface> surface = renderer->create_surface();
	ERR_FAIL_COND_V(surface.is_null(), surface);

	int count = vertex_array.size();
	surface->create(primitive, format, 0, count, index_array.size(), nullptr);

	bool indices_missing = false;
	{
		// A script surface's set_array is a call into Lua: the lock must end
		// however the call does.
		LockedRead<DVector<Vertex> > locked(vertex_array);
		const Vertex *vertices = vertex_array.read();
		if (!vertices) {
			count = 0;
		}
		for (int bit = 0; bit < 32 && !indices_missing; bit++) {
			if (!(format & (1 << bit))) {
				continue;
			}
			Variant array;
			if (bit == Surface::ARRAY_VERTEX) {
				array = make_vector_array(vertices, count, -1);
			} else if (bit >= Surface::ARRAY_NORMAL && bit <= Surface::ARRAY_TANGENT) {
				array = make_vector_array(vertices, count, bit - Surface::ARRAY_NORMAL);
			} else if (bit == Surface::ARRAY_COLOR) {
				array = make_color_array(vertices, count);
			} else if (bit >= Surface::ARRAY_TEX_UV_0 && bit <= Surface::ARRAY_TEX_UV_7) {
				array = make_uv_array(vertices, count, bit - Surface::ARRAY_TEX_UV_0);
			} else if (bit == Surface::ARRAY_WEIGHTS) {
				array = make_weight_array(vertices, count);
			} else if (bit == Surface::ARRAY_INDEX) {
				if (index_array.size() == 0) {
					indices_missing = true;
					continue;
				}
				array = make_index_array();
			} else {
				continue; // the custom bits and the bits that name no array
			}
			surface->set_array((Surface::ArrayType)bit, array);
		}
	}

	if (indices_missing) {
		// The arrays of the lower bits went to a surface that is now dropped.
		ERR_FAIL_COND_V(index_array.size()==0, IRef<Surface>());
	}
	return surface;
}
