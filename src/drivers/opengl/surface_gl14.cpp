// The OpenGL surface: the layout of its stores, array writes and reads through buffer objects or memory blocks, its properties and its factory.
#include "drivers/opengl/surface_gl14.h"

#include <GL/glew.h>
#include <stdint.h>
#include <string.h>

#include "drivers/opengl/renderer_gl14.h"
#include "os/memory.h"
#include "types/typedefs.h"

namespace {

// Lays out a surface's arrays in two stores, a vertex store of interleaved records and an index
// store, and moves values between them and script-side arrays. create() runs first and fixes the
// layout once: it decides between GL buffers and memory blocks, computes offsets and sizes, then
// sets configured. set_array() checks type, length and index range before handing over to a write_
// helper, and get_array() mirrors it with the read_ helpers. Both go through array_lock, the copy
// functions and array_unlock, which follow use_VBO. The factory rebuilds a surface from its stored
// format values, after which set() fills the arrays.
enum : int64_t {
	// The most one store may take: far beyond any model, and short of an
	// allocation a hostile stored layout could make the process attempt.
	MAX_STORE_BYTES = 256 * 1024 * 1024,
};

// Every bit that names an array with a layout. The custom arrays have none,
// so their bits are refused like the bits that name nothing.
const int FORMAT_SUPPORTED = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_BINORMAL |
		Surface::FORMAT_ARRAY_TANGENT | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 |
		Surface::FORMAT_ARRAY_TEX_UV_1 | Surface::FORMAT_ARRAY_TEX_UV_2 | Surface::FORMAT_ARRAY_TEX_UV_3 |
		Surface::FORMAT_ARRAY_TEX_UV_4 | Surface::FORMAT_ARRAY_TEX_UV_5 | Surface::FORMAT_ARRAY_TEX_UV_6 |
		Surface::FORMAT_ARRAY_TEX_UV_7 | Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_INDEX;

// Bytes of one element in the vertex record; 0 for the index and for bits
// without an array.
int element_size(int p_type) {
	// The three-part arrays are stored as 32-bit floats, 3 × 4 = 12 bytes, and a colour as four
	// single bytes. These sizes must match what the write_ and read_ helpers copy, since create()
	// builds the offsets and the stride from them.
	switch (p_type) {
		case Surface::ARRAY_VERTEX:
		case Surface::ARRAY_NORMAL:
		case Surface::ARRAY_BINORMAL:
		case Surface::ARRAY_TANGENT:
			return 12;
		case Surface::ARRAY_COLOR:
			return 4;
		case Surface::ARRAY_WEIGHTS:
			return Surface::MAX_WEIGHT_BYTES;
		default:
			break;
	}
	// A texture coordinate is two 32-bit floats, 2 × 4 = 8 bytes.
	if (p_type >= Surface::ARRAY_TEX_UV_0 && p_type <= Surface::ARRAY_TEX_UV_7) {
		return 8;
	}
	return 0;
}

// Clears the lowest set bit on each pass, so the loop runs once per set bit: binary 10100 becomes
// 10000, then 0, which gives 2.
int count_bits(uint32_t p_mask) {
	int n = 0;
	for (; p_mask; p_mask &= p_mask - 1) {
		n++;
	}
	return n;
}

GLenum gl_target(Surface_GL14::ArrayTarget p_target) {
	return p_target == Surface_GL14::ARRAY_TARGET_INDEX ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
}

// Colours travel in an int with r in the lowest byte and a in the highest.
void color_bytes(int p_value, uint8_t *r_bytes) {
	// An alpha of 128 or more makes the int negative, so the shifts are done on the unsigned
	// value. 0xFF0000FF splits into r 255, g 0, b 0, a 255.
	uint32_t v = (uint32_t)p_value;
	r_bytes[0] = (uint8_t)(v & 0xFF);
	r_bytes[1] = (uint8_t)((v >> 8) & 0xFF);
	r_bytes[2] = (uint8_t)((v >> 16) & 0xFF);
	r_bytes[3] = (uint8_t)((v >> 24) & 0xFF);
}

int color_int(const uint8_t *p_bytes) {
	// The inverse of color_bytes. Each byte is widened to 32 unsigned bits before its shift,
	// because 255 shifted left by 24 does not fit a signed int.
	uint32_t v = (uint32_t)p_bytes[0] | ((uint32_t)p_bytes[1] << 8) | ((uint32_t)p_bytes[2] << 16) | ((uint32_t)p_bytes[3] << 24);
	return (int)v;
}

// A new buffer object of the target sized to p_bytes, its contents undefined,
// and left unbound; 0 when GL gives no name.
unsigned int new_buffer(GLenum p_target, int64_t p_bytes) {
	GLuint id = 0;
	glGenBuffersARB(1, &id);
	if (id == 0) {
		return 0;
	}
	glBindBufferARB(p_target, id);
	// The null source reserves the space without filling it; copy_to_array writes the elements
	// later with glBufferSubDataARB.
	glBufferDataARB(p_target, (GLsizeiptrARB)p_bytes, nullptr, GL_STATIC_DRAW_ARB);
	glBindBufferARB(p_target, 0);
	return id;
}

} // namespace

// Indexed by array type, that is by the bit's position in the format: normals are at 2, the first
// texture coordinates at 8, the weights at 16, the indices at 30. The order must stay in step with
// _array_type and the Surface array types, as both property lookup and listing go through it.
const char *const Surface_GL14::_array_name_str[ARRAY_TYPE_COUNT] = {
	"array/vertex", "", "array/normal", "array/binormal", "array/tangent", "array/color", "", "",
	"array/tex_uv_0", "array/tex_uv_1", "array/tex_uv_2", "array/tex_uv_3",
	"array/tex_uv_4", "array/tex_uv_5", "array/tex_uv_6", "array/tex_uv_7",
	"array/weight_0", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "array/index", ""
};

// The kind under which the property list announces each array, at the same positions as the names.
// set_array() accepts just these kinds, so a change here needs the same change in its checks.
const Variant::Type Surface_GL14::_array_type[ARRAY_TYPE_COUNT] = {
	Variant::REAL_ARRAY, Variant::NIL, Variant::REAL_ARRAY, Variant::REAL_ARRAY, Variant::REAL_ARRAY,
	Variant::INT_ARRAY, Variant::NIL, Variant::NIL,
	Variant::REAL_ARRAY, Variant::REAL_ARRAY, Variant::REAL_ARRAY, Variant::REAL_ARRAY,
	Variant::REAL_ARRAY, Variant::REAL_ARRAY, Variant::REAL_ARRAY, Variant::REAL_ARRAY,
	Variant::BYTE_ARRAY, Variant::NIL, Variant::NIL, Variant::NIL, Variant::NIL, Variant::NIL, Variant::NIL, Variant::NIL,
	Variant::NIL, Variant::NIL, Variant::NIL, Variant::NIL, Variant::NIL, Variant::NIL, Variant::INT_ARRAY, Variant::NIL
};

// Asked again at each use rather than remembered, since the renderer may go away while a surface
// that has buffers lives on.
bool Surface_GL14::can_use_buffers() {
	Renderer_GL14 *renderer = Renderer_GL14::get_singleton();
	if (!renderer || !renderer->can_render()) {
		return false;
	}
	// GLEW exposes these calls as function pointers that stay null when the driver does not offer
	// them, so they are tested before anything calls through them.
	return glGenBuffersARB && glBindBufferARB && glBufferDataARB && glBufferSubDataARB && glGetBufferSubDataARB &&
			glDeleteBuffersARB;
}

int Surface_GL14::index_width_for(int p_array_len, int p_index_array_len) {
	// The vertex count matters as much as the index count: with more than
	// 65536 vertices some vertex number needs more than 16 bits.
	if (p_index_array_len > MAX_SHORT_INDEX + 1 || p_array_len > MAX_SHORT_INDEX + 1) {
		// 65536 vertices are numbered 0 to 65535 and still fit 2 bytes; 65537 vertices need the
		// number 65536 and so 4 bytes.
		return 4;
	}
	return 2;
}

/* Stores */

void Surface_GL14::array_lock(ArrayTarget p_target) const {
	// The copy functions work on whatever is bound or locked here, so they belong between this
	// call and array_unlock for the same target. The mode is the same for both stores, which is
	// why one flag decides.
	if (use_VBO) {
		glBindBufferARB(gl_target(p_target), p_target == ARRAY_TARGET_INDEX ? index_id : vertex_id);
	} else {
		Memory::lock(p_target == ARRAY_TARGET_INDEX ? index_mem : vertex_mem);
	}
}

void Surface_GL14::array_unlock(ArrayTarget p_target) const {
	if (use_VBO) {
		// Leaves no buffer bound, because with one bound GL would take later client-memory
		// pointers as offsets into that buffer.
		glBindBufferARB(gl_target(p_target), 0);
	} else {
		Memory::unlock(p_target == ARRAY_TARGET_INDEX ? index_mem : vertex_mem);
	}
}

// The buffer branch writes into the buffer currently bound to the target, not one named here, so
// array_lock must have run for the same target. The memory branch checks the end of the range
// against the block before it copies.
bool Surface_GL14::copy_to_array(ArrayTarget p_target, const void *p_source, int p_offset, int p_bytes) {
	if (use_VBO) {
		glBufferSubDataARB(gl_target(p_target), p_offset, p_bytes, p_source);
		return true;
	}
	const MID &mid = p_target == ARRAY_TARGET_INDEX ? index_mem : vertex_mem;
	ERR_FAIL_COND_V(p_bytes+p_offset > Memory::get_size( mid ), false);
	uint8_t *dst = (uint8_t *)Memory::get(mid);
	ERR_FAIL_COND_V(!dst, false);
	memcpy(dst + p_offset, p_source, (size_t)p_bytes);
	return true;
}

// The counterpart of copy_to_array, with the same need for a preceding array_lock. When it returns
// false the destination is untouched, so callers that ignore the result must initialise it first.
bool Surface_GL14::copy_from_array(ArrayTarget p_target, void *p_dest, int p_offset, int p_bytes) const {
	if (use_VBO) {
		glGetBufferSubDataARB(gl_target(p_target), p_offset, p_bytes, p_dest);
		return true;
	}
	const MID &mid = p_target == ARRAY_TARGET_INDEX ? index_mem : vertex_mem;
	ERR_FAIL_COND_V(p_bytes+p_offset > Memory::get_size( mid ), false);
	const uint8_t *src = (const uint8_t *)Memory::get(mid);
	ERR_FAIL_COND_V(!src, false);
	memcpy(p_dest, src + p_offset, (size_t)p_bytes);
	return true;
}

bool Surface_GL14::has_vertex_store() const {
	if (!configured) {
		return false;
	}
	// A memory surface with no vertices has no block, so this is false for it even though create()
	// succeeded.
	return use_VBO ? vertex_id != 0 : !vertex_mem.is_null();
}

// The length is tested as well as the store, because create() leaves index_array_len at 0 when the
// format has the index bit but no index count was given.
bool Surface_GL14::has_index_store() const {
	if (!configured || index_array_len <= 0) {
		return false;
	}
	return use_VBO ? index_id != 0 : !index_mem.is_null();
}

// A linear search over at most 32 records. Before create() has succeeded array_count is 0, so the
// answer is -1.
int Surface_GL14::_find_array(int p_type) const {
	for (int i = 0; i < array_count; i++) {
		if (array[i].type == p_type) {
			return i;
		}
	}
	return -1;
}

const Surface_GL14::ArrayData *Surface_GL14::get_array_data(int p_index) const {
	if (p_index < 0 || p_index >= array_count) {
		return nullptr;
	}
	// Points into the surface's own array, which create() allocates once and the destructor frees;
	// the pointer must not outlive the surface.
	return &array[p_index];
}

const Surface_GL14::ArrayData *Surface_GL14::find_array_data(int p_type) const {
	return get_array_data(_find_array(p_type));
}

// Types without a name are skipped, so they cannot be matched. Callers use -1 to tell an unknown
// name from one whose array the format merely lacks.
int Surface_GL14::array_type_of_property(const String &p_name) {
	for (int i = 0; i < ARRAY_TYPE_COUNT; i++) {
		if (_array_name_str[i][0] && p_name == _array_name_str[i]) {
			return i;
		}
	}
	return -1;
}

void Surface_GL14::free_stores() {
	// Without a context the buffers went with it; there is nothing to delete.
	bool gl = can_use_buffers();
	// With no usable GL the names are not deleted but still set to 0 below, so a second call finds
	// nothing to do.
	if (vertex_id && gl) {
		GLuint id = vertex_id;
		glDeleteBuffersARB(1, &id);
	}
	if (index_id && gl) {
		GLuint id = index_id;
		glDeleteBuffersARB(1, &id);
	}
	vertex_id = 0;
	index_id = 0;
	if (!vertex_mem.is_null()) {
		Memory::free_dynamic(vertex_mem);
		vertex_mem = MID();
	}
	if (!index_mem.is_null()) {
		Memory::free_dynamic(index_mem);
		index_mem = MID();
	}
}

/* Layout */

void Surface_GL14::create(PrimitiveType p_primitive, int p_format, int p_flags, int p_array_len, int p_index_array_len,
		const Uint8 *p_custom_formats) {
	(void)p_custom_formats;
	// The layout is fixed for the surface's life. A second create() would overwrite the handles of
	// stores still in use.
	ERR_FAIL_COND(configured);
	// Vertices are mandatory; the other arrays are optional.
	ERR_FAIL_COND((p_format&FORMAT_ARRAY_VERTEX)==0);
	// Stored data and scripts may hold any number: only the seven primitive
	// types have a GL primitive to draw with.
	ERR_FAIL_COND(p_primitive<PRIMITIVE_POINTS || p_primitive>PRIMITIVE_TRIANGLE_FAN);
	ERR_FAIL_COND((p_format&~FORMAT_SUPPORTED)!=0);
	ERR_FAIL_COND(p_array_len<0);

	bool has_index = (p_format & FORMAT_ARRAY_INDEX) != 0;
	// This is reported but does not stop the creation: the surface goes on without an index store,
	// and set_array() then refuses the index array because index_array_len is 0.
	if (has_index && p_index_array_len <= 0) {
		ERR_PRINT("p_index_array_len==NO_INDEX_ARRAY");
	}
	bool index_store = has_index && p_index_array_len > 0;
	int width = index_store ? index_width_for(p_array_len, p_index_array_len) : 0;

	// The running offset of the vertex record, in ascending bit order.
	int record_stride = 0;
	// The stride is summed before anything is allocated, so that an oversized layout is refused
	// with nothing to undo. Vertex, normal and one texture coordinate give 12 + 12 + 8 = 32 bytes.
	for (int bit = 0; bit < ARRAY_TYPE_COUNT; bit++) {
		if (bit != ARRAY_INDEX && (p_format & (1 << bit))) {
			record_stride += element_size(bit);
		}
	}
	// Multiplied in 64 bits, since a large stored length times the stride can pass the int range.
	// Once below MAX_STORE_BYTES the sizes fit an int, which the casts below and the int offsets
	// of the element helpers rely on.
	int64_t vertex_bytes = (int64_t)p_array_len * record_stride;
	int64_t index_bytes = index_store ? (int64_t)p_index_array_len * width : 0;
	ERR_FAIL_COND(vertex_bytes>MAX_STORE_BYTES || index_bytes>MAX_STORE_BYTES);

	// Decided once for both stores, because array_lock and the copy functions choose by the single
	// use_VBO flag. Weights force memory mode even when buffers are available.
	bool buffers = (p_format & FORMAT_ARRAY_WEIGHTS) == 0 && can_use_buffers();

	if (index_store) {
		if (buffers) {
			index_id = new_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, index_bytes);
			// Returns before configured is set, so the surface stays unconfigured and holds no
			// store.
			ERR_FAIL_COND(index_id==0);
		} else {
			index_mem = Memory::alloc_dynamic((int)index_bytes, "Surface index store");
		}
	}

	array_count = count_bits((uint32_t)p_format);
	// One record per format bit, the index included. The loop below walks the same bits, so next
	// ends at array_count.
	array = memnew_arr(ArrayData, array_count);
	if (!array) {
		array_count = 0;
		// The index store may already exist here; it is given back so that the unconfigured
		// surface keeps nothing.
		free_stores();
		return;
	}
	int next = 0;
	int offset = 0;
	// Ascending bit order determines the interleaving. With vertex, normal and the first texture
	// coordinate the offsets are 0, 12 and 24, and the next vertex starts at 32.
	for (int bit = 0; bit < ARRAY_TYPE_COUNT; bit++) {
		if (!(p_format & (1 << bit))) {
			continue;
		}
		ArrayData &a = array[next++];
		a.type = bit;
		if (bit == ARRAY_INDEX) {
			// Indices live in their own store, so this record takes no room in the vertex record
			// and does not advance offset. Its size is the index width, or 0 without an index
			// store.
			a.offset = 0;
			a.size = width;
			continue;
		}
		a.offset = offset;
		a.size = element_size(bit);
		offset += a.size;
	}

	// The members are set after the steps that can still leave the surface unconfigured, so
	// configured being true implies a complete layout.
	use_VBO = buffers;
	stride = offset;
	array_len = p_array_len;
	index_array_len = index_store ? p_index_array_len : 0;
	index_width = index_store ? width : 0;
	format = p_format;
	flags = p_flags;
	primitive = p_primitive;
	configured = true;

	if (use_VBO) {
		vertex_id = new_buffer(GL_ARRAY_BUFFER_ARB, vertex_bytes);
		// Configured without a vertex store: has_vertex_store() keeps it from drawing.
		ERR_FAIL_COND(vertex_id==0);
	} else if (vertex_bytes > 0) {
		// No block is requested for zero vertices; vertex_mem then stays null and
		// has_vertex_store() reports false.
		vertex_mem = Memory::alloc_dynamic((int)vertex_bytes, "Surface vertex store");
	}
}

/* Writing */

template <class T, class F>
void Surface_GL14::write_elements(ArrayTarget p_target, const DVector<T> &p_values, int p_count, int p_per, F p_write) {
	// The values stay locked as long as v is used, and the store stays bound or locked over the
	// whole loop rather than per element. A null v, where there is no data to read, skips the loop
	// but still releases both.
	p_values.read_lock();
	const T *v = p_values.read();
	array_lock(p_target);
	for (int i = 0; v && i < p_count; i++) {
		p_write(i, v + (size_t)i * p_per);
	}
	array_unlock(p_target);
	p_values.read_unlock();
}

void Surface_GL14::write_vectors(const ArrayData &p_data, const Variant &p_array, int p_components) {
	bool is_vertex = p_data.type == ARRAY_VERTEX;
	if (is_vertex) {
		// The box describes the current vertices alone, so a new vertex array starts it afresh;
		// without vertices it stays the default box.
		aabb = Rect3();
	}
	write_elements(ARRAY_TARGET_VERTEX, p_array.get_real_array(), array_len, p_components, [&](int i, const double *v) {
		float element[3];
		for (int c = 0; c < p_components; c++) {
			// Scripts supply doubles, while the store holds 32-bit floats, so a value read back
			// later may differ slightly from the one given.
			element[c] = (float)v[c];
		}
		// The address of an element is its vertex's record plus the array's offset: with stride 32
		// and offset 12, the normal of vertex 2 goes to byte 2 × 32 + 12 = 76.
		copy_to_array(ARRAY_TARGET_VERTEX, element, i * stride + p_data.offset, p_data.size);
		if (!is_vertex) {
			return;
		}
		Vector3 point(element[0], element[1], element[2]);
		if (i == 0) {
			// The first point seeds the box with zero size. Expanding the default box instead
			// could pull its own position into the result.
			aabb = Rect3(point, Vector3());
		} else {
			aabb.expand_to(point);
		}
	});
}

void Surface_GL14::write_colors(const ArrayData &p_data, const Variant &p_array) {
	// Recomputed from the whole array, so replacing translucent colours with opaque ones clears
	// the flag again. has_alpha() reads it.
	color_alpha = false;
	write_elements(ARRAY_TARGET_VERTEX, p_array.get_int_array(), array_len, 1, [&](int i, const int *v) {
		uint8_t bytes[4];
		color_bytes(*v, bytes);
		if (bytes[3] != 255) {
			color_alpha = true;
		}
		copy_to_array(ARRAY_TARGET_VERTEX, bytes, i * stride + p_data.offset, 4);
	});
}

void Surface_GL14::write_weights(const ArrayData &p_data, const Variant &p_array) {
	write_elements(ARRAY_TARGET_VERTEX, p_array.get_byte_array(), array_len, MAX_WEIGHT_BYTES, [&](int i, const Uint8 *v) {
		copy_to_array(ARRAY_TARGET_VERTEX, v, i * stride + p_data.offset, MAX_WEIGHT_BYTES);
	});
}

void Surface_GL14::write_indices(const Variant &p_array) {
	write_elements(ARRAY_TARGET_INDEX, p_array.get_int_array(), index_array_len, 1, [&](int i, const int *v) {
		// Every index was checked against the vertex count, which the width holds.
		if (index_width == 2) {
			// The width is 2 only for at most 65536 vertices, so a checked index is at most 65535
			// and loses nothing in the cast.
			uint16_t index = (uint16_t)*v;
			copy_to_array(ARRAY_TARGET_INDEX, &index, i * 2, 2);
		} else {
			uint32_t index = (uint32_t)*v;
			copy_to_array(ARRAY_TARGET_INDEX, &index, i * 4, 4);
		}
	});
}

// Replaces one whole array. Presence, kind and length are checked first, then the store, so that a
// refused call leaves the old contents, the box and the alpha flag as they were.
void Surface_GL14::set_array(ArrayType p_type, const Variant &p_array) {
	ERR_FAIL_COND(!configured);
	ERR_FAIL_INDEX(p_type, 32);
	int idx = _find_array(p_type);
	ERR_FAIL_COND(idx==-1);
	ArrayData &a = array[idx];

	if (p_type == ARRAY_INDEX) {
		ERR_FAIL_COND(index_array_len<=0);
		ERR_FAIL_COND(p_array.get_type() != Variant::INT_ARRAY);
		ERR_FAIL_COND(p_array.size() != index_array_len);
		// Every index must name a vertex: one past the vertex array would be
		// drawn from outside the store.
		DVector<int> values = p_array.get_int_array();
		values.read_lock();
		const int *v = values.read();
		// Starts false when there is no data to look at, so an unreadable array is refused like
		// one with a bad index.
		bool in_range = v != nullptr;
		for (int i = 0; v && i < index_array_len; i++) {
			if (v[i] < 0 || v[i] >= array_len) {
				in_range = false;
				break;
			}
		}
		// Unlocked before the result is tested, because the failing check returns from the method.
		values.read_unlock();
		ERR_FAIL_COND(!in_range);
	} else if (p_type == ARRAY_VERTEX || p_type == ARRAY_NORMAL || p_type == ARRAY_BINORMAL || p_type == ARRAY_TANGENT) {
		ERR_FAIL_COND(p_array.get_type() != Variant::REAL_ARRAY);
		// Three numbers per vertex: 4 vertices need exactly 12 values. The writers run by
		// array_len and do not look at the length again.
		ERR_FAIL_COND(p_array.size() != array_len*3);
	} else if (p_type == ARRAY_COLOR) {
		ERR_FAIL_COND(p_array.get_type() != Variant::INT_ARRAY);
		ERR_FAIL_COND(p_array.size() != array_len);
	} else if (p_type >= ARRAY_TEX_UV_0 && p_type <= ARRAY_TEX_UV_7) {
		ERR_FAIL_COND(p_array.get_type() != Variant::REAL_ARRAY);
		ERR_FAIL_COND(p_array.size() != array_len*2);
	} else if (p_type == ARRAY_WEIGHTS) {
		ERR_FAIL_COND(p_array.get_type() != Variant::BYTE_ARRAY);
		ERR_FAIL_COND(p_array.size() != array_len*8);
	} else {
		ERR_FAIL();
	}

	// A store that could not be made, or buffers whose context is gone, take nothing.
	if (p_type == ARRAY_INDEX) {
		ERR_FAIL_COND(!has_index_store());
	} else {
		ERR_FAIL_COND(!has_vertex_store());
	}
	ERR_FAIL_COND(use_VBO && !can_use_buffers());

	switch (p_type) {
		case ARRAY_INDEX:
			write_indices(p_array);
			break;
		case ARRAY_COLOR:
			write_colors(a, p_array);
			break;
		case ARRAY_WEIGHTS:
			write_weights(a, p_array);
			break;
		case ARRAY_VERTEX:
		case ARRAY_NORMAL:
		case ARRAY_BINORMAL:
		case ARRAY_TANGENT:
			write_vectors(a, p_array, 3);
			break;
		default:
			write_vectors(a, p_array, 2);
			break;
	}
	// From here on get_array() will read the array back.
	a.configured = true;
}

/* Reading */

template <class T, class F>
DVector<T> Surface_GL14::read_elements(ArrayTarget p_target, int p_count, int p_per, F p_read) const {
	DVector<T> values;
	// Sized before the lock so that the pointer taken below covers all the values: 4 vertices with
	// 3 components give room for 12.
	values.resize(p_count * p_per);
	values.write_lock();
	T *v = values.write();
	array_lock(p_target);
	for (int i = 0; v && i < p_count; i++) {
		p_read(i, v + (size_t)i * p_per);
	}
	array_unlock(p_target);
	values.write_unlock();
	return values;
}

Variant Surface_GL14::read_vectors(const ArrayData &p_data, int p_components) const {
	Variant out;
	out.set_real_array(read_elements<double>(ARRAY_TARGET_VERTEX, array_len, p_components, [&](int i, double *v) {
		// Zeroed first, so a copy that fails yields zeros rather than stray stack contents.
		float element[3] = { 0, 0, 0 };
		copy_from_array(ARRAY_TARGET_VERTEX, element, i * stride + p_data.offset, p_data.size);
		for (int c = 0; c < p_components; c++) {
			v[c] = element[c];
		}
	}));
	return out;
}

Variant Surface_GL14::read_colors(const ArrayData &p_data) const {
	Variant out;
	out.set_int_array(read_elements<int>(ARRAY_TARGET_VERTEX, array_len, 1, [&](int i, int *v) {
		uint8_t bytes[4] = { 0, 0, 0, 0 };
		copy_from_array(ARRAY_TARGET_VERTEX, bytes, i * stride + p_data.offset, 4);
		*v = color_int(bytes);
	}));
	return out;
}

Variant Surface_GL14::read_weights(const ArrayData &p_data) const {
	Variant out;
	out.set_byte_array(read_elements<Uint8>(ARRAY_TARGET_VERTEX, array_len, MAX_WEIGHT_BYTES, [&](int i, Uint8 *v) {
		copy_from_array(ARRAY_TARGET_VERTEX, v, i * stride + p_data.offset, MAX_WEIGHT_BYTES);
	}));
	return out;
}

Variant Surface_GL14::read_indices() const {
	Variant out;
	out.set_int_array(read_elements<int>(ARRAY_TARGET_INDEX, index_array_len, 1, [&](int i, int *v) {
		// The stored width must be followed exactly: index 5 lies at byte 10 in a 2-byte store and
		// at byte 20 in a 4-byte one.
		if (index_width == 2) {
			uint16_t index = 0;
			copy_from_array(ARRAY_TARGET_INDEX, &index, i * 2, 2);
			*v = index;
		} else {
			uint32_t index = 0;
			copy_from_array(ARRAY_TARGET_INDEX, &index, i * 4, 4);
			*v = (int)index;
		}
	}));
	return out;
}

Variant Surface_GL14::get_array(ArrayType p_type) const {
	ERR_FAIL_COND_V(!configured, Variant());
	ERR_FAIL_INDEX_V(p_type, 32, Variant());
	int idx = _find_array(p_type);
	ERR_FAIL_COND_V(idx==-1, Variant());
	const ArrayData &a = array[idx];
	// Until it is first written an array's part of the store has undefined contents, so it is
	// refused rather than returned.
	ERR_FAIL_COND_V(!a.configured, Variant());
	if (p_type == ARRAY_INDEX) {
		ERR_FAIL_COND_V(index_array_len<=0, Variant());
	}
	// The names outlive the context they were made in; without this test the read would call GL
	// with no renderer behind it.
	ERR_FAIL_COND_V(use_VBO && !can_use_buffers(), Variant());

	switch (p_type) {
		case ARRAY_INDEX:
			return read_indices();
		case ARRAY_COLOR:
			return read_colors(a);
		case ARRAY_WEIGHTS:
			return read_weights(a);
		case ARRAY_VERTEX:
		case ARRAY_NORMAL:
		case ARRAY_BINORMAL:
		case ARRAY_TANGENT:
			return read_vectors(a, 3);
		default:
			break;
	}
	if (p_type >= ARRAY_TEX_UV_0 && p_type <= ARRAY_TEX_UV_7) {
		return read_vectors(a, 2);
	}
	ERR_FAIL_V(Variant());
}

/* Material and transparency */

void Surface_GL14::set_material(IRef<Material> p_material) {
	// The checked assignment reports a material of another class and keeps the old one.
	material = p_material;
}

IRef<Material> Surface_GL14::get_material() const {
	return material;
}

void Surface_GL14::get_custom_array_format_flags(Uint8 *r_flags) const {
	(void)r_flags;
}

// Either source is enough: the material's own answer, or a colour whose alpha byte was not 255 in
// the last colour array written.
bool Surface_GL14::has_alpha() const {
	if (!material.is_null() && material->has_alpha()) {
		return true;
	}
	return color_alpha;
}

/* Properties */

void Surface_GL14::set(String p_path, const Variant &p_value) {
	// The arrays a surface has come with its creation parameters: a stored
	// array of one that was made without them, or of a kind its format
	// lacks, does not fit it.
	int stored_type = p_path.find("array/") == 0 ? array_type_of_property(p_path) : -1;
	if (stored_type >= 0 && (!configured || _find_array(stored_type) == -1)) {
		refuse_stored();
	}
	if (!configured) {
		return;
	}
	if (p_path == "material") {
		// Any value that is not an object counts as no object, so both NIL and a null handle
		// remove the material.
		IRef<IObj> object = p_value.get_type() == Variant::IOBJ ? p_value.get_IOBJ() : IRef<IObj>();
		if (object.is_null()) {
			material.clear();
			return;
		}
		material = object;
		return;
	}
	if (stored_type >= 0) {
		// Length, kind and index range are left to set_array(), so stored data passes the same
		// checks as a direct call.
		set_array((ArrayType)stored_type, p_value);
	}
}

Variant Surface_GL14::get(String p_path) const {
	if (!configured) {
		return Variant();
	}
	if (p_path == "material") {
		return Variant(IObjRef(material));
	}
	if (p_path == "format/primitive") {
		return (int)primitive;
	}
	if (p_path == "format/array") {
		return format;
	}
	if (p_path == "format/flags") {
		return flags;
	}
	if (p_path == "format/array_len") {
		return array_len;
	}
	if (p_path == "format/index_array_len") {
		return index_array_len;
	}
	if (p_path == "format/custom_array") {
		return Variant(Variant::BYTE_ARRAY, 4);
	}
	if (p_path.find("array/") == 0) {
		int type = array_type_of_property(p_path);
		// An unknown name under "array/" gives NIL quietly, while other unknown names reach the
		// report at the end.
		if (type < 0) {
			return Variant();
		}
		return get_array((ArrayType)type);
	}
	ERR_FAIL_V(Variant());
}

void Surface_GL14::get_property_list(List<PropertyInfo> *p_list) const {
	if (!configured) {
		return;
	}
	const unsigned int creation = PropertyInfo::USAGE_CREATION_PARAM;
	// The format values are marked as creation parameters because they must reach the factory
	// before the arrays can be set; set() itself ignores them.
	p_list->push_back(PropertyInfo(Variant::INT, "format/primitive", creation));
	p_list->push_back(PropertyInfo(Variant::INT, "format/array", creation));
	p_list->push_back(PropertyInfo(Variant::INT, "format/flags", creation));
	p_list->push_back(PropertyInfo(Variant::INT, "format/array_len", creation));
	p_list->push_back(PropertyInfo(Variant::INT, "format/index_array_len", creation));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "format/custom_array", creation));
	p_list->push_back(PropertyInfo(Variant::IOBJ, "material"));
	// Lists the arrays the format has, written or not, in ascending type order. create() refuses
	// bits without an array, so each type found here has a name and a kind in the tables.
	for (int i = 0; i < array_count; i++) {
		p_list->push_back(PropertyInfo(_array_type[array[i].type], _array_name_str[array[i].type]));
	}
}

IAPI::PropertyHint Surface_GL14::get_property_hint(String p_path) const {
	if (p_path == "material") {
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Material");
	}
	return PropertyHint();
}

/* Factory and end */

IAPIRef Surface_GL14::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	Surface_GL14 *surface = memnew(Surface_GL14);
	ERR_FAIL_COND_V(!surface, IAPIRef());
	// The handle takes the surface before create() runs, so the returns below need no cleanup of
	// their own.
	IAPIRef ref = iref_from_new<IAPI>(surface);
	if (ref.is_null()) {
		return ref;
	}
	// A record lacking one of these gives an unconfigured surface rather than a null handle.
	if (!p_params.has("format/primitive") || !p_params.has("format/array") || !p_params.has("format/array_len") ||
			!p_params.has("format/index_array_len") || !p_params.has("format/custom_array")) {
		return ref;
	}
	// A record without flags gets those of a new surface.
	const Variant *flags_param = p_params.getptr("format/flags");
	int stored_flags = flags_param ? flags_param->get_int() : 0;
	// create() does the range checks on the stored numbers. If it refuses them, the surface is
	// still returned, unconfigured.
	surface->create((PrimitiveType)p_params.getptr("format/primitive")->get_int(), p_params.getptr("format/array")->get_int(), stored_flags,
			p_params.getptr("format/array_len")->get_int(), p_params.getptr("format/index_array_len")->get_int(), nullptr);
	return ref;
}

Surface_GL14::~Surface_GL14() {
	// Deletes GL buffers only while GL is usable, so a surface may be destroyed after its
	// renderer.
	free_stores();
	if (array) {
		memdelete_arr(array);
		array = nullptr;
	}
	material.clear();
}
