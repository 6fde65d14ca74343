// Helpers of the surface and mesh tests: large engine arrays made quickly, the formats worth trying, arrays of known values for each, and a test-side model of the interleaved vertex record.
#ifndef SURFACE_TEST_SUPPORT_H
#define SURFACE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "drivers/opengl/surface_gl14.h"
#include "support/variant_arrays.h"
#include "types/dvector.h"
#include "types/variant.h"

namespace surface_test {

using test_support::byte_array;
using test_support::int_array;
using test_support::real_array;

template <class T>
std::vector<T> elements(const DVector<T> &p_array) {
	std::vector<T> out((size_t)p_array.size());
	if (!out.empty()) {
		p_array.read_lock();
		memcpy(out.data(), p_array.read(), out.size() * sizeof(T));
		p_array.read_unlock();
	}
	return out;
}

// The arrays of the vertex record as the documented element table gives them:
// type, bytes per element, numbers per element (0 for bytes and colours).
struct ArrayKind {
	int type;
	int bytes;
	int components;
};

inline std::vector<ArrayKind> vertex_arrays_of(int p_format) {
	std::vector<ArrayKind> kinds;
	for (int t = 0; t < 30; t++) {
		if (!(p_format & (1 << t))) {
			continue;
		}
		if (t == Surface::ARRAY_VERTEX || (t >= Surface::ARRAY_NORMAL && t <= Surface::ARRAY_TANGENT)) {
			kinds.push_back({ t, 12, 3 });
		} else if (t == Surface::ARRAY_COLOR) {
			kinds.push_back({ t, 4, 0 });
		} else if (t >= Surface::ARRAY_TEX_UV_0 && t <= Surface::ARRAY_TEX_UV_7) {
			kinds.push_back({ t, 8, 2 });
		} else if (t == Surface::ARRAY_WEIGHTS) {
			kinds.push_back({ t, 8, 0 });
		}
	}
	return kinds;
}

// One format worth storing and drawing, with a name for messages.
struct FormatCase {
	const char *name;
	int format;
	int vertices;
	int indices; // used when the format has FORMAT_ARRAY_INDEX
	Surface::PrimitiveType primitive;
};

inline std::vector<FormatCase> format_cases() {
	const int V = Surface::FORMAT_ARRAY_VERTEX;
	int all_uv = 0;
	for (int i = 0; i < 8; i++) {
		all_uv |= Surface::FORMAT_ARRAY_TEX_UV_0 << i;
	}
	return {
		{ "vertex", V, 5, 0, Surface::PRIMITIVE_POINTS },
		{ "vertex_normal", V | Surface::FORMAT_ARRAY_NORMAL, 6, 0, Surface::PRIMITIVE_TRIANGLES },
		{ "tangent_space", V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_BINORMAL | Surface::FORMAT_ARRAY_TANGENT, 4, 0,
				Surface::PRIMITIVE_LINES },
		{ "color", V | Surface::FORMAT_ARRAY_COLOR, 3, 0, Surface::PRIMITIVE_LINE_LOOP },
		{ "eight_uv", V | all_uv, 3, 0, Surface::PRIMITIVE_TRIANGLE_FAN },
		{ "weights", V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_WEIGHTS, 4, 0, Surface::PRIMITIVE_TRIANGLE_STRIP },
		{ "indexed", V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_INDEX,
				4, 6, Surface::PRIMITIVE_TRIANGLES },
		{ "everything", V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_BINORMAL | Surface::FORMAT_ARRAY_TANGENT |
				Surface::FORMAT_ARRAY_COLOR | all_uv | Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_INDEX,
				5, 9, Surface::PRIMITIVE_LINE_STRIP },
		{ "wide_indices", V | Surface::FORMAT_ARRAY_INDEX, 70000, 6, Surface::PRIMITIVE_TRIANGLES },
	};
}

// Arrays of values that survive as the float or byte the store keeps, so
// what comes back equals what went in; p_seed keeps surfaces apart.
struct SurfaceArrays {
	std::vector<std::pair<int, Variant> > arrays; // array type, value
};

inline SurfaceArrays arrays_for(int p_format, int p_vertices, int p_indices, int p_seed) {
	SurfaceArrays out;
	for (const ArrayKind &k : vertex_arrays_of(p_format)) {
		if (k.components > 0) {
			std::vector<double> v((size_t)p_vertices * k.components);
			for (size_t i = 0; i < v.size(); i++) {
				// Exact in a float: a multiple of 1/8 below 2^20.
				v[i] = (double)(int)((i * 37 + (size_t)k.type * 11 + (size_t)p_seed * 5) % 4001) / 8.0 - 250.0;
			}
			out.arrays.push_back({ k.type, real_array(v) });
		} else if (k.type == Surface::ARRAY_COLOR) {
			std::vector<int> v((size_t)p_vertices);
			for (size_t i = 0; i < v.size(); i++) {
				uint32_t c = (uint32_t)(i * 2654435761u + (uint32_t)p_seed * 40503u) | 0xFF000000u;
				v[i] = (int)c;
			}
			out.arrays.push_back({ k.type, int_array(v) });
		} else {
			std::vector<uint8_t> v((size_t)p_vertices * 8);
			for (size_t i = 0; i < v.size(); i++) {
				v[i] = (uint8_t)((i * 29 + (size_t)p_seed * 3) & 0xFF);
			}
			out.arrays.push_back({ k.type, byte_array(v) });
		}
	}
	if ((p_format & Surface::FORMAT_ARRAY_INDEX) && p_indices > 0) {
		std::vector<int> v((size_t)p_indices);
		for (size_t i = 0; i < v.size(); i++) {
			// From the far end, so that wide stores hold numbers above 65535.
			v[i] = p_vertices - 1 - (int)((i * 7 + (size_t)p_seed) % (size_t)p_vertices);
		}
		out.arrays.push_back({ Surface::ARRAY_INDEX, int_array(v) });
	}
	return out;
}

inline void write_arrays(Surface &p_surface, const SurfaceArrays &p_arrays) {
	for (const auto &a : p_arrays.arrays) {
		p_surface.set_array((Surface::ArrayType)a.first, a.second);
	}
}

// Both arrays of one kind with the same elements.
inline ::testing::AssertionResult same_array(const Variant &p_got, const Variant &p_want) {
	if (p_got.get_type() != p_want.get_type()) {
		return ::testing::AssertionFailure() << "kind " << (int)p_got.get_type() << " instead of " << (int)p_want.get_type();
	}
	bool equal = false;
	switch (p_want.get_type()) {
		case Variant::REAL_ARRAY:
			equal = elements(p_got.get_real_array()) == elements(p_want.get_real_array());
			break;
		case Variant::INT_ARRAY:
			equal = elements(p_got.get_int_array()) == elements(p_want.get_int_array());
			break;
		case Variant::BYTE_ARRAY:
			equal = elements(p_got.get_byte_array()) == elements(p_want.get_byte_array());
			break;
		default:
			return ::testing::AssertionFailure() << "not an array";
	}
	if (!equal) {
		return ::testing::AssertionFailure() << "elements differ (" << p_got.size() << " against " << p_want.size() << ")";
	}
	return ::testing::AssertionSuccess();
}

inline void expect_arrays(const Surface &p_surface, const SurfaceArrays &p_arrays, const std::string &p_case) {
	for (const auto &a : p_arrays.arrays) {
		EXPECT_TRUE(same_array(p_surface.get_array((Surface::ArrayType)a.first), a.second)) << p_case << ", array " << a.first;
	}
}

// The vertex store as the test builds it from the arrays: each record the
// elements in ascending type order, floats and bytes in the machine's order.
inline std::vector<uint8_t> model_vertex_store(int p_format, int p_vertices, const SurfaceArrays &p_arrays) {
	std::vector<ArrayKind> kinds = vertex_arrays_of(p_format);
	int stride = 0;
	for (const ArrayKind &k : kinds) {
		stride += k.bytes;
	}
	std::vector<uint8_t> store((size_t)p_vertices * stride);
	int offset = 0;
	for (const ArrayKind &k : kinds) {
		Variant value;
		for (const auto &a : p_arrays.arrays) {
			if (a.first == k.type) {
				value = a.second;
			}
		}
		for (int i = 0; i < p_vertices; i++) {
			uint8_t *dst = &store[(size_t)i * stride + offset];
			if (k.components > 0) {
				for (int c = 0; c < k.components; c++) {
					float f = (float)value.array_get_real(i * k.components + c);
					memcpy(dst + 4 * c, &f, 4);
				}
			} else if (k.type == Surface::ARRAY_COLOR) {
				uint32_t c = (uint32_t)value.array_get_int(i);
				uint8_t rgba[4] = { (uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16), (uint8_t)(c >> 24) };
				memcpy(dst, rgba, 4);
			} else {
				for (int b = 0; b < 8; b++) {
					dst[b] = value.array_get_byte(i * 8 + b);
				}
			}
		}
		offset += k.bytes;
	}
	return store;
}

} // namespace surface_test

#endif
