// Outlines on the screen plane for drawing tests: the convex hull of projected points and how far a pixel lies inside it.
#ifndef TEST_SUPPORT_OUTLINE_2D_H
#define TEST_SUPPORT_OUTLINE_2D_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace test_support {

struct Point2 {
	double x, y;
};

inline double cross(const Point2 &o, const Point2 &a, const Point2 &b) {
	return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise convex hull (monotone chain).
inline std::vector<Point2> hull(std::vector<Point2> p) {
	std::sort(p.begin(), p.end(), [](const Point2 &a, const Point2 &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
	std::vector<Point2> h(2 * p.size());
	size_t k = 0;
	for (size_t i = 0; i < p.size(); i++) {
		while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) {
			k--;
		}
		h[k++] = p[i];
	}
	for (size_t i = p.size() - 1, t = k + 1; i > 0; i--) {
		while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) {
			k--;
		}
		h[k++] = p[i - 1];
	}
	h.resize(k - 1);
	return h;
}

// Distance of the point inside a counter-clockwise convex polygon from its
// nearest edge; negative outside.
inline double inside_distance(const std::vector<Point2> &p_polygon, const Point2 &p) {
	double d = 1e30;
	for (size_t i = 0; i < p_polygon.size(); i++) {
		const Point2 &a = p_polygon[i];
		const Point2 &b = p_polygon[(i + 1) % p_polygon.size()];
		double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
		d = std::min(d, cross(a, b, p) / len);
	}
	return d;
}

} // namespace test_support

#endif
