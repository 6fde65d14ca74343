// Generated hulls of random point clouds against qhull's qconvex: the same vertex set and the same enclosed volume.
#include <gtest/gtest.h>
#include <stdio.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "collision/convex_test_support.h"
#include "support/run_tool.h"

using convex_test::enclosed_volume;
using convex_test::same_point_set;
using convex_test::vertices_of;

namespace {

// Kept as whole grid steps so that the decimal text sent to qconvex and the floats given to the
// hull builder start from the same numbers. Point i occupies entries 3 * i to 3 * i + 2, so the
// size must be a multiple of three.
struct Cloud {
	std::string name;
	std::vector<int> grid; // x, y, z of each point in steps of 0.0001
};

double coordinate(int p_steps) {
	return p_steps / 10000.0;
}

// The volume is negative until it is read, a value no real hull gives.
struct QconvexHull {
	double volume = -1;
	std::vector<int> vertices; // indices into the cloud
};

// qconvex reads "dimension, count, points" and prints, for FS, "0" and then
// "2 area volume", and for Fx the count and indices of the extreme points.
QconvexHull qconvex(const Cloud &p_cloud) {
	std::ostringstream input;
	size_t n = p_cloud.grid.size() / 3;
	input << "3\n" << n << "\n";
	char line[96];
	for (size_t i = 0; i < n; i++) {
		// Four decimals match the grid step, so the text loses nothing: 12345 steps go out as
		// 1.2345.
		snprintf(line, sizeof(line), "%.4f %.4f %.4f\n", coordinate(p_cloud.grid[3 * i]), coordinate(p_cloud.grid[3 * i + 1]),
				coordinate(p_cloud.grid[3 * i + 2]));
		input << line;
	}
	std::istringstream out(test_support::run_tool_checked({ KESTRIN_TEST_QCONVEX, "FS", "Fx" }, input.str()));
	QconvexHull hull;
	int zero = -1, two = -1, count = -1;
	double area = 0;
	// FS comes before Fx in the arguments, so its numbers are read first. If a read fails, the
	// variables after it keep their starting values, and a count of -1 skips the loop below and
	// leaves the vertex list empty.
	out >> zero >> two >> area >> hull.volume >> count;
	EXPECT_EQ(zero, 0) << p_cloud.name;
	EXPECT_EQ(two, 2) << p_cloud.name;
	for (int i = 0; i < count; i++) {
		int index = -1;
		out >> index;
		hull.vertices.push_back(index);
	}
	return hull;
}

// Triangle corners and expected vertices both come from here, so a matching point has the same
// rounding to float on either side of the comparison.
Vector3 point(const Cloud &p_cloud, int p_index) {
	return Vector3((float)coordinate(p_cloud.grid[3 * p_index]), (float)coordinate(p_cloud.grid[3 * p_index + 1]),
			(float)coordinate(p_cloud.grid[3 * p_index + 2]));
}

// Consecutive points make the triangles: an open soup, so the hull path runs.
DVector<Face3> soup(const Cloud &p_cloud) {
	DVector<Face3> faces;
	int n = (int)p_cloud.grid.size() / 3;
	// One or two points left over would be dropped here yet still reach qconvex, so cloud sizes
	// must be multiples of three.
	for (int i = 0; i + 2 < n; i += 3) {
		faces.push_back(Face3(point(p_cloud, i), point(p_cloud, i + 1), point(p_cloud, i + 2)));
	}
	return faces;
}

// The offset centres the cloud on (p_offset, -p_offset, p_offset / 2): 30000 puts it at (3, -3,
// 1.5). The fixed seed and the x, y, z order of the draws repeat the same cloud with the same
// standard library.
Cloud box_cloud(std::string p_name, unsigned p_seed, int p_count, int p_sx, int p_sy, int p_sz, int p_offset = 0) {
	std::mt19937 rng(p_seed);
	Cloud c{ p_name, {} };
	for (int i = 0; i < p_count; i++) {
		c.grid.push_back(p_offset + std::uniform_int_distribution<int>(-p_sx, p_sx)(rng));
		c.grid.push_back(-p_offset + std::uniform_int_distribution<int>(-p_sy, p_sy)(rng));
		c.grid.push_back(p_offset / 2 + std::uniform_int_distribution<int>(-p_sz, p_sz)(rng));
	}
	return c;
}

// Points near a sphere: most of them are hull vertices.
Cloud sphere_cloud(std::string p_name, unsigned p_seed, int p_count, double p_radius) {
	std::mt19937 rng(p_seed);
	std::normal_distribution<double> gauss;
	Cloud c{ p_name, {} };
	for (int i = 0; i < p_count; i++) {
		// Three normal draws scaled to one length give directions spread evenly over the sphere.
		// Rounding to the grid then shifts a coordinate by at most half a step, 0.00005.
		double x = gauss(rng), y = gauss(rng), z = gauss(rng);
		double scale = p_radius / sqrt(x * x + y * y + z * z) * 10000;
		c.grid.push_back((int)lround(x * scale));
		c.grid.push_back((int)lround(y * scale));
		c.grid.push_back((int)lround(z * scale));
	}
	return c;
}

} // namespace

TEST(ConvexHullAgainstQconvex, RandomCloudsGiveTheSameHull) {
	std::vector<Cloud> clouds = {
		box_cloud("30 points in a cube", 1, 30, 10000, 10000, 10000),
		box_cloud("60 points in a cube", 2, 60, 10000, 10000, 10000),
		box_cloud("90 points in a cube", 3, 90, 10000, 10000, 10000),
		box_cloud("60 points in a flat box", 4, 60, 30000, 2000, 15000),
		box_cloud("12 points in a small box", 5, 12, 300, 500, 400),
		sphere_cloud("36 points on a sphere", 6, 36, 1.0),
		sphere_cloud("60 points on a large sphere", 7, 60, 25.0),
		box_cloud("45 points in a cube away from the origin", 8, 45, 10000, 10000, 10000, 30000),
	};
	for (unsigned seed = 100; seed < 120; seed++) {
		// seed % 30 runs from 10 to 29 here, so the sizes run from 45 to 102 in steps of three.
		int count = 15 + 3 * (int)(seed % 30);
		clouds.push_back(box_cloud(std::to_string(count) + " points, seed " + std::to_string(seed), seed, count, 8000, 12000, 10000));
	}
	for (const Cloud &cloud : clouds) {
		QconvexHull expected = qconvex(cloud);
		// A solid needs four corners, and stopping here also keeps expected_vertices[0] below from
		// reading an empty list.
		ASSERT_GE(expected.vertices.size(), 4u) << cloud.name;
		std::vector<Vector3> expected_vertices;
		for (int i : expected.vertices) {
			expected_vertices.push_back(point(cloud, i));
		}
		test_support::ReportCapture capture;
		ConvexPolygonVolume hull(soup(cloud));
		ASSERT_TRUE(hull.is_valid()) << cloud.name;
		// The tolerance grows with the coordinates, as float spacing does: a vertex at radius 25
		// has a coordinate sum of 25 to 43.3, which allows about 0.0026 to 0.0044.
		double scale = fabs(expected_vertices[0].x) + fabs(expected_vertices[0].y) + fabs(expected_vertices[0].z);
		EXPECT_EQ(same_point_set(vertices_of(hull), expected_vertices, 1e-4 * (1 + scale)), "") << cloud.name;
		EXPECT_NEAR(enclosed_volume(hull), expected.volume, 1e-4 * expected.volume) << cloud.name;
		EXPECT_TRUE(capture.texts().empty()) << cloud.name << ": " << (capture.texts().empty() ? "" : capture.texts()[0]);
	}
}
