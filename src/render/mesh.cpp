// Mesh: the box and the triangles of a mesh's surfaces, built through the surface interface alone.
#include "render/mesh.h"

Mesh::~Mesh() {}

Rect3 Mesh::get_AABB() const {
	Rect3 box;
	bool first = true;
	int count = get_surface_count();
	for (int i = 0; i < count; i++) {
		IRef<Surface> surface = get_surface(i);
		// Empty slots are allowed and drawn as nothing; they add nothing here either.
		if (surface.is_null()) {
			continue;
		}
		if (first) {
			box = surface->get_AABB();
			first = false;
		} else {
			box.merge_with(surface->get_AABB());
		}
	}
	return box;
}

namespace {

// Appends the triangles of one PRIMITIVE_TRIANGLES surface. Positions or
// indices that the arrays do not hold read as 0, as the arrays' own reads give.
void append_faces(const Surface &p_surface, DVector<Face3> &r_faces, int &r_count) {
	bool indexed = (p_surface.get_format() & Surface::FORMAT_ARRAY_INDEX) != 0;
	int n = indexed ? p_surface.get_index_array_len() : p_surface.get_array_len();
	int faces = n / 3;
	if (faces <= 0) {
		return;
	}
	DVector<double> positions = p_surface.get_array(Surface::ARRAY_VERTEX).get_real_array();
	DVector<int> indices;
	if (indexed) {
		indices = p_surface.get_array(Surface::ARRAY_INDEX).get_int_array();
	}
	if (r_faces.resize(r_count + faces) != OK) {
		return;
	}
	positions.read_lock();
	indices.read_lock();
	const double *p = positions.read();
	const int *idx = indices.read();
	int position_count = positions.size();
	int index_count = indices.size();
	r_faces.write_lock();
	Face3 *out = r_faces.write() + r_count;
	for (int k = 0; k < faces * 3; k++) {
		int vertex = k;
		if (indexed) {
			vertex = (idx && k < index_count) ? idx[k] : 0;
		}
		float xyz[3] = { 0, 0, 0 };
		for (int c = 0; c < 3; c++) {
			int64_t at = (int64_t)vertex * 3 + c;
			if (p && at >= 0 && at < position_count) {
				xyz[c] = (float)p[at];
			}
		}
		out[k / 3].vertex[k % 3] = Vector3(xyz[0], xyz[1], xyz[2]);
	}
	r_faces.write_unlock();
	indices.read_unlock();
	positions.read_unlock();
	r_count += faces;
}

} // namespace

DVector<Face3> Mesh::get_faces() const {
	DVector<Face3> faces;
	int face_count = 0;
	int count = get_surface_count();
	for (int i = 0; i < count; i++) {
		IRef<Surface> surface = get_surface(i);
		if (surface.is_null() || surface->get_primitive_type() != Surface::PRIMITIVE_TRIANGLES) {
			continue;
		}
		append_faces(*surface.ptr(), faces, face_count);
	}
	return faces;
}
