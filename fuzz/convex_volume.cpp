// Fuzz target: stored convex polyhedra (creation parameters, then the property block, in the memory form) and the builders fed with planes and triangles from raw bytes.
#include <limits.h>
#include <string.h>

#include "collision/convex_polygon_volume.h"
#include "collision/convex_separator.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "os/memory.h"

namespace {

// What a database stores for a volume: its creation parameters, then its
// property block.
fuzz::Bytes stored_form(ConvexPolygonVolume *p_volume) {
	IAPIRef ref = iref_from_new<IAPI>(p_volume);
	SerializerArray out;
	ref->serialize_creation_params(&out);
	ref->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
	return fuzz::bytes_of(out.get_array());
}

fuzz::Bytes floats(const std::vector<float> &p_values) {
	fuzz::Bytes out(p_values.size() * sizeof(float) + 1, 0);
	out[0] = 1; // the builders' selector, below
	memcpy(out.data() + 1, p_values.data(), p_values.size() * sizeof(float));
	return out;
}

struct Handler : VolumeContactHandler {
	int contacts = 0;
	void add_contact(const VolumeContact &, bool) override { contacts++; }
};

// Every query, placed a little turned and moved, and the separator against a box.
void exercise(const ConvexPolygonVolume &p_volume) {
	Matrix4 m;
	m.rotate(Vector3(0.6f, 0.8f, 0), 0.3f);
	m.set_translation(Vector3(0.25f, -0.5f, 1));
	const Vector3 directions[4] = { Vector3(0, 1, 0), Vector3(0.70710678f, 0, 0.70710678f), Vector3(-0.57735f, -0.57735f, 0.57735f), Vector3(1, 0, 1) };
	for (const Vector3 &d : directions) {
		Vector3 points[Volume::MAX_SUPPORTS];
		int count = 0;
		p_volume.get_support(d, m, points, count, Volume::MAX_SUPPORTS);
		p_volume.get_support(d, m, points, count, 1);
		float lo = 0, hi = 0;
		p_volume.project_range(d, m, lo, hi);
	}
	Vector3 point, normal;
	p_volume.intersect_segment(m, Vector3(-5, -5, -5), Vector3(5, 5, 5), point, normal);
	p_volume.compute_AABB(m);
	p_volume.get_center(m);
	p_volume.get_local_inertia(2);
	List<IAPI::PropertyInfo> list;
	p_volume.get_property_list(&list);
	for (int i = 0; i < list.size() && i < 64; i++) {
		p_volume.get(list[i].path);
	}
	ConvexPolygonVolume box(Vector3(0.5f, 0.5f, 0.5f));
	Handler handler;
	ConvexSeparator separator;
	if (separator.handles(p_volume, box)) {
		separator.separate(p_volume, m, box, Matrix4(), &handler);
		separator.separate(box, Matrix4(), p_volume, m, &handler);
	}
}

// The builders are cubic or worse in their input: a few planes or triangles.
const int MAX_FUZZ_FLOATS = 4 * 24;

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("box", stored_form(memnew(ConvexPolygonVolume(Vector3(1, 2, 3)))));
	p_writer.seed("prism", stored_form(memnew(ConvexPolygonVolume(5, 1.5f, 0.5f))));
	Plane tetra[4] = { Plane(Vector3(-1, 0, 0), 0), Plane(Vector3(0, -1, 0), 0), Plane(Vector3(0, 0, -1), 0),
		Plane(Vector3(0.57735027f, 0.57735027f, 0.57735027f), 0.57735027f) };
	p_writer.seed("tetrahedron", stored_form(memnew(ConvexPolygonVolume(tetra, 4))));
	p_writer.seed("planes", floats({ 1, 0, 0, 1, -1, 0, 0, 1, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, 1, 1, 0, 0, -1, 1 }));
	fuzz::Bytes triangles = floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0.25f, 2 });
	triangles[0] = 2;
	p_writer.seed("triangles", triangles);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	int len = p_size > (size_t)INT_MAX ? INT_MAX : (int)p_size;
	{
		DeserializerBuffer in(p_data, len);
		Table<String, Variant> params;
		if (IAPI::deserialize_creation_params(&in, params) == OK) {
			IAPIRef made = ConvexPolygonVolume::_iapi_default_instance_func("ConvexPolygonVolume", params);
			if (!made.is_null()) {
				made->deserialize(&in);
				exercise(*dynamic_cast<ConvexPolygonVolume *>(made.ptr()));
			}
		}
	}
	// The same bytes after a selector byte as floats: planes (four each) or triangles (nine each).
	if (p_size > 1) {
		int count = (int)((p_size - 1) / sizeof(float));
		count = count < MAX_FUZZ_FLOATS ? count : MAX_FUZZ_FLOATS;
		std::vector<float> values(count);
		if (count > 0) {
			memcpy(values.data(), p_data + 1, count * sizeof(float));
		}
		if (p_data[0] & 1) {
			std::vector<Plane> planes;
			for (int i = 0; i + 3 < count; i += 4) {
				planes.push_back(Plane(Vector3(values[i], values[i + 1], values[i + 2]), values[i + 3]));
			}
			ConvexPolygonVolume v(planes.data(), (int)planes.size());
			exercise(v);
		} else {
			DVector<Face3> faces;
			for (int i = 0; i + 8 < count; i += 9) {
				faces.push_back(Face3(Vector3(values[i], values[i + 1], values[i + 2]), Vector3(values[i + 3], values[i + 4], values[i + 5]),
						Vector3(values[i + 6], values[i + 7], values[i + 8])));
			}
			ConvexPolygonVolume v(faces);
			exercise(v);
		}
	}
	return 0;
}
