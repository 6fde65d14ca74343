// Node matrix tests' model: 4x4 matrices in double precision with their products and inverses written out here, and random placements.
#ifndef NODES_MATRIX_MODEL_H
#define NODES_MATRIX_MODEL_H

#include <algorithm>
#include <cmath>
#include <random>

#include "types/math/matrix4.h"

namespace matrix_model {

// Row r, column c at c * 4 + r, as the engine keeps them.
struct M4 {
	double e[16];
	static M4 identity() {
		M4 m{};
		m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1;
		return m;
	}
	static M4 from(const Matrix4 &p_m) {
		M4 m;
		for (int i = 0; i < 16; i++) {
			m.e[i] = p_m.elements[i];
		}
		return m;
	}
	M4 operator*(const M4 &p_b) const {
		M4 r{};
		for (int c = 0; c < 4; c++) {
			for (int row = 0; row < 4; row++) {
				double s = 0;
				for (int k = 0; k < 4; k++) {
					s += e[k * 4 + row] * p_b.e[c * 4 + k];
				}
				r.e[c * 4 + row] = s;
			}
		}
		return r;
	}
	Matrix4 to_matrix() const {
		Matrix4 m;
		for (int i = 0; i < 16; i++) {
			m.elements[i] = (float)e[i];
		}
		return m;
	}
	// The largest difference of an element, against the size of the model's elements.
	double relative_distance(const Matrix4 &p_m) const {
		double d = 0, size = 1;
		for (int i = 0; i < 16; i++) {
			d = std::max(d, std::fabs(p_m.elements[i] - e[i]));
			size = std::max(size, std::fabs(e[i]));
		}
		return d / size;
	}
	// Gauss-Jordan with partial pivoting.
	M4 inverse() const {
		double a[4][8];
		for (int r = 0; r < 4; r++) {
			for (int c = 0; c < 4; c++) {
				a[r][c] = e[c * 4 + r];
				a[r][c + 4] = r == c ? 1 : 0;
			}
		}
		for (int c = 0; c < 4; c++) {
			int best = c;
			for (int r = c + 1; r < 4; r++) {
				if (std::fabs(a[r][c]) > std::fabs(a[best][c])) {
					best = r;
				}
			}
			for (int k = 0; k < 8; k++) {
				std::swap(a[c][k], a[best][k]);
			}
			double d = a[c][c];
			for (int k = 0; k < 8; k++) {
				a[c][k] /= d;
			}
			for (int r = 0; r < 4; r++) {
				if (r != c) {
					double f = a[r][c];
					for (int k = 0; k < 8; k++) {
						a[r][k] -= f * a[c][k];
					}
				}
			}
		}
		M4 m;
		for (int r = 0; r < 4; r++) {
			for (int c = 0; c < 4; c++) {
				m.e[c * 4 + r] = a[r][c + 4];
			}
		}
		return m;
	}
};

// A rotation about a random axis, a uniform scale and a translation.
inline Matrix4 random_matrix(std::mt19937 &p_rng) {
	std::uniform_real_distribution<double> u(-1, 1);
	double x = u(p_rng), y = u(p_rng), z = u(p_rng);
	double len = std::sqrt(x * x + y * y + z * z) + 1e-9;
	x /= len, y /= len, z /= len;
	double angle = u(p_rng) * 3, c = std::cos(angle), s = std::sin(angle), t = 1 - c;
	double k = 0.7 + 0.3 * (u(p_rng) + 1);
	double r[9] = { t * x * x + c, t * x * y + s * z, t * x * z - s * y, t * x * y - s * z, t * y * y + c, t * y * z + s * x,
		t * x * z + s * y, t * y * z - s * x, t * z * z + c };
	Matrix4 m;
	for (int col = 0; col < 3; col++) {
		for (int row = 0; row < 3; row++) {
			m.elements[col * 4 + row] = (float)(r[col * 3 + row] * k);
		}
	}
	m.elements[12] = (float)(u(p_rng) * 5);
	m.elements[13] = (float)(u(p_rng) * 5);
	m.elements[14] = (float)(u(p_rng) * 5);
	return m;
}

} // namespace matrix_model

#endif
