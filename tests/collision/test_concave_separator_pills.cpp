// Pills against triangle meshes: resting on a floor with contacts worked out by hand in either order, pills without length, the one-sided rule, and random placements over a mesh against libccd's MPR and the exact gap per triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "collision/ccd_pills.h"
#include "collision/collision_test_helpers.h"
#include "collision/concave_separator.h"
#include "collision/ellipsoid_volume.h"
#include "collision/mesh_test_support.h"
#include "collision/pill_volume.h"
#include "collision/triangle_mesh_volume.h"

using collision_test::ContactList;
using collision_test::expect_contact_set;
using collision_test::expect_contacts;
using collision_test::ExpectedContact;
using collision_test::placement;
using collision_test::swapped;
using mesh_test::D3;
using mesh_test::to_dvector;
using test_support::ReportCapture;

namespace {

const char *const SOURCE = "collision/concave_separator";
const float QUARTER = 1.5707963267948966f;

// Two triangles facing up cover the square [-10, 10] of y = 0, split along x = z.
std::vector<Face3> floor_faces() {
	return {
		Face3(Vector3(-10, 0, -10), Vector3(10, 0, -10), Vector3(10, 0, 10)),
		Face3(Vector3(-10, 0, -10), Vector3(10, 0, 10), Vector3(-10, 0, 10)),
	};
}

Matrix4 at(const Vector3 &p_v) {
	return collision_test::translation(p_v.x, p_v.y, p_v.z);
}

Matrix4 turned_about_z(float p_angle, const Vector3 &p_origin) {
	return placement(Vector3(0, 0, 1), p_angle, p_origin);
}

// Where the floor is put: turned about Z by a quarter turns, then moved.
struct Frame {
	const char *name;
	int quarters;
	Vector3 offset;

	// A point of the floor's own frame in the world, worked out by hand: a
	// quarter turn about Z takes (x, y, z) to (-y, x, z).
	Vector3 place(const Vector3 &p_v) const {
		Vector3 v = p_v;
		for (int i = 0; i < quarters; i++) {
			v = Vector3(-v.y, v.x, v.z);
		}
		return v + offset;
	}
	Matrix4 transform() const { return turned_about_z(QUARTER * quarters, offset); }
};

struct Resting {
	const char *name;
	float height, radius;
	float angle; // about Z, in the floor's frame: 0 stands the pill up
	Vector3 centre; // in the floor's frame
	// In the floor's frame, with the mesh as A.
	std::vector<ExpectedContact> contacts;
};

// Pills of height 1 and radius 0.5 sunk 0.05 into the first triangle and
// clear of the second, which the diagonal's axis separates from them.
std::vector<Resting> resting_pills() {
	const double s60 = std::sqrt(3.0) / 2;
	// Tilted by 60 degrees the lower cap's centre is 0.5 * (sin 60, -cos 60)
	// from the middle, and the lowest point is 0.5 below that centre.
	float tilted_x = (float)(3 + 0.5 * s60);
	return {
		{ "standing", 1, 0.5f, 0, Vector3(2, 0.95f, 1), { { Vector3(2, 0, 1), Vector3(2, -0.05f, 1) } } },
		// The side line lies on the face: both its ends, each over the face.
		{ "lying", 1, 0.5f, QUARTER, Vector3(3, 0.45f, 1),
				{ { Vector3(2.5f, 0, 1), Vector3(2.5f, -0.05f, 1) }, { Vector3(3.5f, 0, 1), Vector3(3.5f, -0.05f, 1) } } },
		{ "tilted", 1, 0.5f, QUARTER * 2 / 3, Vector3(3, 0.7f, 0), { { Vector3(tilted_x, 0, 0), Vector3(tilted_x, -0.05f, 0) } } },
		{ "standing clear above", 1, 0.5f, 0, Vector3(2, 1.01f, 1), {} },
		// Its middle behind the floor: triangles take pills from their front only.
		{ "sunk past its middle", 1, 0.5f, 0, Vector3(2, -0.1f, 1), {} },
		{ "lying clear above", 1, 0.5f, QUARTER, Vector3(3, 0.51f, 1), {} },
	};
}

class ConcavePillTest : public collision_test::CollisionTest {
protected:
	ConcaveSeparator separator;
	TriangleMeshVolume floor{ to_dvector(floor_faces()) };
	// Normal (0, 0, 1).
	TriangleMeshVolume triangle{ to_dvector({ Face3(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0)) }) };
};

} // namespace

TEST_F(ConcavePillTest, PillsRestingOnTheFloorGiveTheContactsWorkedOutByHand) {
	const Frame frames[] = {
		{ "floor in place", 0, Vector3() },
		{ "floor moved down", 0, Vector3(0, -1, 0) },
		{ "floor turned into a wall and moved", 1, Vector3(5, -2, 3) },
		{ "floor turned upside down", 2, Vector3(0, 0, 0) },
	};
	for (const Frame &frame : frames) {
		for (const Resting &c : resting_pills()) {
			std::string name = std::string(frame.name) + ", " + c.name;
			PillVolume pill(c.height, c.radius);
			Matrix4 pill_at = turned_about_z(c.angle + QUARTER * frame.quarters, frame.place(c.centre));
			std::vector<ExpectedContact> want;
			for (const ExpectedContact &e : c.contacts) {
				want.push_back({ frame.place(e.point_A), frame.place(e.point_B) });
			}
			ContactList mesh_first, pill_first;
			ReportCapture capture;
			separator.separate(floor, frame.transform(), pill, pill_at, &mesh_first);
			separator.separate(pill, pill_at, floor, frame.transform(), &pill_first);
			expect_contact_set(mesh_first, want, name, 1e-4f);
			expect_contact_set(pill_first, swapped(want), name + ", pill first", 1e-4f);
			EXPECT_TRUE(capture.texts().empty()) << name;
		}
	}
}

// Without length the pill is a ball whichever way it is turned: the contacts
// of the ball against the one triangle.
TEST_F(ConcavePillTest, APillWithoutLengthTouchesAsABall) {
	// A ball of radius 1 centred at q beyond the corner at the origin touches
	// it at the origin, its own point 1 from q towards the corner.
	const Vector3 q(-0.5f, -0.5f, 0.1f);
	double len = std::sqrt((double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z);
	Vector3 towards((float)(q.x - q.x / len), (float)(q.y - q.y / len), (float)(q.z - q.z / len));
	struct {
		const char *name;
		Vector3 centre;
		std::vector<ExpectedContact> contacts;
	} cases[] = {
		{ "in front", Vector3(0.25f, 0.25f, 0.5f), { { Vector3(0.25f, 0.25f, 0), Vector3(0.25f, 0.25f, -0.5f) } } },
		{ "beyond the corner", q, { { Vector3(0, 0, 0), towards } } },
		{ "clear of the corner", Vector3(-0.8f, -0.8f, 0.1f), {} },
		// Unlike a sphere volume, a pill is taken from the front only.
		{ "behind", Vector3(0.25f, 0.25f, -0.5f), {} },
	};
	const Vector3 axes[] = { Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 2, 3) };
	for (const auto &c : cases) {
		for (const Vector3 &axis : axes) {
			std::string name = std::string(c.name) + ", turned about (" + std::to_string(axis.x) + ", " + std::to_string(axis.y) + ", " +
							   std::to_string(axis.z) + ")";
			PillVolume ball(0, 1);
			Matrix4 ball_at = placement(axis, 0.7f, c.centre);
			ContactList mesh_first, ball_first;
			ReportCapture capture;
			separator.separate(triangle, Matrix4(), ball, ball_at, &mesh_first);
			separator.separate(ball, ball_at, triangle, Matrix4(), &ball_first);
			expect_contacts(mesh_first, c.contacts, name, 1e-5f);
			expect_contacts(ball_first, swapped(c.contacts), name + ", ball first", 1e-5f);
			EXPECT_TRUE(capture.texts().empty()) << name;
		}
	}
}

// The contact solver finds nothing for an edge along the pill's side line:
// the side line's point nearest the edge's middle meets the edge instead.
TEST_F(ConcavePillTest, APillLyingAlongAnEdgeTouchesIt) {
	// The triangle's edge on the Y axis, and a pill lying along Y beside it,
	// its core 0.45 from the edge, in front of the triangle at z = 0.2.
	double off = std::sqrt(0.45 * 0.45 - 0.2 * 0.2);
	Vector3 centre((float)-off, 0.5f, 0.2f);
	PillVolume pill(0.6f, 0.5f);
	ContactList contacts;
	ReportCapture capture;
	separator.separate(triangle, Matrix4(), pill, at(centre), &contacts);
	ASSERT_EQ(contacts.size(), 1u);
	// On the edge at the height of the pill's middle, and the pill's point
	// 0.5 from its core towards the edge.
	EXPECT_TRUE(collision_test::near(contacts.contacts[0].point_A, Vector3(0, 0.5f, 0), 1e-5f));
	Vector3 towards = Vector3(0, 0.5f, 0) - centre;
	towards = towards * (float)(1 / 0.45);
	EXPECT_TRUE(collision_test::near(contacts.contacts[0].point_B, centre + towards * 0.5f, 1e-4f));
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(ConcavePillTest, AVolumeThatOnlyAnswersPillGoesThroughItsSupportPoints) {
	class PretendPill : public EllipsoidVolume {
	public:
		PretendPill() :
				EllipsoidVolume(Vector3(0.5f, 0.5f, 0.5f)) {}
		VolumeType get_volume_type() const override { return PILL; }
	} pretend;
	ContactList contacts;
	separator.separate(floor, Matrix4(), pretend, at(Vector3(2, 0.45f, 1)), &contacts);
	expect_contacts(contacts, { { Vector3(2, 0, 1), Vector3(2, -0.05f, 1) } }, "pretend pill", 1e-3f);
}

TEST_F(ConcavePillTest, APillThatIsNotANumberGivesNoContact) {
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct {
		const char *name;
		float height, radius;
		Matrix4 mesh_at, pill_at;
	} cases[] = {
		{ "placement", 1, 0.5f, Matrix4(), at(Vector3(2, NaN, 1)) },
		{ "radius", 1, NaN, Matrix4(), at(Vector3(2, 0.95f, 1)) },
		{ "height", NaN, 0.5f, Matrix4(), at(Vector3(2, 0.95f, 1)) },
		{ "endless height", inf, 0.5f, Matrix4(), at(Vector3(2, 0.95f, 1)) },
		{ "mesh placement", 1, 0.5f, at(Vector3(NaN, 0, 0)), at(Vector3(2, 0.95f, 1)) },
	};
	for (const auto &c : cases) {
		PillVolume pill(c.height, c.radius);
		for (bool mesh_first : { true, false }) {
			ContactList contacts;
			ReportCapture capture;
			if (mesh_first) {
				separator.separate(floor, c.mesh_at, pill, c.pill_at, &contacts);
			} else {
				separator.separate(pill, c.pill_at, floor, c.mesh_at, &contacts);
			}
			EXPECT_EQ(contacts.size(), 0u) << c.name;
			EXPECT_EQ(capture.single(), "Condition ' !finite ' failed.") << c.name;
		}
	}
}

// A pill so large that every axis finds it deeper than the starting depth.
TEST_F(ConcavePillTest, APillDeeperThanEveryAxisIsReported) {
	PillVolume huge(0, 4e15f);
	ContactList contacts;
	ReportCapture capture;
	separator.separate(triangle, Matrix4(), huge, at(Vector3(0.25f, 0.25f, 1e15f)), &contacts);
	EXPECT_EQ(contacts.size(), 0u);
	EXPECT_EQ(capture.single(), "Condition ' best_depth==1e15 ' failed.");
	if (!capture.reports().empty()) {
		EXPECT_EQ(capture.reports()[0].file, SOURCE);
	}
}

namespace {

// A triangle described to libccd.
struct Triangle {
	D3 v[3];
};

void triangle_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const Triangle *t = static_cast<const Triangle *>(p_obj);
	D3 d(p_dir->v[0], p_dir->v[1], p_dir->v[2]);
	int best = 0;
	for (int i = 1; i < 3; i++) {
		if (t->v[i].dot(d) > t->v[best].dot(d)) {
			best = i;
		}
	}
	r_vec->v[0] = t->v[best].x;
	r_vec->v[1] = t->v[best].y;
	r_vec->v[2] = t->v[best].z;
}

void triangle_centre(const void *p_obj, ccd_vec3_t *r_centre) {
	const Triangle *t = static_cast<const Triangle *>(p_obj);
	D3 c = (t->v[0] + t->v[1] + t->v[2]) * (1.0 / 3);
	r_centre->v[0] = c.x;
	r_centre->v[1] = c.y;
	r_centre->v[2] = c.z;
}

D3 nearest_on_segment(const D3 &p_p, const D3 &p_a, const D3 &p_b) {
	D3 e = p_b - p_a;
	double ee = e.dot(e);
	double t = ee > 0 ? std::min(1.0, std::max(0.0, (p_p - p_a).dot(e) / ee)) : 0;
	return p_a + e * t;
}

// The distance from a point to the solid triangle.
double point_triangle_distance(const D3 &p_p, const Triangle &p_t) {
	D3 n = (p_t.v[1] - p_t.v[0]).cross(p_t.v[2] - p_t.v[0]);
	n = n * (1 / n.length());
	double h = (p_p - p_t.v[0]).dot(n);
	D3 foot = p_p - n * h;
	bool inside = true;
	for (int i = 0; i < 3; i++) {
		D3 a = p_t.v[i], b = p_t.v[(i + 1) % 3];
		inside = inside && (b - a).cross(foot - a).dot(n) >= 0;
	}
	if (inside) {
		return std::fabs(h);
	}
	double best = 1e300;
	for (int i = 0; i < 3; i++) {
		best = std::min(best, (p_p - nearest_on_segment(p_p, p_t.v[i], p_t.v[(i + 1) % 3])).length());
	}
	return best;
}

D3 d3(const double p_v[3]) {
	return D3(p_v[0], p_v[1], p_v[2]);
}

// The distance between the pill's surface and the triangle; negative when
// they overlap (by how far the core comes within the radius).
double pill_triangle_gap(const ccd_pills::Capsule &p_pill, const Triangle &p_t) {
	double d = ccd_pills::least([&](double t) {
		double p[3];
		ccd_pills::point_at(p_pill, t, p);
		return point_triangle_distance(d3(p), p_t);
	});
	return d - p_pill.radius;
}

// At most the gap, cheaply: the distances of the middles less the reaches of
// the two shapes from them.
double lower_gap(const ccd_pills::Capsule &p_pill, const Triangle &p_t) {
	D3 middle = (p_t.v[0] + p_t.v[1] + p_t.v[2]) * (1.0 / 3);
	double reach = 0;
	for (const D3 &v : p_t.v) {
		reach = std::max(reach, (v - middle).length());
	}
	D3 a = d3(p_pill.a), b = d3(p_pill.b);
	D3 centre = (a + b) * 0.5;
	return (centre - middle).length() - reach - (a - centre).length() - p_pill.radius;
}

// The distance from p to the pill's core.
double distance_to_core(const Vector3 &p_p, const ccd_pills::Capsule &p_pill) {
	double p[3] = { p_p.x, p_p.y, p_p.z };
	return ccd_pills::point_segment_distance(p, p_pill);
}

struct PerTriangle {
	ContactList contacts;
	bool compared = false;
};

} // namespace

// Every triangle near a random pill is tested on its own, and its answer
// checked against libccd's MPR and the exact gap together with the front
// rule (the pill's middle not behind the triangle's plane). The whole mesh
// must then give exactly the contacts of its triangles taken one by one.
TEST_F(ConcavePillTest, RandomPillsOverAMeshAgreeWithEachTriangleTakenAlone) {
	const int PLACEMENTS = 1500;
	// Either answer is right this close to touching, or to the front rule's bound.
	const double TOUCHING = 1e-3;
	const double ON = 2e-3;
	std::vector<Face3> faces = mesh_test::terrain_and_soup(16, 250, 77);
	TriangleMeshVolume mesh(to_dvector(faces));
	std::vector<TriangleMeshVolume *> alone;
	for (const Face3 &f : faces) {
		alone.push_back(memnew(TriangleMeshVolume(to_dvector({ f }))));
	}
	ccd_t ccd = ccd_shapes::setup(triangle_support, triangle_centre, ccd_pills::capsule_support, ccd_pills::capsule_centre);
	std::mt19937 rng(24124);
	std::vector<ccd_pills::Pill> pills = ccd_pills::random_pills(rng, PLACEMENTS, 0);
	std::uniform_real_distribution<float> spot(-9.5f, 9.5f), lift(-1.0f, 1.5f);
	int compared = 0, touching = 0, mesh_contacts = 0;
	for (int i = 0; i < PLACEMENTS; i++) {
		ccd_pills::Pill &p = pills[i];
		float x = spot(rng), z = spot(rng);
		// Over the terrain's bumps, a little below to a little above.
		float y = (float)(1.5 * std::sin(0.7 * x) * std::cos(0.4 * z)) + lift(rng);
		p.transform.set_translation(Vector3(x, y, z));
		ccd_pills::Capsule cp = ccd_pills::as_ccd(p);
		PillVolume pill(p.height, p.radius);
		bool mesh_is_A = i % 2 == 0;
		std::string name = "placement " + std::to_string(i);

		std::vector<ExpectedContact> parts;
		for (size_t t = 0; t < faces.size(); t++) {
			ContactList one;
			if (mesh_is_A) {
				separator.separate(*alone[t], Matrix4(), pill, p.transform, &one);
			} else {
				separator.separate(pill, p.transform, *alone[t], Matrix4(), &one);
			}
			for (const VolumeContact &c : one.contacts) {
				parts.push_back({ c.point_A, c.point_B });
			}
			Triangle tri = { { D3(faces[t].vertex[0]), D3(faces[t].vertex[1]), D3(faces[t].vertex[2]) } };
			if (lower_gap(cp, tri) > 0.5) {
				EXPECT_EQ(one.size(), 0u) << name << ", triangle " << t << " far off";
				continue;
			}
			double gap = pill_triangle_gap(cp, tri);
			D3 n = mesh_test::clockwise_normal(faces[t]);
			D3 centre((p.transform.elements[12]), (p.transform.elements[13]), (p.transform.elements[14]));
			double front = (centre - tri.v[0]).dot(n);
			if (std::fabs(gap) < TOUCHING || std::fabs(front) < TOUCHING) {
				continue;
			}
			bool mpr = ccdMPRIntersect(&tri, &cp, &ccd) != 0;
			EXPECT_EQ(mpr, gap < 0) << name << ", triangle " << t << ", gap " << gap;
			bool want = gap < 0 && front > 0;
			EXPECT_EQ(one.size() > 0, want) << name << ", triangle " << t << ", gap " << gap << ", front " << front;
			compared++;
			touching += want ? 1 : 0;
			// Each contact joins a point of the triangle's plane (the contact
			// solver projects onto a face without looking at its outline) to a
			// point of the pill.
			for (const VolumeContact &c : one.contacts) {
				const Vector3 &on_triangle = mesh_is_A ? c.point_A : c.point_B;
				const Vector3 &on_pill = mesh_is_A ? c.point_B : c.point_A;
				EXPECT_NEAR((D3(on_triangle) - tri.v[0]).dot(n), 0, ON) << name << ", triangle " << t;
				EXPECT_LE(distance_to_core(on_pill, cp), cp.radius + ON) << name << ", triangle " << t;
			}
		}

		ContactList whole;
		if (mesh_is_A) {
			separator.separate(mesh, Matrix4(), pill, p.transform, &whole);
		} else {
			separator.separate(pill, p.transform, mesh, Matrix4(), &whole);
		}
		mesh_contacts += (int)whole.size();
		expect_contact_set(whole, parts, name + ", the whole mesh", 0);
	}
	for (TriangleMeshVolume *m : alone) {
		memdelete(m);
	}
	EXPECT_GT(compared, 2000);
	EXPECT_GT(touching, compared / 20);
	EXPECT_LT(touching, compared * 9 / 10);
	EXPECT_GT(mesh_contacts, PLACEMENTS / 4);
}
