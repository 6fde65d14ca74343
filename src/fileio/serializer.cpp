// The writes of the math values and the colour that every Serializer shares, made of its primitives.
#include "fileio/serializer.h"

void Serializer::add_vector3(const Vector3 &p_vector) {
	add_float(p_vector.x);
	add_float(p_vector.y);
	add_float(p_vector.z);
}

// Matrices, planes and quaternions are stored in double precision although the
// values are floats: the stored form was fixed that way and must stay so.
void Serializer::add_matrix4(const Matrix4 &p_matrix) {
	for (int i = 0; i < 16; i++) {
		add_double((double)p_matrix.elements[i]);
	}
}

void Serializer::add_plane(const Plane &p_plane) {
	add_double((double)p_plane.normal.x);
	add_double((double)p_plane.normal.y);
	add_double((double)p_plane.normal.z);
	add_double((double)p_plane.d);
}

void Serializer::add_rect3(const Rect3 &p_rect) {
	add_vector3(p_rect.pos);
	add_vector3(p_rect.size);
}

void Serializer::add_quat(const Quat &p_quat) {
	add_double((double)p_quat.x);
	add_double((double)p_quat.y);
	add_double((double)p_quat.z);
	add_double((double)p_quat.w);
}

void Serializer::add_color(const Color &p_color) {
	add_uint8(p_color.r);
	add_uint8(p_color.g);
	add_uint8(p_color.b);
	add_uint8(p_color.a);
}
