// A box volume written for the tests alone: the support features of a placed box, to drive the separators without the engine's polyhedron.
#ifndef TEST_BOX_VOLUME_H
#define TEST_BOX_VOLUME_H

#include <cmath>

#include "collision/volume.h"

namespace collision_test {

// Half extents h about the origin. Its support along a direction is the face,
// edge or corner whose axes the direction meets within 1e-3 of square.
class TestBoxVolume : public Volume {
	IOBJ_TYPE(TestBoxVolume, Volume);

	Vector3 half;

	static Vector3 axis(const Matrix4 &p_m, int p_i) { return Vector3(p_m.elements[p_i * 4], p_m.elements[p_i * 4 + 1], p_m.elements[p_i * 4 + 2]); }

public:
	explicit TestBoxVolume(const Vector3 &p_half) :
			half(p_half) {}

	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
	VolumeType get_volume_type() const override { return CONVEX_POLYGON; }

	void project_range(const Vector3 &p_axis, const Matrix4 &p_m, float &r_min, float &r_max) const override {
		double c = p_axis.dot(p_m.get_translation());
		double r = 0;
		for (int i = 0; i < 3; i++) {
			r += (&half.x)[i] * std::fabs(p_axis.dot(axis(p_m, i)));
		}
		r_min = (float)(c - r);
		r_max = (float)(c + r);
	}

	void get_support(const Vector3 &p_dir, const Matrix4 &p_m, Vector3 *p_out, int &r_count, int p_max) const override {
		int sign[3];
		int free_axes[3];
		int free_count = 0;
		for (int i = 0; i < 3; i++) {
			double d = p_dir.dot(axis(p_m, i));
			sign[i] = d > 1e-3 ? 1 : (d < -1e-3 ? -1 : 0);
			if (sign[i] == 0) {
				free_axes[free_count++] = i;
			}
		}
		// Corners of the feature in order round it: (-,-), (+,-), (+,+), (-,+) on the free axes.
		static const int ROUND[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
		int count = free_count == 0 ? 1 : (free_count == 1 ? 2 : 4);
		if (free_count == 3 || count > p_max) {
			r_count = 0;
			return;
		}
		for (int k = 0; k < count; k++) {
			int s[3] = { sign[0], sign[1], sign[2] };
			if (free_count == 1) {
				s[free_axes[0]] = k == 0 ? -1 : 1;
			} else if (free_count == 2) {
				s[free_axes[0]] = ROUND[k][0];
				s[free_axes[1]] = ROUND[k][1];
			}
			Vector3 p = p_m.get_translation();
			for (int i = 0; i < 3; i++) {
				p += axis(p_m, i) * ((&half.x)[i] * s[i]);
			}
			p_out[k] = p;
		}
		// Faces go clockwise seen from outside: (first - third) x (first - second) along the direction.
		if (count == 4 && Vector3::cross(p_out[0] - p_out[2], p_out[0] - p_out[1]).dot(p_dir) < 0) {
			Vector3 t = p_out[1];
			p_out[1] = p_out[3];
			p_out[3] = t;
		}
		r_count = count;
	}

	bool intersect_segment(const Matrix4 &, const Vector3 &, const Vector3 &, Vector3 &, Vector3 &) const override { return false; }
	Vector3 get_local_inertia(float) const override { return Vector3(); }
	Rect3 compute_AABB(const Matrix4 &) const override { return Rect3(); }
	Vector3 get_center(const Matrix4 &p_m) const override { return p_m.get_translation(); }
};

} // namespace collision_test

#endif
