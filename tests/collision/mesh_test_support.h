// Meshes for the tests and benchmarks of the triangle mesh: random soups and terrain, a face collector, and an independent segment scan in double precision.
#ifndef MESH_TEST_SUPPORT_H
#define MESH_TEST_SUPPORT_H

#include <cmath>
#include <random>
#include <vector>

#include "collision/volume.h"
#include "types/dvector.h"
#include "types/signals/signal_target.h"

namespace mesh_test {

inline DVector<Face3> to_dvector(const std::vector<Face3> &p_faces) {
	DVector<Face3> out;
	out.resize((int)p_faces.size());
	out.write_lock();
	Face3 *w = out.write();
	for (size_t i = 0; w && i < p_faces.size(); i++) {
		w[i] = p_faces[i];
	}
	out.write_unlock();
	return out;
}

// A bumpy terrain of p_side x p_side cells (two triangles each, facing up)
// over [-10, 10] in X and Z, then p_loose triangles of edge up to 1 scattered
// through the cube [-10, 10]^3.
inline std::vector<Face3> terrain_and_soup(int p_side, int p_loose, unsigned p_seed) {
	std::vector<Face3> faces;
	auto height = [](float x, float z) { return (float)(1.5 * std::sin(0.7 * x) * std::cos(0.4 * z)); };
	float step = 20.0f / p_side;
	for (int i = 0; i < p_side; i++) {
		for (int j = 0; j < p_side; j++) {
			float x0 = -10 + i * step, x1 = x0 + step, z0 = -10 + j * step, z1 = z0 + step;
			Vector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0), c(x1, height(x1, z1), z1), d(x0, height(x0, z1), z1);
			// Clockwise seen from above: (first - third) x (first - second) points up.
			faces.push_back(Face3(a, b, c));
			faces.push_back(Face3(a, c, d));
		}
	}
	std::mt19937 random(p_seed);
	std::uniform_real_distribution<float> place(-10, 10), offset(-0.5f, 0.5f);
	for (int i = 0; i < p_loose; i++) {
		Vector3 centre(place(random), place(random), place(random));
		Face3 f;
		for (int k = 0; k < 3; k++) {
			f.vertex[k] = centre + Vector3(offset(random), offset(random), offset(random));
		}
		faces.push_back(f);
	}
	return faces;
}

// Receives the faces a mesh calls back with.
class FaceCollector : public SignalTarget {
public:
	std::vector<Face3> faces;
	std::vector<Vector3> normals;

	void take(const Face3 &p_face, const Vector3 &p_normal) {
		faces.push_back(p_face);
		normals.push_back(p_normal);
	}
	Method2<const Face3 &, const Vector3 &> method() { return Method2<const Face3 &, const Vector3 &>(this, &FaceCollector::take); }
};

struct D3 {
	double x, y, z;
	D3() :
			x(0), y(0), z(0) {}
	D3(double p_x, double p_y, double p_z) :
			x(p_x), y(p_y), z(p_z) {}
	explicit D3(const Vector3 &p_v) :
			x(p_v.x), y(p_v.y), z(p_v.z) {}
	D3 operator-(const D3 &p_o) const { return D3(x - p_o.x, y - p_o.y, z - p_o.z); }
	D3 operator+(const D3 &p_o) const { return D3(x + p_o.x, y + p_o.y, z + p_o.z); }
	D3 operator*(double p_s) const { return D3(x * p_s, y * p_s, z * p_s); }
	double dot(const D3 &p_o) const { return x * p_o.x + y * p_o.y + z * p_o.z; }
	D3 cross(const D3 &p_o) const { return D3(y * p_o.z - z * p_o.y, z * p_o.x - x * p_o.z, x * p_o.y - y * p_o.x); }
	double length() const { return std::sqrt(dot(*this)); }
	Vector3 to_float() const { return Vector3((float)x, (float)y, (float)z); }
};

// The nearest hit of the segment over every triangle (Moller-Trumbore in
// double, both sides, 1e-5 < k <= 1, |det| >= 1e-5). "fragile" marks a
// segment whose answer could turn on rounding: a decision within a margin of
// its bound, or two hits at nearly the same distance.
struct ScanResult {
	bool hit = false;
	bool fragile = false;
	int triangle = -1;
	D3 point;
};

inline ScanResult brute_force_scan(const std::vector<Face3> &p_faces, const D3 &p_from, const D3 &p_to) {
	const double MARGIN = 1e-4;
	ScanResult result;
	double best_k = 2;
	D3 d = p_to - p_from;
	for (size_t i = 0; i < p_faces.size(); i++) {
		D3 a(p_faces[i].vertex[0]), b(p_faces[i].vertex[1]), c(p_faces[i].vertex[2]);
		D3 e1 = b - a, e2 = c - a;
		D3 p = d.cross(e2);
		double det = e1.dot(p);
		if (det == 0) {
			continue;
		}
		D3 s = p_from - a;
		double u = s.dot(p) / det;
		D3 q = s.cross(e1);
		double w = d.dot(q) / det;
		double k = e2.dot(q) / det;
		bool near_inside = u > -MARGIN && u < 1 + MARGIN && w > -MARGIN && u + w < 1 + MARGIN && k > -MARGIN && k < 1 + MARGIN;
		bool near_bound = std::fabs(u) < MARGIN || std::fabs(u - 1) < MARGIN || std::fabs(w) < MARGIN || std::fabs(u + w - 1) < MARGIN ||
						  std::fabs(k - 1e-5) < MARGIN || std::fabs(k - 1) < MARGIN || std::fabs(det) < 2e-5;
		if (near_bound && near_inside) {
			result.fragile = true;
		}
		bool inside = std::fabs(det) >= 1e-5 && u >= 0 && u <= 1 && w >= 0 && u + w <= 1 && k > 1e-5 && k <= 1;
		if (!inside) {
			continue;
		}
		if (result.hit && std::fabs(k - best_k) * d.length() < MARGIN) {
			result.fragile = true;
		}
		if (k < best_k) {
			best_k = k;
			result.hit = true;
			result.triangle = (int)i;
			result.point = p_from + d * k;
		}
	}
	return result;
}

// normalize((V0 - V2) x (V0 - V1)) in double.
inline D3 clockwise_normal(const Face3 &p_face) {
	D3 a(p_face.vertex[0]), b(p_face.vertex[1]), c(p_face.vertex[2]);
	D3 n = (a - c).cross(a - b);
	return n * (1.0 / n.length());
}

} // namespace mesh_test

#endif
