// The physics world: its step run on real bodies against a model computed here, its reports to owners, and its repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "physics/broad_phase_basic.h"
#include "physics/narrow_pair.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "support/test_support.h"
#include "types/performance_metrics.h"
#include "types/running_operation.h"

using physics_test::PhysicsTest;
using physics_test::translated;

namespace {

const float DT = 1.0f / 60.0f;

// An owner that records its reports and may act on each.
class Listener : public IAPI {
public:
	struct Report {
		Vector3 normal;
		bool peer_null;
		unsigned int flags;
	};
	std::vector<Report> reports;
	std::function<void()> on_report;

	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<IAPI::PropertyInfo> *) const override {}
	Variant call(String p_method, const List<Variant> &p_params) override {
		if (p_method == "collision_notify" && p_params.size() == 5) {
			Report r;
			r.normal = p_params[0];
			r.peer_null = IObjRef(p_params[1]).is_null();
			r.flags = (unsigned int)(int)p_params[2];
			reports.push_back(r);
			if (on_report) {
				on_report();
			}
		}
		return Variant();
	}
};

// A ball whose owner is given by the test.
class OwnedBall : public RigidBody {
public:
	IRef<IAPI> owner;
	IRef<IAPI> get_owner() const override { return owner; }
	OwnedBall(IRef<Volume> p_volume, float p_mass) :
			RigidBody(p_volume, p_mass) {}
};

class OwnedFloor : public StaticBody {
public:
	IRef<IAPI> owner;
	IRef<IAPI> get_owner() const override { return owner; }
	explicit OwnedFloor(IRef<Volume> p_volume) :
			StaticBody(p_volume) {}
};

class WorldTest : public PhysicsTest {
protected:
	// A box whose top face is y = 0, 20 wide.
	IRef<Volume> floor_box() { return iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(0.5f, 10, 10)))); }
};

// A world holding a floor whose top is y = 0 and a ball of mass 1 centred at the height given.
struct BallOverFloor {
	Physics world;
	StaticBody floor;
	RigidBody ball;
	BallOverFloor(IRef<Volume> p_floor, IRef<Volume> p_ball, float p_height) :
			floor(p_floor), ball(p_ball, 1) {
		floor.teleport(translated(0, -0.5f, 0));
		ball.set_transform(translated(0, p_height, 0));
		world.register_body(&floor);
		world.register_body(&ball);
	}
};

float height(const PhysicsBody &p_body) {
	return p_body.get_transform().get_translation().y;
}

TEST_F(WorldTest, DroppedSphereFollowsTheIntegrationRestsFreezesAndWakes) {
	BallOverFloor scene(floor_box(), sphere(0.5f), 3);
	Physics &world = scene.world;
	RigidBody &ball = scene.ball;
	ASSERT_NE(world.get_broad_phase(), nullptr);

	// Gravity scaled by mass over mass, then the damping factor, then the move.
	float v = 0, y = 3;
	const float g = -9.8f, damp = 0.1f;
	int steps = 0;
	while (y - 0.5f > 0.1f) {
		v += g * 1.0f * (DT * 1.0f);
		v *= 1 - DT * damp;
		y += v * DT;
		world.process(DT);
		steps++;
		ASSERT_NEAR(ball.get_linear_velocity().y, v, 1e-4f) << "step " << steps;
		ASSERT_NEAR(height(ball), y, 1e-4f) << "step " << steps;
		ASSERT_EQ(ball.get_linear_velocity().x, 0.0f);
		ASSERT_LT(steps, 1000);
	}
	// The fall from 2.5 above the floor takes about sqrt(2 h / g).
	EXPECT_NEAR(steps * DT, std::sqrt(2 * 2.4f / 9.8f), 0.1f);

	// At rest it freezes in the step in which its idle time passes 0.2 s.
	int frozen_at = -1;
	for (int i = 0; i < 600 && frozen_at < 0; i++) {
		float idle_before = ball.get_idle_time();
		world.process(DT);
		if (ball.is_freezen()) {
			frozen_at = i;
			EXPECT_GT(idle_before + DT, 0.2f);
			EXPECT_LE(idle_before, 0.2f);
		}
	}
	ASSERT_GE(frozen_at, 0) << "never froze";
	EXPECT_NEAR(height(ball), 0.5f, 0.02f);
	EXPECT_LE(ball.get_linear_velocity().squared_length(), 0.01f);

	// Struck from the side by a fast ball, it is woken and pushed along.
	RigidBody striker(sphere(0.5f), 1);
	striker.set_transform(translated(-3, 0.5f, 0));
	striker.set_linear_velocity(Vector3(8, 0, 0));
	world.register_body(&striker);
	int moved_at = -1;
	for (int i = 0; i < 120 && moved_at < 0; i++) {
		world.process(DT);
		if (ball.get_transform().get_translation().x > 0.01f) {
			moved_at = i;
		}
	}
	ASSERT_GE(moved_at, 0) << "never struck";
	EXPECT_FALSE(ball.is_freezen());
	EXPECT_GT(ball.get_linear_velocity().x, 0.5f);
}

std::vector<float> run_scene(int p_padding) {
	// Allocations between runs move the bodies to other addresses.
	std::vector<std::unique_ptr<char[]> > padding;
	for (int i = 0; i < p_padding; i++) {
		padding.emplace_back(new char[48 + 16 * (i % 7)]);
	}
	Physics world;
	StaticBody floor(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(0.5f, 20, 20)))));
	floor.teleport(translated(0, -0.5f, 0));
	world.register_body(&floor);
	std::vector<std::unique_ptr<RigidBody> > balls;
	for (int i = 0; i < 200; i++) {
		int layer = i / 100, row = (i / 10) % 10, col = i % 10;
		balls.emplace_back(new RigidBody(iref_from_new<Volume>(memnew(SphereVolume(0.5f))), 1));
		// Neighbouring columns overlap a little so the balls push each other apart.
		balls.back()->set_transform(translated(col * 0.95f + 0.03f * layer, 0.6f + layer * 1.1f, row * 0.95f));
		if (p_padding) {
			padding.emplace_back(new char[32 + 8 * (i % 5)]);
		}
	}
	for (int i = 0; i < 200; i++) {
		world.register_body(balls[i].get());
	}
	for (int s = 0; s < 40; s++) {
		world.process(DT);
	}
	std::vector<float> out;
	for (const auto &b : balls) {
		Matrix4 m = b->get_transform();
		for (int k = 0; k < 16; k++) {
			out.push_back(m.elements[k]);
		}
	}
	return out;
}

TEST_F(WorldTest, TheSameSceneGivesTheSamePositionsBitForBit) {
	std::vector<float> first = run_scene(0);
	std::vector<float> second = run_scene(300);
	ASSERT_EQ(first.size(), second.size());
	EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
	// The scene moved: something was simulated.
	EXPECT_NE(first[13], 0.6f);
}

TEST_F(WorldTest, BodyRemovedDuringAReportLeavesAtTheEndAndItsRecordsAreDropped) {
	Physics world;
	IRef<IAPI> floor_owner_ref = iref_from_new<IAPI>(memnew(Listener));
	Listener *floor_owner = static_cast<Listener *>(floor_owner_ref.ptr());
	OwnedFloor floor(floor_box());
	floor.owner = floor_owner_ref;
	floor.teleport(translated(0, -0.5f, 0));
	std::vector<std::unique_ptr<OwnedBall> > balls;
	std::vector<IRef<IAPI> > owners;
	for (int i = 0; i < 3; i++) {
		balls.emplace_back(new OwnedBall(sphere(0.5f), 1));
		owners.push_back(iref_from_new<IAPI>(memnew(Listener)));
		balls.back()->owner = owners.back();
		// Resting slightly in the floor so each touches it from the first pairs on.
		balls.back()->set_transform(translated(i * 2.0f, 0.49f, 0));
	}
	world.register_body(&floor);
	for (auto &b : balls) {
		world.register_body(b.get());
	}
	world.process(DT); // makes the pairs
	// The first report the floor hears removes every ball.
	int removals_seen = 0;
	floor_owner->on_report = [&]() {
		removals_seen++;
		for (auto &b : balls) {
			world.remove_body(b.get());
		}
		// Still part of the world until the step ends.
		EXPECT_EQ(world.get_body_list_count(), 4);
	};
	world.process(DT);
	EXPECT_EQ(removals_seen, 1);
	EXPECT_EQ(floor_owner->reports.size(), 1u);
	// The first ball heard its own report (A and B are reported together); the others none.
	int heard = 0;
	for (auto &o : owners) {
		heard += (int)static_cast<Listener *>(o.ptr())->reports.size();
	}
	EXPECT_LE(heard, 1);
	EXPECT_EQ(world.get_body_list_count(), 1);
	for (auto &b : balls) {
		EXPECT_EQ(b->get_world(), nullptr);
	}
	EXPECT_EQ(world.get_broad_phase()->get_narrow_pair_list()->size(), 0);
	EXPECT_TRUE(world.get_collision_list().empty());
	floor_owner->on_report = nullptr;
	world.process(DT);
	EXPECT_EQ(floor_owner->reports.size(), 1u);
}

// Rows of three touching balls: a middle ball has two records, an end ball one.
// At the first report several bodies leave; the records and contacts left must be
// what a walk of every record and every pair dropping theirs leaves.
TEST_F(WorldTest, BodiesRemovedDuringReportsDropOnlyTheirRecordsAndContactsInOrder) {
	Physics world;
	const int rows = 5;
	std::vector<IRef<IAPI> > owners;
	std::vector<std::unique_ptr<OwnedBall> > balls;
	std::vector<int> heard; // which ball's owner heard each report, in order
	std::function<void()> on_first;
	for (int i = 0; i < rows * 3; i++) {
		owners.push_back(iref_from_new<IAPI>(memnew(Listener)));
		static_cast<Listener *>(owners.back().ptr())->on_report = [&heard, &on_first, i]() {
			heard.push_back(i);
			if (heard.size() == 1 && on_first) {
				on_first();
			}
		};
		balls.emplace_back(new OwnedBall(sphere(0.5f), 1));
		balls.back()->owner = owners.back();
		balls.back()->set_affected_by_gravity(false);
		balls.back()->set_transform(translated((i / 3) * 5.0f + (i % 3) * 0.8f, 0, 0));
		world.register_body(balls.back().get());
	}
	auto index_of = [&](const PhysicsBody *p_body) {
		for (size_t k = 0; k < balls.size(); k++) {
			if (balls[k].get() == p_body) {
				return (int)k;
			}
		}
		return -1;
	};
	world.process(DT);
	typedef std::pair<const PhysicsBody *, const PhysicsBody *> Record;
	std::vector<Record> model;
	std::vector<const PhysicsBody *> leaving;
	std::vector<int> first_record;
	on_first = [&]() {
		// The record being reported has left the list already.
		for (const List<Physics::CollisionData>::Iterator *it = world.get_collision_list().begin(); it; it = it->next()) {
			model.push_back(Record(it->get().a, it->get().b));
		}
		ASSERT_GE(model.size(), 6u);
		std::vector<std::pair<NarrowPair *, int> > contacts;
		for (List<NarrowPair *>::Iterator *it = world.get_broad_phase()->get_narrow_pair_list()->begin(); it; it = it->next()) {
			contacts.push_back(std::make_pair(it->get(), it->get()->get_contact_count()));
		}
		const int reported = heard[0];
		auto pick = [&](const PhysicsBody *p_body) {
			if (index_of(p_body) != reported && std::find(leaving.begin(), leaving.end(), p_body) == leaving.end()) {
				leaving.push_back(p_body);
			}
		};
		pick(model[1].second);
		pick(model[3].first);
		pick(model.back().first);
		for (const PhysicsBody *body : leaving) {
			world.remove_body(const_cast<PhysicsBody *>(body));
			// The walk: every record naming the body goes, the rest keep their order.
			std::vector<Record> kept;
			for (const Record &r : model) {
				if (r.first != body && r.second != body) {
					kept.push_back(r);
				}
			}
			model.swap(kept);
			std::vector<Record> now;
			for (const List<Physics::CollisionData>::Iterator *it = world.get_collision_list().begin(); it; it = it->next()) {
				now.push_back(Record(it->get().a, it->get().b));
			}
			EXPECT_EQ(now, model);
			for (auto &c : contacts) {
				if (c.first->get_A() == body || c.first->get_B() == body) {
					c.second = 0;
				}
				EXPECT_EQ(c.first->get_contact_count(), c.second);
			}
		}
	};
	world.process(DT);
	ASSERT_FALSE(leaving.empty());
	// Both owners of the record reported first hear it, then those of each record kept.
	std::vector<int> expected;
	expected.push_back(heard[0]);
	expected.push_back(heard.size() > 1 ? heard[1] : -1);
	for (const Record &r : model) {
		expected.push_back(index_of(r.first));
		expected.push_back(index_of(r.second));
	}
	EXPECT_EQ(heard, expected);
	EXPECT_EQ(world.get_body_list_count(), (int)(balls.size() - leaving.size()));
}

TEST_F(WorldTest, NormalsGivenToBothOwnersAreExactNegations) {
	Physics world;
	IRef<IAPI> a_ref = iref_from_new<IAPI>(memnew(Listener));
	IRef<IAPI> b_ref = iref_from_new<IAPI>(memnew(Listener));
	OwnedFloor floor(floor_box());
	floor.owner = a_ref;
	floor.teleport(translated(0, -0.5f, 0));
	OwnedBall ball(sphere(0.5f), 1);
	ball.owner = b_ref;
	ball.set_transform(translated(0, 0.49f, 0));
	world.register_body(&floor);
	world.register_body(&ball);
	world.process(DT);
	world.process(DT);
	Listener *a = static_cast<Listener *>(a_ref.ptr());
	Listener *b = static_cast<Listener *>(b_ref.ptr());
	ASSERT_FALSE(a->reports.empty());
	ASSERT_EQ(a->reports.size(), b->reports.size());
	for (size_t i = 0; i < a->reports.size(); i++) {
		EXPECT_EQ(a->reports[i].normal.x, -b->reports[i].normal.x);
		EXPECT_EQ(a->reports[i].normal.y, -b->reports[i].normal.y);
		EXPECT_EQ(a->reports[i].normal.z, -b->reports[i].normal.z);
		EXPECT_EQ(a->reports[i].flags, (unsigned int)PhysicsBody::FLAG_DYNAMIC);
		EXPECT_EQ(b->reports[i].flags, (unsigned int)PhysicsBody::FLAG_STATIC);
		EXPECT_FALSE(a->reports[i].peer_null);
	}
	// Each owner hears the normal pointing toward its own body: down for the floor.
	EXPECT_LT(a->reports[0].normal.y, 0.0f);
}

TEST_F(WorldTest, DestroyedWorldIsNoLongerTheSingletonAndFreesItsBodies) {
	RigidBody ball(sphere(0.5f), 1);
	{
		Physics world;
		EXPECT_EQ(Physics::get_singleton(), &world);
		world.register_body(&ball);
		EXPECT_EQ(ball.get_world(), &world);
	}
	EXPECT_EQ(Physics::get_singleton(), nullptr);
	EXPECT_EQ(ball.get_world(), nullptr);
}

// A ball that notes, whenever the world or a broad phase calls it, whether
// the objects it watches count as running an operation (so that a script it
// ran could not delete them).
class WatchingBall : public RigidBody {
public:
	const void *watched[2] = { nullptr, nullptr };
	mutable int calls = 0;
	mutable int saw_both_running = 0;
	void note() const {
		calls++;
		if (RunningOperation::runs((const BroadPhase *)watched[0]) && (!watched[1] || RunningOperation::runs((const Physics *)watched[1]))) {
			saw_both_running++;
		}
	}
	Rect3 get_aabb() const override {
		note();
		return RigidBody::get_aabb();
	}
	void integrate_forces(float p_dt) override {
		note();
		RigidBody::integrate_forces(p_dt);
	}
	WatchingBall(IRef<Volume> p_volume) :
			RigidBody(p_volume, 1) {}
};

TEST_F(WorldTest, AWorldAndItsBroadPhaseRunWhileTheyCallTheirBodies) {
	struct Case {
		const char *name;
		bool own_broad_phase; // a broad phase made on its own, else the world's
		std::function<void(Physics &, BroadPhase &, WatchingBall &)> run;
	};
	const Case cases[] = {
		{ "world registers", false, [](Physics &w, BroadPhase &, WatchingBall &b) { w.register_body(&b); } },
		{ "world steps", false, [](Physics &w, BroadPhase &, WatchingBall &b) { w.register_body(&b); w.process(DT); } },
		{ "world's broad phase searches", false, [](Physics &w, BroadPhase &p, WatchingBall &b) { w.register_body(&b); p.process(DT); } },
		{ "body moved in the world", false, [](Physics &w, BroadPhase &, WatchingBall &b) { w.register_body(&b); b.integrate_velocities(DT); } },
		{ "broad phase registers", true, [](Physics &, BroadPhase &p, WatchingBall &b) { p.register_body(&b); } },
		{ "broad phase searches", true, [](Physics &, BroadPhase &p, WatchingBall &b) { p.register_body(&b); p.process(DT); } },
		{ "body moved in a broad phase", true, [](Physics &, BroadPhase &p, WatchingBall &b) { p.register_body(&b); b.integrate_velocities(DT); } },
	};
	for (const Case &k : cases) {
		Physics world;
		std::unique_ptr<BroadPhase> own(k.own_broad_phase ? new BroadPhaseBasic : nullptr);
		BroadPhase &broad_phase = own ? *own : *world.get_broad_phase();
		WatchingBall ball(sphere(0.5f));
		// The ball's neighbour gives the searches a pair to make.
		RigidBody other(sphere(0.5f), 1);
		if (own) {
			own->register_body(&other);
		} else {
			world.register_body(&other);
		}
		ball.watched[0] = &broad_phase;
		ball.watched[1] = own ? nullptr : &world;
		k.run(world, broad_phase, ball);
		EXPECT_GT(ball.calls, 0) << k.name;
		EXPECT_EQ(ball.saw_both_running, ball.calls) << k.name;
		EXPECT_FALSE(RunningOperation::runs(&broad_phase)) << k.name << ": marked after the operation";
		EXPECT_FALSE(RunningOperation::runs(&world)) << k.name << ": marked after the operation";
		if (own) {
			own->remove_body(&ball);
			own->remove_body(&other);
		} else {
			world.remove_body(&ball);
		}
	}
}

TEST_F(WorldTest, DestroyingABodyTakesItOutOfItsWorld) {
	Physics world;
	{
		RigidBody ball(sphere(0.5f), 1);
		world.register_body(&ball);
		world.process(DT);
	}
	EXPECT_EQ(world.get_body_list_count(), 0);
	world.process(DT);
}

} // namespace

namespace {

TEST_F(WorldTest, ASegmentFindsTheNearestBody) {
	BallOverFloor scene(floor_box(), sphere(0.5f), 0.5f);
	Physics &world = scene.world;
	RigidBody &ball = scene.ball;
	Vector3 pos, normal;
	PhysicsBody *hit = world.intersect_segment(Vector3(0.1f, 5, 0.1f), Vector3(0.1f, -5, 0.1f), pos, normal);
	EXPECT_EQ(hit, &ball);
	// Off the axis by (0.1, 0.1): the sphere's surface at that offset.
	EXPECT_NEAR(pos.y, 0.5f + std::sqrt(0.25f - 0.02f), 1e-4f);
	for (int i = 0; i < 5; i++) {
		world.process(DT);
	}
	hit = world.intersect_segment(Vector3(0.1f, 5, 0.1f), Vector3(0.1f, -5, 0.1f), pos, normal);
	EXPECT_EQ(hit, &ball);
}

} // namespace

namespace {

TEST_F(WorldTest, AnEmptyWorldStillTimesEveryPhase) {
	PerformanceMetrics::reset();
	Physics world;
	world.process(DT);
	List<String> areas;
	PerformanceMetrics::get_area_list(PerformanceMetrics::SECTION_PHYSICS, &areas);
	const char *expected[] = { "body_list integrate_changes", "pair_list process", "body_list integrate_forces",
		"broad_phase pre_process", "pair_list solve", "pair_list avoid_penetration",
		"begin_area integrate_velocities", "collision_list collision_notify", "broad_phase process" };
	std::vector<std::string> seen;
	for (List<String>::Iterator *it = areas.begin(); it; it = it->next()) {
		seen.push_back(it->get().utf8().get_data());
	}
	for (const char *name : expected) {
		EXPECT_NE(std::find(seen.begin(), seen.end(), std::string(name)), seen.end()) << name;
	}
	PerformanceMetrics::reset();
}

// With no solver passes the pair still collides and reports, but no impulse stops the fall.
TEST_F(WorldTest, NoIterationsStillCollideAndReportWithoutImpulses) {
	Physics world(0);
	IRef<IAPI> owner_ref = iref_from_new<IAPI>(memnew(Listener));
	OwnedFloor floor(floor_box());
	floor.owner = owner_ref;
	floor.teleport(translated(0, -0.5f, 0));
	OwnedBall ball(sphere(0.5f), 1);
	ball.owner = iref_from_new<IAPI>(memnew(Listener));
	ball.set_transform(translated(0, 0.49f, 0));
	world.register_body(&floor);
	world.register_body(&ball);
	world.process(DT);
	float v = ball.get_linear_velocity().y;
	world.process(DT);
	EXPECT_FALSE(static_cast<Listener *>(owner_ref.ptr())->reports.empty());
	// One more step of gravity and damping, untouched by the contact.
	EXPECT_NEAR(ball.get_linear_velocity().y, (v + -9.8f * DT) * (1 - DT * 0.1f), 1e-5f);
}

TEST_F(WorldTest, RegistrationRules) {
	Physics first;
	Physics second;
	RigidBody ball(sphere(0.5f), 1);
	first.register_body(&ball);
	first.register_body(&ball);
	EXPECT_EQ(first.get_body_list_count(), 1);
	test_support::ReportCapture capture;
	second.register_body(&ball);
	EXPECT_EQ(capture.single(), "Condition ' p_body->_ps != __null && p_body->_ps != this ' failed.");
	EXPECT_EQ(second.get_body_list_count(), 0);
	EXPECT_EQ(ball.get_world(), &first);
	first.remove_body(&ball);
	first.remove_body(&ball);
	EXPECT_EQ(first.get_body_list_count(), 0);
	EXPECT_EQ(ball.get_world(), nullptr);
}

} // namespace
