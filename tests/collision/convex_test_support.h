// Convex polyhedron test helpers: the unit cube's measures, point-set and contact comparison, and an exact volume model.
#ifndef CONVEX_TEST_SUPPORT_H
#define CONVEX_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <math.h>

#include <sstream>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "support/test_support.h"
#include "support/text.h"

namespace convex_test {

using collision_test::placement;

// Half the side of the unit cube, and half its face diagonal.
const float H = 0.5f;
const float R2 = 0.70710678f;

struct P3 {
	double x, y, z;
};

inline Vector3 v3(const P3 &p) {
	return Vector3((float)p.x, (float)p.y, (float)p.z);
}

inline std::string describe(const Vector3 &p) {
	std::ostringstream s;
	s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
	return s.str();
}

inline std::vector<Vector3> vertices_of(const ConvexPolygonVolume &p_volume) {
	std::vector<Vector3> out;
	for (int i = 0; i < p_volume.get_vertex_count(); i++) {
		out.push_back(p_volume.get_vertex(i));
	}
	return out;
}

// Empty when every point of a has one point of b within the tolerance and the
// counts agree; otherwise what did not match.
inline std::string same_point_set(const std::vector<Vector3> &p_a, const std::vector<Vector3> &p_b, double p_tolerance) {
	std::ostringstream s;
	if (p_a.size() != p_b.size()) {
		s << "sizes " << p_a.size() << " and " << p_b.size() << "; ";
	}
	for (const Vector3 &a : p_a) {
		int matches = 0;
		for (const Vector3 &b : p_b) {
			if (fabs(a.x - b.x) <= p_tolerance && fabs(a.y - b.y) <= p_tolerance && fabs(a.z - b.z) <= p_tolerance) {
				matches++;
			}
		}
		if (matches != 1) {
			s << describe(a) << " matched " << matches << " times; ";
		}
	}
	return s.str();
}

// The enclosed volume by the divergence theorem over each face's fan, in double:
// a model independent of how the faces were built.
inline double enclosed_volume(const ConvexPolygonVolume &p_volume) {
	double sum = 0;
	for (int f = 0; f < p_volume.get_face_count(); f++) {
		int n = p_volume.get_face_index_count(f);
		if (n < 3) {
			continue;
		}
		Vector3 a = p_volume.get_vertex(p_volume.get_face_index(f, 0));
		for (int i = 1; i + 1 < n; i++) {
			Vector3 b = p_volume.get_vertex(p_volume.get_face_index(f, i));
			Vector3 c = p_volume.get_vertex(p_volume.get_face_index(f, i + 1));
			double cx = (double)b.y * c.z - (double)b.z * c.y;
			double cy = (double)b.z * c.x - (double)b.x * c.z;
			double cz = (double)b.x * c.y - (double)b.y * c.x;
			sum += (a.x * cx + a.y * cy + a.z * cz) / 6.0;
		}
	}
	// Clockwise faces seen from outside give the negative of the usual sum.
	return -sum;
}

// An expected contact: the point on the first volume, then the one on the second.
struct Contact {
	Vector3 a;
	Vector3 b;
};

inline bool near(const Vector3 &p_a, const Vector3 &p_b, double p_tolerance) {
	return fabs(p_a.x - p_b.x) <= p_tolerance && fabs(p_a.y - p_b.y) <= p_tolerance && fabs(p_a.z - p_b.z) <= p_tolerance;
}

// Empty when every reported contact matches an expected one and every expected
// one was reported (duplicates of one point allowed); otherwise what differs.
inline std::string same_contacts(const std::vector<VolumeContact> &p_reported, const std::vector<Contact> &p_expected, double p_tolerance) {
	std::vector<Contact> p_got;
	for (const VolumeContact &c : p_reported) {
		p_got.push_back({ c.point_A, c.point_B });
	}
	std::ostringstream s;
	for (const Contact &g : p_got) {
		bool found = false;
		for (const Contact &e : p_expected) {
			found = found || (near(g.a, e.a, p_tolerance) && near(g.b, e.b, p_tolerance));
		}
		if (!found) {
			s << "unexpected " << describe(g.a) << "-" << describe(g.b) << "; ";
		}
	}
	for (const Contact &e : p_expected) {
		bool found = false;
		for (const Contact &g : p_got) {
			found = found || (near(g.a, e.a, p_tolerance) && near(g.b, e.b, p_tolerance));
		}
		if (!found) {
			s << "missing " << describe(e.a) << "-" << describe(e.b) << "; ";
		}
	}
	return s.str();
}

inline bool has_report(const test_support::ReportCapture &p_capture, const std::string &p_text) {
	for (const std::string &t : p_capture.texts()) {
		if (t == p_text) {
			return true;
		}
	}
	return false;
}

} // namespace convex_test

#endif
