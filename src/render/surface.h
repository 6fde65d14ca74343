// Surface: the abstract unit of drawable geometry, vertex arrays of one primitive type with an optional index array and a material.
#ifndef SURFACE_H
#define SURFACE_H

#include "render/material.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iref.h"
#include "types/math/rect3.h"
#include "types/variant.h"

// A surface is made empty by the renderer, laid out exactly once with create
// and then filled array by array with set_array. Stored under the type name
// "Surface": the layout as creation parameters, the material and the arrays as
// data. Main thread only.
class Surface : public IAPI {
	IOBJ_TYPE(Surface, IAPI);

public:
	// Each is drawn as the GL primitive of the same name. Every int is a value
	// of the type, so that numbers from stored data and scripts can be tested.
	enum PrimitiveType : int {
		PRIMITIVE_POINTS = 0,
		PRIMITIVE_LINES = 1,
		PRIMITIVE_LINE_STRIP = 2,
		PRIMITIVE_LINE_LOOP = 3,
		PRIMITIVE_TRIANGLES = 4,
		PRIMITIVE_TRIANGLE_STRIP = 5,
		PRIMITIVE_TRIANGLE_FAN = 6,
	};

	// The values leave gaps (1, 6, 7, 17 to 21, 31 name no array): each is the
	// bit number of its format constant. Every int is a value of the type.
	enum ArrayType : int {
		ARRAY_VERTEX = 0, // 3 floats
		ARRAY_NORMAL = 2, // 3 floats
		ARRAY_BINORMAL = 3, // 3 floats
		ARRAY_TANGENT = 4, // 3 floats
		ARRAY_COLOR = 5, // 4 bytes r, g, b, a
		ARRAY_TEX_UV_0 = 8, // 2 floats each
		ARRAY_TEX_UV_1 = 9,
		ARRAY_TEX_UV_2 = 10,
		ARRAY_TEX_UV_3 = 11,
		ARRAY_TEX_UV_4 = 12,
		ARRAY_TEX_UV_5 = 13,
		ARRAY_TEX_UV_6 = 14,
		ARRAY_TEX_UV_7 = 15,
		ARRAY_WEIGHTS = 16, // MAX_WEIGHTS pairs of bone-index byte and weight byte
		ARRAY_CUSTOM_0 = 22, // reserved: no layout of their own
		ARRAY_CUSTOM_1 = 23,
		ARRAY_CUSTOM_2 = 24,
		ARRAY_CUSTOM_3 = 25,
		ARRAY_CUSTOM_4 = 26,
		ARRAY_CUSTOM_5 = 27,
		ARRAY_CUSTOM_6 = 28,
		ARRAY_CUSTOM_7 = 29,
		ARRAY_INDEX = 30, // not in the vertex record: the index store
	};

	// Format bits: 1 shifted left by the array type. FORMAT_ARRAY_VERTEX is in
	// every format.
	enum {
		FORMAT_ARRAY_VERTEX = 1 << ARRAY_VERTEX,
		FORMAT_ARRAY_NORMAL = 1 << ARRAY_NORMAL,
		FORMAT_ARRAY_BINORMAL = 1 << ARRAY_BINORMAL,
		FORMAT_ARRAY_TANGENT = 1 << ARRAY_TANGENT,
		FORMAT_ARRAY_COLOR = 1 << ARRAY_COLOR,
		FORMAT_ARRAY_TEX_UV_0 = 1 << ARRAY_TEX_UV_0,
		FORMAT_ARRAY_TEX_UV_1 = 1 << ARRAY_TEX_UV_1,
		FORMAT_ARRAY_TEX_UV_2 = 1 << ARRAY_TEX_UV_2,
		FORMAT_ARRAY_TEX_UV_3 = 1 << ARRAY_TEX_UV_3,
		FORMAT_ARRAY_TEX_UV_4 = 1 << ARRAY_TEX_UV_4,
		FORMAT_ARRAY_TEX_UV_5 = 1 << ARRAY_TEX_UV_5,
		FORMAT_ARRAY_TEX_UV_6 = 1 << ARRAY_TEX_UV_6,
		FORMAT_ARRAY_TEX_UV_7 = 1 << ARRAY_TEX_UV_7,
		FORMAT_ARRAY_WEIGHTS = 1 << ARRAY_WEIGHTS,
		FORMAT_ARRAY_CUSTOM_0 = 1 << ARRAY_CUSTOM_0,
		FORMAT_ARRAY_CUSTOM_1 = 1 << ARRAY_CUSTOM_1,
		FORMAT_ARRAY_CUSTOM_2 = 1 << ARRAY_CUSTOM_2,
		FORMAT_ARRAY_CUSTOM_3 = 1 << ARRAY_CUSTOM_3,
		FORMAT_ARRAY_CUSTOM_4 = 1 << ARRAY_CUSTOM_4,
		FORMAT_ARRAY_CUSTOM_5 = 1 << ARRAY_CUSTOM_5,
		FORMAT_ARRAY_CUSTOM_6 = 1 << ARRAY_CUSTOM_6,
		FORMAT_ARRAY_CUSTOM_7 = 1 << ARRAY_CUSTOM_7,
		FORMAT_ARRAY_INDEX = 1 << ARRAY_INDEX,
	};

	enum {
		NO_INDEX_ARRAY = -1, // the index array length of a surface without one
		MAX_WEIGHTS = 4,
		MAX_WEIGHT_BYTES = 8,
		// The number of custom arrays, and of bytes create's custom formats hold.
		MAX_CUSTOM_ARRAYS = 8,
	};

	// Flags are kept and reported; nothing in the renderer reads them.
	enum {
		FLAG_PACK_VERTICES = 2,
	};

	// Element formats of the custom arrays (reserved).
	enum CustomFormat {
		CUSTOM_FLOAT = 1,
		CUSTOM_FLOAT_2 = 2,
		CUSTOM_FLOAT_3 = 3,
		CUSTOM_INT32 = 4,
		CUSTOM_INT16 = 5,
		CUSTOM_INT8 = 6,
	};

	// Only a material of the driver's class is taken; a null handle clears it.
	virtual void set_material(IRef<Material> p_material) = 0;
	// Null when none is set.
	virtual IRef<Material> get_material() const = 0;
	// Writes one whole array of the format from a Variant array of the kind
	// and length the type asks; anything else is reported and changes nothing.
	virtual void set_array(ArrayType p_type, const Variant &p_array) = 0;
	// The array as set_array takes it; NIL, after a report, for an array that
	// is not in the format or was never written.
	virtual Variant get_array(ArrayType p_type) const = 0;
	// The number of vertices.
	virtual int get_array_len() const = 0;
	// The number of indices; 0 without an index array.
	virtual int get_index_array_len() const = 0;
	virtual int get_format() const = 0;
	virtual int get_flags() const = 0;
	// Room for MAX_CUSTOM_ARRAYS bytes; left as it is (custom arrays have no
	// layout yet).
	virtual void get_custom_array_format_flags(Uint8 *r_flags) const = 0;
	virtual PrimitiveType get_primitive_type() const = 0;
	// Whether the render list must draw it with the transparent geometry.
	virtual bool has_alpha() const = 0;
	// Lays the surface out, once: the arrays of p_format (which must hold
	// FORMAT_ARRAY_VERTEX) for p_array_len vertices, and p_index_array_len
	// indices when the format holds FORMAT_ARRAY_INDEX. The array contents are
	// undefined until written. p_custom_formats is not read.
	virtual void create(PrimitiveType p_primitive, int p_format, int p_flags, int p_array_len,
			int p_index_array_len = NO_INDEX_ARRAY, const Uint8 *p_custom_formats = nullptr) = 0;
	// The box of the vertex array as last written; all zero before.
	virtual Rect3 get_AABB() const = 0;

	Surface() {}
	~Surface() override;
};

#endif
