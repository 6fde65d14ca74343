// Fuzz target: stored pills (creation parameters in the memory form) and pills of raw measures and placements against a box, a pill and a mesh floor through the pill separators and the concave separator.
#include <limits.h>
#include <string.h>

#include "collision/concave_separator.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/pill_pill_separator.h"
#include "collision/pill_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "os/memory.h"

namespace {

// What a database stores for a pill: its creation parameters.
fuzz::Bytes stored_form(PillVolume *p_volume) {
	IAPIRef ref = iref_from_new<IAPI>(p_volume);
	SerializerArray out;
	ref->serialize_creation_params(&out);
	return fuzz::bytes_of(out.get_array());
}

struct Handler : VolumeContactHandler {
	int contacts = 0;
	void add_contact(const VolumeContact &, bool) override { contacts++; }
};

// Two triangles facing up over the square [-2, 2] of y = 0.
DVector<Face3> floor_faces() {
	DVector<Face3> faces;
	faces.push_back(Face3(Vector3(-2, 0, -2), Vector3(2, 0, -2), Vector3(2, 0, 2)));
	faces.push_back(Face3(Vector3(-2, 0, -2), Vector3(2, 0, 2), Vector3(-2, 0, 2)));
	return faces;
}

// Every query of the placed pill, and the separators in both orders.
void exercise(const PillVolume &p_pill, const Matrix4 &p_at) {
	const Vector3 directions[4] = { Vector3(0, 1, 0), Vector3(1, 0.01f, 0), Vector3(-0.57735f, -0.57735f, 0.57735f), Vector3(0, 0, 0) };
	for (const Vector3 &d : directions) {
		Vector3 points[Volume::MAX_SUPPORTS];
		int count = 0;
		p_pill.get_support(d, p_at, points, count, Volume::MAX_SUPPORTS);
		p_pill.get_support(d, p_at, points, count, 1);
		float lo = 0, hi = 0;
		p_pill.project_range(d, p_at, lo, hi);
	}
	p_pill.compute_AABB(p_at);
	p_pill.get_local_inertia(2);
	ConvexPolygonVolume box(Vector3(0.5f, 0.5f, 0.5f));
	PillVolume other(1, 0.5f);
	Handler handler;
	PillConvexSeparator convex;
	PillPillSeparator pills;
	convex.separate(p_pill, p_at, box, Matrix4(), &handler);
	convex.separate(box, Matrix4(), p_pill, p_at, &handler);
	pills.separate(p_pill, p_at, other, Matrix4(), &handler);
	pills.separate(other, Matrix4(), p_pill, p_at, &handler);
	TriangleMeshVolume floor(floor_faces());
	ConcaveSeparator concave;
	concave.separate(floor, Matrix4(), p_pill, p_at, &handler);
	concave.separate(p_pill, p_at, floor, Matrix4(), &handler);
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("pill", stored_form(memnew(PillVolume(2, 0.5f))));
	p_writer.seed("flat", stored_form(memnew(PillVolume(0, 0.25f))));
	float raw[18] = { 1, 0.5f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.3f, 1.2f, 0, 1 };
	fuzz::Bytes bytes(sizeof(raw));
	memcpy(bytes.data(), raw, sizeof(raw));
	p_writer.seed("placed", bytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	int len = p_size > (size_t)INT_MAX ? INT_MAX : (int)p_size;
	{
		DeserializerBuffer in(p_data, len);
		Table<String, Variant> params;
		if (IAPI::deserialize_creation_params(&in, params) == OK) {
			IAPIRef made = PillVolume::_iapi_default_instance_func("PillVolume", params);
			if (!made.is_null()) {
				exercise(*dynamic_cast<PillVolume *>(made.ptr()), Matrix4());
			}
		}
	}
	// The same bytes as floats: height, radius and the sixteen elements of the placement.
	if (p_size >= 18 * sizeof(float)) {
		float values[18];
		memcpy(values, p_data, sizeof(values));
		Matrix4 at;
		memcpy(at.elements, values + 2, 16 * sizeof(float));
		exercise(PillVolume(values[0], values[1]), at);
	}
	return 0;
}
