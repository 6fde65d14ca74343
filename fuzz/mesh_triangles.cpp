// Fuzz target: a triangle mesh's stored "triangles" (any floats, not-a-number and infinities among them) built into its tree and queried.
#include <string.h>

#include <string>

#include "collision/triangle_mesh_volume.h"
#include "fuzz_support.h"

namespace {

// Little-endian floats: a segment (6), a query box (6), then the stored values.
const int QUERY_FLOATS = 12;

// Builds the value byte by byte, so neither host byte order nor alignment matters: 00 00 80 3f
// gives 0x3f800000, which is 1.0. Copying the bits lets not-a-number and infinities through. The
// caller must make sure that four bytes exist at p_index * 4.
float float_at(const uint8_t *p_data, size_t p_index) {
	uint32_t bits = (uint32_t)p_data[p_index * 4] | (uint32_t)p_data[p_index * 4 + 1] << 8 | (uint32_t)p_data[p_index * 4 + 2] << 16 |
					(uint32_t)p_data[p_index * 4 + 3] << 24;
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

// The inverse of float_at, lowest byte first, so seeds read back the same on any host.
void put_float(fuzz::Bytes &r_bytes, float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, sizeof(bits));
	for (int i = 0; i < 4; i++) {
		r_bytes.push_back((uint8_t)(bits >> (8 * i)));
	}
}

class Sink : public SignalTarget {
public:
	int faces = 0;
	void take(const Face3 &, const Vector3 &) { faces++; }
};

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	// The segment runs from z = 1 to z = -1 at (0.25, 0.25), a point inside the triangle below
	// when both are taken in the mesh's own space.
	const float query[QUERY_FLOATS] = { 0.25f, 0.25f, 1, 0.25f, 0.25f, -1, -1, -1, -1, 2, 2, 2 };
	const float one[9] = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
	fuzz::Bytes single;
	for (float f : query) {
		put_float(single, f);
	}
	for (float f : one) {
		put_float(single, f);
	}
	p_writer.seed("one_triangle", single);
	// Starts from the query and first triangle already in single; the loop adds the other 39.
	fuzz::Bytes many = single;
	for (int i = 1; i < 40; i++) {
		for (int k = 0; k < 9; k++) {
			// The shift runs from 0 to 2 in half steps and differs between coordinates, so shapes
			// change as well as places. It depends on i only modulo 5, so the added triangles
			// repeat five shapes and the tree gets exact duplicates.
			put_float(many, one[k] + (float)((i * 7 + k) % 5) * 0.5f);
		}
	}
	p_writer.seed("forty_triangles", many);
	fuzz::Bytes flat = single;
	for (int k = 0; k < 9; k++) {
		// Nine equal values put all three corners on one point.
		put_float(flat, 1.0f);
	}
	p_writer.seed("without_area", flat);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	// Spare bytes at the end are dropped: 85 bytes make 21 floats, 12 for the query and 9 stored
	// values.
	size_t count = p_size / 4;
	if (count < (size_t)QUERY_FLOATS) {
		return 0;
	}
	DVector<double> values;
	// May be zero, or no multiple of nine; the values are handed to the mesh uncut.
	values.resize((int)(count - QUERY_FLOATS));
	for (size_t i = QUERY_FLOATS; i < count; i++) {
		values.set((int)(i - QUERY_FLOATS), float_at(p_data, i));
	}
	Variant stored;
	stored.set_real_array(values);
	TriangleMeshVolume mesh;
	mesh.set("triangles", stored);
	Vector3 from(float_at(p_data, 0), float_at(p_data, 1), float_at(p_data, 2));
	Vector3 to(float_at(p_data, 3), float_at(p_data, 4), float_at(p_data, 5));
	Rect3 box(Vector3(float_at(p_data, 6), float_at(p_data, 7), float_at(p_data, 8)), Vector3(float_at(p_data, 9), float_at(p_data, 10), float_at(p_data, 11)));
	Vector3 point, normal;
	Matrix4 at;
	// A placement away from the origin makes the queries convert between mesh space and the space
	// outside.
	at.load_translate(1, 2, 3);
	mesh.intersect_segment(at, from, to, point, normal);
	Sink sink;
	mesh.intersect_AABB_with_faces(at, box, Method2<const Face3 &, const Vector3 &>(&sink, &Sink::take));
	float lo = 0, hi = 0;
	mesh.project_range(Vector3(0, 1, 0), at, lo, hi);
	Vector3 support[Volume::MAX_SUPPORTS];
	int supports = 0;
	// The limit passed matches the array's size, which keeps the points written within it.
	mesh.get_support(Vector3(0, 0, 1), at, support, supports, Volume::MAX_SUPPORTS);
	mesh.compute_AABB(at);
	mesh.get_local_inertia(2);
	mesh.get("triangles");
	return 0;
}
