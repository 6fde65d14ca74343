// SphereConvexSeparator: face, edge and vertex axes of the hull against the sphere, then the two support features to the contact solver.
#include "collision/sphere_convex_separator.h"

#include "collision/contact_solver.h"
#include "collision/convex_polygon_volume.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_count;
using separator_checks::is_bad_range;

namespace {

const ConvexPolygonVolume *as_hull(const Volume &p_volume) {
	if (p_volume.get_volume_type() != Volume::CONVEX_POLYGON) {
		return nullptr;
	}
	return dynamic_cast<const ConvexPolygonVolume *>(&p_volume);
}

// Axes shorter than this (squared) are taken as the centre lying on the
// edge's line or on the vertex: they have no direction to test.
const double MIN_AXIS_SQUARED = 0.0001;

bool is_short(const Vector3 &p_axis) {
	// Not a number counts as short: it has no direction either.
	return !((double)p_axis.squared_length() >= MIN_AXIS_SQUARED);
}

} // namespace

String SphereConvexSeparator::get_name() const {
	return "SphereConvexSeparator";
}

bool SphereConvexSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	if (p_A.get_volume_type() == Volume::SPHERE) {
		return as_hull(p_B) != nullptr;
	}
	if (p_B.get_volume_type() == Volume::SPHERE) {
		return as_hull(p_A) != nullptr;
	}
	return false;
}

bool SphereConvexSeparator::test_axis(const Vector3 &p_axis, const ConvexPolygonVolume &p_hull, const Matrix4 &p_hull_transform, const Volume &p_sphere, const Matrix4 &p_sphere_transform, float &r_best_depth, Vector3 &r_best_axis, bool &r_bad) const {
	float min_H = 0, max_H = 0, min_S = 0, max_S = 0;
	p_hull.project_range(p_axis, p_hull_transform, min_H, max_H);
	p_sphere.project_range(p_axis, p_sphere_transform, min_S, max_S);
	if (is_bad_range(min_H, max_H) || is_bad_range(min_S, max_S)) {
		r_bad = true;
		return false;
	}
	return test_projection(p_axis, r_best_depth, r_best_axis, min_H, max_H, min_S, max_S);
}

void SphereConvexSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	ERR_FAIL_COND(!handles(p_A, p_B));
	bool sphere_is_A = p_A.get_volume_type() != Volume::CONVEX_POLYGON;
	const Volume &sphere = sphere_is_A ? p_A : p_B;
	const Matrix4 &sphere_transform = sphere_is_A ? p_transform_A : p_transform_B;
	const ConvexPolygonVolume &hull = *as_hull(sphere_is_A ? p_B : p_A);
	const Matrix4 &hull_transform = sphere_is_A ? p_transform_B : p_transform_A;
	Vector3 c = sphere_transform.get_translation();

	float best_depth = 1e15f;
	Vector3 best_axis;
	bool bad = false;

	// Faces: the normals turned by the hull's axis columns, not renormalised.
	for (int i = 0; i < hull.get_face_count(); i++) {
		Vector3 axis = hull.get_face_plane(i).normal;
		hull_transform.transform_no_translation(axis);
		if (!test_axis(axis, hull, hull_transform, sphere, sphere_transform, best_depth, best_axis, bad)) {
			ERR_FAIL_COND(bad);
			return;
		}
	}
	// Edges: from the edge's line towards the centre, at right angles to the edge.
	for (int i = 0; i < hull.get_edge_count(); i++) {
		Vector3 a = hull.get_vertex(hull.get_edge_v1(i));
		Vector3 b = hull.get_vertex(hull.get_edge_v2(i));
		hull_transform.transform(a);
		hull_transform.transform(b);
		Vector3 e = b - a;
		Vector3 axis = Vector3::cross(Vector3::cross(e, b - c), e);
		if (is_short(axis)) {
			continue;
		}
		axis.normalize();
		if (!test_axis(axis, hull, hull_transform, sphere, sphere_transform, best_depth, best_axis, bad)) {
			ERR_FAIL_COND(bad);
			return;
		}
	}
	// Vertices: from the vertex towards the centre.
	for (int i = 0; i < hull.get_vertex_count(); i++) {
		Vector3 v = hull.get_vertex(i);
		hull_transform.transform(v);
		Vector3 axis = c - v;
		if (is_short(axis)) {
			continue;
		}
		axis.normalize();
		if (!test_axis(axis, hull, hull_transform, sphere, sphere_transform, best_depth, best_axis, bad)) {
			ERR_FAIL_COND(bad);
			return;
		}
	}
	// No axis was tested (a hull without faces whose every other axis is too
	// short). The start value is compared as the float it was stored as.
	if (best_depth == 1e15f) {
		ERR_REPORT("Condition ' best_depth==1e15 ' failed.");
		return;
	}

	Vector3 hull_points[Volume::MAX_SUPPORTS];
	Vector3 sphere_points[Volume::MAX_SUPPORTS];
	int hull_count = 0;
	int sphere_count = 0;
	hull.get_support(-best_axis, hull_transform, hull_points, hull_count, Volume::MAX_SUPPORTS);
	sphere.get_support(best_axis, sphere_transform, sphere_points, sphere_count, Volume::MAX_SUPPORTS);
	ERR_FAIL_COND(is_bad_count(hull_count, Volume::MAX_SUPPORTS) || is_bad_count(sphere_count, Volume::MAX_SUPPORTS));
	if (sphere_is_A) {
		ContactSolver::solve(sphere_points, sphere_count, hull_points, hull_count, p_handler);
	} else {
		ContactSolver::solve(hull_points, hull_count, sphere_points, sphere_count, p_handler);
	}
}
