// Serializer: the abstract byte writer of numbers, strings, math values and Variants.
#ifndef SERIALIZER_H
#define SERIALIZER_H

#include <stdint.h>

#include "types/color.h"
#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"

class Variant;

// Every primitive is one virtual operation; the math values and the colour are
// written through the primitives, so a subclass that overrides a primitive sees
// every use of it. Multi-byte values are little-endian. Array operations write
// exactly the given count of elements with no count in front: the reader must
// know it from elsewhere. A count of 0 or less writes nothing.
class Serializer {
public:
	virtual void add_int8(int8_t p_value) = 0;
	virtual void add_uint8(uint8_t p_value) = 0;
	virtual void add_uint8_array(const uint8_t *p_values, int p_count) = 0;

	virtual void add_int16(int16_t p_value) = 0;
	virtual void add_uint16(uint16_t p_value) = 0;
	virtual void add_uint16_array(const uint16_t *p_values, int p_count) = 0;

	virtual void add_int32(int32_t p_value) = 0;
	virtual void add_uint32(uint32_t p_value) = 0;
	virtual void add_uint32_array(const uint32_t *p_values, int p_count) = 0;

	virtual void add_int64(int64_t p_value) = 0;
	virtual void add_uint64(uint64_t p_value) = 0;
	virtual void add_uint64_array(const uint64_t *p_values, int p_count) = 0;

	// IEEE 754 bits, 4 and 8 bytes.
	virtual void add_float(float p_value) = 0;
	virtual void add_float_array(const float *p_values, int p_count) = 0;
	virtual void add_double(double p_value) = 0;
	virtual void add_double_array(const double *p_values, int p_count) = 0;

	// UTF-8 behind a 32-bit byte count; the memory form also writes a 0 byte
	// after the text and counts it, the file form does not.
	virtual void add_string(String p_string) = 0;
	// One Variant in its byte form: the type byte, then the payload.
	virtual void add_variant(const Variant &p_variant) = 0;

	// Three floats x, y, z (12 bytes).
	virtual void add_vector3(const Vector3 &p_vector);
	// The sixteen elements in storage order, each widened to a double (128 bytes).
	virtual void add_matrix4(const Matrix4 &p_matrix);
	// Normal x, y, z, then d, each widened to a double (32 bytes).
	virtual void add_plane(const Plane &p_plane);
	// Two Vector3: pos, then size (24 bytes).
	virtual void add_rect3(const Rect3 &p_rect);
	// x, y, z, w, each widened to a double (32 bytes).
	virtual void add_quat(const Quat &p_quat);
	// Bytes r, g, b, a.
	virtual void add_color(const Color &p_color);

	virtual ~Serializer() {}
};

#endif
