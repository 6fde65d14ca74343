// The body interface: its defaults, the freezing of resting bodies, the creation serial and the world it is registered with.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "physics/physics_test_helpers.h"

using physics_test::PhysicsTest;
using test_support::ReportCapture;

namespace {

// A rigid body whose volume can be taken away, and which can say it is a pure-collision body.
class ProbeBody : public RigidBody {
public:
	// The three switches are plain fields read at each call, so a test can change the body's
	// answers after construction. Their defaults make it act as an ordinary body of mass 1.
	bool pure = false;
	bool no_volume = false;
	bool freezable = true;
	bool is_pure_collision() const override { return pure; }
	// An empty reference stands for a missing volume; the real volume stays in the base class, so
	// clearing the switch brings it back.
	IRef<Volume> get_volume() const override { return no_volume ? IRef<Volume>() : RigidBody::get_volume(); }
	bool can_freeze() const override { return freezable; }
	explicit ProbeBody(IRef<Volume> p_volume) :
			RigidBody(p_volume, 1.0f) {}
};

class PhysicsBodyTest : public PhysicsTest {};

TEST_F(PhysicsBodyTest, StartsAwakeWithNoUserDataAndNoWorld) {
	RigidBody body(sphere(1));
	EXPECT_FALSE(body.is_freezen());
	EXPECT_EQ(body.get_idle_time(), 0.0f);
	EXPECT_EQ(body.get_freeze_time(), 0.0f);
	EXPECT_EQ(body.get_user_data().get_type(), Variant::NIL);
	EXPECT_EQ(body.get_world_settings(), nullptr);
	EXPECT_TRUE(body.get_owner().is_null());
	EXPECT_TRUE(body.is_collidable());
	EXPECT_TRUE(body.can_process());
	EXPECT_FALSE(body.needs_collision_notify_even_if_peer_is_null());
	EXPECT_FALSE(body.must_avoid_penetration());
}

// FLAGS_COLLIDEABLE is static plus dynamic, 1 + 4 = 5, so the influence bit 8 is left out of it.
// FLAGS_ALL has all 32 bits set, which needs an unsigned type.
TEST_F(PhysicsBodyTest, FlagConstantsAreTheirBits) {
	EXPECT_EQ(PhysicsBody::FLAG_STATIC, 1u);
	EXPECT_EQ(PhysicsBody::FLAG_DYNAMIC, 4u);
	EXPECT_EQ(PhysicsBody::FLAG_INFLUENCE, 8u);
	EXPECT_EQ(PhysicsBody::FLAGS_COLLIDEABLE, 5u);
	EXPECT_EQ(PhysicsBody::FLAGS_ALL, 4294967295u);
}

TEST_F(PhysicsBodyTest, UserDataIsKeptAsACopy) {
	RigidBody body(sphere(1));
	body.set_user_data(Variant(42));
	// The type is checked before the cast, since a cast alone could also succeed by converting
	// some other type to 42.
	EXPECT_EQ(body.get_user_data().get_type(), Variant::INT);
	EXPECT_EQ((int)body.get_user_data(), 42);
}

TEST_F(PhysicsBodyTest, VelocityAtPointAddsTheTurnOfTheOffset) {
	RigidBody body(sphere(1));
	body.set_linear_velocity(Vector3(1, 2, 3));
	// With no angular velocity the offset must add nothing, however far the point is.
	EXPECT_EQ(body.get_velocity_at_point(Vector3(5, -7, 9)), Vector3(1, 2, 3));
	body.set_angular_velocity(Vector3(0, 0, 2));
	// (0, 0, 2) x (1, 0, 0) = (0, 2, 0)
	EXPECT_EQ(body.get_velocity_at_point(Vector3(1, 0, 0)), Vector3(1, 4, 3));
}

TEST_F(PhysicsBodyTest, ResetVelocityClearsBoth) {
	RigidBody body(sphere(1));
	body.set_linear_velocity(Vector3(1, 2, 3));
	body.set_angular_velocity(Vector3(4, 5, 6));
	body.reset_velocity();
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
}

TEST_F(PhysicsBodyTest, SegmentHitsThePlacedVolume) {
	RigidBody body(sphere(1));
	// The sphere of radius 1 now spans y = 4 to 6, so the segment coming down from y = 10 meets it
	// first at y = 6, where the normal points straight up.
	body.set_transform(physics_test::translated(0, 5, 0));
	Vector3 point, normal;
	ASSERT_TRUE(body.intersect_segment(Vector3(0, 10, 0), Vector3(0, 0, 0), point, normal));
	EXPECT_NEAR(point.y, 6.0f, 1e-5);
	EXPECT_NEAR(normal.y, 1.0f, 1e-5);
	Vector3 untouched(7, 7, 7), untouched_normal(8, 8, 8);
	// At x = 3 the segment passes 2 units clear of the sphere. A miss must leave both output
	// vectors as the caller set them.
	EXPECT_FALSE(body.intersect_segment(Vector3(3, 10, 0), Vector3(3, 0, 0), untouched, untouched_normal));
	EXPECT_EQ(untouched, Vector3(7, 7, 7));
	EXPECT_EQ(untouched_normal, Vector3(8, 8, 8));
}

// Each row trips one precondition alone, so the expected text shows which check refused the
// segment. A refusal returns false and, like a miss, writes no outputs.
TEST_F(PhysicsBodyTest, SegmentRefusedForPureCollisionAndMissingVolume) {
	struct Case {
		const char *name;
		bool pure, no_volume;
		const char *report;
	} cases[] = {
		{ "pure collision", true, false, "Condition ' is_pure_collision() ' failed. returned: false" },
		{ "no volume", false, true, "Condition ' v.is_null() ' failed. returned: false" },
	};
	for (const Case &c : cases) {
		ProbeBody body(sphere(1));
		body.pure = c.pure;
		body.no_volume = c.no_volume;
		ReportCapture capture;
		Vector3 point(1, 1, 1), normal(2, 2, 2);
		EXPECT_FALSE(body.intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), point, normal)) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		EXPECT_EQ(point, Vector3(1, 1, 1)) << c.name;
		EXPECT_EQ(normal, Vector3(2, 2, 2)) << c.name;
	}
}

// The largest speed whose float square is not above the float 0.01, and the next one up.
float still_limit() {
	// The search starts a little too high, as 0.1001 squared is about 0.01002, and goes down one
	// float at a time. Plain 0.1f would not do: its float square rounds to just above 0.01f.
	float v = 0.1001f;
	while (v * v > 0.01f) {
		v = std::nextafter(v, 0.0f);
	}
	return v;
}

// Still means a squared speed of at most 0.01, linear and angular alike; the idle
// time must then exceed 0.2 s before the body freezes.
TEST_F(PhysicsBodyTest, FreezesAfterRestingLongerThanTheRestTime) {
	const float limit = still_limit(), above = std::nextafter(limit, 1.0f);
	struct Case {
		const char *name;
		Vector3 linear, angular;
		bool freezes;
	} cases[] = {
		{ "at rest", Vector3(), Vector3(), true },
		{ "linear speed at the limit", Vector3(limit, 0, 0), Vector3(), true },
		{ "angular speed at the limit", Vector3(), Vector3(0, limit, 0), true },
		{ "moving just above it", Vector3(0, above, 0), Vector3(), false },
		{ "turning just above it", Vector3(), Vector3(0, 0, above), false },
	};
	for (const Case &c : cases) {
		// A new body for each case starts with zero idle time, so no rest carries over from the
		// case before.
		RigidBody body(sphere(1));
		body.set_linear_velocity(c.linear);
		body.set_angular_velocity(c.angular);
		// 0.1 + 0.1 reaches 0.2 but does not exceed it.
		body.update_freeze(0.1f);
		body.update_freeze(0.1f);
		EXPECT_FALSE(body.is_freezen()) << c.name;
		// This brings the rest to 0.25 s, past the 0.2 s limit, so a still body freezes in this
		// very call.
		body.update_freeze(0.05f);
		EXPECT_EQ(body.is_freezen(), c.freezes) << c.name;
		if (c.freezes) {
			// The freeze time is only held to the range from 2 up to 3, so code that uses it must
			// not count on one exact length.
			EXPECT_GE(body.get_freeze_time(), 2.0f) << c.name;
			EXPECT_LT(body.get_freeze_time(), 3.0f) << c.name;
			// Freezing uses up the idle time: the 0.25 s gathered is set back to zero, and the
			// body must rest anew after it wakes.
			EXPECT_EQ(body.get_idle_time(), 0.0f) << c.name;
		} else {
			// A moving body gathers no idle time at all, even after three updates.
			EXPECT_EQ(body.get_idle_time(), 0.0f) << c.name;
		}
	}
}

TEST_F(PhysicsBodyTest, FrozenBodyOnlyCountsDown) {
	RigidBody body(sphere(1));
	body.freeze();
	ASSERT_TRUE(body.is_freezen());
	// The starting value is read rather than assumed, because the length of a freeze is not fixed.
	float left = body.get_freeze_time();
	// A speed of 10 is far above the still limit, yet setting it does not wake the body; while
	// frozen, the update looks only at the countdown.
	body.set_linear_velocity(Vector3(10, 0, 0));
	body.update_freeze(0.5f);
	EXPECT_TRUE(body.is_freezen());
	EXPECT_FLOAT_EQ(body.get_freeze_time(), left - 0.5f);
	EXPECT_EQ(body.get_idle_time(), 0.0f);
	// Five seconds is more than what remains. The countdown must stop at exactly zero, not go
	// negative, and the body wakes.
	body.update_freeze(5.0f);
	EXPECT_FALSE(body.is_freezen());
	EXPECT_EQ(body.get_freeze_time(), 0.0f);
}

TEST_F(PhysicsBodyTest, BodyThatCannotFreezeStaysAwake) {
	ProbeBody body(sphere(1));
	body.freezable = false;
	// This adds up to about 10 s of rest, fifty times what an ordinary body needs.
	for (int i = 0; i < 100; i++) {
		body.update_freeze(0.1f);
	}
	EXPECT_FALSE(body.is_freezen());
	// The direct call must respect can_freeze() too, not only the timed path.
	body.freeze();
	EXPECT_FALSE(body.is_freezen());
	StaticBody still(sphere(1));
	still.freeze();
	EXPECT_FALSE(still.is_freezen());
}

TEST_F(PhysicsBodyTest, UnfreezeKeepsAnAwakeBodysIdleTimeUnlessForced) {
	RigidBody body(sphere(1));
	body.update_freeze(0.1f);
	// An unforced call leaves an awake body alone, so the 0.1 s of rest stays; the forced call
	// below clears it.
	body.unfreeze(false);
	EXPECT_FLOAT_EQ(body.get_idle_time(), 0.1f);
	body.unfreeze(true);
	EXPECT_EQ(body.get_idle_time(), 0.0f);
	body.freeze();
	body.unfreeze(false);
	EXPECT_FALSE(body.is_freezen());
}

TEST_F(PhysicsBodyTest, ContactWakesAFrozenBody) {
	RigidBody body(sphere(1));
	RigidBody other(sphere(1));
	body.update_freeze(0.1f);
	// A contact must not reset an awake body's idle time, or a body lying on another and touching
	// it again and again could never reach the 0.2 s needed to freeze.
	body.notify_contact(other, Vector3(), Vector3(0, 1, 0));
	EXPECT_FLOAT_EQ(body.get_idle_time(), 0.1f);
	body.freeze();
	body.notify_contact(other, Vector3(), Vector3(0, 1, 0));
	EXPECT_FALSE(body.is_freezen());
}

// Rigid and static bodies are mixed because the order must hold across both classes. Only the
// order is promised, not consecutive numbers.
TEST_F(PhysicsBodyTest, SerialsFollowCreationOrder) {
	RigidBody first(sphere(1));
	StaticBody second(sphere(1));
	RigidBody third(sphere(1));
	EXPECT_LT(first.get_serial(), second.get_serial());
	EXPECT_LT(second.get_serial(), third.get_serial());
}

TEST_F(PhysicsBodyTest, WorldGivesItsSettingsToItsBodies) {
	Physics world;
	RigidBody body(sphere(1));
	world.register_body(&body);
	EXPECT_EQ(body.get_world(), &world);
	EXPECT_EQ(body.get_world_settings(), world.get_world_settings());
	EXPECT_EQ(world.get_body_list_count(), 1);
	// Registering twice in the same world does nothing, so the body is not listed twice; the
	// second removal below is likewise harmless.
	world.register_body(&body);
	EXPECT_EQ(world.get_body_list_count(), 1);
	world.remove_body(&body);
	EXPECT_EQ(body.get_world(), nullptr);
	EXPECT_EQ(world.get_body_list_count(), 0);
	world.remove_body(&body);
	EXPECT_EQ(world.get_body_list_count(), 0);
}

TEST_F(PhysicsBodyTest, BodyOfAnotherWorldIsRefused) {
	Physics first, second;
	RigidBody body(sphere(1));
	first.register_body(&body);
	// Capturing starts after the accepted registration, so the one report expected comes from the
	// refused one.
	ReportCapture capture;
	second.register_body(&body);
	// The text is the condition as the preprocessor expands it, with NULL turned into __null, so
	// rewording the check in register_body changes this string as well.
	EXPECT_EQ(capture.single(), "Condition ' p_body->_ps != __null && p_body->_ps != this ' failed.");
	EXPECT_EQ(body.get_world(), &first);
	EXPECT_EQ(second.get_body_list_count(), 0);
	// Removal through a world that does not hold the body must leave its real world's list and
	// pointer untouched.
	second.remove_body(&body);
	EXPECT_EQ(body.get_world(), &first);
	EXPECT_EQ(first.get_body_list_count(), 1);
}

TEST_F(PhysicsBodyTest, DestroyedBodyLeavesItsWorld) {
	Physics world;
	RigidBody *body = new RigidBody(sphere(1));
	// Declared after the world, this body is destroyed first while still registered, so its
	// destructor also has to take it out of the list.
	RigidBody stays(sphere(1));
	world.register_body(body);
	world.register_body(&stays);
	delete body;
	// This has to be an assertion, since the next line reads the first list entry and an empty
	// list has none.
	ASSERT_EQ(world.get_body_list_count(), 1);
	EXPECT_EQ(world.get_body_list().begin()->get(), &stays);
}

TEST_F(PhysicsBodyTest, DestroyedWorldLeavesItsBodiesInNoWorldAndIsNoLongerCurrent) {
	RigidBody body(sphere(1));
	Physics *older = new Physics;
	// Constructing a second world makes it the current one, and the argument sets its iteration
	// count.
	Physics *world = new Physics(3);
	EXPECT_EQ(Physics::get_singleton(), world);
	EXPECT_EQ(world->get_iterations(), 3);
	world->register_body(&body);
	delete world;
	EXPECT_EQ(body.get_world(), nullptr);
	EXPECT_EQ(body.get_world_settings(), nullptr);
	EXPECT_EQ(Physics::get_singleton(), older) << "the world it took over from is current again";
	// The worlds are deleted newest first, so the current one passes back to the older and then to
	// none.
	delete older;
	EXPECT_EQ(Physics::get_singleton(), nullptr);
}

TEST_F(PhysicsBodyTest, DefaultGravityPointsDown) {
	PhysicsWorldSettings settings;
	// The fall models in the world and oracle tests use the same -9.8, so a new default has to be
	// changed there as well.
	EXPECT_EQ(settings.get_gravity(), Vector3(0, -9.8f, 0));
	settings.set_gravity(Vector3(1, 2, 3));
	EXPECT_EQ(settings.get_gravity(), Vector3(1, 2, 3));
}

} // namespace
