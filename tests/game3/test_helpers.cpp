// The script helpers against models computed here: the steering equations stepped in doubles,
// and a small scene of balls whose segment and overlap tests are solved in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "game3/helpers.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_render.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "render/spatial_indexer.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/dummy_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/visual_node.h"
#include "types/signals/signal_target.h"

namespace {

using physics_test::translated;

// The models work in doubles with their own operators, so an expected value does not pass through
// the Vector3 arithmetic that the helpers use.
struct D3 {
	double x, y, z;
};
D3 d3(const Vector3 &p_v) { return { p_v.x, p_v.y, p_v.z }; }
D3 operator+(D3 a, D3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
D3 operator-(D3 a, D3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
D3 operator*(D3 a, double s) { return { a.x * s, a.y * s, a.z * s }; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
// A zero vector gives zero instead of a division by zero. The zero gravity case and the steering
// model both lean on this: a direction that does not exist simply adds nothing.
D3 unit(D3 a) {
	double l = std::sqrt(dot(a, a));
	return l == 0 ? D3{ 0, 0, 0 } : a * (1.0 / l);
}

void expect_near(const Vector3 &p_got, D3 p_want, double p_tol, const char *p_what) {
	EXPECT_NEAR(p_got.x, p_want.x, p_tol) << p_what;
	EXPECT_NEAR(p_got.y, p_want.y, p_tol) << p_what;
	EXPECT_NEAR(p_got.z, p_want.z, p_tol) << p_what;
}

// A frame turned by the angle about a unit axis, built with Rodrigues' formula.
Matrix4 turned(D3 p_axis, double p_angle, D3 p_at) {
	// With k the unit axis, v turns into v cos + (k × v) sin + k (k · v)(1 - cos). A quarter turn
	// about y takes the x axis to (0, 0, -1). The axis must not be zero, because k would then be
	// zero and the result would be v shrunk by the cosine.
	D3 k = unit(p_axis);
	double c = std::cos(p_angle), s = std::sin(p_angle);
	auto rot = [&](D3 v) { return v * c + cross(k, v) * s + k * (dot(k, v) * (1 - c)); };
	D3 cols[3] = { rot({ 1, 0, 0 }), rot({ 0, 1, 0 }), rot({ 0, 0, 1 }) };
	Matrix4 m;
	// The translation is loaded first and the loop then overwrites just the upper 3x3 part. Column
	// i of the rotation goes to elements i * 4 to i * 4 + 2, which leaves the translation as it
	// was.
	m.load_translate(p_at.x, p_at.y, p_at.z);
	for (int i = 0; i < 3; i++) {
		m.elements[i * 4 + 0] = cols[i].x;
		m.elements[i * 4 + 1] = cols[i].y;
		m.elements[i * 4 + 2] = cols[i].z;
	}
	return m;
}

// Shared fixture: the loop supplies the physics world, bodies owns what the tests create, and
// balls mirrors the registered obstacles for the closed-form answers. An obstacle has to be added
// through ball() or static_ball(), or the world and the model would disagree.
class Helpers : public physics_test::PhysicsTest {
protected:
	struct Ball {
		D3 at;
		double radius;
		// Not owned: it points at an entry of bodies and is valid until TearDown clears that
		// vector.
		PhysicsBody *body;
	};
	std::unique_ptr<SceneMainLoop> loop;
	std::vector<std::unique_ptr<PhysicsBody>> bodies;
	std::vector<Ball> balls;

	void SetUp() override {
		PhysicsTest::SetUp();
		loop.reset(new SceneMainLoop);
	}
	// The order matters: bodies leave the physics world while they and the loop still exist, then
	// they are destroyed, then the loop that holds the world goes, and the base fixture comes
	// last. Bodies made by body() without being registered pass through remove_body as well.
	void TearDown() override {
		for (auto &b : bodies) {
			physics()->remove_body(b.get());
		}
		bodies.clear();
		loop.reset();
		PhysicsTest::TearDown();
	}
	Physics *physics() { return loop->get_physics(); }
	// The body is placed but not registered, so a test can probe from it without it becoming an
	// obstacle itself. The fixture keeps ownership; the reference is good until TearDown.
	RigidBody &body(D3 p_at, double p_radius = 0.5) {
		RigidBody *b = new RigidBody(sphere((float)p_radius), 1);
		bodies.emplace_back(b);
		b->set_transform(translated(p_at.x, p_at.y, p_at.z));
		return *b;
	}
	// An obstacle of the scene: registered with the world and remembered for the closed-form tests.
	void ball(D3 p_at, double p_radius) {
		RigidBody &b = body(p_at, p_radius);
		physics()->register_body(&b);
		balls.push_back({ p_at, p_radius, &b });
	}
	// The same, as a static body (the floor probes look for static bodies by default).
	StaticBody &static_ball(D3 p_at, double p_radius) {
		StaticBody *b = new StaticBody(sphere((float)p_radius));
		bodies.emplace_back(b);
		b->teleport(translated(p_at.x, p_at.y, p_at.z));
		physics()->register_body(b);
		balls.push_back({ p_at, p_radius, b });
		return *b;
	}
	// The segment's first contact with the ball as a share of its length, or -1.
	static double entry(const Ball &p_ball, D3 p_from, D3 p_to) {
		// Solves |f + d t|² = r² for t and takes the smaller root, where the segment goes in. For
		// a unit ball at the origin and a segment from (3, 0, 0) to (-1, 0, 0): a = 16, bb = -24,
		// c = 8, the discriminant is 64 and t = (24 - 8) / 32 = 0.5, the point (1, 0, 0).
		D3 d = p_to - p_from, f = p_from - p_ball.at;
		double a = dot(d, d), bb = 2 * dot(f, d), c = dot(f, f) - p_ball.radius * p_ball.radius;
		// A start inside or on the ball counts as contact at 0. Past this line the start is
		// outside, so the smaller root is the entry and the larger one is not needed.
		if (c <= 0) return 0;
		double disc = bb * bb - 4 * a * c;
		// A segment of zero length must leave here, before the division by 2a.
		if (a == 0 || disc < 0) return -1;
		double t = (-bb - std::sqrt(disc)) / (2 * a);
		return t >= 0 && t <= 1 ? t : -1;
	}
	bool segment_hits_a_ball(D3 p_from, D3 p_to) const {
		for (const Ball &b : balls) {
			if (entry(b, p_from, p_to) >= 0) return true;
		}
		return false;
	}
	// Strictly less, so balls that just touch do not overlap. A radius of 0 turns this into a test
	// for a point inside a ball.
	bool ball_overlaps(D3 p_at, double p_radius) const {
		for (const Ball &b : balls) {
			D3 d = p_at - b.at;
			if (std::sqrt(dot(d, d)) < p_radius + b.radius) return true;
		}
		return false;
	}
};

// Height is measured against gravity and the horizontal part is what remains. For gravity (2, -2,
// 1) the normal is (2/3, -2/3, 1/3), and v = (-4, 0.5, 7) gives a dot product of -2/3, hence a
// height of 2/3. With zero gravity the normal and the height are zero and the whole vector is
// horizontal.
TEST_F(Helpers, GravityGivesTheHeightAndTheHorizontalPart) {
	struct Case {
		D3 gravity, v;
	} cases[] = {
		{ { 0, -9.8, 0 }, { 1, 2, 3 } },
		{ { 0, 0, -3 }, { 1, 2, 3 } },
		{ { 2, -2, 1 }, { -4, 0.5, 7 } },
		{ { 0, 0, 0 }, { 1, 2, 3 } },
	};
	for (const Case &c : cases) {
		physics()->get_world_settings()->set_gravity(Vector3(c.gravity.x, c.gravity.y, c.gravity.z));
		D3 g = unit(c.gravity);
		Vector3 v(c.v.x, c.v.y, c.v.z);
		expect_near(HelpersC::get_gravity_normal(), g, 1e-6, "gravity normal");
		EXPECT_NEAR(HelpersC::vector_height(v), -dot(g, c.v), 1e-5);
		expect_near(HelpersC::vector_horizontal(v), c.v - g * dot(g, c.v), 1e-5, "horizontal");
	}
	physics()->get_world_settings()->set_gravity(Vector3(0, -9.8f, 0));
	EXPECT_FLOAT_EQ(HelpersC::vector_height(Vector3(1, 2, 3)), 2.0f);
}

TEST_F(Helpers, DampingScalesTheVelocities) {
	RigidBody &b = body({ 0, 0, 0 });
	// The amount is capped at 1 but has no lower bound: 2.5 stops the body just as 1 does, while
	// -0.5 scales by 1.5 and gives (3, -6, 12).
	for (double amount : { 2.5, 1.0, 0.25, 0.0, -0.5 }) {
		b.set_linear_velocity(Vector3(2, -4, 8));
		HelpersC::rigidbody_remove_linear_velocity(b, (float)amount);
		expect_near(b.get_linear_velocity(), D3{ 2, -4, 8 } * (1 - std::min(amount, 1.0)), 1e-5, "linear");
	}
	// The rows fix three rules. An amount above 1 removes no more than the spin about the axis. A
	// spin of -2 against the axis goes entirely at 0.5, where +2 is halved to 1. The axis is used
	// at its given length: for (0, 2, 0) and a spin of 1 the dot product is 2, half of it is 1,
	// and 1 - 1 * 2 = -1.
	struct Spin {
		D3 axis, spin;
		double amount;
		D3 want;
	} spins[] = {
		{ { 0, 1, 0 }, { 0, 2, 0 }, 0.5, { 0, 1, 0 } },
		{ { 0, 1, 0 }, { 0, -2, 0 }, 0.5, { 0, 0, 0 } },
		{ { 0, 1, 0 }, { 1, 2, 3 }, 3.0, { 1, 0, 3 } },
		{ { 0, 2, 0 }, { 0, 1, 0 }, 0.5, { 0, -1, 0 } },
		// No axis: the body's own z axis.
		{ { 0, 0, 0 }, { 1, 1, 4 }, 0.25, { 1, 1, 3 } },
	};
	for (const Spin &s : spins) {
		b.set_angular_velocity(Vector3(s.spin.x, s.spin.y, s.spin.z));
		HelpersC::rigidbody_remove_angular_velocity(b, Vector3(s.axis.x, s.axis.y, s.axis.z), (float)s.amount);
		expect_near(b.get_angular_velocity(), s.want, 1e-5, "angular");
	}
	// The part of the velocity across the axis is removed, measured relative to the reference.
	// With reference (1, 0, 0) the relative velocity is (2, 4, 5), its side part (2, 4, 0) goes,
	// and (1, 0, 5) is left. A zero axis stands for the body's z axis, and an amount of 7 acts as
	// 1.
	struct Side {
		D3 v, axis, reference;
		double amount;
		D3 want;
	} sides[] = {
		{ { 3, 4, 5 }, { 0, 0, 1 }, { 0, 0, 0 }, 1.0, { 0, 0, 5 } },
		{ { 3, 4, 5 }, { 0, 0, 1 }, { 1, 0, 0 }, 1.0, { 1, 0, 5 } },
		{ { 3, 4, 5 }, { 0, 0, 0 }, { 0, 0, 0 }, 0.5, { 1.5, 2, 5 } },
		{ { 3, 4, 5 }, { 1, 0, 0 }, { 0, 0, 0 }, 7.0, { 3, 0, 0 } },
	};
	for (const Side &s : sides) {
		b.set_linear_velocity(Vector3(s.v.x, s.v.y, s.v.z));
		HelpersC::rigidbody_remove_side_velocity(b, (float)s.amount, Vector3(s.axis.x, s.axis.y, s.axis.z),
				Vector3(s.reference.x, s.reference.y, s.reference.z));
		expect_near(b.get_linear_velocity(), s.want, 1e-5, "side");
	}
}

// Speed towards the target grows by accel up to max_speed: 4 + 2 stops at 5, but a body already
// doing 6 is not slowed down. A max_speed of 0 means no limit. The horizontal flag drops the
// target's height, so (4, 9, 0) pushes along x alone, and a zero target changes nothing.
TEST_F(Helpers, AcceleratingOnlyAddsSpeedTowardsTheTarget) {
	struct Case {
		D3 v;
		double accel, max_speed;
		bool horizontal;
		D3 target;
		D3 want;
	} cases[] = {
		{ { 4, 0, 0 }, 2, 5, false, { 10, 0, 0 }, { 5, 0, 0 } },
		{ { 6, 0, 0 }, 2, 5, false, { 10, 0, 0 }, { 6, 0, 0 } },
		{ { 0, 0, 0 }, 2, 0, false, { 0, 0, -3 }, { 0, 0, -2 } },
		{ { 0, 1, 0 }, 3, 0, true, { 4, 9, 0 }, { 3, 1, 0 } },
		{ { 1, 1, 1 }, 3, 0, false, { 0, 0, 0 }, { 1, 1, 1 } },
	};
	RigidBody &b = body({ 0, 0, 0 });
	for (const Case &c : cases) {
		b.set_linear_velocity(Vector3(c.v.x, c.v.y, c.v.z));
		HelpersC::rigidbody_accelerate_to(b, Vector3(c.target.x, c.target.y, c.target.z), (float)c.accel, (float)c.max_speed, c.horizontal);
		expect_near(b.get_linear_velocity(), c.want, 1e-5, "accelerate");
	}
}

// The turning rule stepped here in doubles.
D3 model_look_at(const Matrix4 &p_m, D3 p_spin, D3 p_target, double p_blend, const double p_gains[3], double p_vertical, D3 p_up) {
	// Only the part of the direction along up is scaled: a vertical factor of 1 keeps it, 0.5
	// halves it and 0 makes the body look level.
	D3 d = p_target - d3(p_m.get_translation());
	if (p_vertical != 1.0) d = d - p_up * (dot(d, p_up) * (1.0 - p_vertical));
	// The wanted frame has z on the target, x = up × z and y = z × x. With the target straight
	// above or below, x and y come out as zero; their cross products below are then zero too, and
	// just the z term steers.
	D3 x = unit(cross(p_up, d));
	D3 wanted[3] = { x, unit(cross(d, cross(p_up, d))), unit(d) };
	D3 current[3] = { d3(p_m.get_x()), d3(p_m.get_y()), d3(p_m.get_z()) };
	D3 t{ 0, 0, 0 };
	for (int i = 0; i < 3; i++) {
		if (p_gains[i] == 0) continue;
		// The error of an axis is 1 - cos of its angle to the wanted axis, held at 1 from 90
		// degrees on. An axis 60 degrees off with gain 10 asks for (1 - 0.5) * 10 = 5 about the
		// line that turns it home. An exactly opposite axis has no such line and contributes
		// nothing.
		double c = std::max(0.0, dot(wanted[i], current[i]));
		t = t + unit(cross(current[i], wanted[i])) * ((c > 0 ? 1.0 - c : 1.0) * p_gains[i]);
	}
	// The spin moves from its present value towards the asked one by the blend share; a share
	// above 1 counts as 1, so it cannot overshoot.
	return p_spin + (t - p_spin) * std::min(p_blend, 1.0);
}

TEST_F(Helpers, LookingAtFollowsTheTurningRule) {
	std::mt19937 rng(31);
	std::uniform_real_distribution<double> u(-1, 1);
	RigidBody &b = body({ 0, 0, 0 });
	const D3 up{ 0, 1, 0 };
	// The different periods of i mix the special cases: zero x or z gains, full and partial
	// blends, and full and reduced vertical parts meet in many combinations. The tolerance is wide
	// because gains near 10 multiply the single precision error.
	for (int i = 0; i < 200; i++) {
		Matrix4 m = turned({ u(rng), u(rng), u(rng) }, 3 * u(rng), { 4 * u(rng), 4 * u(rng), 4 * u(rng) });
		b.set_transform(m);
		D3 spin{ u(rng), u(rng), u(rng) }, target{ 9 * u(rng), 9 * u(rng), 9 * u(rng) };
		double gains[3] = { i % 3 ? 10.0 : 0.0, 4 + u(rng), i % 5 ? 10.0 : 0.0 };
		double blend = i % 2 ? 1.0 : 0.5 + 0.4 * u(rng);
		double vertical = i % 4 ? 1.0 : 0.5 + 0.5 * u(rng);
		b.set_angular_velocity(Vector3(spin.x, spin.y, spin.z));
		HelpersC::rigidbody_look_at(b, Vector3(target.x, target.y, target.z), (float)blend, (float)gains[0], (float)gains[1], (float)gains[2],
				(float)vertical);
		expect_near(b.get_angular_velocity(), model_look_at(m, spin, target, blend, gains, vertical, up), 2e-3, "look at");

		// The spin is put back because the call above changed it. Looking up is modelled as
		// looking at a point one unit ahead on the body's own z axis with just the y gain, so it
		// rights the body without changing where it faces.
		b.set_angular_velocity(Vector3(spin.x, spin.y, spin.z));
		HelpersC::rigidbody_look_up(b, (float)blend, 5.0f);
		double look_up_gains[3] = { 0, 5, 0 };
		expect_near(b.get_angular_velocity(), model_look_at(m, spin, d3(m.get_translation() + m.get_z()), blend, look_up_gains, 1.0, up), 2e-3, "look up");
	}
}

TEST_F(Helpers, ABodyFacingItsTargetUprightStopsTurning) {
	RigidBody &b = body({ 1, 2, 3 });
	// Wanted z towards +z, y up, x = up × z = +x: the identity frame.
	b.set_angular_velocity(Vector3(3, -2, 1));
	// All three axes already match, so the asked spin is zero. The old spin has to vanish in a
	// single call, which also pins the default blend as a full one.
	HelpersC::rigidbody_look_at(b, Vector3(1, 2, 10));
	expect_near(b.get_angular_velocity(), { 0, 0, 0 }, 1e-6, "aligned");
}

// In the first call the swings and the bob are zero, leaving the plain start (radius, height, 0).
// In the loop the radius and height each swing with their own speed and depth, while the 0.1 *
// sin(2π * 0.2) term, about 0.095, does not depend on t. The orbit heads towards -z as t grows
// from 0.
TEST_F(Helpers, TheCrowCirclesAndBobs) {
	HelpersC::crow_set_vars(5, 1, 0, 0, 2, 0, 0, 0, 0);
	expect_near(HelpersC::crow_circular_movement(0), { 5, 2, 0 }, 1e-5, "start");
	const double r = 3, xs = 1.7, xd = 0.5, h = 1.5, ys = 2.3, yd = 0.25, anim = 0.2;
	HelpersC::crow_set_vars((float)r, 1, (float)xs, (float)xd, (float)h, (float)ys, (float)yd, (float)anim, 0.3f);
	for (double t = -4; t < 4; t += 0.37) {
		double radius = r + xd * std::sin(t * xs);
		D3 want{ radius * std::cos(t), h + yd * std::sin(t * ys) + 0.1 * std::sin(2 * M_PI * anim), -radius * std::sin(t) };
		expect_near(HelpersC::crow_circular_movement((float)t), want, 1e-4, "orbit");
	}
}

TEST_F(Helpers, ProbesAgreeWithTheSegmentAndOverlapTestsOfTheScene) {
	ball({ 0, 0, 0 }, 1.0);
	ball({ 4, 1, -2 }, 0.75);
	ball({ -3, 2, 3 }, 1.5);
	std::mt19937 rng(7);
	std::uniform_real_distribution<double> u(-6, 6);
	RigidBody &probe = body({ 0, 0, 0 }, 0.4);
	int hits = 0, overlaps = 0;
	for (int i = 0; i < 400; i++) {
		D3 from{ u(rng), u(rng), u(rng) }, to{ u(rng), u(rng), u(rng) };
		// This leaves out starts inside a ball as well as those close to one, so the probe
		// overlaps nothing before it is moved.
		if (ball_overlaps(from, 0.45) || ball_overlaps(from, 0.35)) {
			continue; // too close to an edge to be told apart in single precision
		}
		probe.set_transform(translated(from.x, from.y, from.z));
		bool blocked = segment_hits_a_ball(from, to);
		hits += blocked;
		EXPECT_EQ(HelpersC::rigidbody_can_see_point(probe, Vector3(to.x, to.y, to.z)), !blocked) << i;
		// The last argument is the mask. With no bits set nothing can block the view, whatever
		// stands between the points.
		EXPECT_TRUE(HelpersC::rigidbody_can_see_point(probe, Vector3(to.x, to.y, to.z), 0, -1, 1, 0, 0));

		D3 dir = unit(to - from);
		double distance = std::fmod(std::fabs(u(rng)), 3.0);
		D3 moved = from + dir * distance;
		// The slightly larger and slightly smaller spheres must agree before the real radius of
		// 0.4 is judged; where they differ, rounding could decide the answer.
		bool near_edge = ball_overlaps(moved, 0.45) != ball_overlaps(moved, 0.35);
		if (!near_edge) {
			bool over = ball_overlaps(moved, 0.4);
			overlaps += over;
			EXPECT_EQ(HelpersC::rigidbody_intersect_volume(probe, (float)distance, Vector3(dir.x, dir.y, dir.z)), over) << i;
		}
	}
	// These floors keep the test from passing on random scenes in which hardly anything was hit.
	EXPECT_GT(hits, 20);
	EXPECT_GT(overlaps, 5);
}

TEST_F(Helpers, FloorIsFoundWithinTheProbeAlongGravity) {
	ball({ 0, 0, 0 }, 1.0);
	struct Case {
		D3 gravity, location;
	} cases[] = {
		{ { 0, -9.8, 0 }, { 0, 1.5, 0 } },
		{ { 0, -9.8, 0 }, { 0, 1.9, 0 } },
		{ { 0, -9.8, 0 }, { 0.5, 1.7, 0.2 } },
		{ { 0, -9.8, 0 }, { 3, 1.5, 0 } },
		{ { 0, 9.8, 0 }, { 0, 1.5, 0 } },
		{ { 0, 9.8, 0 }, { 0, -1.5, 0 } },
		{ { -2, 0, 0 }, { 1.6, 0, 0 } },
	};
	for (const Case &c : cases) {
		physics()->get_world_settings()->set_gravity(Vector3(c.gravity.x, c.gravity.y, c.gravity.z));
		D3 g = unit(c.gravity);
		bool want = segment_hits_a_ball(c.location - g * 0.8, c.location + g * 0.8);
		EXPECT_EQ(HelpersC::has_floor_on_location(Vector3(c.location.x, c.location.y, c.location.z)), want)
				<< c.location.x << " " << c.location.y << " " << c.location.z;
	}
}

// There are no obstacles, so the limits alone decide. A max_distance of 0 means no limit. The
// point (1, 0, 3) has a z cosine of 3 / √10 = 0.949 and passes 0.9, while (0, 3, 1) has the same
// cosine to y and fails the 0.5 cap. A near_distance of 4 lets the point 3 behind the body be seen
// despite the cone.
TEST_F(Helpers, TheViewConeAndRangeLimitTheSight) {
	RigidBody &b = body({ 0, 0, 0 });
	struct Case {
		D3 point;
		double max_distance, min_cos_z, max_cos_y, near_distance;
		bool want;
	} cases[] = {
		{ { 0, 0, 5 }, 4, -1, 1, 0, false },
		{ { 0, 0, 3 }, 4, -1, 1, 0, true },
		{ { 0, 0, -3 }, 0, 0.5, 1, 0, false },
		{ { 0, 0, -3 }, 0, 0.5, 1, 4, true },
		{ { 1, 0, 3 }, 0, 0.9, 1, 0, true },
		{ { 0, 3, 1 }, 0, -1, 0.5, 0, false },
		{ { 0, 0.5, 3 }, 0, -1, 0.5, 0, true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(HelpersC::rigidbody_can_see_point(b, Vector3(c.point.x, c.point.y, c.point.z), (float)c.max_distance, (float)c.min_cos_z,
						  (float)c.max_cos_y, (float)c.near_distance),
				c.want);
	}
}

TEST_F(Helpers, TheCrowAdvancesToTheFirstReachablePoint) {
	const double radius = 4, height = 0, reach = 0.5;
	HelpersC::crow_set_vars((float)radius, 1, 0, 0, (float)height, 0, 0, 0, (float)reach);
	// Balls on the first stretch of the orbit block the way from the centre.
	ball({ 2.0, 0, 0 }, 0.4);
	// Seen from the centre, a ball of 0.4 at distance 2 hides about 0.201 radians to each side.
	// The two cover the orbit without a gap up to about 0.501, so the ninth step, 0.54, is the
	// first free one.
	ball({ 2.0 * std::cos(0.3), 0, -2.0 * std::sin(0.3) }, 0.4);
	RigidBody &b = body({ 0, 0, 0 }, 0.3);
	Vector3 target, direction;
	float t = HelpersC::crow_advance_time(0, Vector3(), b, target, direction);

	float want = 0;
	for (int n = 0; n < 20; n++) {
		D3 p{ radius * std::cos(want), height + 0.0, -radius * std::sin(want) };
		D3 dir = unit(p);
		// A candidate is taken when the line to it is clear and the body, moved by reach towards
		// it, overlaps nothing.
		if (!segment_hits_a_ball({ 0, 0, 0 }, p) && !ball_overlaps(dir * reach, 0.3)) {
			break;
		}
		// The step is added in double and rounded back to float each time, so that the expected
		// time collects the same rounding as the one it is compared with.
		want = (float)((double)want + 0.06);
	}
	EXPECT_GT(want, 0.3f);
	EXPECT_FLOAT_EQ(t, want);
	expect_near(target, { radius * std::cos(want), 0, -radius * std::sin(want) }, 1e-4, "target");
	expect_near(direction, unit(d3(target)), 1e-5, "direction");
}

// The second parameter sets the way round: with -1 the time runs backwards, and twenty steps of
// 0.06 lead from 2.0 to 0.8. Even without an accepted candidate, the target must be the orbit
// point of the returned time.
TEST_F(Helpers, TheCrowGivesUpAfterTwentyCandidates) {
	HelpersC::crow_set_vars(0.5, -1, 0, 0, 0, 0, 0, 0, 0);
	RigidBody &b = body({ 0, 0, 0 }, 0.3);
	Vector3 target, direction;
	// Every candidate is within reach of the body's position, so none is accepted.
	float t = HelpersC::crow_advance_time(2.0f, Vector3(), b, target, direction);
	float want = 2.0f;
	for (int n = 0; n < 20; n++) {
		want = (float)((double)want - 0.06);
	}
	EXPECT_FLOAT_EQ(t, want);
	expect_near(target, { 0.5 * std::cos(want), 0, -0.5 * std::sin(want) }, 1e-5, "last target");
}

// The query recognises its own volume by identity and not by shape: a second sphere of the same
// radius at the same place does report a separation. A miss and a null volume both give zero, so
// the caller cannot tell them apart.
TEST_F(Helpers, TheOverlapSeparationSkipsTheQueriedVolume) {
	ball({ 0, 0, 0 }, 1.0);
	PhysicsBody &mine = *bodies.back();
	EXPECT_TRUE(HelpersC::intersect_volume_and_fetch_separation(mine.get_volume(), translated(0.5, 0, 0)).is_zero());
	IRef<Volume> other = sphere(1.0f);
	EXPECT_GT(HelpersC::intersect_volume_and_fetch_separation(other, translated(0.5, 0, 0)).squared_length(), 0.0f);
	EXPECT_TRUE(HelpersC::intersect_volume_and_fetch_separation(other, translated(5, 0, 0)).is_zero());
	EXPECT_TRUE(HelpersC::intersect_volume_and_fetch_separation(IRef<Volume>(), translated(0, 0, 0)).is_zero());
}


// Distance from a point to the segment, for leaving out cases too close to a surface to call.
double distance_to_segment(D3 p_point, D3 p_from, D3 p_to) {
	D3 d = p_to - p_from;
	double a = dot(d, d);
	// Clamping the share makes the nearer end count for points beyond it: for (5, 3, 0) and a
	// segment from the origin to (2, 0, 0) the share 2.5 becomes 1 and the offset is (3, 3, 0).
	double t = a == 0 ? 0 : std::max(0.0, std::min(1.0, dot(p_point - p_from, d) / a));
	D3 off = p_point - (p_from + d * t);
	return std::sqrt(dot(off, off));
}

class HelpersProbes : public Helpers {
protected:
	// Two situations are too close to call: the line barely touches or barely misses a ball, or it
	// starts on a surface. The second needs its own check, because a segment running from the
	// surface into the ball passes well inside the radius.
	bool grazes(D3 p_from, D3 p_to) const {
		for (const Ball &b : balls) {
			if (std::fabs(distance_to_segment(b.at, p_from, p_to) - b.radius) < 1e-3) return true;
			D3 f = p_from - b.at;
			if (std::fabs(std::sqrt(dot(f, f)) - b.radius) < 1e-3) return true;
		}
		return false;
	}
	// The ball the segment enters first among those of the mask and not of the
	// excluded owner; -1 for none, -2 when two entries are too close to tell.
	int first_ball(D3 p_from, D3 p_to, unsigned p_mask, const IRef<IAPI> &p_exclude) const {
		int best = -1;
		// Entry shares lie between 0 and 1, so 2 and 3 stand for nothing found yet. After a single
		// hit second_t is 2, and the gap of at least 1 cannot be mistaken for a tie.
		double best_t = 2, second_t = 3;
		for (size_t i = 0; i < balls.size(); i++) {
			const Ball &b = balls[i];
			if (!(b.body->get_flags() & p_mask)) continue;
			if (!p_exclude.is_null() && b.body->get_owner() == p_exclude) continue;
			double t = entry(b, p_from, p_to);
			if (t < 0) continue;
			if (t < best_t) {
				// The former best becomes the runner-up, which keeps the two smallest shares
				// whatever the order of the balls.
				second_t = best_t;
				best_t = t;
				best = (int)i;
			} else if (t < second_t) {
				second_t = t;
			}
		}
		if (best >= 0 && second_t - best_t < 1e-3) return -2;
		return best;
	}
};

TEST_F(HelpersProbes, TheFloorProbeRunsDownAlongGravityAndAheadAlongTheOffset) {
	static_ball({ 0, -1.5, 0 }, 1.0);
	static_ball({ 2, -0.5, 2 }, 0.6);
	static_ball({ -2, -1, 1 }, 0.8);
	ball({ 0, -1, 3 }, 0.8); // dynamic: only a mask with the dynamic bit sees it
	std::mt19937 rng(11);
	std::uniform_real_distribution<double> u(-1, 1);
	RigidBody &probe = body({ 0, 0, 0 }, 0.3);
	const D3 gravities[] = { { 0, -9.8, 0 }, { 0, -2, -1 }, { 1, -3, 0.5 } };
	const unsigned masks[] = { 1, 4, 5 };
	int found = 0, missed = 0;
	for (int i = 0; i < 600; i++) {
		D3 grav = gravities[i % 3];
		physics()->get_world_settings()->set_gravity(Vector3(grav.x, grav.y, grav.z));
		D3 g = unit(grav);
		Matrix4 m = turned({ u(rng), u(rng), u(rng) }, 3 * u(rng), { 3 * u(rng), 1 + u(rng), 3 * u(rng) });
		probe.set_transform(m);
		D3 offset = i % 2 ? D3{ u(rng), u(rng), u(rng) } : D3{ 0, 0, 0 };
		double down = 1 + 2 * std::fabs(u(rng)), ahead = 2 * u(rng);
		// Bit 1 selects static bodies and bit 4 dynamic ones, so 5 sees both. The straight-down
		// gravity is paired with mask 1; the tilted ones go through all three masks.
		unsigned mask = masks[i % 3 == 0 ? 0 : (i / 3) % 3];
		// A zero offset stands for the body's own z axis. A given offset is used at its own
		// length, so the reach ahead is the offset's length times ahead.
		D3 o = (offset.x == 0 && offset.y == 0 && offset.z == 0) ? d3(m.get_z()) : offset;
		D3 from = d3(m.get_translation());
		D3 to = from + g * down + o * ahead;
		if (grazes(from, to)) continue;
		// A tie (-2) still means that something was hit, and here just hit or miss matters.
		bool want = first_ball(from, to, mask, IRef<IAPI>()) != -1;
		(want ? found : missed)++;
		EXPECT_EQ(HelpersC::rigidbody_finds_floor(probe, Vector3(offset.x, offset.y, offset.z), (float)down, (float)ahead, (int)mask), want) << i;
		if (mask == 1) {
			// Leaving the mask out must act like mask 1, static bodies alone.
			EXPECT_EQ(HelpersC::rigidbody_finds_floor(probe, Vector3(offset.x, offset.y, offset.z), (float)down, (float)ahead), want) << i;
		}
	}
	EXPECT_GT(found, 50);
	EXPECT_GT(missed, 50);
}

TEST_F(HelpersProbes, TheFloorProbeHasDefaultsAndSkipsItsOwnersBodies) {
	StaticBody &floor = static_ball({ 0.3, -1.2, 1.0 }, 0.5);
	RigidBody &probe = body({ 0, 0, 0 }, 0.3);
	// Down 1.2 along gravity and 1.0 ahead along z ends inside the floor ball.
	EXPECT_TRUE(HelpersC::rigidbody_finds_floor(probe));
	// The mask decides these two: 0 selects nothing, and 4 selects dynamic bodies while the floor
	// is static. In the third call the offset turns the probe towards -x, and it stays at least 1
	// away from the ball's centre.
	EXPECT_FALSE(HelpersC::rigidbody_finds_floor(probe, Vector3(), 1.2f, 1.0f, 0));
	EXPECT_FALSE(HelpersC::rigidbody_finds_floor(probe, Vector3(), 1.2f, 1.0f, 4));
	EXPECT_FALSE(HelpersC::rigidbody_finds_floor(probe, Vector3(-1, 0, 0)));
	IRef<IAPI> owner = iref_from_new<Node>(memnew(Node));
	probe.set_owner(owner);
	floor.set_owner(owner);
	// Probe and floor now share an owner, so the floor is passed over. The plain segment query
	// names no owner and still returns it, which shows that the body is still in the world.
	EXPECT_FALSE(HelpersC::rigidbody_finds_floor(probe));
	EXPECT_TRUE(HelpersC::intersect_segment(Vector3(0, 0, 0), Vector3(0.3f, -1.2f, 1.0f)) == &floor);
}

TEST_F(HelpersProbes, SegmentsReportTheNearestBodyOfTheMask) {
	std::mt19937 rng(5);
	std::uniform_real_distribution<double> u(-5, 5);
	IRef<IAPI> owner = iref_from_new<Node>(memnew(Node));
	for (int i = 0; i < 12; i++) {
		D3 at{ u(rng), u(rng), u(rng) };
		double r = 0.8 + std::fabs(u(rng)) / 5;
		if (i % 2) {
			static_ball(at, r);
		} else {
			ball(at, r);
		}
		if (i % 3 == 0) {
			// The owner is set through the concrete type, so both casts are tried and the one that
			// fits is used. Four of the twelve balls, static and dynamic ones among them, get the
			// owner.
			StaticBody *s = dynamic_cast<StaticBody *>(balls.back().body);
			if (s) s->set_owner(owner);
			RigidBody *rb = dynamic_cast<RigidBody *>(balls.back().body);
			if (rb) rb->set_owner(owner);
		}
	}
	const unsigned masks[] = { 1, 4, 5 };
	int hits = 0, told = 0;
	for (int i = 0; i < 900; i++) {
		D3 from{ u(rng), u(rng), u(rng) }, to{ u(rng), u(rng), u(rng) };
		// Starting inside a ball, where it is first met is the volume's own choice.
		if (grazes(from, to) || ball_overlaps(from, 0)) continue;
		unsigned mask = masks[i % 3];
		// Masks change with i and the exclusion with every third i, so the six combinations of
		// mask and owner come up in turn.
		IRef<IAPI> exclude = (i / 3) % 2 ? owner : IRef<IAPI>();
		int want = first_ball(from, to, mask, exclude);
		if (want == -2) continue;
		told++;
		// Some of the cases with both bits and no exclusion go through the short form, whose
		// defaults must give the same answer.
		PhysicsBody *got = exclude.is_null() && mask == 5 && i % 5 == 0
				? HelpersC::intersect_segment(Vector3(from.x, from.y, from.z), Vector3(to.x, to.y, to.z))
				: HelpersC::intersect_segment(Vector3(from.x, from.y, from.z), Vector3(to.x, to.y, to.z), exclude, (int)mask);
		EXPECT_EQ(got, want < 0 ? nullptr : balls[want].body) << i;
		hits += want >= 0;
	}
	EXPECT_GT(hits, 80);
	EXPECT_GT(told - hits, 80);
}

// The collector's nodes live in the scene tree of the fixture's loop.
class NeighbourCollector : public Helpers {
protected:
	IRef<SceneNode> scene;
	// The collector's slots, size and position are static state of the helpers that outlives a
	// test. They are reset here and again in TearDown, so neither an earlier test nor a later one
	// is affected.
	void SetUp() override {
		Helpers::SetUp();
		scene = iref_from_new<SceneNode>(memnew(SceneNode));
		loop->set_scene_tree(scene);
		HelpersC::clear_neighbour_collector();
		HelpersC::set_neighbour_size(12);
		HelpersC::set_neighbour_collector_position(Vector3());
	}
	void TearDown() override {
		HelpersC::clear_neighbour_collector();
		HelpersC::set_neighbour_size(12);
		HelpersC::set_neighbour_collector_position(Vector3());
		// The loop lets go of the tree before the fixture drops its own reference and before the
		// base TearDown destroys the loop.
		loop->set_scene_tree(IRef<SceneNode>());
		scene.clear();
		Helpers::TearDown();
	}
	IRef<Node> node_at(D3 p_at, bool p_in_scene = true) {
		IRef<Node> n = iref_from_new<Node>(memnew(Node));
		n->set_global_matrix(translated(p_at.x, p_at.y, p_at.z));
		if (p_in_scene) scene->add_child(n);
		return n;
	}
};

// The squared distances are 9, 1 and 4. With two slots, c pushes out a, and a offered again is
// refused because 9 is farther than both kept nodes.
TEST_F(NeighbourCollector, KeepsTheNearestAndReplacesTheFarthest) {
	EXPECT_EQ(HelpersC::get_neighbour_size(), 12);
	HelpersC::set_neighbour_size(2);
	IRef<Node> a = node_at({ 3, 0, 0 }), b = node_at({ 0, 1, 0 }), c = node_at({ 0, 0, -2 });
	EXPECT_TRUE(HelpersC::collect_neighbour(a));
	EXPECT_TRUE(HelpersC::collect_neighbour(b));
	EXPECT_TRUE(HelpersC::collect_neighbour(c));
	EXPECT_FALSE(HelpersC::is_neighbour(a));
	EXPECT_TRUE(HelpersC::is_neighbour(b));
	EXPECT_TRUE(HelpersC::is_neighbour(c));
	EXPECT_FALSE(HelpersC::collect_neighbour(a));
	EXPECT_FALSE(HelpersC::collect_neighbour(IRef<Node>()));
	EXPECT_FALSE(HelpersC::is_neighbour(IRef<Node>()));

	// A collected node offered again keeps its slot and its distance is renewed,
	// so a nearer node now takes that slot.
	b->set_global_matrix(translated(10, 0, 0));
	EXPECT_TRUE(HelpersC::collect_neighbour(b));
	IRef<Node> d = node_at({ 0, 4, 0 });
	// After the renewal b stands at 100 and c at 4, so d at 16 replaces b, although b was the
	// nearest when first collected.
	EXPECT_TRUE(HelpersC::collect_neighbour(d));
	EXPECT_FALSE(HelpersC::is_neighbour(b));
	EXPECT_TRUE(HelpersC::is_neighbour(c));
	EXPECT_TRUE(HelpersC::is_neighbour(d));
}

TEST_F(NeighbourCollector, OfferingEveryNodeOnceKeepsExactlyTheNearest) {
	std::mt19937 rng(3);
	std::uniform_real_distribution<double> u(-20, 20);
	for (int size : { 1, 5, 12, 40, 64 }) {
		HelpersC::set_neighbour_size(size);
		D3 centre{ u(rng), u(rng), u(rng) };
		HelpersC::set_neighbour_collector_position(Vector3(centre.x, centre.y, centre.z));
		std::vector<IRef<Node>> nodes;
		std::vector<std::pair<double, int>> by_distance;
		for (int i = 0; i < 90; i++) {
			D3 at{ u(rng), u(rng), u(rng) };
			nodes.push_back(node_at(at));
			// The distance is taken from the stored matrix and not from at, so the expected
			// ranking sees the same rounded position as the collector.
			D3 off = d3(nodes.back()->get_global_matrix().get_translation()) - centre;
			by_distance.push_back({ dot(off, off), i });
		}
		std::sort(by_distance.begin(), by_distance.end());
		for (int i = 0; i < 90; i++) {
			HelpersC::collect_neighbour(nodes[i]);
		}
		int kept = 0;
		for (int rank = 0; rank < 90; rank++) {
			bool want = rank < size;
			EXPECT_EQ(HelpersC::is_neighbour(nodes[by_distance[rank].second]), want) << "size " << size << " rank " << rank;
			kept += want;
		}
		EXPECT_EQ(kept, std::min(size, 90));
		for (auto &n : nodes) {
			// The collector is not cleared between sizes. Taking the nodes out of the scene frees
			// their slots, so the next round starts as if empty.
			scene->remove_child(n);
		}
	}
}

TEST_F(NeighbourCollector, NodesOutOfTheSceneFreeTheirSlotsButStayReported) {
	HelpersC::set_neighbour_size(1);
	IRef<Node> a = node_at({ 1, 0, 0 });
	IRef<Node> outside = node_at({ 0.5, 0, 0 }, false);
	EXPECT_FALSE(HelpersC::collect_neighbour(outside));
	EXPECT_TRUE(HelpersC::collect_neighbour(a));
	scene->remove_child(a);
	// Leaving the scene does not clear the slot; a is reported until another node takes its place.
	EXPECT_TRUE(HelpersC::is_neighbour(a));
	IRef<Node> far = node_at({ 50, 0, 0 });
	// The slot is free, so even a far node takes it.
	EXPECT_TRUE(HelpersC::collect_neighbour(far));
	EXPECT_FALSE(HelpersC::is_neighbour(a));
	// A deleted node's slot is free as well.
	scene->remove_child(far);
	// The node is out of the tree already, so this drops the test's last reference to it.
	far.clear();
	IRef<Node> next = node_at({ 80, 0, 0 });
	EXPECT_TRUE(HelpersC::collect_neighbour(next));
}

// Sizes are clamped to 0 to 64, and at size 0 nothing can be collected.
TEST_F(NeighbourCollector, SizesAreHeldWithinTheSlots) {
	HelpersC::set_neighbour_size(100);
	EXPECT_EQ(HelpersC::get_neighbour_size(), 64);
	HelpersC::set_neighbour_size(-3);
	EXPECT_EQ(HelpersC::get_neighbour_size(), 0);
	IRef<Node> a = node_at({ 1, 0, 0 });
	EXPECT_FALSE(HelpersC::collect_neighbour(a));
	EXPECT_FALSE(HelpersC::is_neighbour(a));
	// Slots past a smaller size keep their nodes until the size grows again.
	HelpersC::set_neighbour_size(2);
	IRef<Node> b = node_at({ 2, 0, 0 }), c = node_at({ 3, 0, 0 });
	EXPECT_TRUE(HelpersC::collect_neighbour(b));
	EXPECT_TRUE(HelpersC::collect_neighbour(c));
	HelpersC::set_neighbour_size(1);
	bool b_first = HelpersC::is_neighbour(b);
	// Just one slot is in view at size 1. Which of the two nodes sits there is left open; the test
	// asks that exactly one is reported.
	EXPECT_NE(b_first, HelpersC::is_neighbour(c));
	HelpersC::set_neighbour_size(2);
	EXPECT_TRUE(HelpersC::is_neighbour(b));
	EXPECT_TRUE(HelpersC::is_neighbour(c));
}

// A null node gets a large fixed value, so it compares as far away. The node here is neither
// collected nor in the scene: its offset (3, -4, 0.5) gives 9 + 16 + 0.25, and after the move the
// distance follows at once.
TEST_F(NeighbourCollector, TheSquaredDistanceIsMeasuredNow) {
	EXPECT_EQ(HelpersC::get_neighbour_squared_distance(IRef<Node>()), 9999999.0f);
	HelpersC::set_neighbour_collector_position(Vector3(1, 2, 3));
	IRef<Node> a = node_at({ 4, -2, 3.5 }, false);
	EXPECT_FLOAT_EQ(HelpersC::get_neighbour_squared_distance(a), 9 + 16 + 0.25f);
	a->set_global_matrix(translated(1, 2, 4));
	EXPECT_FLOAT_EQ(HelpersC::get_neighbour_squared_distance(a), 1.0f);
}

// Node walks -----------------------------------------------------------------

class Shown : public VisualNode {
public:
	// Has to be set before the node is drawn, since draw() writes through it; NodeWalks::shown()
	// does that.
	std::vector<std::string> *log = nullptr;
	void draw(const SpatialRenderData &p_data) override {
		// render_node passes no frustum planes and an identity inverse camera matrix. Indices 0,
		// 5, 10 and 15, the multiples of 5, are the diagonal.
		EXPECT_EQ(p_data.frustum_planes.size(), 0);
		for (int i = 0; i < 16; i++) {
			EXPECT_EQ(p_data.inv_camera_matrix.elements[i], (i % 5 == 0) ? 1.0f : 0.0f);
		}
		log->push_back(get_name().ascii().get_data());
	}
};

struct ProcessLog : public SignalTarget {
	std::string name;
	std::vector<std::string> *log = nullptr;
	void on_process(unsigned int p_flags, float p_time) {
		log->push_back(name + " " + std::to_string(p_flags) + " " + std::to_string(p_time));
	}
};

class NodeWalks : public Helpers {
protected:
	std::vector<std::string> log;
	// The signals keep the address of a listener, so each one is allocated on its own and stays
	// put when the vector grows.
	std::vector<std::unique_ptr<ProcessLog>> listeners;

	template <class T>
	IRef<T> add(const IRef<Node> &p_parent, const char *p_name) {
		IRef<T> n = iref_from_new<T>(memnew(T));
		n->set_name(p_name);
		if (p_parent) p_parent->add_child(n);
		return n;
	}
	IRef<Shown> shown(const IRef<Node> &p_parent, const char *p_name, bool p_visible = true) {
		IRef<Shown> n = add<Shown>(p_parent, p_name);
		n->log = &log;
		n->set_visible(p_visible);
		return n;
	}
	ProcessLog &listen(const IRef<Node> &p_node) {
		listeners.emplace_back(new ProcessLog);
		ProcessLog &l = *listeners.back();
		l.name = p_node->get_name().ascii().get_data();
		l.log = &log;
		p_node->process_signal.connect(Method2<unsigned int, float>(&l, &ProcessLog::on_process));
		return l;
	}
};

// The direct children are checked first, then their subtrees one after the other. This is not a
// search by depth: in the second case Y lies three levels down and Z two, yet Y wins because A's
// whole subtree comes before C's.
TEST_F(NodeWalks, ChildTypesAreSearchedAChildGenerationFirst) {
	struct Tree {
		const char *what;
		// parent index (-1: under the root), name, whether it is a dummy node
		std::vector<std::tuple<int, const char *, bool>> nodes;
		bool recursive;
		const char *want;
	} cases[] = {
		{ "children before the first child's subtree", { { -1, "A", false }, { 0, "M1", true }, { -1, "B", true } }, true, "B" },
		{ "the first subtree in child order", { { -1, "A", false }, { 0, "X", false }, { 1, "Y", true }, { -1, "C", false }, { 3, "Z", true } }, true, "Y" },
		{ "not recursive", { { -1, "A", false }, { 0, "M1", true } }, false, "" },
		{ "nothing of the type", { { -1, "A", false }, { 0, "B", false } }, true, "" },
		{ "the first child", { { -1, "D1", true }, { -1, "D2", true } }, false, "D1" },
	};
	for (const Tree &c : cases) {
		// The root is itself of the wanted type, so the cases that expect an empty name also prove
		// that the start node is not counted as a match.
		IRef<Node> root = add<DummyNode>(IRef<Node>(), "root");
		std::vector<IRef<Node>> made;
		for (const auto &n : c.nodes) {
			// A parent is looked up among the nodes already made, so a row may refer only to rows
			// before it.
			IRef<Node> parent = std::get<0>(n) < 0 ? root : made[std::get<0>(n)];
			made.push_back(std::get<2>(n) ? IRef<Node>(add<DummyNode>(parent, std::get<1>(n))) : add<Node>(parent, std::get<1>(n)));
		}
		IRef<Node> got = HelpersC::get_child_type(root, "DummyNode", c.recursive);
		EXPECT_EQ(got.is_null() ? std::string() : std::string(got->get_name().ascii().get_data()), std::string(c.want)) << c.what;
	}
	EXPECT_TRUE(HelpersC::get_child_type(IRef<Node>(), "Node").is_null());
}

TEST_F(NodeWalks, ProcessingReachesEveryNodeDepthFirstWithTheGivenFlags) {
	IRef<Node> root = add<Node>(IRef<Node>(), "root");
	IRef<Node> a = add<Node>(root, "a"), a1 = add<Node>(a, "a1"), b = add<Node>(root, "b"), b1 = add<Node>(b, "b1");
	for (const IRef<Node> &n : { root, a, a1, b, b1 }) {
		listen(n);
	}
	// Without a flags argument the walk passes 56. The second call starts at b, and its lines show
	// that the start node is processed itself and that a's branch is left alone.
	HelpersC::process_node(root, 0.5f);
	HelpersC::process_node(b, 0.25f, 16);
	std::vector<std::string> want = { "root 56 0.500000", "a 56 0.500000", "a1 56 0.500000", "b 56 0.500000", "b1 56 0.500000",
		"b 16 0.250000", "b1 16 0.250000" };
	EXPECT_EQ(log, want);
	log.clear();
	HelpersC::process_node(IRef<Node>(), 1.0f);
	EXPECT_TRUE(log.empty());
}

// A handler that takes its node's next sibling out while the walk is on it.
struct SiblingRemover : public SignalTarget {
	IRef<Node> parent, victim;
	void on_process(unsigned int, float) {
		// Acts on the first signal alone: once victim is cleared, later calls do nothing. The
		// handler's reference keeps the node alive while it is being removed.
		if (victim) {
			parent->remove_child(victim);
			victim.clear();
		}
	}
};

TEST_F(NodeWalks, ProcessingSurvivesHandlersThatRemoveNodes) {
	IRef<Node> root = add<Node>(IRef<Node>(), "root");
	IRef<Node> a = add<Node>(root, "a");
	IRef<Node> b = add<Node>(root, "b");
	IRef<Node> c = add<Node>(root, "c");
	listen(b);
	listen(c);
	SiblingRemover remover;
	remover.parent = root;
	remover.victim = b;
	a->process_signal.connect(Method2<unsigned int, float>(&remover, &SiblingRemover::on_process));
	// Drops the test's own reference, so that the removal inside the handler can delete the node
	// in the middle of the walk.
	b.clear();
	HelpersC::process_node(root, 1.0f, 8);
	// b left before the walk reached it; c moved into its place and is still reached.
	EXPECT_EQ(log, (std::vector<std::string>{ "c 8 1.000000" }));
	EXPECT_EQ(root->get_child_count(), 2);
}

// Being invisible stops a node from being drawn but not its children: v2 is missing from the log
// while v3 below it appears. The plain node draws nothing and still leads to v4, and starting at
// v2 itself follows the same rule.
TEST_F(NodeWalks, RenderingDrawsVisibleVisualNodesAndVisitsEveryChild) {
	IRef<Node> root = add<Node>(IRef<Node>(), "root");
	IRef<Shown> v1 = shown(root, "v1");
	IRef<Shown> v2 = shown(v1, "v2", false);
	shown(v2, "v3");
	IRef<Node> plain = add<Node>(root, "plain");
	shown(plain, "v4");
	HelpersC::render_node(root);
	EXPECT_EQ(log, (std::vector<std::string>{ "v1", "v3", "v4" }));
	log.clear();
	HelpersC::render_node(v2);
	EXPECT_EQ(log, (std::vector<std::string>{ "v3" }));
	log.clear();
	HelpersC::render_node(IRef<Node>());
	EXPECT_TRUE(log.empty());
}

TEST_F(NodeWalks, TheMapIsTheOneOfTheFirstMapRendererInTheScene) {
	EXPECT_TRUE(HelpersC::get_map().is_null()) << "no scene tree";
	IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
	loop->set_scene_tree(scene);
	IRef<Node> holder = add<Node>(scene, "holder");
	add<DummyNode>(scene, "dummy");
	EXPECT_TRUE(HelpersC::get_map().is_null()) << "no map renderer";
	// Declared outside the block because both renderers are given its address. They are taken out
	// of the tree and released before the block ends, so the data outlives them.
	Quorvel::MapData data;
	{
		IRef<Quorvel::Map> first = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 1, 2, 2)));
		IRef<Quorvel::Map> second = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 1, 2, 2)));
		IRef<Quorvel::MapRender> deep = iref_from_new<Quorvel::MapRender>(memnew(Quorvel::MapRender(first, &data)));
		IRef<Quorvel::MapRender> near = iref_from_new<Quorvel::MapRender>(memnew(Quorvel::MapRender(second, &data)));
		holder->add_child(deep);
		scene->add_child(near);
		// The scene's own children come before the holder's.
		EXPECT_TRUE(HelpersC::get_map() == second);
		// With the direct child gone, the search goes down into the holder and finds the deeper
		// renderer.
		scene->remove_child(near);
		EXPECT_TRUE(HelpersC::get_map() == first);
		holder->remove_child(deep);
	}
	loop->set_scene_tree(IRef<SceneNode>());
}

TEST_F(Helpers, IsDebugIsFalse) {
	EXPECT_FALSE(HelpersC::is_debug());
	// Nothing is checked about this call except that it returns.
	HelpersC::encrypt_db();
}

} // namespace
