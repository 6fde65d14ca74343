// The static body: requested moves carried out in the next step with the velocities they imply, teleports, flags.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/physics_test_helpers.h"
#include "physics/static_body.h"

using physics_test::EmitCounter;
using physics_test::PhysicsTest;

namespace {

// Adds nothing of its own; the name groups the cases below over the shared physics fixture. Most
// of them begin with teleport(Matrix4()), because a new body already has a move pending, and that
// move would otherwise mix with the one under test.
class StaticBodyTest : public PhysicsTest {};

// What the world does to a static body in one step, in its order.
void run_step(StaticBody &p_body, float p_dt) {
	if (!p_body.can_process()) {
		return;
	}
	// This has to come before integrate_velocities(): it hands the body the step's dt, from which
	// the implied velocity is worked out, while the placement itself changes in the later call.
	p_body.integrate_changes(p_dt);
	p_body.update_freeze(p_dt);
	if (!p_body.is_freezen()) {
		p_body.integrate_forces(p_dt);
	}
	// Asked again instead of reusing the answer above, so that a change made by integrate_forces()
	// counts.
	if (!p_body.is_freezen()) {
		p_body.integrate_velocities(p_dt);
	}
}

TEST_F(StaticBodyTest, StartsMovingTowardsTheIdentityWithItsDefaults) {
	StaticBody body(sphere(1));
	EXPECT_TRUE(body.can_process());
	EXPECT_TRUE(body.is_move_pending());
	EXPECT_TRUE(body.get_transform().is_identity());
	EXPECT_EQ(body.get_friction(), 1.0f);
	EXPECT_EQ(body.get_bounce(), 0.0f);
	EXPECT_EQ(body.get_mass(), 0.0f);
	EXPECT_EQ(body.get_inv_mass(), 0.0f);
	EXPECT_TRUE(body.get_inv_inertia_tensor().is_zero());
	EXPECT_EQ(body.get_flags(), (uint32_t)PhysicsBody::FLAG_STATIC);
	EXPECT_FALSE(body.can_freeze());
	EXPECT_FALSE(body.is_pure_collision());
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	// One step carries out the initial move, and with nothing pending afterwards the body drops
	// out of processing.
	run_step(body, 0.02f);
	EXPECT_FALSE(body.can_process());
}

TEST_F(StaticBodyTest, FlagsFollowCollidableAndExtraBits) {
	StaticBody body(sphere(1));
	body.set_extra_flags(0x100);
	// The static flag is the bit 0x1, so together with the extra bit 0x100 the answer is 0x101.
	EXPECT_EQ(body.get_flags(), 0x101u);
	body.set_collidable(false);
	EXPECT_FALSE(body.is_collidable());
	// Switching collision off replaces the static bit 0x1 with 0x8, while the extra bit 0x100
	// stays.
	EXPECT_EQ(body.get_flags(), 0x108u);
}

TEST_F(StaticBodyTest, MoveReportsItsVelocityDuringItsStepOnly) {
	StaticBody body(sphere(1));
	body.teleport(Matrix4());
	body.set_transform(physics_test::translated(1, 0, 0));
	// No step has run yet: nothing to derive a velocity from.
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	body.integrate_changes(0.02f);
	Vector3 v = body.get_linear_velocity();
	// One unit in 0.02 s is 50 units per second. The tolerance is there because 0.02f is not
	// exactly 0.02.
	EXPECT_NEAR(v.x, 1 / 0.02, 1e-3);
	EXPECT_EQ(v.y, 0.0f);
	EXPECT_EQ(v.z, 0.0f);
	EXPECT_TRUE(body.get_transform().is_identity());
	// Finishing the move sets the placement and ends the velocity at once, so a body that has
	// arrived doesn't go on pushing what it touches.
	body.integrate_velocities(0.02f);
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_transform().get_translation(), Vector3(1, 0, 0));
	EXPECT_FALSE(body.can_process());
}

// Each turned axis adds its own angle / dt: about Z, X and Y each give theta / dt.
TEST_F(StaticBodyTest, RotationReportsTheSumOfTheAxesTurns) {
	struct Case {
		const char *name;
		double theta, expected;
	} cases[] = {
		{ "quarter turn", M_PI / 4, 2 * (M_PI / 4) / 0.05 },
		{ "small turn", 0.3, 2 * 0.3 / 0.05 },
		{ "half turn: reversed axes give nothing", M_PI, 0 },
		{ "below the cosine limit", 0.004, 0 },
	};
	for (const Case &c : cases) {
		StaticBody body(sphere(1));
		body.teleport(Matrix4());
		// Nothing is pending here; the call just gives the body a step length of 0.05, which
		// get_angular_velocity() divides by once a turn is requested.
		body.integrate_changes(0.05f);
		Matrix4 turned;
		turned.rotate_z((float)c.theta);
		body.set_transform(turned);
		Vector3 w = body.get_angular_velocity();
		EXPECT_NEAR(w.x, 0, 1e-4) << c.name;
		EXPECT_NEAR(w.y, 0, 1e-4) << c.name;
		// For the small turn X and Y each add 0.3 / 0.05 = 6 and the unmoved Z adds nothing, which
		// makes 12. Reversed axes have no single axis to turn about, and cos(0.004), about
		// 0.999992, already counts as unturned.
		EXPECT_NEAR(w.z, c.expected, 1e-3) << c.name;
	}
}

TEST_F(StaticBodyTest, AngularVelocityOfTwoDirections) {
	double dt = 0.5;
	// The lengths 2 and 3 differ from one to show that direction alone matters: a quarter turn of
	// 1.5708 in 0.5 s gives 3.1416.
	Vector3 w = StaticBody::compute_angular_velocity(Vector3(2, 0, 0), Vector3(0, 0, 3), (float)dt);
	// X turned onto Z: a quarter turn about -Y.
	EXPECT_NEAR(w.y, -(M_PI / 2) / dt, 1e-5);
	EXPECT_NEAR(w.x, 0, 1e-6);
	EXPECT_NEAR(w.z, 0, 1e-6);
	// Opposite directions define no axis, so the result has to be zero and not a NaN from
	// normalising a zero vector.
	EXPECT_EQ(StaticBody::compute_angular_velocity(Vector3(1, 0, 0), Vector3(-1, 0, 0), 0.1f), Vector3());
}

TEST_F(StaticBodyTest, LastRequestWinsAndTeleportDropsAPendingMove) {
	StaticBody body(sphere(1));
	body.teleport(Matrix4());
	body.set_transform(physics_test::translated(1, 0, 0));
	body.set_transform(physics_test::translated(0, 2, 0));
	run_step(body, 0.1f);
	// The second request replaces the first; if they added up, x would be 1 here.
	EXPECT_EQ(body.get_transform().get_translation(), Vector3(0, 2, 0));

	body.set_transform(physics_test::translated(5, 5, 5));
	body.teleport(physics_test::translated(-1, 0, 0));
	EXPECT_FALSE(body.can_process());
	// run_step() returns at can_process(), so the dropped request for (5, 5, 5) has no later
	// effect.
	run_step(body, 0.1f);
	EXPECT_EQ(body.get_transform().get_translation(), Vector3(-1, 0, 0));

	body.set_transform(physics_test::translated(-1, 3, 0));
	body.integrate_changes(0.1f);
	// The velocity is measured from the teleported placement: y goes from 0 to 3 in 0.1 s, hence
	// 30.
	EXPECT_NEAR(body.get_linear_velocity().y, 30, 1e-4);
	body.integrate_velocities(0.1f);
	EXPECT_EQ(body.get_transform().get_translation(), Vector3(-1, 3, 0));
}

TEST_F(StaticBodyTest, TransformAndBoxKeepTheOldPlacementUntilTheStep) {
	StaticBody body(sphere(1));
	body.teleport(Matrix4());
	body.set_transform(physics_test::translated(10, 0, 0));
	EXPECT_TRUE(body.get_transform().is_identity());
	EXPECT_EQ(body.get_aabb().pos, Vector3(-1, -1, -1));
	run_step(body, 0.1f);
	// The box position is its lowest corner, so a sphere of radius 1 centred at x = 10 begins at
	// 9.
	EXPECT_EQ(body.get_aabb().pos, Vector3(9, -1, -1));
}

TEST_F(StaticBodyTest, EmitsWhenMovedOrTeleportedOnly) {
	StaticBody body(sphere(1));
	EmitCounter counter;
	body.transform_changed.connect(Method(&counter, &EmitCounter::on_emit));
	body.set_transform(physics_test::translated(1, 0, 0));
	EXPECT_EQ(counter.count, 0);
	run_step(body, 0.1f);
	EXPECT_EQ(counter.count, 1);
	// With no move pending this does nothing and must not emit a second time.
	body.integrate_velocities(0.1f);
	EXPECT_EQ(counter.count, 1);
	body.teleport(Matrix4());
	EXPECT_EQ(counter.count, 2);
}

TEST_F(StaticBodyTest, ImpulsesAndVelocitySettersLeaveItAlone) {
	StaticBody body(sphere(1));
	body.teleport(physics_test::translated(1, 2, 3));
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 10, 0));
	body.set_linear_velocity(Vector3(1, 1, 1));
	body.set_angular_velocity(Vector3(1, 1, 1));
	body.reset_velocity();
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
	EXPECT_EQ(body.get_transform().get_translation(), Vector3(1, 2, 3));
}

TEST_F(StaticBodyTest, FrictionBounceAndOwner) {
	StaticBody body(sphere(1));
	body.set_friction(0.25f);
	body.set_bounce(0.75f);
	EXPECT_EQ(body.get_friction(), 0.25f);
	EXPECT_EQ(body.get_bounce(), 0.75f);
	// An owner is held as a plain IAPI reference, so a sphere volume will do as one.
	IRef<IAPI> owner = iref_from_new<IAPI>(memnew(SphereVolume(1)));
	body.set_owner(owner);
	EXPECT_EQ(body.get_owner(), owner);
	body.set_owner(IRef<IAPI>());
	EXPECT_TRUE(body.get_owner().is_null());
}

} // namespace
