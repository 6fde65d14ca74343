// GeometryTools: closed objects out of triangle soups, and voxel hulls with their stack-free flood.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "math_test_util.h"
#include "support/test_support.h"
#include "types/container_test_helpers.h"
#include "types/math/geometry_tools.h"
#include "types/string/rstring.h"

using math_test::near_v;
using test_support::ReportCapture;

namespace {

DVector<Face3> soup(const std::vector<Face3> &p_faces) {
	DVector<Face3> out;
	out.resize((int)p_faces.size());
	for (size_t i = 0; i < p_faces.size(); i++) {
		out.set((int)i, p_faces[i]);
	}
	return out;
}

std::vector<Face3> faces_of(const DVector<Face3> &p_array) {
	std::vector<Face3> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array.get(i));
	}
	return out;
}

bool same_face(const Face3 &a, const Face3 &b) {
	return a.vertex[0] == b.vertex[0] && a.vertex[1] == b.vertex[1] && a.vertex[2] == b.vertex[2];
}

// Four consistently wound triangles: every edge is met once in each direction.
std::vector<Face3> tetrahedron(const Vector3 &p_at) {
	Vector3 a = p_at, b = p_at + Vector3(1, 0, 0), c = p_at + Vector3(0, 1, 0), d = p_at + Vector3(0, 0, 1);
	return { Face3(a, b, c), Face3(a, d, b), Face3(b, d, c), Face3(c, d, a) };
}

// The eight faces of an octahedron, consistently wound: top ring, then bottom ring.
std::vector<Face3> octahedron() {
	Vector3 top(0, 0, 1), bottom(0, 0, -1), px(1, 0, 0), py(0, 1, 0), nx(-1, 0, 0), ny(0, -1, 0);
	return { Face3(top, px, py), Face3(top, py, nx), Face3(top, nx, ny), Face3(top, ny, px), Face3(bottom, py, px),
		Face3(bottom, nx, py), Face3(bottom, ny, nx), Face3(bottom, px, ny) };
}

// A closed torus of 2 n m triangles, each vertex computed from its indices
// alone so that shared vertices are bit for bit equal.
std::vector<Face3> torus(int p_n, int p_m, const Vector3 &p_at) {
	auto vertex = [&](int i, int j) {
		double u = 2 * M_PI * (i % p_n) / p_n;
		double v = 2 * M_PI * (j % p_m) / p_m;
		return p_at + Vector3((float)((3 + cos(v)) * cos(u)), (float)((3 + cos(v)) * sin(u)), (float)sin(v));
	};
	std::vector<Face3> out;
	for (int i = 0; i < p_n; i++) {
		for (int j = 0; j < p_m; j++) {
			Vector3 a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
			out.push_back(Face3(a, b, c));
			out.push_back(Face3(a, c, d));
		}
	}
	return out;
}

// The twelve triangles of a box's surface.
std::vector<Face3> box_surface(const Vector3 &p_lo, const Vector3 &p_hi) {
	auto corner = [&](int i) { return Vector3(i & 4 ? p_hi.x : p_lo.x, i & 2 ? p_hi.y : p_lo.y, i & 1 ? p_hi.z : p_lo.z); };
	const int quads[6][4] = { { 7, 6, 4, 5 }, { 7, 3, 2, 6 }, { 7, 5, 1, 3 }, { 0, 2, 3, 1 }, { 0, 1, 5, 4 }, { 0, 4, 6, 2 } };
	std::vector<Face3> out;
	for (const auto &q : quads) {
		out.push_back(Face3(corner(q[0]), corner(q[1]), corner(q[2])));
		out.push_back(Face3(corner(q[2]), corner(q[3]), corner(q[0])));
	}
	return out;
}

// Records the lines given to print_line while it lives.
class LineCapture {
	PrintFunc previous;
	static std::vector<std::string> *lines;
	static void record(String p_text) { lines->push_back(p_text.utf8().get_data()); }

public:
	std::vector<std::string> recorded;
	LineCapture() :
			previous(_print_func) {
		lines = &recorded;
		_print_func = record;
	}
	~LineCapture() { _print_func = previous; }
};
std::vector<std::string> *LineCapture::lines = nullptr;

// Volume enclosed by a hull whose faces run clockwise seen from outside.
double hull_volume(const std::vector<Face3> &p_faces) {
	double sum = 0;
	for (const Face3 &f : p_faces) {
		const Vector3 &a = f.vertex[0], &b = f.vertex[1], &c = f.vertex[2];
		double cx = (double)b.y * c.z - (double)b.z * c.y;
		double cy = (double)b.z * c.x - (double)b.x * c.z;
		double cz = (double)b.x * c.y - (double)b.y * c.x;
		sum += a.x * cx + a.y * cy + a.z * cz;
	}
	return -sum / 6;
}

// A grid of cells for the flood, freed with it.
struct Grid {
	int x, y, z;
	std::vector<uint8_t> bytes;
	std::vector<uint8_t *> rows;
	std::vector<uint8_t **> planes;
	Grid(int p_x, int p_y, int p_z) :
			x(p_x), y(p_y), z(p_z), bytes(p_x * p_y * p_z), rows(p_x * p_y), planes(p_x) {
		for (int i = 0; i < x; i++) {
			for (int j = 0; j < y; j++) {
				rows[i * y + j] = &bytes[(i * y + j) * z];
			}
			planes[i] = &rows[i * y];
		}
	}
	uint8_t ***cells() { return planes.data(); }
	uint8_t &at(int i, int j, int k) { return bytes[(i * y + j) * z + k]; }
};

} // namespace

TEST(SeparateObjects, ClosedTetrahedronIsOneObject) {
	std::vector<Face3> t = tetrahedron(Vector3());
	DVector<Face3> input = soup(t);
	DVector<DVector<Face3> > objects = GeometryTools::separate_objects(input);
	ASSERT_EQ(objects.size(), 1);
	std::vector<Face3> got = faces_of(objects.get(0));
	ASSERT_EQ(got.size(), 4u);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(same_face(got[i], t[i])) << "triangle " << i;
	}
	// The input is left as it was.
	EXPECT_EQ(input.size(), 4);
	EXPECT_TRUE(same_face(input.get(2), t[2]));
}

TEST(SeparateObjects, DisjointObjectsInOrderOfTheirFirstTriangle) {
	std::vector<Face3> a = tetrahedron(Vector3(5, 0, 0));
	std::vector<Face3> b = tetrahedron(Vector3(-5, 0, 0));
	// Interleaved, b's first: b0 a0 a1 b1 b2 a2 a3 b3.
	DVector<DVector<Face3> > objects = GeometryTools::separate_objects(soup({ b[0], a[0], a[1], b[1], b[2], a[2], a[3], b[3] }));
	ASSERT_EQ(objects.size(), 2);
	std::vector<Face3> first = faces_of(objects.get(0));
	std::vector<Face3> second = faces_of(objects.get(1));
	ASSERT_EQ(first.size(), 4u);
	ASSERT_EQ(second.size(), 4u);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(same_face(first[i], b[i])) << i;
		EXPECT_TRUE(same_face(second[i], a[i])) << i;
	}
}

TEST(SeparateObjects, OpenSurfacesGiveNoObjects) {
	struct Case {
		const char *name;
		std::vector<Face3> faces;
	};
	std::vector<Face3> flipped = tetrahedron(Vector3());
	std::swap(flipped[1].vertex[1], flipped[1].vertex[2]);
	std::vector<Face3> tetra = tetrahedron(Vector3());
	const Case cases[] = {
		{ "empty", {} },
		{ "one triangle", { Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)) } },
		{ "two triangles sharing an edge", { tetra[0], tetra[1] } },
		// The flipped triangle's edges run the same way as its neighbours': no links.
		{ "inconsistent winding", flipped },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		EXPECT_EQ(GeometryTools::separate_objects(soup(c.faces)).size(), 0) << c.name;
		EXPECT_TRUE(capture.reports().empty()) << c.name;
	}
}

TEST(SeparateObjects, AThirdTriangleOnAnEdgeFailsTheCall) {
	std::vector<Face3> t = tetrahedron(Vector3());
	// Edge a-b of the first triangle, in either direction.
	const Face3 extras[2] = {
		Face3(t[0].vertex[1], t[0].vertex[0], Vector3(0.5f, -1, 0)),
		Face3(t[0].vertex[0], t[0].vertex[1], Vector3(0.5f, -1, 0)),
	};
	for (const Face3 &extra : extras) {
		std::vector<Face3> faces = t;
		faces.push_back(extra);
		ReportCapture capture;
		EXPECT_EQ(GeometryTools::separate_objects(soup(faces)).size(), 0);
		ASSERT_EQ(capture.texts(), (std::vector<std::string>{ "already linked\n",
											 "Condition ' error ' failed. returned: DVector< DVector< Face3 > >()" }));
		EXPECT_EQ(capture.reports()[1].file, "types/math/geometry_tools");
	}
}

TEST(SeparateObjects, NearlyEqualVerticesCountAsEqual) {
	std::vector<Face3> t = tetrahedron(Vector3(2, 2, 2));
	t[2].vertex[0] += Vector3(5e-6f, 0, 0);
	t[3].vertex[2] += Vector3(0, -4e-6f, 3e-6f);
	EXPECT_EQ(GeometryTools::separate_objects(soup(t)).size(), 1);
	// Moved further, vertex a unlinks three triangles; only b-d-c keeps all its links.
	t[1].vertex[0] += Vector3(2e-5f, 0, 0);
	DVector<DVector<Face3> > objects = GeometryTools::separate_objects(soup(t));
	ASSERT_EQ(objects.size(), 1);
	ASSERT_EQ(objects.get(0).size(), 1);
	EXPECT_TRUE(same_face(objects.get(0).get(0), t[2]));
}

TEST(SeparateObjects, FloodPassesThroughOpenTrianglesAndLeavesThemOut) {
	std::vector<Face3> o = octahedron();
	// Without the first top face its three neighbours each have an open edge.
	std::vector<Face3> holed(o.begin() + 1, o.end());
	ReportCapture capture;
	DVector<DVector<Face3> > objects = GeometryTools::separate_objects(soup(holed));
	ASSERT_EQ(objects.size(), 1);
	std::vector<Face3> got = faces_of(objects.get(0));
	ASSERT_EQ(got.size(), 4u);
	const int valid[4] = { 1, 4, 5, 6 }; // indices into holed
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(same_face(got[i], holed[valid[i]])) << i;
	}
	// The flood stopped once at each open triangle's first open edge.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(3, "Index p_faces[p_index].links[i].face out of size (len)."));
}

TEST(SeparateObjects, LargeClosedMeshesNeedNoDeepRecursion) {
	std::vector<Face3> a = torus(60, 20, Vector3(0, 0, 0));
	std::vector<Face3> b = torus(30, 10, Vector3(20, 0, 0));
	std::vector<Face3> all = b;
	all.insert(all.end(), a.begin(), a.end());
	DVector<DVector<Face3> > objects = GeometryTools::separate_objects(soup(all));
	ASSERT_EQ(objects.size(), 2);
	EXPECT_EQ(objects.get(0).size(), (int)b.size());
	EXPECT_EQ(objects.get(1).size(), (int)a.size());
	EXPECT_TRUE(same_face(objects.get(1).get(100), a[100]));
}

TEST(WrapGeometry, ClosedUnitCube) {
	LineCapture lines;
	DVector<Face3> hull = GeometryTools::wrap_geometry(soup(box_surface(Vector3(0, 0, 0), Vector3(1, 1, 1))));
	EXPECT_EQ(lines.recorded, (std::vector<std::string>{ "AABB Size: -0.010000, -0.010000, -0.010000:1.020000, 1.020000, 1.020000",
									 "voxelsize: 0.510000, 0.510000, 0.510000" }));
	std::vector<Face3> faces = faces_of(hull);
	ASSERT_EQ(faces.size(), 48u);
	const Vector3 centre(0.5f, 0.5f, 0.5f);
	for (size_t i = 0; i < faces.size(); i++) {
		for (int k = 0; k < 3; k++) {
			for (int axis = 0; axis < 3; axis++) {
				float c = (&faces[i].vertex[k].x)[axis];
				EXPECT_TRUE(c == -0.01f || c == 1.01f || std::fabs(c - 0.5f) < 1e-6f) << "face " << i << ": " << c;
			}
		}
		// Clockwise seen from outside: the CLOCKWISE normal points away.
		Vector3 n = faces[i].get_plane().normal;
		EXPECT_GT(n.dot(faces[i].get_median_point() - centre), 0) << "face " << i;
	}
	EXPECT_NEAR(hull_volume(faces), 1.02 * 1.02 * 1.02, 1e-4);
	// Cell (0, 0, 0) first, its x - 1 side first: corners 0, 2, 3, 1.
	const float lo = -0.01f, mid = 0.51f - 0.01f;
	EXPECT_TRUE(near_v(faces[0].vertex[0], Vector3(lo, lo, lo)));
	EXPECT_TRUE(near_v(faces[0].vertex[1], Vector3(lo, mid, lo)));
	EXPECT_TRUE(near_v(faces[0].vertex[2], Vector3(lo, mid, mid)));
	EXPECT_TRUE(near_v(faces[1].vertex[0], Vector3(lo, mid, mid)));
	EXPECT_TRUE(near_v(faces[1].vertex[1], Vector3(lo, lo, mid)));
	EXPECT_TRUE(near_v(faces[1].vertex[2], Vector3(lo, lo, lo)));
}

TEST(WrapGeometry, EmptyInputGivesNothing) {
	LineCapture lines;
	EXPECT_EQ(GeometryTools::wrap_geometry(DVector<Face3>()).size(), 0);
	EXPECT_EQ(lines.recorded, (std::vector<std::string>{ "AABB Size: -0.010000, -0.010000, -0.010000:0.020000, 0.020000, 0.020000",
									 "voxelsize: 0.020000, 0.020000, 0.020000" }));
}

TEST(WrapGeometry, HullOfSingleTrianglesEnclosesTheCellsTheyTouch) {
	std::mt19937 rng(3);
	std::uniform_real_distribution<float> coord(-6, 6);
	for (int n = 0; n < 40; n++) {
		Face3 f(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(coord(rng), coord(rng), coord(rng)),
				Vector3(coord(rng), coord(rng), coord(rng)));
		std::vector<Face3> hull = faces_of(GeometryTools::wrap_geometry(soup({ f })));
		ASSERT_FALSE(hull.empty()) << "triangle " << n;

		// The grid, as the hull is built over it, and its cells the triangle touches.
		Rect3 box = f.get_aabb();
		box.grow_by(0.01);
		int div[3];
		Vector3 voxel;
		for (int axis = 0; axis < 3; axis++) {
			float size = (&box.size.x)[axis];
			div[axis] = size < 50 ? (int)size + 1 : 1;
			(&voxel.x)[axis] = (1.0f / div[axis]) * size;
		}
		Face3 local = f;
		for (int k = 0; k < 3; k++) {
			local.vertex[k] -= box.pos;
		}
		int touched = 0;
		for (int x = 0; x < div[0]; x++) {
			for (int y = 0; y < div[1]; y++) {
				for (int z = 0; z < div[2]; z++) {
					Rect3 cell(Vector3(x, y, z) * voxel, Vector3(1, 1, 1) * voxel);
					touched += local.intersects_aabb(cell) ? 1 : 0;
				}
			}
		}
		EXPECT_NEAR(hull_volume(hull), touched * (double)voxel.x * voxel.y * voxel.z, 1e-3 * touched) << "triangle " << n;
		for (const Face3 &h : hull) {
			for (int k = 0; k < 3; k++) {
				Rect3 slack = box;
				slack.grow_by(1e-4f);
				EXPECT_TRUE(slack.contains(Rect3(h.vertex[k], Vector3()))) << "triangle " << n;
			}
		}
	}
}

TEST(WrapGeometry, EnclosedSpaceIsNotHollowedOut) {
	// A closed box surface of side 5: six cells per axis, the inner ones empty
	// but unreachable from the boundary, so only the outer skin is emitted.
	std::vector<Face3> hull = faces_of(GeometryTools::wrap_geometry(soup(box_surface(Vector3(0, 0, 0), Vector3(5, 5, 5)))));
	EXPECT_EQ(hull.size(), 6u * 6 * 6 * 2);
	EXPECT_NEAR(hull_volume(hull), 5.02 * 5.02 * 5.02, 1e-2);
	for (const Face3 &f : hull) {
		Vector3 m = f.get_median_point();
		bool on_skin = std::fabs(m.x + 0.01f) < 1e-4f || std::fabs(m.x - 5.01f) < 1e-4f || std::fabs(m.y + 0.01f) < 1e-4f ||
				std::fabs(m.y - 5.01f) < 1e-4f || std::fabs(m.z + 0.01f) < 1e-4f || std::fabs(m.z - 5.01f) < 1e-4f;
		EXPECT_TRUE(on_skin);
	}
}

TEST(WrapGeometry, FiftyUnitsOrMoreGetOneCell) {
	// 60 long in x, a little in y and z.
	std::vector<Face3> soup_faces = { Face3(Vector3(0, 0, 0), Vector3(60, 0.5f, 0), Vector3(0, 1, 1)) };
	LineCapture lines;
	std::vector<Face3> hull = faces_of(GeometryTools::wrap_geometry(soup(soup_faces)));
	ASSERT_FALSE(hull.empty());
	// One cell along x: every vertex lies on one of the box's two x sides.
	float min_x = 1e9f, max_x = -1e9f;
	for (const Face3 &f : hull) {
		for (int k = 0; k < 3; k++) {
			float x = f.vertex[k].x;
			min_x = std::fmin(min_x, x);
			max_x = std::fmax(max_x, x);
			EXPECT_TRUE(x == -0.01f || std::fabs(x - 60.01f) < 1e-4f) << x;
		}
	}
	EXPECT_EQ(min_x, -0.01f);
	EXPECT_NEAR(max_x, 60.01f, 1e-4f);
	ASSERT_EQ(lines.recorded.size(), 2u);
	EXPECT_EQ(lines.recorded[1].rfind("voxelsize: 60.020", 0), 0u) << lines.recorded[1];
}

TEST(WrapGeometry, GridThatCannotBeHadGivesNothing) {
	std::vector<Face3> faces = box_surface(Vector3(0, 0, 0), Vector3(3, 3, 3));
	DVector<Face3> input = soup(faces);
	container_test::CountingStaticPool &pool = container_test::counting_pool();
	ReportCapture capture;
	LineCapture lines;
	// Refuse each of the allocations of a call in turn, the grid's among them.
	for (int pass = 0; pass < 80; pass++) {
		pool.reset();
		pool.pass_allocs = pass;
		pool.fail_allocs = 1;
		DVector<Face3> hull = GeometryTools::wrap_geometry(input);
		EXPECT_TRUE(hull.size() == 0 || hull.size() == 4 * 4 * 6 * 2) << "pass " << pass;
	}
	pool.reset();
	bool reported = false;
	for (const std::string &t : capture.texts()) {

		reported = reported || t == "Condition ' !cell_status ' failed. returned: DVector<Face3>()";
	}
	EXPECT_TRUE(reported);
}

TEST(MarkOutside, FloodStopsAtSolidCells) {
	Grid g(5, 5, 5);
	// A solid shell around the centre cell.
	for (int x = 1; x <= 3; x++) {
		for (int y = 1; y <= 3; y++) {
			for (int z = 1; z <= 3; z++) {
				if (x != 2 || y != 2 || z != 2) {
					g.at(x, y, z) = GeometryTools::CELL_SOLID;
				}
			}
		}
	}
	GeometryTools::_mark_outside(g.cells(), 0, 0, 0, 5, 5, 5);
	for (int x = 0; x < 5; x++) {
		for (int y = 0; y < 5; y++) {
			for (int z = 0; z < 5; z++) {
				bool inner = x >= 1 && x <= 3 && y >= 1 && y <= 3 && z >= 1 && z <= 3;
				int state = g.at(x, y, z) & GeometryTools::CELL_STATE_MASK;
				if (x == 2 && y == 2 && z == 2) {
					EXPECT_EQ(g.at(x, y, z), GeometryTools::CELL_EMPTY);
				} else if (inner) {
					EXPECT_EQ(g.at(x, y, z), GeometryTools::CELL_SOLID);
				} else {
					EXPECT_EQ(state, GeometryTools::CELL_OUTSIDE) << x << " " << y << " " << z;
					EXPECT_EQ((g.at(x, y, z) >> 2) & 7, 7) << "every neighbour tried";
				}
			}
		}
	}
	// Starting on a solid or an outside cell does nothing.
	std::vector<uint8_t> before = g.bytes;
	GeometryTools::_mark_outside(g.cells(), 1, 1, 1, 5, 5, 5);
	GeometryTools::_mark_outside(g.cells(), 4, 4, 4, 5, 5, 5);
	EXPECT_EQ(g.bytes, before);
}

TEST(MarkOutside, LargestGridFloodsWithoutAStack) {
	Grid g(50, 50, 50);
	// A wall with one hole, so the flood winds through every cell.
	for (int y = 0; y < 50; y++) {
		for (int z = 0; z < 50; z++) {
			if (y != 49 || z != 49) {
				g.at(25, y, z) = GeometryTools::CELL_SOLID;
			}
		}
	}
	GeometryTools::_mark_outside(g.cells(), 0, 0, 0, 50, 50, 50);
	int outside = 0;
	for (uint8_t b : g.bytes) {
		outside += (b & 3) == GeometryTools::CELL_OUTSIDE;
	}
	EXPECT_EQ(outside, 50 * 50 * 50 - (50 * 50 - 1));
}

TEST(BuildFaces, CellsOutsideTheGridAreReported) {
	Grid g(2, 2, 2);
	Face3 faces[12];
	int count = 0;
	const struct {
		int x, y, z;
		const char *report;
	} cases[] = {
		{ 2, 0, 0, "Index x out of size (len_x)." },
		{ 0, -1, 0, "Index y out of size (len_y)." },
		{ 0, 0, 5, "Index z out of size (len_z)." },
	};
	for (const auto &c : cases) {
		ReportCapture capture;
		GeometryTools::_build_faces(g.cells(), c.x, c.y, c.z, 2, 2, 2, faces, count);
		EXPECT_EQ(capture.single(), c.report);
		EXPECT_EQ(count, 0);
	}
	// A lone solid cell in an outside grid gets all six sides.
	for (uint8_t &b : g.bytes) {
		b = GeometryTools::CELL_OUTSIDE;
	}
	g.at(1, 0, 1) = GeometryTools::CELL_SOLID;
	GeometryTools::_build_faces(g.cells(), 1, 0, 1, 2, 2, 2, faces, count);
	EXPECT_EQ(count, 12);
	EXPECT_EQ(faces[0].vertex[0], Vector3(2, 1, 2)); // corner 7 of the cell
}
