// ConcaveSeparator: a concave volume (the triangle mesh) against another volume, triangle by triangle.
#ifndef CONCAVE_SEPARATOR_H
#define CONCAVE_SEPARATOR_H

#include "collision/gjk_separator.h"
#include "collision/triangle_volume.h"
#include "collision/volume_separator.h"

// Asks the mesh for the triangles whose boxes meet the other volume's box and
// tests each one on its own, reporting its contacts at once: a closed-form
// test for spheres, separating-axis tests for pills and convex polyhedra, and
// for every other type the support-mapping separator on a scratch triangle
// volume.
//
// The working data of a call sits in the members, so one separator must not
// run two separations at once (nor be entered again from a face callback).
class ConcaveSeparator : public VolumeSeparator {
	mutable VolumeContactHandler *handler = nullptr;
	mutable const Volume *convex = nullptr;
	mutable Matrix4 convex_transform;
	mutable const Volume *sphere = nullptr;
	mutable Vector3 sphere_center;
	mutable float sphere_radius = 0;
	mutable bool swapped = false;
	mutable const Volume *pill = nullptr;
	mutable Matrix4 pill_transform;
	mutable TriangleVolume triangle_volume;
	GJK_Separator support_separator;
	mutable const Volume *generic = nullptr;
	mutable Matrix4 generic_transform;

	void report(const Vector3 &p_triangle_point, const Vector3 &p_other_point) const;
	void solve(const Vector3 *p_triangle, int p_triangle_count, const Vector3 *p_other, int p_other_count) const;

public:
	String get_name() const override;
	// At least one of the two is concave.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	// Two concave volumes give no contacts and no report.
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;

	// The per-triangle tests, called back by the mesh with a world face and its unit normal.
	void triangle_callback_sphere(const Face3 &p_face, const Vector3 &p_normal) const;
	// Triangles take pills only from their front, as they take polyhedra.
	void triangle_callback_pill(const Face3 &p_face, const Vector3 &p_normal) const;
	void triangle_callback_convex_polygon(const Face3 &p_face, const Vector3 &p_normal) const;
	void triangle_callback_generic(const Face3 &p_face, const Vector3 &p_normal) const;
};

#endif
