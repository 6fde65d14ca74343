// The reads of the math values and the colour that every Deserializer shares, and its failure state.
#include "fileio/deserializer.h"

#include "types/typedefs.h"

// Composes the math values and the colour from the virtual single reads, so the order of the calls
// is the stream's layout; the failure helpers mark the stream with the error its own form
// supplies.
Vector3 Deserializer::get_vector3() {
	Vector3 v;
	v.x = get_float();
	v.y = get_float();
	v.z = get_float();
	return v;
}

// Takes sixteen 8-byte doubles in index order, 128 bytes in all, though the matrix keeps floats.
Matrix4 Deserializer::get_matrix4() {
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		m.elements[i] = (float)get_double();
	}
	return m;
}

Plane Deserializer::get_plane() {
	Plane p;
	p.normal.x = (float)get_double();
	p.normal.y = (float)get_double();
	p.normal.z = (float)get_double();
	p.d = (float)get_double();
	return p;
}

// Built on get_vector3, so the base form takes six floats (24 bytes), not doubles as the plane
// does.
Rect3 Deserializer::get_rect3() {
	Rect3 r;
	r.pos = get_vector3();
	r.size = get_vector3();
	return r;
}

Quat Deserializer::get_quat() {
	Quat q;
	q.x = (float)get_double();
	q.y = (float)get_double();
	q.z = (float)get_double();
	q.w = (float)get_double();
	return q;
}

Color Deserializer::get_color() {
	Color c;
	c.r = get_uint8();
	c.g = get_uint8();
	c.b = get_uint8();
	c.a = get_uint8();
	return c;
}

uint32_t Deserializer::get_bytes_left() {
	return UINT32_MAX;
}

bool Deserializer::can_read(uint64_t p_bytes) {
	// With the base get_bytes_left, a count up to UINT32_MAX passes unchecked and a larger one
	// fails.
	if (p_bytes <= get_bytes_left()) {
		return true;
	}
	set_error(get_truncation_error());
	return false;
}

void Deserializer::fail_text() {
	set_error(get_truncation_error());
	ERR_PRINT("A stored text is not UTF-8: the stream is damaged.");
}

void Deserializer::fail_text_bounds() {
	set_error(get_truncation_error());
	ERR_PRINT("A stored text holds a 0 byte before its counted end, or lacks its terminator: the stream is damaged.");
}
