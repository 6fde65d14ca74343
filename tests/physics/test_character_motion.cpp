// Characters in a real world: walking, turning, jumping and landing on a static floor, riding a moving platform, hovering, and their owners' reports, checked against the motion model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "physics/character_body.h"
#include "physics/character_model.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/static_body.h"

using character_model::V;
using physics_test::PhysicsTest;
using physics_test::translated;

namespace {

const float DT = 1.0f / 60.0f;
const double PI = 3.14159265358979323846;

// A box floor whose top is y = 0 and a character of radius 0.5 standing on it.
struct FloorScene {
	Physics world;
	StaticBody floor;
	CharacterBody body;
	FloorScene(const Vector3 &p_floor_extents, float p_floor_half_height) :
			floor(iref_from_new<Volume>(memnew(ConvexPolygonVolume(p_floor_extents)))),
			body(iref_from_new<Volume>(memnew(SphereVolume(0.5f))), 1) {
		floor.teleport(translated(0, -p_floor_half_height, 0));
		body.set_transform(translated(0, 0.49f, 0));
		// A player's character stays awake, so every step is integrated.
		body.set_can_freeze(false);
		world.register_body(&floor);
		world.register_body(&body);
	}
	void settle() {
		for (int i = 0; i < 60; i++) {
			world.process(DT);
		}
	}
};

// Steps the world and the model side by side. Contacts are the narrow phase's:
// the model is told of a step's floor contact by the body's floor time, and the
// vertical motion, which the solver changes while the floor is touched, is
// compared only in steps without contact and taken over from the body otherwise.
struct Tracker {
	FloorScene &scene;
	character_model::Character model;
	int flight_steps = 0;
	explicit Tracker(FloorScene &p_scene) :
			scene(p_scene) { model.take(scene.body); }

	// One step; returns whether the body touched the floor in it.
	bool step(const std::string &p_what, const V &p_floor_across = V()) {
		scene.world.process(DT);
		const CharacterBody &b = scene.body;
		bool contact = b.get_floor_time() == 0.0f;
		model.forces(DT, contact, p_floor_across);
		model.velocities(DT);
		V v(b.get_linear_velocity()), p(b.get_position()), f(b.get_facing_vector());
		EXPECT_NEAR(v.x, model.lv.x, 1e-3) << p_what;
		EXPECT_NEAR(v.z, model.lv.z, 1e-3) << p_what;
		EXPECT_NEAR(p.x, model.pos.x, 2e-3) << p_what;
		EXPECT_NEAR(p.z, model.pos.z, 2e-3) << p_what;
		EXPECT_NEAR(f.x, model.facing.x, 1e-3) << p_what;
		EXPECT_NEAR(f.z, model.facing.z, 1e-3) << p_what;
		EXPECT_EQ(b.is_rising(), model.rising) << p_what;
		EXPECT_EQ(b.is_on_floor(), model.on_floor()) << p_what;
		if (contact) {
			model.lv.y = v.y;
			model.pos.y = p.y;
		} else {
			EXPECT_NEAR(v.y, model.lv.y, 1e-3) << p_what;
			EXPECT_NEAR(p.y, model.pos.y, 2e-3) << p_what;
			flight_steps++;
		}
		return contact;
	}
};

float height(const PhysicsBody &p_body) {
	return p_body.get_transform().get_translation().y;
}

} // namespace

class CharacterMotionTest : public PhysicsTest {};

TEST_F(CharacterMotionTest, WalksTurnsJumpsAndLandsOnAStaticFloor) {
	FloorScene scene(Vector3(0.5f, 30, 30), 0.5f);
	CharacterBody &body = scene.body;
	scene.settle();
	ASSERT_TRUE(body.is_on_floor());
	ASSERT_NEAR(height(body), 0.5f, 0.02f);
	ASSERT_NEAR(body.get_position().x, 0, 1e-6);

	Tracker tracker(scene);
	body.set_walk_max_velocity(5);
	body.set_target_dir(Vector3(1, 0, 0));
	tracker.model.max_walk = 5;
	tracker.model.target = V(1, 0, 0);
	for (int i = 0; i < 90; i++) {
		EXPECT_TRUE(tracker.step("walk " + std::to_string(i))) << "walking keeps its floor";
		EXPECT_NEAR(height(body), 0.5f, 0.02f) << "walk " << i;
	}
	// Up to speed along +X, facing it.
	EXPECT_NEAR(body.get_linear_velocity().x, 5, 1e-4);
	EXPECT_NEAR(body.get_facing_vector().x, 1, 1e-3);

	body.spin((float)(PI / 2));
	tracker.model.target = V(body.get_target_dir());
	for (int i = 0; i < 60; i++) {
		tracker.step("turn " + std::to_string(i));
	}
	// A quarter turn about down: from +X to +Z.
	EXPECT_NEAR(body.get_linear_velocity().z, 5, 1e-2);
	EXPECT_NEAR(body.get_facing_vector().z, 1, 1e-2);

	body.set_jump(true);
	tracker.model.set_jump(true);
	ASSERT_TRUE(body.is_rising());
	float top = height(body);
	float jump_start = height(body);
	int landed_at = -1;
	for (int i = 0; i < 240 && landed_at < 0; i++) {
		if (i == 20) {
			body.set_jump(false);
			tracker.model.set_jump(false);
		}
		float before = height(body);
		Vector3 v_before = body.get_linear_velocity();
		bool contact = tracker.step("jump " + std::to_string(i));
		top = std::max(top, height(body));
		if (contact && i > 5) {
			landed_at = i;
			// The first contact comes as the ball reaches the floor.
			EXPECT_LE(before - 0.5f, std::fabs(v_before.y) * DT + 0.02f);
		}
	}
	ASSERT_GT(landed_at, 0) << "never landed";
	EXPECT_GT(tracker.flight_steps, 30);
	// Held for 20 steps, then cut short: lower than the free 10^2 / (2 g).
	EXPECT_GT(top - jump_start, 2.0f);
	EXPECT_LT(top - jump_start, 100 / (2 * 9.8f));
	for (int i = 0; i < 30; i++) {
		tracker.step("after landing " + std::to_string(i));
	}
	EXPECT_TRUE(body.is_on_floor());
	EXPECT_FALSE(body.is_rising());
	EXPECT_NEAR(height(body), 0.5f, 0.02f);
	EXPECT_NEAR(body.get_linear_velocity().y, 0, 0.2f);
}

TEST_F(CharacterMotionTest, RidesAMovingPlatformWithoutGatheringItsSpeed) {
	FloorScene scene(Vector3(0.25f, 3, 3), 0.25f);
	CharacterBody &body = scene.body;
	scene.settle();
	ASSERT_TRUE(body.is_on_floor());

	Tracker tracker(scene);
	body.set_walk_max_velocity(2);
	body.set_target_dir(Vector3(0, 0, 1));
	tracker.model.max_walk = 2;
	tracker.model.target = V(0, 0, 1);
	const float speed = 1.5f;
	float platform_x = 0;
	for (int i = 0; i < 60; i++) {
		platform_x += speed * DT;
		scene.floor.set_transform(translated(platform_x, -0.25f, 0));
		float x_before = body.get_position().x;
		ASSERT_TRUE(tracker.step("ride " + std::to_string(i), V(speed, 0, 0))) << "ride " << i;
		EXPECT_NEAR(body.get_linear_velocity().x, speed, 1e-4) << "ride " << i;
		EXPECT_NEAR(body.get_position().x - x_before, speed * DT, 1e-5) << "ride " << i;
	}
	EXPECT_NEAR(body.get_position().x, platform_x, 1e-3);
	EXPECT_NEAR(scene.floor.get_transform().get_translation().x, platform_x, 1e-6);
	EXPECT_NEAR(height(body), 0.5f, 0.02f);

	// The platform stops: the carrying stops with it in the next step.
	body.set_walk_max_velocity(0);
	tracker.model.max_walk = 0;
	tracker.step("stop");
	EXPECT_NEAR(body.get_linear_velocity().x, 0, 1e-4);
	for (int i = 0; i < 10; i++) {
		tracker.step("standing " + std::to_string(i));
	}
	EXPECT_NEAR(body.get_position().x, platform_x, 1e-3);
}

TEST_F(CharacterMotionTest, HoversUpFromTheFloorAndLandsWhenLetGo) {
	FloorScene scene(Vector3(0.5f, 10, 10), 0.5f);
	CharacterBody &body = scene.body;
	scene.settle();
	body.set_hover(true);
	body.set_jump(true);
	EXPECT_FALSE(body.is_rising());
	for (int i = 0; i < 120; i++) {
		scene.world.process(DT);
	}
	EXPECT_GT(height(body), 3.0f);
	EXPECT_GT(body.get_linear_velocity().y, 13.0f);
	EXPECT_LT(body.get_linear_velocity().y, 14.5f);
	EXPECT_FALSE(body.is_on_floor());

	body.set_jump(false);
	int landed = -1;
	for (int i = 0; i < 600 && landed < 0; i++) {
		scene.world.process(DT);
		if (body.get_floor_time() == 0.0f) {
			landed = i;
		}
	}
	ASSERT_GE(landed, 0) << "never came down";
	for (int i = 0; i < 30; i++) {
		scene.world.process(DT);
	}
	EXPECT_NEAR(height(body), 0.5f, 0.03f);
	EXPECT_TRUE(body.is_on_floor());
}

namespace {

// An owner that counts its collision reports.
class Listener : public IAPI {
public:
	int reports = 0;
	bool peer_null = false;
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<IAPI::PropertyInfo> *) const override {}
	Variant call(String p_method, const List<Variant> &p_params) override {
		if (p_method == "collision_notify" && p_params.size() == 5) {
			reports++;
			peer_null = IObjRef(p_params[1]).is_null();
		}
		return Variant();
	}
};

} // namespace

TEST_F(CharacterMotionTest, AnAwakeCharactersOwnerHearsOfFloorsWithoutOwners) {
	struct Case {
		const char *name;
		bool can_freeze;
		bool heard;
	} cases[] = {
		{ "may freeze", true, false },
		{ "never freezes", false, true },
	};
	for (const Case &c : cases) {
		FloorScene scene(Vector3(0.5f, 10, 10), 0.5f);
		IRef<IAPI> owner_ref = iref_from_new<IAPI>(memnew(Listener));
		Listener *owner = static_cast<Listener *>(owner_ref.ptr());
		scene.body.set_owner(owner_ref);
		scene.body.set_can_freeze(c.can_freeze);
		EXPECT_EQ(scene.body.get_owner(), owner_ref) << c.name;
		scene.settle();
		EXPECT_EQ(owner->reports > 0, c.heard) << c.name;
		if (c.heard) {
			EXPECT_TRUE(owner->peer_null) << c.name;
		}
	}
}
