// The cube example run by the real program under Xvfb: its frame, read back by the script, against the cube projected by the test's own camera, perspective and lighting arithmetic.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/outline_2d.h"
#include "support/run_program.h"

namespace {

// The example's scene, as its script sets it up.
const int SIZE = 256;
const double CAMERA_HEIGHT = 2.5, CAMERA_DISTANCE = 5;
const double FOV_Y_DEGREES = 60, NEAR_PLANE = 0.5, FAR_PLANE = 50;
const double LIGHT_TILT_DEGREES = 30;

struct Vec {
	double x, y, z;
};

Vec sub(const Vec &a, const Vec &b) {
	return { a.x - b.x, a.y - b.y, a.z - b.z };
}

double dot(const Vec &a, const Vec &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec rotate_y(const Vec &p, double a) {
	return { cos(a) * p.x + sin(a) * p.z, p.y, -sin(a) * p.x + cos(a) * p.z };
}

// A point in window pixels, y up as GL counts rows.
using Pt = test_support::Point2;
using test_support::cross;
using test_support::hull;
using test_support::inside_distance;

// Eye space: the camera sits at (0, h, d), pitched down by atan(h / d) to look at the origin.
Vec to_eye(const Vec &world) {
	double pitch = atan2(CAMERA_HEIGHT, CAMERA_DISTANCE);
	Vec rel = sub(world, { 0, CAMERA_HEIGHT, CAMERA_DISTANCE });
	// The inverse of a pitch by -pitch about X.
	return { rel.x, cos(pitch) * rel.y - sin(pitch) * rel.z, sin(pitch) * rel.y + cos(pitch) * rel.z };
}

// Rotations only: a direction goes to eye space without the camera's offset.
Vec direction_to_eye(const Vec &world) {
	Vec a = to_eye(world), o = to_eye({ 0, 0, 0 });
	return sub(a, o);
}

double focal() {
	return 1.0 / tan(FOV_Y_DEGREES * M_PI / 360.0);
}

Pt project(const Vec &world) {
	Vec eye = to_eye(world);
	double f = focal();
	double w = -eye.z;
	double ndc_x = f * eye.x / w;
	double ndc_y = f * eye.y / w;
	return { (ndc_x + 1) * 0.5 * SIZE, (ndc_y + 1) * 0.5 * SIZE };
}

std::vector<Pt> counter_clockwise(std::vector<Pt> p) {
	double area = 0;
	for (size_t i = 0; i < p.size(); i++) {
		area += cross({ 0, 0 }, p[i], p[(i + 1) % p.size()]);
	}
	if (area < 0) {
		std::reverse(p.begin(), p.end());
	}
	return p;
}

struct Face {
	Vec normal;
	std::array<Vec, 4> corners; // around the face
};

// The cube from -1 to 1, turned about Y.
std::vector<Face> cube_faces(double turn) {
	std::vector<Face> faces;
	for (int axis = 0; axis < 3; axis++) {
		for (int sign = -1; sign <= 1; sign += 2) {
			double n[3] = { 0, 0, 0 };
			n[axis] = sign;
			int u = (axis + 1) % 3, v = (axis + 2) % 3;
			Face f;
			f.normal = rotate_y({ n[0], n[1], n[2] }, turn);
			const double su[4] = { -1, 1, 1, -1 }, sv[4] = { -1, -1, 1, 1 };
			for (int c = 0; c < 4; c++) {
				double p[3];
				p[axis] = sign;
				p[u] = su[c];
				p[v] = sv[c];
				f.corners[c] = rotate_y({ p[0], p[1], p[2] }, turn);
			}
			faces.push_back(f);
		}
	}
	return faces;
}

// Turned towards the camera, so seen (a face turned away is culled).
bool faces_camera(const Face &p_face) {
	Vec centre = { 0, 0, 0 };
	for (const Vec &c : p_face.corners) {
		centre = { centre.x + c.x / 4, centre.y + c.y / 4, centre.z + c.z / 4 };
	}
	return dot(p_face.normal, sub({ 0, CAMERA_HEIGHT, CAMERA_DISTANCE }, centre)) > 0;
}

// The face's corners in window pixels, counter-clockwise.
std::vector<Pt> screen_outline(const Face &p_face) {
	std::vector<Pt> quad;
	for (const Vec &c : p_face.corners) {
		quad.push_back(project(c));
	}
	return counter_clockwise(quad);
}

struct Rgb {
	int r, g, b;
};

struct Frame {
	int width = 0, height = 0;
	std::vector<Rgb> pixels; // top row first
	// The pixel whose centre is at window (x + 0.5, y + 0.5), y counted from the bottom.
	const Rgb &at_window(int x, int y) const { return pixels[(size_t)(height - 1 - y) * width + x]; }
};

bool parse_frame(const std::string &p_out, Frame &r_frame) {
	std::istringstream in(p_out);
	std::string word;
	while (in >> word) {
		if (word == "snapshot") {
			break;
		}
	}
	if (!(in >> r_frame.width >> r_frame.height) || r_frame.width != SIZE || r_frame.height != SIZE) {
		return false;
	}
	for (int y = 0; y < r_frame.height; y++) {
		std::string row;
		if (!(in >> row) || row.size() != (size_t)r_frame.width * 6) {
			return false;
		}
		for (int x = 0; x < r_frame.width; x++) {
			unsigned v = (unsigned)std::stoul(row.substr((size_t)x * 6, 6), nullptr, 16);
			r_frame.pixels.push_back({ (int)(v >> 16), (int)((v >> 8) & 255), (int)(v & 255) });
		}
	}
	return true;
}

int brightest_channel(const Rgb &p) {
	return std::max(p.r, std::max(p.g, p.b));
}

// The example's frame, started in its own folder with the arguments. The
// same arguments draw the same frame: a run that gave one keeps it for the
// other cases of the process (each run costs a second or more), and a run
// that failed is made again by the next case that asks, which fails as well.
Frame run_example(const std::vector<std::string> &p_args) {
	static std::map<std::vector<std::string>, Frame> drawn;
	auto found = drawn.find(p_args);
	if (found != drawn.end()) {
		return found->second;
	}
	test_support::ProgramRun run =
			test_support::run_engine(KESTRIN_EXECUTABLE, std::string(KESTRIN_SOURCE_DIR) + "/examples/cube", p_args, true);
	EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000);
	Frame frame;
	const bool parsed = parse_frame(run.out, frame);
	EXPECT_TRUE(parsed) << run.out.substr(0, 2000);
	if (run.status == 0 && parsed) {
		drawn[p_args] = frame;
	}
	return frame;
}

// How far inside a pixel must lie from the silhouette's edge before its
// coverage is decided: rasterisation and rounding own the pixels on the edge.
const double EDGE_MARGIN = 1.5;

} // namespace

class CubeExample : public ::testing::TestWithParam<double> {};

TEST_P(CubeExample, CoversExactlyTheProjectedSilhouette) {
	double turn = GetParam() * M_PI / 180.0;
	Frame frame = run_example({ "snapshot", std::to_string(GetParam()) });
	ASSERT_EQ((int)frame.pixels.size(), SIZE * SIZE);
	std::vector<Pt> corners;
	for (const Face &f : cube_faces(turn)) {
		for (const Vec &c : f.corners) {
			corners.push_back(project(c));
		}
	}
	// A convex body's outline is the hull of its projected corners.
	std::vector<Pt> outline = hull(corners);
	int inside = 0, outside = 0, wrong = 0;
	for (int y = 0; y < SIZE; y++) {
		for (int x = 0; x < SIZE; x++) {
			double d = inside_distance(outline, { x + 0.5, y + 0.5 });
			const Rgb &p = frame.at_window(x, y);
			if (d > EDGE_MARGIN) {
				inside++;
				// Every texel of the cube's texture has a channel of half
				// brightness or more, and the ambient light alone keeps a
				// sixth of it.
				if (brightest_channel(p) < 12) {
					wrong++;
				}
			} else if (d < -EDGE_MARGIN) {
				outside++;
				if (p.r != 0 || p.g != 0 || p.b != 0) {
					wrong++;
				}
			}
		}
	}
	EXPECT_GT(inside, 2000);
	EXPECT_GT(outside, 20000);
	EXPECT_EQ(wrong, 0);
}

TEST_P(CubeExample, TheFaceTheLightFallsOnIsBrighterThanTheOneTurnedAway) {
	double turn = GetParam() * M_PI / 180.0;
	Frame frame = run_example({ "snapshot", std::to_string(GetParam()) });
	ASSERT_EQ((int)frame.pixels.size(), SIZE * SIZE);
	double tilt = LIGHT_TILT_DEGREES * M_PI / 180.0;
	// The light arrives from its placement's +Y: up, tilted back about X.
	Vec to_light = { 0, cos(tilt), -sin(tilt) };
	double lit_sum = 0, dark_sum = 0;
	int lit_count = 0, dark_count = 0;
	for (const Face &f : cube_faces(turn)) {
		if (!faces_camera(f)) {
			continue;
		}
		double facing = dot(f.normal, to_light);
		bool lit = facing > 0.5;
		bool dark = facing <= 0;
		if (!lit && !dark) {
			continue;
		}
		std::vector<Pt> quad = screen_outline(f);
		for (int y = 0; y < SIZE; y++) {
			for (int x = 0; x < SIZE; x++) {
				if (inside_distance(quad, { x + 0.5, y + 0.5 }) <= 3) {
					continue;
				}
				const Rgb &p = frame.at_window(x, y);
				double value = p.r + p.g + p.b;
				(lit ? lit_sum : dark_sum) += value;
				(lit ? lit_count : dark_count)++;
			}
		}
	}
	ASSERT_GT(lit_count, 200);
	ASSERT_GT(dark_count, 200);
	// Lit: ambient plus most of the diffuse light; turned away: ambient only,
	// about a quarter as bright.
	EXPECT_GT(lit_sum / lit_count, 2.0 * dark_sum / dark_count)
			<< lit_sum / lit_count << " against " << dark_sum / dark_count;
}


namespace {

// The cube's top face as the built-in lays it out: the corners in order and
// the texture coordinates they carry.
const Vec TOP_CORNERS[4] = { { 1, 1, 1 }, { -1, 1, 1 }, { -1, 1, -1 }, { 1, 1, -1 } };
const double TOP_UVS[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };

// The missing-texture picture the cube wears: a colour ramp with lines two
// texels wide every 32 that swap its channels.
Rgb error_texel(int x, int y) {
	int h = 255 - (x + y) / 2;
	bool line = (x % 32) < 2 || (y % 32) < 2;
	return line ? Rgb{ y, h, x } : Rgb{ h, x, y };
}

int channel(const Rgb &p, int i) {
	return i == 0 ? p.r : (i == 1 ? p.g : p.b);
}

} // namespace

TEST_P(CubeExample, TheTextureColoursLieWhereTheirTexelsMapOnTheLitFace) {
	double turn = GetParam() * M_PI / 180.0;
	Frame frame = run_example({ "snapshot", std::to_string(GetParam()) });
	ASSERT_EQ((int)frame.pixels.size(), SIZE * SIZE);
	Vec c[4];
	for (int i = 0; i < 4; i++) {
		c[i] = rotate_y(TOP_CORNERS[i], turn);
	}
	// u runs from corner 0 to corner 3, v from corner 0 to corner 1.
	ASSERT_EQ(TOP_UVS[3][0] - TOP_UVS[0][0], 1);
	ASSERT_EQ(TOP_UVS[1][1] - TOP_UVS[0][1], 1);
	int checked = 0;
	// Texels midway between the lines, one patch in each quarter of the ramp.
	for (int tx : { 48, 80, 176, 208 }) {
		for (int ty : { 48, 80, 176, 208 }) {
			double u = (tx + 0.5) / 256, v = (ty + 0.5) / 256;
			Vec p = { c[0].x + u * (c[3].x - c[0].x) + v * (c[1].x - c[0].x), c[0].y,
				c[0].z + u * (c[3].z - c[0].z) + v * (c[1].z - c[0].z) };
			Pt s = project(p);
			int px = (int)floor(s.x), py = (int)floor(s.y);
			ASSERT_TRUE(px >= 1 && py >= 1 && px < SIZE - 1 && py < SIZE - 1);
			// A few pixels around the spot: filtering blends neighbouring texels.
			Rgb sum = { 0, 0, 0 };
			for (int dy = -1; dy <= 1; dy++) {
				for (int dx = -1; dx <= 1; dx++) {
					const Rgb &q = frame.at_window(px + dx, py + dy);
					sum = { sum.r + q.r, sum.g + q.g, sum.b + q.b };
				}
			}
			Rgb texel = error_texel(tx, ty);
			// White light on a grey material scales every channel alike, so
			// channels that differ clearly in the texel keep their order.
			for (int a = 0; a < 3; a++) {
				for (int b = 0; b < 3; b++) {
					if (channel(texel, a) - channel(texel, b) > 60) {
						EXPECT_GT(channel(sum, a), channel(sum, b))
								<< "texel " << tx << ", " << ty << " channels " << a << " and " << b << " at pixel " << px
								<< ", " << py;
						checked++;
					}
				}
			}
		}
	}
	EXPECT_GT(checked, 20);
}

namespace {

// The fog the example sets with "fog": linear, black, over these eye depths.
const double FOG_START = 3, FOG_END = 9;

double linear_fog(double depth) {
	return std::min(1.0, std::max(0.0, (FOG_END - depth) / (FOG_END - FOG_START)));
}

// How deep in front of the eye the face's plane lies under a window pixel
// centre: the view ray through it meets the plane.
double eye_depth_at(const Face &p_face, double x, double y) {
	double f = focal();
	// Square window: one focal length for both axes.
	Vec ray = { (2 * x / SIZE - 1) / f, (2 * y / SIZE - 1) / f, -1 };
	Vec n = direction_to_eye(p_face.normal);
	Vec q = to_eye(p_face.corners[0]);
	double t = dot(n, q) / dot(n, ray);
	return t; // ray.z is -1: the depth is the ray's parameter
}

} // namespace

TEST_P(CubeExample, FogDimsEachFaceByTheLinearFactorOfItsEyeDepth) {
	double turn = GetParam() * M_PI / 180.0;
	std::string angle = std::to_string(GetParam());
	Frame clear = run_example({ "snapshot", angle });
	Frame fogged = run_example({ "snapshot", angle, "fog" });
	ASSERT_EQ((int)clear.pixels.size(), SIZE * SIZE);
	ASSERT_EQ((int)fogged.pixels.size(), SIZE * SIZE);
	struct Seen {
		double mean_depth, ratio;
	};
	std::vector<Seen> seen;
	int pixel_misses = 0, pixels = 0;
	for (const Face &face : cube_faces(turn)) {
		if (!faces_camera(face)) {
			continue;
		}
		std::vector<Pt> quad = screen_outline(face);
		double clear_sum = 0, fogged_sum = 0, expected_sum = 0, depth_sum = 0;
		int count = 0;
		for (int y = 0; y < SIZE; y++) {
			for (int x = 0; x < SIZE; x++) {
				if (inside_distance(quad, { x + 0.5, y + 0.5 }) <= 3) {
					continue;
				}
				double depth = eye_depth_at(face, x + 0.5, y + 0.5);
				double factor = linear_fog(depth);
				const Rgb &a = clear.at_window(x, y);
				const Rgb &b = fogged.at_window(x, y);
				// Black fog: each channel keeps the factor's share of its colour.
				for (int i = 0; i < 3; i++) {
					double want = factor * channel(a, i);
					if (fabs(channel(b, i) - want) > 3 + 0.03 * channel(a, i)) {
						pixel_misses++;
					}
				}
				pixels++;
				clear_sum += a.r + a.g + a.b;
				fogged_sum += b.r + b.g + b.b;
				expected_sum += factor * (a.r + a.g + a.b);
				depth_sum += depth;
				count++;
			}
		}
		if (count < 200) {
			continue; // seen edge-on: too few pixels to weigh
		}
		ASSERT_GT(clear_sum, 0);
		double ratio = fogged_sum / clear_sum;
		EXPECT_NEAR(ratio, expected_sum / clear_sum, 0.03) << "face at mean eye depth " << depth_sum / count;
		seen.push_back({ depth_sum / count, ratio });
	}
	ASSERT_GE(seen.size(), 2u);
	// A few stray pixels where texel filtering meets rounding, no more.
	EXPECT_LT(pixel_misses, pixels / 100 + 1) << pixel_misses << " of " << pixels;
	std::sort(seen.begin(), seen.end(), [](const Seen &a, const Seen &b) { return a.mean_depth < b.mean_depth; });
	for (size_t i = 1; i < seen.size(); i++) {
		if (seen[i].mean_depth - seen[i - 1].mean_depth > 0.1) {
			EXPECT_LT(seen[i].ratio, seen[i - 1].ratio)
					<< "depths " << seen[i - 1].mean_depth << " and " << seen[i].mean_depth;
		}
	}
	// The fog reaches the cube at all: the farthest face keeps clearly less than its colour.
	EXPECT_LT(seen.back().ratio, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Turns, CubeExample, ::testing::Values(30.0, 115.0));
