// The rigid body: its mass and inertia rules, impulses, and its own integration steps against a model computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"

using physics_test::EmitCounter;
using physics_test::MomentsVolume;
using physics_test::PhysicsTest;
using test_support::ReportCapture;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// Keeps a raw pointer to the newest volume beside the reference that is handed out, so a test can
// read back what the body asked of it. Each call to with_moments overwrites the pointer, so checks
// on one body's volume must come before the next call.
class RigidBodyTest : public PhysicsTest {
protected:
	MomentsVolume *moments_volume = nullptr;
	IRef<Volume> with_moments(const Vector3 &p_moments) {
		moments_volume = memnew(MomentsVolume(p_moments));
		return iref_from_new<Volume>(moments_volume);
	}
};

TEST_F(RigidBodyTest, StartsWithItsDefaults) {
	IRef<Volume> v = sphere(1);
	RigidBody body(v);
	EXPECT_EQ(body.get_friction(), 1.0f);
	EXPECT_EQ(body.get_bounce(), 0.5f);
	EXPECT_EQ(body.get_linear_damp(), 0.1f);
	EXPECT_EQ(body.get_angular_damp(), 0.1f);
	EXPECT_TRUE(body.get_affected_by_gravity());
	EXPECT_TRUE(body.get_transform().is_identity());
	// Equality with the whole flag word, not a bit test, so an extra flag set by default would
	// fail too.
	EXPECT_EQ(body.get_flags(), (uint32_t)PhysicsBody::FLAG_DYNAMIC);
	EXPECT_EQ(body.get_volume(), v);
	EXPECT_FALSE(body.is_pure_collision());
	EXPECT_TRUE(body.can_freeze());
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
}

// The rules for a requested mass: stored mass, inverse mass, and the mass the volume is asked about.
TEST_F(RigidBodyTest, MassRules) {
	// The last column differs from the stored mass in the negative row: -5 is stored as 10000000
	// with inverse 0, yet the volume is still asked about -5. Zero becomes 0.000001 first, which
	// keeps the inverse finite at 1000000. The limit itself still has an inverse; one unit above
	// it has none. Floats hold whole numbers exactly up to 16777216, so 10000001 really is a
	// different value from the limit.
	struct Case {
		const char *name;
		float requested, mass, inv_mass, inertia_mass;
	} cases[] = {
		{ "zero", 0, 0.000001f, 1000000.0f, 0.000001f },
		{ "two", 2, 2, 0.5f, 2 },
		{ "at the limit", 10000000.0f, 10000000.0f, (float)(1.0 / 10000000.0), 10000000.0f },
		{ "above the limit", 10000001.0f, 10000001.0f, 0, 10000001.0f },
		{ "negative", -5, 10000000.0f, 0, -5 },
	};
	for (const Case &c : cases) {
		RigidBody built(with_moments(Vector3(1, 1, 1)), c.requested);
		EXPECT_EQ(built.get_mass(), c.mass) << c.name;
		EXPECT_EQ(built.get_inv_mass(), c.inv_mass) << c.name;
		EXPECT_EQ(moments_volume->asked_mass, c.inertia_mass) << c.name;

		// Starts from 3, a mass in none of the rows. Construction has already asked the volume
		// about 3, so the last check passes only if set_mass asks again with the new mass.
		RigidBody set(with_moments(Vector3(1, 1, 1)), 3);
		set.set_mass(c.requested);
		EXPECT_EQ(set.get_mass(), c.mass) << c.name;
		EXPECT_EQ(set.get_inv_mass(), c.inv_mass) << c.name;
		EXPECT_EQ(moments_volume->asked_mass, c.inertia_mass) << c.name;
	}
}

TEST_F(RigidBodyTest, NonFiniteMassIsRefused) {
	for (float bad : { NaN, INF, -INF }) {
		RigidBody body(sphere(1), 4);
		body.set_linear_velocity(Vector3(1, 0, 0));
		// Capturing begins after the body is built, so the single report can come only from
		// set_mass.
		ReportCapture capture;
		body.set_mass(bad);
		EXPECT_EQ(capture.single(), "Condition ' !std::isfinite(p_mass) ' failed.") << bad;
		EXPECT_EQ(body.get_mass(), 4.0f) << bad;
		EXPECT_EQ(body.get_inv_mass(), 0.25f) << bad;
		EXPECT_EQ(body.get_linear_velocity(), Vector3(1, 0, 0)) << bad;
		// The inertia must survive the refusal along with the mass: a ball of radius 1 and mass 4
		// has moments of 0.4 * 4 = 1.6, so the inverse stays 0.625.
		EXPECT_EQ(body.get_inv_inertia(), Vector3(1, 1, 1) * (float)(1.0 / (0.4 * 4))) << bad;

		// A constructor has no earlier mass to fall back on. The refused value therefore gives an
		// immovable body with inverse mass 0, and its inverse inertia must still be finite.
		ReportCapture built_capture;
		RigidBody built(with_moments(Vector3(2, 2, 2)), bad);
		EXPECT_EQ(built_capture.reports().size(), 1u) << bad;
		EXPECT_EQ(built.get_inv_mass(), 0.0f) << bad;
		EXPECT_TRUE(std::isfinite(built.get_inv_inertia().x)) << bad;
	}
}

TEST_F(RigidBodyTest, NonFiniteVelocitiesAreRefused) {
	RigidBody body(sphere(1));
	body.set_linear_velocity(Vector3(1, 2, 3));
	body.set_angular_velocity(Vector3(4, 5, 6));
	// One bad component on a different axis each time, with the other two finite, so a check that
	// looks at only one axis is caught.
	const Vector3 bad[] = { Vector3(NaN, 0, 0), Vector3(0, INF, 0), Vector3(0, 0, -INF) };
	for (const Vector3 &v : bad) {
		ReportCapture capture;
		body.set_linear_velocity(v);
		body.set_angular_velocity(v);
		EXPECT_EQ(capture.texts().size(), 2u);
		EXPECT_EQ(body.get_linear_velocity(), Vector3(1, 2, 3));
		EXPECT_EQ(body.get_angular_velocity(), Vector3(4, 5, 6));
	}
}

TEST_F(RigidBodyTest, NonFiniteImpulsesAreRefused) {
	RigidBody body(sphere(1), 1);
	body.set_linear_velocity(Vector3(1, 0, 0));
	// Used in pairs by index: a zero offset with an infinite impulse, then a NaN offset with a
	// finite impulse. In the second pair the linear part alone would be valid, so the unchanged
	// linear velocity shows that the impulse is refused as a whole and not half applied.
	const Vector3 offsets[] = { Vector3(), Vector3(NaN, 0, 0) };
	const Vector3 impulses[] = { Vector3(0, INF, 0), Vector3(0, 1, 0) };
	for (int i = 0; i < 2; i++) {
		ReportCapture capture;
		body.apply_impulse(offsets[i], impulses[i]);
		EXPECT_EQ(capture.reports().size(), 1u) << i;
		EXPECT_EQ(body.get_linear_velocity(), Vector3(1, 0, 0)) << i;
		EXPECT_EQ(body.get_angular_velocity(), Vector3()) << i;
	}
}

TEST_F(RigidBodyTest, InverseInertiaIsTheInverseOfEachMoment) {
	RigidBody body(with_moments(Vector3(2, 0, 8)), 1);
	// The middle moment is 0 and its inverse is taken as 0, not as infinity, which would spread
	// into later velocities.
	EXPECT_EQ(body.get_inv_inertia(), Vector3(0.5f, 0, 0.125f));
	// A ball's moments are 2/5 m r^2 about every axis.
	RigidBody ball(sphere(2), 5);
	// 0.4 * 5 * 2 * 2 = 8, so the inverse is 0.125.
	float expected = (float)(1.0 / (0.4 * 5 * 2 * 2));
	EXPECT_FLOAT_EQ(ball.get_inv_inertia().x, expected);
	EXPECT_FLOAT_EQ(ball.get_inv_inertia_tensor().get(0, 0), expected);
	EXPECT_FLOAT_EQ(ball.get_inv_inertia_tensor().get(1, 1), expected);
}

TEST_F(RigidBodyTest, ZeroMomentMeansImpulsesNeverTurnAboutThatAxis) {
	RigidBody body(with_moments(Vector3(1, 1, 0)), 1);
	// Offset along X, push along Y: a turn about Z, which has no inverse inertia.
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 1, 0));
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
	EXPECT_EQ(body.get_linear_velocity(), Vector3(0, 1, 0));
}

TEST_F(RigidBodyTest, WorldTensorFollowsTheRotationAtTheNextIntegration) {
	RigidBody body(with_moments(Vector3(1, 2, 4)), 1);
	Matrix4 turned;
	turned.rotate_z(M_PI / 2);
	body.set_transform(turned);
	EXPECT_EQ(body.get_transform(), turned);
	// set_transform leaves the world tensor as it was: the X entry is still 1, the inverse of the
	// local X moment.
	EXPECT_FLOAT_EQ(body.get_inv_inertia_tensor().get(0, 0), 1.0f);
	// The body has no velocity, so this step leaves the placement alone and only brings the tensor
	// up to date. A quarter turn about Z swaps the X and Y entries: (1, 0.5, 0.25) becomes (0.5,
	// 1, 0.25).
	body.integrate_velocities(0.01f);
	Matrix4 tensor = body.get_inv_inertia_tensor();
	EXPECT_NEAR(tensor.get(0, 0), 0.5f, 1e-6);
	EXPECT_NEAR(tensor.get(1, 1), 1.0f, 1e-6);
	EXPECT_NEAR(tensor.get(2, 2), 0.25f, 1e-6);
	EXPECT_EQ(tensor.get_translation(), Vector3());
}

TEST_F(RigidBodyTest, ImpulseMovesAndTurnsAsTheModelSays) {
	RigidBody body(with_moments(Vector3(2, 4, 5)), 2);
	// With these numbers r x J is (0, 7, 3.5), so the expected turn is (0, 1.75, 0.7), and the
	// linear velocity is (1.5, 0.5, -1). Unequal moments make a mix-up of axes visible.
	Vector3 offset(0.5f, -1, 2), impulse(3, 1, -2);
	body.apply_impulse(offset, impulse);
	EXPECT_EQ(body.get_linear_velocity(), impulse * 0.5f);
	// r x J, then scaled by the local inverse moments (the body is unrotated).
	double tx = (double)offset.y * impulse.z - (double)offset.z * impulse.y;
	double ty = (double)offset.z * impulse.x - (double)offset.x * impulse.z;
	double tz = (double)offset.x * impulse.y - (double)offset.y * impulse.x;
	Vector3 w = body.get_angular_velocity();
	EXPECT_NEAR(w.x, tx / 2, 1e-6);
	EXPECT_NEAR(w.y, ty / 4, 1e-6);
	EXPECT_NEAR(w.z, tz / 5, 1e-6);
}

TEST_F(RigidBodyTest, ImpulseOnAnImmovableBodyChangesNothing) {
	// A negative mass gives inverse mass 0. The push below acts off centre, with r x J = (0, 0,
	// 100), so the angular check has a real twist to resist.
	RigidBody body(sphere(1), -1);
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 100, 0));
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
}

// A model of the step: v += g dt, v *= max(1 - dt k, 0), then p += v dt; in double precision.
struct FallModel {
	double v[3], p[3], w[3];
	void step(const double g[3], double dt, double linear_damp, double angular_damp) {
		// The clamp at 0 keeps strong damping from reversing the motion: dt 0.1 with damping 25
		// would otherwise give a factor of -1.5.
		double lf = std::max(1 - dt * linear_damp, 0.0), af = std::max(1 - dt * angular_damp, 0.0);
		for (int i = 0; i < 3; i++) {
			// Gravity is added before damping, and the position then uses the new velocity. For
			// the first row, y velocity 2 becomes (2 - 0.16333) * 0.99833 = 1.83361, and height 10
			// becomes 10.03056. Another order would drift away from the body within the 120 steps.
			v[i] = (v[i] + g[i] * dt) * lf;
			w[i] *= af;
			p[i] += v[i] * dt;
		}
	}
};

TEST_F(RigidBodyTest, FallUnderGravityAndDampingFollowsTheModelStepByStep) {
	struct Case {
		const char *name;
		Vector3 gravity;
		bool in_world, affected;
		float dt, linear_damp, angular_damp;
	} cases[] = {
		{ "default gravity", Vector3(0, -9.8f, 0), true, true, 1.0f / 60, 0.1f, 0.1f },
		{ "sideways gravity, strong damping", Vector3(3, -1, 2), true, true, 0.02f, 2.0f, 0.5f },
		{ "no world: damping only", Vector3(), false, true, 0.05f, 0.1f, 0.1f },
		{ "not affected by gravity", Vector3(), true, false, 0.05f, 0.3f, 0.1f },
	};
	for (const Case &c : cases) {
		Physics world;
		// Where no gravity should reach the body, the world still gets -9.8 while the model keeps
		// zero, so a body that wrongly picked it up would leave the model at once.
		world.get_world_settings()->set_gravity(c.in_world && c.affected ? c.gravity : Vector3(0, -9.8f, 0));
		RigidBody body(sphere(0.5f), 3);
		body.set_linear_damp(c.linear_damp);
		body.set_angular_damp(c.angular_damp);
		body.set_affected_by_gravity(c.affected);
		body.set_transform(physics_test::translated(1, 10, -2));
		body.set_linear_velocity(Vector3(0.5f, 2, 0));
		body.set_angular_velocity(Vector3(0, 0, 0));
		if (c.in_world) {
			world.register_body(&body);
		}
		double g[3] = { c.gravity.x, c.gravity.y, c.gravity.z };
		FallModel model = { { 0.5, 2, 0 }, { 1, 10, -2 }, { 0, 0, 0 } };
		EmitCounter counter;
		body.transform_changed.connect(Method(&counter, &EmitCounter::on_emit));
		// Forces first, then velocities, as in the model. The ASSERT checks end the test at the
		// first step that differs, since later steps would only repeat the same error.
		for (int n = 1; n <= 120; n++) {
			body.integrate_forces(c.dt);
			body.integrate_velocities(c.dt);
			model.step(g, c.dt, c.linear_damp, c.angular_damp);
			Vector3 v = body.get_linear_velocity(), p = body.get_transform().get_translation();
			ASSERT_NEAR(v.x, model.v[0], 1e-4) << c.name << " step " << n;
			ASSERT_NEAR(v.y, model.v[1], 1e-4) << c.name << " step " << n;
			ASSERT_NEAR(v.z, model.v[2], 1e-4) << c.name << " step " << n;
			ASSERT_NEAR(p.x, model.p[0], 1e-4) << c.name << " step " << n;
			ASSERT_NEAR(p.y, model.p[1], 1e-4) << c.name << " step " << n;
			ASSERT_NEAR(p.z, model.p[2], 1e-4) << c.name << " step " << n;
		}
		// One emission for each full step, not one for each of the two calls.
		EXPECT_EQ(counter.count, 120) << c.name;
	}
}

TEST_F(RigidBodyTest, ImmovableBodyGainsNoGravity) {
	Physics world;
	// Above the mass limit, so the inverse mass is 0. Gravity is an acceleration with no mass in
	// it, so being heavy alone would not keep the body still.
	RigidBody body(sphere(1), 20000000.0f);
	world.register_body(&body);
	body.integrate_forces(0.1f);
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
}

TEST_F(RigidBodyTest, DampingOfOneOverDtOrMoreStopsTheBodyInOneStep) {
	// With dt 0.1 the first value brings the factor to exactly the edge, 1 - 1 = 0, and the second
	// goes past it, where an unclamped factor would turn (5, 5, 5) into (-7.5, -7.5, -7.5).
	for (float damp : { 10.0f, 25.0f }) {
		RigidBody body(sphere(1), 1);
		body.set_affected_by_gravity(false);
		body.set_linear_damp(damp);
		body.set_angular_damp(damp);
		body.set_linear_velocity(Vector3(5, 5, 5));
		body.set_angular_velocity(Vector3(1, 2, 3));
		// Damping belongs to this half of the step: both velocities are gone without a call to
		// integrate_velocities.
		body.integrate_forces(0.1f);
		EXPECT_EQ(body.get_linear_velocity(), Vector3()) << damp;
		EXPECT_EQ(body.get_angular_velocity(), Vector3()) << damp;
	}
}

TEST_F(RigidBodyTest, AngularVelocityTurnsThePlacementInWorldAxes) {
	RigidBody body(sphere(1), 1);
	Matrix4 start;
	// The tilt about X separates the body's own Z axis from the world's, so a turn made in local
	// axes would give a different result.
	start.rotate_x(0.3f);
	start.set_translation(Vector3(1, 2, 3));
	body.set_transform(start);
	const double rate = 2.0, dt = 0.1;
	body.set_angular_velocity(Vector3(0, 0, (float)rate));
	body.integrate_velocities((float)dt);
	// The new axes are the old ones turned about world Z by rate * dt.
	double a = rate * dt, c = std::cos(a), s = std::sin(a);
	Matrix4 m = body.get_transform();
	// Each column is one axis of the body. Column 0 starts as (1, 0, 0) and, after 0.2 radians,
	// should be about (0.98007, 0.19867, 0).
	for (int col = 0; col < 3; col++) {
		double x = start.get(col, 0), y = start.get(col, 1), z = start.get(col, 2);
		EXPECT_NEAR(m.get(col, 0), c * x - s * y, 1e-6) << "axis " << col;
		EXPECT_NEAR(m.get(col, 1), s * x + c * y, 1e-6) << "axis " << col;
		EXPECT_NEAR(m.get(col, 2), z, 1e-6) << "axis " << col;
	}
	EXPECT_EQ(m.get_translation(), Vector3(1, 2, 3));
}

TEST_F(RigidBodyTest, SetTransformEmitsNothing) {
	RigidBody body(sphere(1), 1);
	EmitCounter counter;
	body.transform_changed.connect(Method(&counter, &EmitCounter::on_emit));
	// Placing the body by hand is silent, unlike integrate_velocities, which emits the same
	// signal.
	body.set_transform(physics_test::translated(4, 5, 6));
	EXPECT_EQ(counter.count, 0);
	EXPECT_EQ(body.get_transform().get_translation(), Vector3(4, 5, 6));
}

TEST_F(RigidBodyTest, BoxFollowsThePlacement) {
	RigidBody body(sphere(2), 1);
	body.set_transform(physics_test::translated(1, 2, 3));
	Rect3 box = body.get_aabb();
	// The position is the lowest corner, centre minus radius: (1 - 2, 2 - 2, 3 - 2). The size is
	// the full width, twice the radius.
	EXPECT_EQ(box.pos, Vector3(-1, 0, 1));
	EXPECT_EQ(box.size, Vector3(4, 4, 4));
}

TEST_F(RigidBodyTest, OwnerIsHeldWeakly) {
	RigidBody body(sphere(1), 1);
	{
		// The sphere volume merely serves as an object to own the body. This scope holds the only
		// lasting reference, so the owner must read as null once it closes.
		IRef<IAPI> owner = iref_from_new<IAPI>(memnew(SphereVolume(1)));
		body.set_owner(owner);
		EXPECT_EQ(body.get_owner(), owner);
	}
	EXPECT_TRUE(body.get_owner().is_null());
}

TEST_F(RigidBodyTest, MissingVolumeIsReportedAndGivesAnEmptyBox) {
	ReportCapture capture;
	// Braces are needed here: with parentheses the line would declare a function instead of a
	// body.
	RigidBody body{ IRef<Volume>() };
	EXPECT_EQ(capture.texts().size(), 1u);
	EXPECT_EQ(body.get_inv_inertia(), Vector3());
	// Cleared so that the last count covers get_aabb alone, which reports the missing volume again
	// and still returns a box of zero size.
	capture.clear();
	Rect3 box = body.get_aabb();
	EXPECT_EQ(box.size, Vector3());
	EXPECT_EQ(capture.texts().size(), 1u);
}

} // namespace
