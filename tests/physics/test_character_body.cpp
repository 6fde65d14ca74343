// The character body: its state and answers, floor detection, and its walking, turning, jumping and hovering checked against a model stepped from the motion equations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "physics/character_body.h"
#include "physics/character_model.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "support/test_support.h"

using character_model::V;
using physics_test::EmitCounter;
using physics_test::PhysicsTest;
using physics_test::translated;

namespace {

const double PI = 3.14159265358979323846;

class CharacterBodyTest : public PhysicsTest {};

// A character alone in a world: floors are told to it by the test, through a
// ground body that is in no world and never moves.
struct Rig {
	// Declared before body, so it is destroyed after it: the world outlives the body registered in
	// it.
	Physics world;
	StaticBody ground;
	CharacterBody body;
	float dt;
	// The mass is 1, so an impulse and the velocity it gives have the same number. With freezing
	// off, a character at rest is still stepped by each process call.
	Rig(IRef<Volume> p_volume, float p_dt = 0.02f) :
			ground(p_volume), body(p_volume, 1), dt(p_dt) {
		ground.teleport(Matrix4());
		body.set_can_freeze(false);
		world.register_body(&body);
	}
	// The contact has to be told before process and counts for that one step only, so a test
	// standing on the floor passes true each time. The ground is in no world, so nothing stops the
	// fall: gravity adds to the downward velocity even on the floor.
	void step(bool p_floor) {
		if (p_floor) {
			body.notify_contact(ground, Vector3(), Vector3(0, -1, 0));
		}
		world.process(dt);
	}
};

// The angle between two directions across gravity.
double angle_between(const Vector3 &p_a, const Vector3 &p_b) {
	// Rounding can put the dot of two unit vectors just past 1 or -1, where acos gives NaN, hence
	// the clamp. Nothing is projected here: the caller removes any part along gravity first.
	double c = V(p_a).unit().dot(V(p_b).unit());
	return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
}

// Leaves out y, which takes in 0.196 of gravity per 0.02 step, so that only the walking speed is
// compared. It holds for gravity along Y.
double speed_across(const CharacterBody &p_body) {
	Vector3 v = p_body.get_linear_velocity();
	return std::sqrt((double)v.x * v.x + (double)v.z * v.z);
}

} // namespace

TEST_F(CharacterBodyTest, StartsStandingFacingMinusZAirborneWithItsDefaults) {
	CharacterBody body(sphere(0.5f));
	EXPECT_EQ(body.get_max_walk_velocity(), 0.0f);
	EXPECT_EQ(body.get_walk_accel(), 9.0f);
	EXPECT_EQ(body.get_walk_damp(), 14.0f);
	EXPECT_EQ(body.get_turn_speed(), 10.0f);
	EXPECT_EQ(body.get_walk_velocity(), 0.0f);
	EXPECT_EQ(body.get_target_dir(), Vector3(0, 0, -1));
	EXPECT_EQ(body.get_facing_vector(), Vector3(0, 0, -1));
	EXPECT_EQ(body.get_jump_impulse(), 10.0f);
	EXPECT_EQ(body.get_jump_damp(), 5.0f);
	EXPECT_EQ(body.get_gravity_factor(), 1.0f);
	EXPECT_FALSE(body.is_jump());
	EXPECT_FALSE(body.get_hover());
	EXPECT_FALSE(body.is_influence());
	EXPECT_FALSE(body.is_on_floor());
	EXPECT_FALSE(body.is_going_up());
	// Far beyond the tenth of a second that still counts as standing, so a new body is not on the
	// floor before its first contact.
	EXPECT_EQ(body.get_floor_time(), 1e10f);
	EXPECT_TRUE(body.get_transform().is_identity());
	EXPECT_EQ(body.get_friction(), 0.0f);
	EXPECT_EQ(body.get_bounce(), 0.0f);
	// A zero inverse inertia means that no impulse can make the character spin; its turning comes
	// from the facing alone.
	EXPECT_TRUE(body.get_inv_inertia_tensor().is_zero());
	EXPECT_EQ(body.get_flags(), (uint32_t)PhysicsBody::FLAG_DYNAMIC);
	EXPECT_TRUE(body.is_collidable());
	EXPECT_TRUE(body.can_freeze());
	EXPECT_FALSE(body.needs_collision_notify_even_if_peer_is_null());
	EXPECT_TRUE(body.must_avoid_penetration());
	EXPECT_FALSE(body.is_pure_collision());
	EXPECT_FALSE(body.has_kinetic_friction());
	EXPECT_TRUE(body.is_cb());
	EXPECT_TRUE(body.get_owner().is_null());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
}

TEST_F(CharacterBodyTest, MassFollowsTheRigidBodysRules) {
	// Zero is raised to 0.000001, which keeps the inverse finite at 1000000. A negative mass asks
	// for an immovable body: the mass becomes 10000000 and the inverse 0. The limit itself still
	// has a real inverse; only a mass above it gets 0 while keeping its own value.
	struct Case {
		const char *name;
		float requested, mass, inv_mass;
	} cases[] = {
		{ "zero", 0, 0.000001f, 1000000.0f },
		{ "ordinary", 2, 2, 0.5f },
		{ "negative", -3, 10000000.0f, 0 },
		{ "at the limit", 10000000.0f, 10000000.0f, (float)(1.0 / 10000000.0) },
		{ "beyond the limit", 20000000.0f, 20000000.0f, 0 },
	};
	for (const Case &c : cases) {
		CharacterBody body(sphere(1), c.requested);
		EXPECT_EQ(body.get_mass(), c.mass) << c.name;
		EXPECT_EQ(body.get_inv_mass(), c.inv_mass) << c.name;
		// The same rules are reached through the setter from another mass, and changing the mass
		// must leave the velocity as it is.
		CharacterBody later(sphere(1), 5);
		later.set_linear_velocity(Vector3(1, 2, 3));
		later.set_mass(c.requested);
		EXPECT_EQ(later.get_mass(), c.mass) << c.name;
		EXPECT_EQ(later.get_inv_mass(), c.inv_mass) << c.name;
		EXPECT_EQ(later.get_linear_velocity(), Vector3(1, 2, 3)) << c.name;
		EXPECT_TRUE(later.get_inv_inertia_tensor().is_zero()) << c.name;
	}
}

TEST_F(CharacterBodyTest, FlagsFreezingAndTheOwnOperations) {
	CharacterBody body(sphere(1));
	body.set_influence(true);
	// The whole flag word is compared: influence takes the place of the dynamic flag and is not
	// added to it.
	EXPECT_EQ(body.get_flags(), (uint32_t)PhysicsBody::FLAG_INFLUENCE);
	body.set_influence(false);
	EXPECT_EQ(body.get_flags(), (uint32_t)PhysicsBody::FLAG_DYNAMIC);
	body.set_collidable(false);
	EXPECT_FALSE(body.is_collidable());
	body.notify_friction_request(true);
	EXPECT_TRUE(body.get_friction_request());
	body.set_can_freeze(false);
	EXPECT_FALSE(body.can_freeze());
	// Follows from freezing being off; the defaults test has the opposite answer with freezing on.
	EXPECT_TRUE(body.needs_collision_notify_even_if_peer_is_null());
	body.freeze();
	EXPECT_FALSE(body.is_freezen());
}

TEST_F(CharacterBodyTest, SetTransformMovesButKeepsTheOrientation) {
	CharacterBody body(sphere(1));
	Matrix4 m;
	m.rotate_y(0.7f);
	m.set_translation(Vector3(1, 2, 3));
	body.set_transform(m);
	Matrix4 expected;
	expected.set_translation(Vector3(1, 2, 3));
	// The elements are compared exactly, so even a trace of the 0.7 rotation would fail.
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(body.get_transform().elements[i], expected.elements[i]) << "element " << i;
	}
	// A sphere of radius 1 at (1, 2, 3) has its lowest corner at (0, 1, 2), so the box has to move
	// along with the transform.
	EXPECT_EQ(body.get_aabb().pos, Vector3(0, 1, 2));
}

TEST_F(CharacterBodyTest, ImpulsesChangeOnlyTheLinearVelocity) {
	CharacterBody body(sphere(1), 4);
	// The velocity is the impulse over the mass: (0, 2, 8) / 4 = (0, 0.5, 2). The off-centre point
	// would spin a rigid body, but here it has no effect.
	body.apply_impulse(Vector3(3, 0, 0), Vector3(0, 2, 8));
	EXPECT_EQ(body.get_linear_velocity(), Vector3(0, 0.5f, 2));
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
	// A negative mass has an inverse of 0, so the impulse is multiplied away.
	CharacterBody heavy(sphere(1), -1);
	heavy.apply_impulse(Vector3(), Vector3(5, 5, 5));
	EXPECT_EQ(heavy.get_linear_velocity(), Vector3());
}

TEST_F(CharacterBodyTest, GravityOutsideAWorldIsThePlacementsDown) {
	CharacterBody body(sphere(1));
	EXPECT_EQ(body.get_gravity(), Vector3(0, -1, 0));
	// Turning is about the up axis, so the placement's down stays where it was.
	body.set_facing_vector(Vector3(1, 0, 0));
	EXPECT_EQ(body.get_gravity(), Vector3(0, -1, 0));
	Physics world;
	world.get_world_settings()->set_gravity(Vector3(0, 0, -3));
	world.register_body(&body);
	EXPECT_EQ(body.get_gravity(), Vector3(0, 0, -3));
	// Going up means moving against the current gravity. (0, 0, 1) opposes the world's (0, 0, -3),
	// but once the body is removed gravity is (0, -1, 0) again and the same velocity lies across
	// it.
	body.set_linear_velocity(Vector3(0, 0, 1));
	EXPECT_TRUE(body.is_going_up());
	world.remove_body(&body);
	EXPECT_FALSE(body.is_going_up());
}

// Contacts from bodies of chosen flags, masses and velocities, as the contact pairs pass them.
TEST_F(CharacterBodyTest, FloorDetection) {
	Physics world;
	CharacterBody body(sphere(0.5f));
	world.register_body(&body);

	// Only heavy bodies carry the character. A mass of -1 has inverse 0, 100000 has 0.00001 and
	// still carries, 50000 has 0.00002 and does not, though it counts as a floor all the same.
	RigidBody heavy_fast(sphere(1), -1), heavy_slow(sphere(1), -1), light(sphere(1), 50000), near_limit(sphere(1), 100000);
	heavy_fast.set_linear_velocity(Vector3(3, 1, 0));
	heavy_slow.set_linear_velocity(Vector3(0, 5, 1));
	light.set_linear_velocity(Vector3(7, 0, 0));
	near_limit.set_linear_velocity(Vector3(0, 0, 2));
	StaticBody detector(sphere(1));
	detector.set_collidable(false);

	struct Case {
		const char *name;
		const PhysicsBody *other;
		// Points from the character towards the other body, so a floor has a normal along gravity.
		// A dot of 0.8 with down is the last that counts as a floor.
		Vector3 normal;
		bool floor;
		// The part along gravity is dropped: heavy_slow moves at (0, 5, 1) and carries with (0, 0,
		// 1).
		Vector3 floor_velocity;
	} cases[] = {
		{ "straight down", &heavy_slow, Vector3(0, -2, 0), true, Vector3(0, 0, 1) },
		{ "at a dot of 0.8", &heavy_slow, Vector3(0.6f, -0.8f, 0), true, Vector3(0, 0, 1) },
		{ "at a dot of 0.79", &heavy_slow, Vector3(std::sqrt(1 - 0.79f * 0.79f), -0.79f, 0), false, Vector3() },
		{ "a wall", &heavy_slow, Vector3(1, 0, 0), false, Vector3() },
		{ "a light body", &light, Vector3(0, -1, 0), true, Vector3() },
		{ "inverse mass 0.00001", &near_limit, Vector3(0, -1, 0), true, Vector3(0, 0, 2) },
		{ "an influence body", &detector, Vector3(0, -1, 0), false, Vector3() },
	};
	for (const Case &c : cases) {
		// The contact and floor velocity of the case before must be gone, or its result would leak
		// into this one; the two asserts make sure of it.
		body.process_floor(0.01f);
		body.integrate_forces(0.01f);
		ASSERT_FALSE(body.has_floor_contact());
		ASSERT_EQ(body.get_floor_velocity(), Vector3());
		body.notify_contact(*c.other, Vector3(), c.normal);
		EXPECT_EQ(body.has_floor_contact(), c.floor) << c.name;
		EXPECT_EQ(body.get_floor_velocity(), c.floor_velocity) << c.name;
	}

	// Of several heavy floors the fastest across gravity carries the character,
	// while the point velocity is the last one's.
	body.integrate_forces(0.01f);
	// Across gravity the speeds are 3 and 1, so heavy_fast wins although heavy_slow is faster
	// overall, about 5.1 against 3.2. The point velocity keeps its vertical part.
	body.notify_contact(heavy_fast, Vector3(), Vector3(0, -1, 0));
	body.notify_contact(heavy_slow, Vector3(), Vector3(0, -1, 0));
	EXPECT_EQ(body.get_floor_velocity(), Vector3(3, 0, 0));
	EXPECT_EQ(body.get_floor_point_velocity(), Vector3(0, 5, 1));
}

TEST_F(CharacterBodyTest, OnTheFloorUpToATenthOfASecondAfterTheLastContact) {
	// With steps of 0.03 the floor time after three steps without contact is 0.09, still within a
	// tenth of a second; the fourth makes it 0.12.
	Rig rig(sphere(0.5f), 0.03f);
	rig.step(true);
	EXPECT_EQ(rig.body.get_floor_time(), 0.0f);
	EXPECT_TRUE(rig.body.is_on_floor());
	for (int i = 1; i <= 3; i++) {
		rig.step(false);
		EXPECT_TRUE(rig.body.is_on_floor()) << "after " << i << " steps";
	}
	rig.step(false);
	EXPECT_FALSE(rig.body.is_on_floor());
	rig.step(true);
	// Rising overrules the contact: the floor time is fresh, yet the character is no longer on the
	// floor.
	rig.body.set_jump(true);
	EXPECT_TRUE(rig.body.is_rising());
	EXPECT_FALSE(rig.body.is_on_floor());
}

TEST_F(CharacterBodyTest, FromRestTheFirstStepPushesAlongTheTarget) {
	// The gain is the walk acceleration times the step, 9 * 0.02 = 0.18, and a tenth of that in
	// the air. Across gravity the target (3, 7, 4) leaves (3, 0, 4), whose unit vector gives the
	// 0.6 and 0.8 below.
	struct Case {
		const char *name;
		bool floor;
		float speed;
	} cases[] = {
		{ "on the floor", true, 0.18f },
		{ "in the air", false, 0.018f },
	};
	for (const Case &c : cases) {
		Rig rig(sphere(0.5f));
		rig.body.set_walk_max_velocity(5);
		// Its part along gravity is ignored.
		rig.body.set_target_dir(Vector3(3, 7, 4));
		rig.step(c.floor);
		Vector3 v = rig.body.get_linear_velocity();
		EXPECT_NEAR(v.x, c.speed * 0.6f, 1e-6) << c.name;
		EXPECT_NEAR(v.z, c.speed * 0.8f, 1e-6) << c.name;
		EXPECT_NEAR(v.y, -9.8f * 0.02f, 1e-6) << c.name;
	}
}

TEST_F(CharacterBodyTest, AFasterCharacterSlowsByTheDampAndStopsAtTheWalkSpeed) {
	Rig rig(sphere(0.5f));
	rig.body.set_walk_max_velocity(5);
	rig.body.set_target_dir(Vector3(1, 0, 0));
	rig.body.set_linear_velocity(Vector3(8, 0, 0));
	double expected = 8;
	// The damp takes 14 * 0.02 = 0.28 per step. Ten steps bring 8 down to 5.2, the eleventh would
	// give 4.92 and is held at 5, and the last three show that the speed stays there.
	for (int i = 0; i < 14; i++) {
		expected = expected - 0.28 > 5 ? expected - 0.28 : 5;
		rig.step(true);
		EXPECT_NEAR(rig.body.get_linear_velocity().x, expected, 1e-4) << "step " << i;
	}
	EXPECT_NEAR(rig.body.get_linear_velocity().x, 5.0, 1e-6);
}

TEST_F(CharacterBodyTest, AStandingCharacterBrakesWithoutTurning) {
	// The top walk speed is left at its default of 0, which is what makes this a standing
	// character.
	Rig rig(sphere(0.5f));
	rig.body.set_target_dir(Vector3(0, 0, 1));
	rig.body.set_linear_velocity(Vector3(3, 0, 1));
	double speed = std::sqrt(10.0);
	// From about 3.162 the speed is 0.082 after eleven steps and 0 after the twelfth, so the run
	// also covers staying at rest.
	for (int i = 0; i < 20; i++) {
		rig.step(true);
		speed = speed > 0.28 ? speed - 0.28 : 0;
		Vector3 v = rig.body.get_linear_velocity();
		EXPECT_NEAR(speed_across(rig.body), speed, 1e-4) << "step " << i;
		// At rest the ratio would be 0 / 0. While moving it must stay 3, though the target points
		// along Z.
		if (speed > 0) {
			EXPECT_NEAR(v.x / v.z, 3.0, 1e-4) << "step " << i;
		}
	}
	EXPECT_EQ(speed_across(rig.body), 0.0);
}

TEST_F(CharacterBodyTest, AReversedWalkOnTheFloorLosesItsSpeedBeforeTurning) {
	Rig rig(sphere(0.5f));
	rig.body.set_walk_max_velocity(5);
	rig.body.set_target_dir(Vector3(-1, 0, 0));
	rig.body.set_linear_velocity(Vector3(5, 0, 0));
	rig.step(true);
	// 5 * 0.8 * 0.02, then turned by a fifth of the half turn, then sped up by 0.18.
	EXPECT_NEAR(speed_across(rig.body), 5 * 0.8 * 0.02 + 0.18, 1e-5);
	// The fall of this step is taken out first, because angle_between needs directions across
	// gravity. A fifth of the half turn is done, so 144 of 180 degrees remain.
	EXPECT_NEAR(angle_between(rig.body.get_linear_velocity() - Vector3(0, rig.body.get_linear_velocity().y, 0), Vector3(-1, 0, 0)), 0.8 * PI, 1e-4);

	// Not on the floor, the same reversal keeps its speed.
	Rig air(sphere(0.5f));
	air.body.set_walk_max_velocity(5);
	air.body.set_target_dir(Vector3(-1, 0, 0));
	air.body.set_linear_velocity(Vector3(5, 0, 0));
	air.step(false);
	// The speed already equals the top walk speed, so the step in the air adds nothing to it.
	EXPECT_NEAR(speed_across(air.body), 5.0, 1e-5);
}

TEST_F(CharacterBodyTest, TheFacingClosesAFifthOfTheAnglePerStepOnTheFloorAndAFiftiethInTheAir) {
	struct Case {
		const char *name;
		bool floor;
		// The share of the angle left after one step.
		double kept;
	} cases[] = {
		{ "on the floor", true, 0.8 },
		{ "in the air", false, 0.98 },
	};
	for (const Case &c : cases) {
		Rig rig(sphere(0.5f));
		rig.body.set_target_dir(Vector3(1, 0, 0));
		// From the default facing -Z to +X is a quarter turn. After five steps about 29.5 of the
		// 90 degrees are left on the floor and about 81.4 in the air. The walk speed is 0
		// throughout, so the facing turns while standing too.
		double angle = PI / 2;
		for (int i = 0; i < 5; i++) {
			rig.step(c.floor);
			angle *= c.kept;
			EXPECT_NEAR(angle_between(rig.body.get_facing_vector(), Vector3(1, 0, 0)), angle, 1e-4) << c.name << " step " << i;
			EXPECT_NEAR(rig.body.get_facing_vector().length(), 1.0, 1e-6) << c.name;
		}
		// The placement's Z axis follows the facing, its Y axis is up.
		Matrix4 m = rig.body.get_transform();
		Vector3 f = rig.body.get_facing_vector();
		// Elements 8 to 10 hold the Z axis, and element 5 is the y part of the Y axis.
		EXPECT_NEAR(m.elements[8], f.x, 1e-6) << c.name;
		EXPECT_NEAR(m.elements[10], f.z, 1e-6) << c.name;
		EXPECT_NEAR(m.elements[5], 1.0, 1e-6) << c.name;
	}
}

TEST_F(CharacterBodyTest, AnAngleBelowAThousandthOfARadianIsLeft) {
	CharacterBody body(sphere(1));
	// A direction 0.0009 radians off -Z, just under the limit; it must come back exactly equal,
	// not merely close.
	Vector3 v(std::sin(0.0009f), 0, -std::cos(0.0009f));
	Vector3 before = v;
	body.adjust_turn_velocity(v, Vector3(0, 0, -1), 0.02f, false);
	EXPECT_EQ(v, before);
	Vector3 w(std::sin(0.002f), 0, -std::cos(0.002f));
	body.adjust_turn_velocity(w, Vector3(0, 0, -1), 0.02f, false);
	EXPECT_NE(w, Vector3(std::sin(0.002f), 0, -std::cos(0.002f)));
}

TEST_F(CharacterBodyTest, AJumpFromTheFloorHeldAndReleased) {
	Rig rig(sphere(0.5f));
	rig.step(true);
	rig.body.set_jump(true);
	EXPECT_TRUE(rig.body.is_jump());
	EXPECT_TRUE(rig.body.is_rising());
	// The step before left a fall of -0.196. The jump replaces the velocity along up instead of
	// adding to it, so this is 10 and not 9.804.
	EXPECT_NEAR(rig.body.get_linear_velocity().y, 10.0, 1e-5);
	// Held: only the normal gravity.
	double v = 10;
	for (int i = 0; i < 10; i++) {
		rig.step(false);
		v -= 9.8 * 0.02;
		EXPECT_NEAR(rig.body.get_linear_velocity().y, v, 1e-4) << "step " << i;
	}
	// Released: three times gravity more until the rise ends.
	rig.body.set_jump(false);
	EXPECT_FALSE(rig.body.is_jump());
	int steps = 0;
	while (rig.body.is_rising()) {
		double before = v;
		rig.step(false);
		v -= 9.8 * 0.02;
		// Gravity goes first and the extra pull follows only if the velocity still points up. In
		// the eleventh step 0.2 falls to 0.004, so the extra pull still applies and ends the rise
		// at -0.584.
		if (v > 0) {
			v -= 3 * 9.8 * 0.02;
		}
		ASSERT_NEAR(rig.body.get_linear_velocity().y, v, 1e-4) << "step " << steps << " from " << before;
		// Keeps the loop from running forever if the rise never ends.
		ASSERT_LT(++steps, 100);
	}
	EXPECT_LE(v, 0);
	EXPECT_LE(rig.body.get_linear_velocity().y, 0.0f);
}

TEST_F(CharacterBodyTest, AJumpTakesTheFloorsSpeedAlongUp) {
	Physics world;
	CharacterBody body(sphere(0.5f), 2);
	body.set_can_freeze(false);
	world.register_body(&body);
	RigidBody lift(sphere(1), -1);
	lift.set_linear_velocity(Vector3(1, 3, 0));
	body.notify_contact(lift, Vector3(), Vector3(0, -1, 0));
	// The step makes the character stand on the lift; without it the jump would be refused for
	// lack of a floor.
	world.process(0.02f);
	// Set after the step, which would have changed it. The -7 must vanish in the jump, while x and
	// z must survive it.
	body.set_linear_velocity(Vector3(2, -7, 1));
	body.set_jump(true);
	// The lift's upward 3 plus the impulse over the mass, 10 * 0.5, gives 8.
	EXPECT_EQ(body.get_linear_velocity(), Vector3(2, 3 + 10 * 0.5f, 1));
}

TEST_F(CharacterBodyTest, JumpsAreRefusedWhileRisingOrOffTheFloorAndOutsideAWorld) {
	{
		Rig rig(sphere(0.5f));
		rig.step(true);
		rig.body.set_jump(true);
		// Letting go does not end the rise at once, so the next request still comes while rising.
		rig.body.set_jump(false);
		rig.body.set_jump(true);
		EXPECT_FALSE(rig.body.is_jump()) << "while rising";
	}
	struct Case {
		// Four steps off make 0.08 seconds and six make 0.12. Five would fall right on the limit
		// of 0.1, where rounding decides.
		int steps_off;
		bool allowed;
	} cases[] = { { 0, true }, { 4, true }, { 6, false } };
	for (const Case &c : cases) {
		Rig rig(sphere(0.5f));
		rig.step(true);
		for (int i = 0; i < c.steps_off; i++) {
			rig.step(false);
		}
		Vector3 before = rig.body.get_linear_velocity();
		rig.body.set_jump(true);
		EXPECT_EQ(rig.body.is_jump(), c.allowed) << c.steps_off << " steps off";
		EXPECT_EQ(rig.body.is_rising(), c.allowed) << c.steps_off << " steps off";
		if (!c.allowed) {
			EXPECT_EQ(rig.body.get_linear_velocity(), before);
		}
	}
	CharacterBody alone(sphere(0.5f));
	alone.set_jump(true);
	// Without a world there has been no floor contact, so an ordinary jump is refused. Hovering
	// needs no floor: the request is then held, but it does not start a rise.
	EXPECT_FALSE(alone.is_jump());
	alone.set_hover(true);
	alone.set_jump(true);
	EXPECT_TRUE(alone.is_jump());
	EXPECT_FALSE(alone.is_rising());
}

TEST_F(CharacterBodyTest, HoveringWithTheJumpHeld) {
	Rig rig(sphere(0.5f), 0.02f);
	rig.body.set_hover(true);
	rig.body.set_jump(true);
	rig.body.set_linear_velocity(Vector3(0, -20, 0));
	character_model::Character model;
	// The model copies the body's state, so this has to come after hover, jump and velocity are
	// set.
	model.take(rig.body);
	double top = -1e9;
	for (int i = 0; i < 200; i++) {
		model.forces(0.02, false);
		model.velocities(0.02);
		double before = rig.body.get_linear_velocity().y;
		rig.step(false);
		double v = rig.body.get_linear_velocity().y;
		ASSERT_NEAR(v, model.lv.y, 1e-3) << "step " << i;
		if (i == 0) {
			// Falling faster than 4: 40 percent off.
			EXPECT_NEAR(v, 0.6 * (before - 9.8 * 0.02), 1e-4);
		}
		if (i > 0) {
			top = std::max(top, v);
		}
	}
	// The rise levels off at the jump impulse plus 4, less a step of gravity.
	EXPECT_LE(top, 14 + 25 * 0.02);
	// Together the bounds keep the highest velocity between 13.804 and 14.5.
	EXPECT_GE(top, 14 - 9.8 * 0.02);
	// Looser than the velocity check, since small differences add up over 200 steps.
	EXPECT_NEAR(rig.body.get_position().y, model.pos.y, 1e-2);

	// Let go, the character falls freely.
	rig.body.set_jump(false);
	double v = rig.body.get_linear_velocity().y;
	rig.step(false);
	EXPECT_NEAR(rig.body.get_linear_velocity().y, v - 9.8 * 0.02, 1e-4);
}

TEST_F(CharacterBodyTest, SpeedIsCutToTheTopSpeedAfterTheMove) {
	Rig rig(sphere(0.5f));
	// Without gravity the whole velocity lies along Z, so its length is the walking speed alone.
	rig.body.set_gravity_factor(0);
	rig.body.set_linear_velocity(Vector3(0, 0, -50));
	// A walk limit above the current speed makes the step speed up by 0.18 to 50.18 instead of
	// braking. The move is then 50.18 * 0.02 = 1.0036, where a cut made first would have given
	// 0.68.
	rig.body.set_walk_max_velocity(60);
	rig.step(true);
	// Moved with the faster speed, then cut.
	EXPECT_NEAR(rig.body.get_position().z, -50.18 * 0.02, 1e-4);
	EXPECT_NEAR(rig.body.get_linear_velocity().length(), 34.0, 1e-4);
}

TEST_F(CharacterBodyTest, InInfluenceModeTheStepChangesNothing) {
	Rig rig(sphere(0.5f));
	rig.body.set_walk_max_velocity(5);
	rig.body.set_target_dir(Vector3(1, 0, 0));
	rig.body.set_linear_velocity(Vector3(1, 2, 3));
	rig.body.set_influence(true);
	EmitCounter counter;
	// Counts the moves announced to listeners: none in influence mode, and one for the single step
	// after it is switched off.
	rig.body.transform_changed.connect(Method(&counter, &EmitCounter::on_emit));
	for (int i = 0; i < 5; i++) {
		rig.step(true);
	}
	EXPECT_EQ(rig.body.get_linear_velocity(), Vector3(1, 2, 3));
	EXPECT_EQ(rig.body.get_facing_vector(), Vector3(0, 0, -1));
	EXPECT_TRUE(rig.body.get_transform().is_identity());
	EXPECT_EQ(counter.count, 0);
	rig.body.set_influence(false);
	rig.step(true);
	EXPECT_EQ(counter.count, 1);
}

TEST_F(CharacterBodyTest, SpinTurnsTheTargetAboutGravity) {
	Rig rig(sphere(0.5f));
	// Before any step gravity is the character's own down.
	rig.body.spin((float)(PI / 2));
	// A quarter turn about -Y takes -Z to +X.
	EXPECT_NEAR(rig.body.get_target_dir().x, 1, 1e-6);
	EXPECT_NEAR(rig.body.get_target_dir().z, 0, 1e-6);
	// After this step the gravity used is the world's, no longer the character's own down.
	rig.step(true);
	// The length is the root of 9 + 4, about 3.606. Folded into the plane the target is (0, 0,
	// -3.606), and the half turn takes it to +Z.
	rig.body.set_target_dir(Vector3(0, 3, -2));
	rig.body.spin((float)PI);
	// The vertical part is folded into the plane across gravity; the length is kept.
	Vector3 t = rig.body.get_target_dir();
	EXPECT_NEAR(t.y, 0, 1e-6);
	EXPECT_NEAR(t.z, std::sqrt(13.0), 1e-5);
}

TEST_F(CharacterBodyTest, FacingAlongGravityOrWithoutGravityKeepsAWholeFrame) {
	Rig rig(sphere(0.5f));
	rig.body.set_facing_vector(Vector3(1, 0, 0));
	Matrix4 before = rig.body.get_transform();
	// A direction along gravity has no part across it and a zero vector has no direction, so
	// neither can give a frame; both calls must leave the placement exactly as it was.
	rig.body.set_facing_vector(Vector3(0, -1, 0));
	rig.body.set_facing_vector(Vector3());
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(rig.body.get_transform().elements[i], before.elements[i]) << "element " << i;
	}
	rig.world.get_world_settings()->set_gravity(Vector3());
	// The top walk speed is 0, so the damp would brake the character; at 0 the velocity stays 1
	// and the move is 0.02.
	rig.body.set_walk_damp(0);
	rig.body.set_linear_velocity(Vector3(1, 0, 0));
	rig.step(false);
	Matrix4 m = rig.body.get_transform();
	// With no gravity there is no up to take from it, yet the axes must still come out with unit
	// length.
	EXPECT_NEAR(m.get_y().length(), 1.0, 1e-6);
	EXPECT_NEAR(m.elements[0] * m.elements[0] + m.elements[1] * m.elements[1] + m.elements[2] * m.elements[2], 1.0, 1e-6);
	EXPECT_NEAR(m.get_translation().x, 0.02, 1e-6);
}

TEST_F(CharacterBodyTest, ResetVelocityForgetsTheCarriedFloorVelocity) {
	Rig rig(sphere(0.5f));
	RigidBody belt(sphere(1), -1);
	belt.set_linear_velocity(Vector3(2, 0, 0));
	rig.body.notify_contact(belt, Vector3(), Vector3(0, -1, 0));
	rig.world.process(0.02f);
	EXPECT_EQ(rig.body.get_applied_floor_velocity(), Vector3(2, 0, 0));
	rig.body.reset_velocity();
	EXPECT_EQ(rig.body.get_applied_floor_velocity(), Vector3());
	rig.body.get_world_settings()->set_gravity(Vector3(0, -1e-7f, 0));
	// The ground stands still, so anything left of the belt's 2 would show up in x.
	rig.step(true);
	EXPECT_NEAR(rig.body.get_linear_velocity().x, 0, 1e-6);
}

TEST_F(CharacterBodyTest, ValuesThatAreNotFiniteAreRefused) {
	CharacterBody body(sphere(0.5f), 2);
	const float nan = std::nanf("");
	const float inf = INFINITY;
	// Each of the fifteen calls below has to report exactly once and leave its value alone, hence
	// the count of 15.
	test_support::ReportCapture capture;
	body.set_mass(nan);
	body.set_walk_max_velocity(inf);
	body.set_walk_accel(nan);
	body.set_walk_damp(nan);
	body.set_turn_speed(-inf);
	body.set_jump_accel_dump(nan);
	body.set_jump_impulse(nan);
	body.set_jump_damp(inf);
	body.set_gravity_factor(nan);
	body.set_target_dir(Vector3(nan, 0, 0));
	body.set_facing_vector(Vector3(0, inf, 0));
	body.spin(nan);
	body.set_linear_velocity(Vector3(0, 0, nan));
	body.apply_impulse(Vector3(), Vector3(inf, 0, 0));
	body.set_transform(translated(nan, 0, 0));
	EXPECT_EQ(capture.texts().size(), 15u);
	EXPECT_EQ(body.get_mass(), 2.0f);
	EXPECT_EQ(body.get_max_walk_velocity(), 0.0f);
	EXPECT_EQ(body.get_walk_accel(), 9.0f);
	EXPECT_EQ(body.get_turn_speed(), 10.0f);
	EXPECT_EQ(body.get_gravity_factor(), 1.0f);
	EXPECT_EQ(body.get_target_dir(), Vector3(0, 0, -1));
	EXPECT_EQ(body.get_facing_vector(), Vector3(0, 0, -1));
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_TRUE(body.get_transform().is_identity());
	// Any finite value is taken unchecked.
	body.set_walk_accel(-3);
	EXPECT_EQ(body.get_walk_accel(), -3.0f);
}

TEST_F(CharacterBodyTest, WithoutAVolumeTheBodyHasNoBox) {
	test_support::ReportCapture capture;
	// With parentheses instead of braces this line would declare a function. The capture comes
	// first so that reports made during construction are counted as well.
	CharacterBody body{ IRef<Volume>() };
	Rect3 box = body.get_aabb();
	EXPECT_EQ(box.size, Vector3());
	EXPECT_EQ(capture.texts().size(), 2u);
}

// A long run of changing requests and floors, compared step by step with the model.
TEST_F(CharacterBodyTest, ALongWalkFollowsTheModel) {
	const double dt = 0.015;
	Rig rig(sphere(0.5f), (float)dt);
	RigidBody belt(sphere(1), -1);
	character_model::Character model;
	model.take(rig.body);
	// A fixed seed makes every run ask for the same things, so a failing step can be repeated.
	uint32_t seed = 12345;
	auto next = [&seed]() {
		// Unsigned arithmetic wraps at 32 bits, which the generator relies on. The upper 24 bits
		// over 2 to the 24th give a number from 0 up to, but not including, 1.
		seed = seed * 1664525u + 1013904223u;
		return (seed >> 8) / 16777216.0;
	};
	for (int i = 0; i < 600; i++) {
		std::string what = "step " + std::to_string(i);
		if (i % 40 == 0) {
			double a = next() * 2 * PI;
			Vector3 t((float)std::cos(a), (float)(next() - 0.5), (float)std::sin(a));
			rig.body.set_target_dir(t);
			// Read back from the body, so that both sides walk towards the same stored value; what
			// setting and spinning do to the target is checked in the tests above.
			model.target = V(rig.body.get_target_dir());
		}
		if (i % 50 == 25) {
			float speed = (float)(next() * 8);
			rig.body.set_walk_max_velocity(speed);
			model.max_walk = speed;
		}
		if (i % 70 == 10) {
			float angle = (float)(next() - 0.5);
			rig.body.spin(angle);
			model.target = V(rig.body.get_target_dir());
		}
		// Of each hundred steps, 60 to 90 have no floor. That is 31 * 0.015 = 0.465 seconds, long
		// enough for the tenth of a second of grace to run out.
		bool floor = (i % 100) < 60 || (i % 100) > 90;
		V carried;
		if (floor) {
			Vector3 bv((float)(next() - 0.5), (float)(next() - 0.5), 0);
			belt.set_linear_velocity(bv);
			rig.body.notify_contact(belt, Vector3(), Vector3(0, -1, 0));
			// The carried velocity loses its part along gravity, while the point velocity, which a
			// jump draws on, keeps it.
			carried = V(bv.x, 0, bv.z);
			model.floor_point = V(bv);
		}
		// The last step with a floor, told of it just above. The release comes eleven steps later,
		// when 10 - 11 * 0.147 is about 8.4, so the stronger pull on a released rise is covered
		// too.
		if (i % 100 == 59) {
			rig.body.set_jump(true);
			model.set_jump(true);
		}
		if (i % 100 == 70) {
			rig.body.set_jump(false);
			model.set_jump(false);
		}
		// Requests and contacts must have reached both sides by now, since the model and the world
		// each take this same step before they are compared.
		model.forces(dt, floor, carried);
		model.velocities(dt);
		rig.world.process((float)dt);
		V v(rig.body.get_linear_velocity()), p(rig.body.get_position()), f(rig.body.get_facing_vector());
		ASSERT_NEAR(v.x, model.lv.x, 1e-3) << what;
		ASSERT_NEAR(v.y, model.lv.y, 1e-3) << what;
		ASSERT_NEAR(v.z, model.lv.z, 1e-3) << what;
		ASSERT_NEAR(p.x, model.pos.x, 2e-3) << what;
		ASSERT_NEAR(p.y, model.pos.y, 2e-3) << what;
		ASSERT_NEAR(p.z, model.pos.z, 2e-3) << what;
		ASSERT_NEAR(f.x, model.facing.x, 1e-3) << what;
		ASSERT_NEAR(f.z, model.facing.z, 1e-3) << what;
		ASSERT_NEAR(rig.body.get_walk_velocity(), model.walk_velocity, 1e-3) << what;
		ASSERT_EQ(rig.body.is_rising(), model.rising) << what;
		ASSERT_EQ(rig.body.is_jump(), model.jump) << what;
		ASSERT_EQ(rig.body.is_on_floor(), model.on_floor()) << what;
	}
}
