// The solver's passes on copies of built-in bodies: which bodies are copied, and steps that end with the bits the bodies' own operations give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "physics/character_body.h"
#include "physics/narrow_pair.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "physics/solver_bodies.h"
#include "physics/static_body.h"

using physics_test::PhysicsTest;
using physics_test::translated;

namespace {

const float DT = 1.0f / 60.0f;

// Overrides only what the solver never asks.
class AwakeBody : public RigidBody {
public:
	bool can_freeze() const override { return false; }
	AwakeBody(const IRef<Volume> &p_volume, float p_mass) :
			RigidBody(p_volume, p_mass) {}
};

// Answers the solver's questions itself (with the built-in answers), so its pairs are solved through it.
class OwnVelocityBody : public AwakeBody {
public:
	Vector3 get_velocity_at_point(const Vector3 &p_offset) const override { return RigidBody::get_velocity_at_point(p_offset); }
	using AwakeBody::AwakeBody;
};

class OwnImpulseBody : public AwakeBody {
public:
	int impulses = 0;
	void apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) override {
		impulses++;
		RigidBody::apply_impulse(p_offset, p_impulse);
	}
	using AwakeBody::AwakeBody;
};

class OwnTransformFloor : public StaticBody {
public:
	Matrix4 get_transform() const override { return StaticBody::get_transform(); }
	using StaticBody::StaticBody;
};

IRef<Volume> box(float p_x, float p_y, float p_z) {
	// The box's extents give the half size along Y first, then X, then Z.
	return iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(p_y, p_x, p_z))));
}

// Bit patterns, so that -0 and +0 differ and a NaN equals itself.
std::vector<uint32_t> bits_of(const std::vector<float> &p_values) {
	std::vector<uint32_t> out(p_values.size());
	for (size_t i = 0; i < p_values.size(); i++) {
		memcpy(&out[i], &p_values[i], 4);
	}
	return out;
}

void add_state(const PhysicsBody &p_body, std::vector<float> &r_state) {
	Matrix4 m = p_body.get_transform();
	for (int i = 0; i < 16; i++) {
		r_state.push_back(m.elements[i]);
	}
	Vector3 v = p_body.get_linear_velocity();
	Vector3 w = p_body.get_angular_velocity();
	float values[6] = { v.x, v.y, v.z, w.x, w.y, w.z };
	r_state.insert(r_state.end(), values, values + 6);
}

// A floor, a sliding static platform, an immovable rigid block, and balls and
// boxes of several masses thrown at random, some starting inside one another:
// turning, sliding and resting contacts. With p_own every dynamic body answers
// the velocity at a point itself, so no pair is solved on copies.
std::vector<uint32_t> run_scene(bool p_own, int p_steps) {
	Physics world;
	std::vector<std::unique_ptr<PhysicsBody> > bodies;
	StaticBody *floor = new StaticBody(box(12, 0.5f, 12));
	floor->teleport(translated(0, -0.5f, 0));
	bodies.emplace_back(floor);
	StaticBody *platform = new StaticBody(box(2, 0.25f, 2));
	platform->teleport(translated(-6, 0.25f, -6));
	bodies.emplace_back(platform);
	IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
	IRef<Volume> brick = box(0.4f, 0.3f, 0.6f);
	std::mt19937 rng(11);
	std::uniform_real_distribution<float> across(-5, 5), up(0.3f, 4), speed(-4, 4);
	for (int i = 0; i < 60; i++) {
		float mass = i % 7 == 6 ? -1.0f : 0.5f + (float)(i % 3);
		const IRef<Volume> &volume = i % 2 ? brick : ball;
		RigidBody *body = p_own ? new OwnVelocityBody(volume, mass) : new AwakeBody(volume, mass);
		body->set_transform(translated(across(rng), up(rng), across(rng)));
		body->set_linear_velocity(Vector3(speed(rng), speed(rng), speed(rng)));
		body->set_angular_velocity(Vector3(speed(rng), speed(rng), speed(rng)));
		bodies.emplace_back(body);
	}
	for (auto &b : bodies) {
		world.register_body(b.get());
	}
	std::vector<float> state;
	for (int s = 0; s < p_steps; s++) {
		// A moving static body has velocities of its own for the contacts on it.
		platform->teleport(translated(-6 + 0.02f * (float)s, 0.25f, -6));
		world.process(DT);
		if (s % 20 == 19) {
			for (auto &b : bodies) {
				add_state(*b, state);
			}
			// The impulses each contact accumulated over the passes, which the pairs keep.
			List<NarrowPair *> *list = world.get_broad_phase()->get_narrow_pair_list();
			for (List<NarrowPair *>::Iterator *it = list->begin(); it; it = it->next()) {
				for (int i = 0; i < it->get()->get_contact_count(); i++) {
					state.push_back(it->get()->get_contact(i)->normal_impulse);
					state.push_back(it->get()->get_contact(i)->tangent_impulse);
				}
			}
		}
	}
	return bits_of(state);
}

class SolverBodiesTest : public PhysicsTest {
protected:
	Physics world;
	std::unique_ptr<StaticBody> floor;

	void SetUp() override {
		PhysicsTest::SetUp();
		floor.reset(new StaticBody(box(10, 0.5f, 10)));
		floor->teleport(translated(0, -0.5f, 0));
		world.register_body(floor.get());
	}
	void TearDown() override {
		floor.reset();
		PhysicsTest::TearDown();
	}
	// Steps once with the body resting on the floor, so that the pair has contacts; answers whether the pairs are copied.
	bool copies_with(PhysicsBody &p_body) {
		p_body.set_transform(translated(0, 0.45f, 0));
		world.register_body(&p_body);
		world.process(DT);
		world.process(DT);
		std::vector<NarrowPair *> pairs;
		List<NarrowPair *> *list = world.get_broad_phase()->get_narrow_pair_list();
		for (List<NarrowPair *>::Iterator *it = list->begin(); it; it = it->next()) {
			it->get()->process(DT);
			EXPECT_GT(it->get()->get_contact_count(), 0);
			pairs.push_back(it->get());
		}
		EXPECT_EQ(pairs.size(), 1u);
		SolverBodies copies;
		bool copied = copies.gather(pairs);
		if (copied) {
			EXPECT_EQ(copies.get_pairs().size(), pairs.size());
		}
		copies.store();
		world.remove_body(&p_body);
		return copied;
	}
};

} // namespace

TEST_F(SolverBodiesTest, BuiltInBodiesAndSubclassesThatLeaveTheSolversOperationsAreCopied) {
	RigidBody plain(sphere(0.5f), 1);
	EXPECT_TRUE(copies_with(plain));
	AwakeBody awake(sphere(0.5f), 1);
	EXPECT_TRUE(copies_with(awake));
}

TEST_F(SolverBodiesTest, ABodyThatAnswersASolverOperationItselfIsSolvedThroughIt) {
	OwnVelocityBody velocity(sphere(0.5f), 1);
	EXPECT_FALSE(copies_with(velocity));
	OwnImpulseBody impulse(sphere(0.5f), 1);
	EXPECT_FALSE(copies_with(impulse));
	CharacterBody character(sphere(0.5f), 1);
	EXPECT_FALSE(copies_with(character));
}

TEST_F(SolverBodiesTest, AStaticBodyThatAnswersItsPlacementItselfIsNotCopied) {
	OwnTransformFloor own_floor(box(10, 0.5f, 10));
	own_floor.teleport(translated(0, -0.5f, 0));
	world.remove_body(floor.get());
	world.register_body(&own_floor);
	RigidBody ball(sphere(0.5f), 1);
	EXPECT_FALSE(copies_with(ball));
}

// Every impulse still reaches a body that takes them itself, in every pass.
TEST_F(SolverBodiesTest, ABodyTakingImpulsesItselfGetsThemFromEveryPass) {
	OwnImpulseBody ball(sphere(0.5f), 1);
	ball.set_transform(translated(0, 0.45f, 0));
	world.register_body(&ball);
	world.process(DT);
	world.process(DT);
	EXPECT_GE(ball.impulses, (int)Physics::DEFAULT_MAX_ITERATIONS) << "a normal impulse for its contact in every pass";
	world.remove_body(&ball);
}

// The same scene solved on copies and through the bodies' own operations ends
// with the same bits: positions, turns, velocities and the contacts' impulses.
TEST_F(SolverBodiesTest, CopiedPassesEndWithTheBitsOfTheBodiesOwnOperations) {
	std::vector<uint32_t> copied = run_scene(false, 240);
	std::vector<uint32_t> own = run_scene(true, 240);
	ASSERT_EQ(copied.size(), own.size());
	size_t differing = 0;
	for (size_t i = 0; i < copied.size(); i++) {
		differing += copied[i] != own[i] ? 1 : 0;
	}
	EXPECT_EQ(differing, 0u) << "of " << copied.size() << " values";
}
