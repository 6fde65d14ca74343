// The script helpers against models computed here: the steering equations stepped in doubles,
// and a small scene of balls whose segment and overlap tests are solved in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "game3/helpers.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "scene/main/scene_main_loop.h"

namespace {

using physics_test::translated;

struct D3 {
	double x, y, z;
};
D3 d3(const Vector3 &p_v) { return { p_v.x, p_v.y, p_v.z }; }
D3 operator+(D3 a, D3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
D3 operator-(D3 a, D3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
D3 operator*(D3 a, double s) { return { a.x * s, a.y * s, a.z * s }; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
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
	D3 k = unit(p_axis);
	double c = std::cos(p_angle), s = std::sin(p_angle);
	auto rot = [&](D3 v) { return v * c + cross(k, v) * s + k * (dot(k, v) * (1 - c)); };
	D3 cols[3] = { rot({ 1, 0, 0 }), rot({ 0, 1, 0 }), rot({ 0, 0, 1 }) };
	Matrix4 m;
	m.load_translate(p_at.x, p_at.y, p_at.z);
	for (int i = 0; i < 3; i++) {
		m.elements[i * 4 + 0] = cols[i].x;
		m.elements[i * 4 + 1] = cols[i].y;
		m.elements[i * 4 + 2] = cols[i].z;
	}
	return m;
}

class Helpers : public physics_test::PhysicsTest {
protected:
	std::unique_ptr<SceneMainLoop> loop;
	std::vector<std::unique_ptr<RigidBody>> bodies;
	std::vector<std::pair<D3, double>> balls;

	void SetUp() override {
		PhysicsTest::SetUp();
		loop.reset(new SceneMainLoop);
	}
	void TearDown() override {
		for (auto &b : bodies) {
			physics()->remove_body(b.get());
		}
		bodies.clear();
		loop.reset();
		PhysicsTest::TearDown();
	}
	Physics *physics() { return loop->get_physics(); }
	RigidBody &body(D3 p_at, double p_radius = 0.5) {
		bodies.emplace_back(new RigidBody(sphere((float)p_radius), 1));
		bodies.back()->set_transform(translated(p_at.x, p_at.y, p_at.z));
		return *bodies.back();
	}
	// An obstacle of the scene: registered with the world and remembered for the closed-form tests.
	void ball(D3 p_at, double p_radius) {
		RigidBody &b = body(p_at, p_radius);
		physics()->register_body(&b);
		balls.push_back({ p_at, p_radius });
	}
	bool segment_hits_a_ball(D3 p_from, D3 p_to) const {
		for (const auto &b : balls) {
			D3 d = p_to - p_from, f = p_from - b.first;
			double a = dot(d, d), bb = 2 * dot(f, d), c = dot(f, f) - b.second * b.second;
			if (c <= 0) return true;
			double disc = bb * bb - 4 * a * c;
			if (a == 0 || disc < 0) continue;
			double t = (-bb - std::sqrt(disc)) / (2 * a);
			if (t >= 0 && t <= 1) return true;
		}
		return false;
	}
	bool ball_overlaps(D3 p_at, double p_radius) const {
		for (const auto &b : balls) {
			D3 d = p_at - b.first;
			if (std::sqrt(dot(d, d)) < p_radius + b.second) return true;
		}
		return false;
	}
};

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
	for (double amount : { 2.5, 1.0, 0.25, 0.0, -0.5 }) {
		b.set_linear_velocity(Vector3(2, -4, 8));
		HelpersC::rigidbody_remove_linear_velocity(b, (float)amount);
		expect_near(b.get_linear_velocity(), D3{ 2, -4, 8 } * (1 - std::min(amount, 1.0)), 1e-5, "linear");
	}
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
	D3 d = p_target - d3(p_m.get_translation());
	if (p_vertical != 1.0) d = d - p_up * (dot(d, p_up) * (1.0 - p_vertical));
	D3 x = unit(cross(p_up, d));
	D3 wanted[3] = { x, unit(cross(d, cross(p_up, d))), unit(d) };
	D3 current[3] = { d3(p_m.get_x()), d3(p_m.get_y()), d3(p_m.get_z()) };
	D3 t{ 0, 0, 0 };
	for (int i = 0; i < 3; i++) {
		if (p_gains[i] == 0) continue;
		double c = std::max(0.0, dot(wanted[i], current[i]));
		t = t + unit(cross(current[i], wanted[i])) * ((c > 0 ? 1.0 - c : 1.0) * p_gains[i]);
	}
	return p_spin + (t - p_spin) * std::min(p_blend, 1.0);
}

TEST_F(Helpers, LookingAtFollowsTheTurningRule) {
	std::mt19937 rng(31);
	std::uniform_real_distribution<double> u(-1, 1);
	RigidBody &b = body({ 0, 0, 0 });
	const D3 up{ 0, 1, 0 };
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
	HelpersC::rigidbody_look_at(b, Vector3(1, 2, 10));
	expect_near(b.get_angular_velocity(), { 0, 0, 0 }, 1e-6, "aligned");
}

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
		if (ball_overlaps(from, 0.45) || ball_overlaps(from, 0.35)) {
			continue; // too close to an edge to be told apart in single precision
		}
		probe.set_transform(translated(from.x, from.y, from.z));
		bool blocked = segment_hits_a_ball(from, to);
		hits += blocked;
		EXPECT_EQ(HelpersC::rigidbody_can_see_point(probe, Vector3(to.x, to.y, to.z)), !blocked) << i;
		EXPECT_TRUE(HelpersC::rigidbody_can_see_point(probe, Vector3(to.x, to.y, to.z), 0, -1, 1, 0, 0));

		D3 dir = unit(to - from);
		double distance = std::fmod(std::fabs(u(rng)), 3.0);
		D3 moved = from + dir * distance;
		bool near_edge = ball_overlaps(moved, 0.45) != ball_overlaps(moved, 0.35);
		if (!near_edge) {
			bool over = ball_overlaps(moved, 0.4);
			overlaps += over;
			EXPECT_EQ(HelpersC::rigidbody_intersect_volume(probe, (float)distance, Vector3(dir.x, dir.y, dir.z)), over) << i;
		}
	}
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
	ball({ 2.0 * std::cos(0.3), 0, -2.0 * std::sin(0.3) }, 0.4);
	RigidBody &b = body({ 0, 0, 0 }, 0.3);
	Vector3 target, direction;
	float t = HelpersC::crow_advance_time(0, Vector3(), b, target, direction);

	float want = 0;
	for (int n = 0; n < 20; n++) {
		D3 p{ radius * std::cos(want), height + 0.0, -radius * std::sin(want) };
		D3 dir = unit(p);
		if (!segment_hits_a_ball({ 0, 0, 0 }, p) && !ball_overlaps(dir * reach, 0.3)) {
			break;
		}
		want = (float)((double)want + 0.06);
	}
	EXPECT_GT(want, 0.3f);
	EXPECT_FLOAT_EQ(t, want);
	expect_near(target, { radius * std::cos(want), 0, -radius * std::sin(want) }, 1e-4, "target");
	expect_near(direction, unit(d3(target)), 1e-5, "direction");
}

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

TEST_F(Helpers, TheOverlapSeparationSkipsTheQueriedVolume) {
	ball({ 0, 0, 0 }, 1.0);
	RigidBody &mine = *bodies.back();
	EXPECT_TRUE(HelpersC::intersect_volume_and_fetch_separation(mine.get_volume(), translated(0.5, 0, 0)).is_zero());
	IRef<Volume> other = sphere(1.0f);
	EXPECT_GT(HelpersC::intersect_volume_and_fetch_separation(other, translated(0.5, 0, 0)).squared_length(), 0.0f);
	EXPECT_TRUE(HelpersC::intersect_volume_and_fetch_separation(other, translated(5, 0, 0)).is_zero());
	EXPECT_TRUE(HelpersC::intersect_volume_and_fetch_separation(IRef<Volume>(), translated(0, 0, 0)).is_zero());
}

} // namespace
