// The narrow pair: its contact cache (duplicates, the eight-point limit, the reports) and one solver pass on cases worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_separator.h"
#include "collision/volume_separator_manager.h"
#include "physics/narrow_pair.h"
#include "physics/physics.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"

using physics_test::PhysicsTest;
using physics_test::translated;
using test_support::ReportCapture;

namespace {

const float DT = 1.0f / 60.0f;

// Counts the reflective calls it receives, by name.
class CallCounter : public IAPI {
public:
	std::vector<std::string> calls;
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
	Variant call(String p_method, const List<Variant> &) override {
		calls.push_back(p_method.ascii().get_data());
		return Variant();
	}
};

// A rigid body that must be kept out of others, as a character is.
class AvoidingBody : public RigidBody {
public:
	bool must_avoid_penetration() const override { return true; }
	AvoidingBody(IRef<Volume> p_volume, float p_mass) :
			RigidBody(p_volume, p_mass) {}
};

// A body whose overridden velocity is not a number, as a faulty script override would give.
class NanVelocityBody : public RigidBody {
public:
	Vector3 get_velocity_at_point(const Vector3 &) const override {
		float nan = std::numeric_limits<float>::quiet_NaN();
		return Vector3(nan, 0, 0);
	}
	NanVelocityBody(IRef<Volume> p_volume, float p_mass) :
			RigidBody(p_volume, p_mass) {}
};

// A pure-collision body, as a map is: it reports one contact, its own point first, and halves the friction it is given.
class PureBody : public StaticBody {
public:
	Vector3 own_point, other_point;
	bool is_pure_collision() const override { return true; }
	void collide_volume(const Volume &, const Matrix4 &, VolumeContactHandler *p_handler, float &r_friction, float &) override {
		p_handler->add_contact({ own_point, other_point }, true);
		r_friction *= 0.5f;
	}
	PureBody(IRef<Volume> p_volume, const Vector3 &p_own, const Vector3 &p_other) :
			StaticBody(p_volume), own_point(p_own), other_point(p_other) {}
};

// A body whose overridden inverse mass is not a number.
class NanMassBody : public RigidBody {
public:
	float get_inv_mass() const override { return std::numeric_limits<float>::quiet_NaN(); }
	NanMassBody(IRef<Volume> p_volume, float p_mass) :
			RigidBody(p_volume, p_mass) {}
};

// A body whose chosen operation, once armed, destroys another body, as a script
// override may (by a delete, or by a collection that frees a body no script holds).
class PeerDestroyingBody : public RigidBody {
public:
	enum Operation {
		IS_PURE_COLLISION,
		GET_VOLUME,
		GET_TRANSFORM,
		GET_FRICTION,
		IS_FREEZEN,
	};
	Operation armed_at = IS_PURE_COLLISION;
	mutable PhysicsBody *victim = nullptr;

	bool is_pure_collision() const override {
		strike(IS_PURE_COLLISION);
		return RigidBody::is_pure_collision();
	}
	IRef<Volume> get_volume() const override {
		strike(GET_VOLUME);
		return RigidBody::get_volume();
	}
	Matrix4 get_transform() const override {
		strike(GET_TRANSFORM);
		return RigidBody::get_transform();
	}
	float get_friction() const override {
		strike(GET_FRICTION);
		return RigidBody::get_friction();
	}
	bool is_freezen() const override {
		strike(IS_FREEZEN);
		return RigidBody::is_freezen();
	}
	PeerDestroyingBody(IRef<Volume> p_volume, float p_mass) :
			RigidBody(p_volume, p_mass) {}

private:
	void strike(Operation p_operation) const {
		if (victim && p_operation == armed_at) {
			PhysicsBody *gone = victim;
			victim = nullptr;
			memdelete(gone);
		}
	}
};

struct CollisionRecorder : public SignalTarget {
	int count = 0;
	Vector3 last_normal;
	void on_collision(PhysicsBody *, PhysicsBody *, const Vector3 &p_normal) {
		count++;
		last_normal = p_normal;
	}
};

class NarrowPairTest : public PhysicsTest {
protected:
	SphereSeparator sphere_separator;
	SphereConvexSeparator sphere_convex_separator;
	VolumeSeparatorManager manager;

	void SetUp() override {
		PhysicsTest::SetUp();
		manager.register_volume_separator(&sphere_separator);
		manager.register_volume_separator(&sphere_convex_separator);
	}

};

// ---- construction and the contact cache ----

TEST_F(NarrowPairTest, BodiesAreOrderedByCreationWhateverTheArgumentOrder) {
	RigidBody first(sphere(1), 1);
	RigidBody second(sphere(1), 1);
	NarrowPair forward(&first, &second, &manager);
	NarrowPair backward(&second, &first, &manager);
	for (NarrowPair *pair : { &forward, &backward }) {
		EXPECT_EQ(pair->get_A(), &first);
		EXPECT_EQ(pair->get_B(), &second);
		EXPECT_EQ(pair->get_contact_count(), 0);
	}
}

TEST_F(NarrowPairTest, StoredContactCarriesItsPointsInBothFrames) {
	RigidBody a(sphere(1), 1);
	RigidBody b(sphere(1), 1);
	a.set_transform(translated(1, 2, 3));
	b.set_transform(translated(-1, 0, 4));
	NarrowPair pair(&a, &b, &manager);
	pair.add_contact({ Vector3(1, 3, 3), Vector3(1, 2.5f, 3) }, true);
	pair.add_contact({ Vector3(9, 9, 9), Vector3(9, 9, 9) }, false);
	ASSERT_EQ(pair.get_contact_count(), 1);
	const NarrowPair::ContactData *c = pair.get_contact(0);
	EXPECT_EQ(c->point_A, Vector3(1, 3, 3));
	EXPECT_EQ(c->point_B, Vector3(1, 2.5f, 3));
	EXPECT_EQ(c->local_A, Vector3(0, 1, 0));
	EXPECT_EQ(c->local_B, Vector3(2, 2.5f, -1));
	EXPECT_EQ(c->midpoint, Vector3(1, 2.75f, 3));
	EXPECT_FLOAT_EQ(c->depth, 0.5f);
	EXPECT_EQ(c->normal, Vector3());
	EXPECT_EQ(pair.get_contact(1), nullptr);
}

TEST_F(NarrowPairTest, PointsWithinTwoThousandthsOnBothBodiesAreStoredOnce) {
	struct Case {
		const char *name;
		Vector3 shift_A;
		Vector3 shift_B;
		int count;
	};
	const Case cases[] = {
		{ "same point", Vector3(), Vector3(), 1 },
		{ "0.0019 on both", Vector3(0.0019f, 0, 0), Vector3(0, 0, 0.0019f), 1 },
		{ "0.0021 on A", Vector3(0.0021f, 0, 0), Vector3(), 2 },
		{ "0.0021 on B", Vector3(), Vector3(0, 0.0021f, 0), 2 },
	};
	for (const Case &k : cases) {
		RigidBody a(sphere(1), 1);
		RigidBody b(sphere(1), 1);
		NarrowPair pair(&a, &b, &manager);
		pair.add_contact({ Vector3(0.5f, 0, 0), Vector3(0.4f, 0, 0) }, true);
		pair.add_contact({ Vector3(0.5f, 0, 0) + k.shift_A, Vector3(0.4f, 0, 0) + k.shift_B }, true);
		EXPECT_EQ(pair.get_contact_count(), k.count) << k.name;
	}
}

TEST_F(NarrowPairTest, NinthPointNearAStoredOneGoesOrReplacesByItsDistanceFromTheCentroid) {
	struct Case {
		const char *name;
		float half;
		Vector3 ninth;
		bool replaces;
	};
	// Eight corners of a cube about the origin; the ninth point is nearest the last corner (h, h, h).
	const Case cases[] = {
		{ "inside the corner", 1, Vector3(1, 1, 0.9f), false },
		{ "outside the corner", 1, Vector3(1, 1, 1.1f), true },
		// 1 + 1 + 25 = 27 = 3 x 3 x 3: as far from the centroid as the corner, which then goes as the later.
		{ "as far out as the corner", 3, Vector3(1, 1, 5), true },
	};
	for (const Case &k : cases) {
		RigidBody a(sphere(1), 1);
		RigidBody b(sphere(1), 1);
		NarrowPair pair(&a, &b, &manager);
		std::vector<Vector3> corners;
		for (int i = 0; i < 8; i++) {
			Vector3 p((i & 1) ? k.half : -k.half, (i & 2) ? k.half : -k.half, (i & 4) ? k.half : -k.half);
			corners.push_back(p);
			pair.add_contact({ p, p }, true);
		}
		pair.add_contact({ k.ninth, k.ninth }, true);
		ASSERT_EQ(pair.get_contact_count(), 8) << k.name;
		for (int i = 0; i < 8; i++) {
			Vector3 want = (i == 7 && k.replaces) ? k.ninth : corners[i];
			EXPECT_EQ(pair.get_contact(i)->point_A, want) << k.name << " slot " << i;
		}
	}
}

// The cache rules written out plainly: a list of points, duplicates skipped, and past eight the closer-to-the-centroid member of the closest pair leaves.
struct CacheModel {
	struct Entry {
		Vector3 a, b, mid;
	};
	std::vector<Entry> entries;

	void add(const Vector3 &p_a, const Vector3 &p_b) {
		for (const Entry &e : entries) {
			if ((double)(e.a - p_a).squared_length() < 0.000004 && (double)(e.b - p_b).squared_length() < 0.000004) {
				return;
			}
		}
		Entry fresh{ p_a, p_b, (p_a + p_b) * 0.5f };
		if (entries.size() < 8) {
			entries.push_back(fresh);
			return;
		}
		std::vector<Entry> all;
		all.push_back(fresh);
		all.insert(all.end(), entries.begin(), entries.end());
		Vector3 centroid;
		for (const Entry &e : entries) {
			centroid += e.mid;
		}
		centroid = centroid / 8.0f;
		struct Candidate {
			float distance;
			size_t i, j;
		};
		std::vector<Candidate> pairs;
		for (size_t i = 0; i < all.size(); i++) {
			for (size_t j = i + 1; j < all.size(); j++) {
				pairs.push_back({ (all[i].mid - all[j].mid).squared_length(), i, j });
			}
		}
		const Candidate &closest = *std::min_element(pairs.begin(), pairs.end(), [](const Candidate &x, const Candidate &y) { return x.distance < y.distance; });
		float di = (all[closest.i].mid - centroid).squared_length();
		float dj = (all[closest.j].mid - centroid).squared_length();
		size_t leaving = di < dj ? closest.i : closest.j;
		if (leaving != 0) {
			entries[leaving - 1] = fresh;
		}
	}
};

TEST_F(NarrowPairTest, RandomReportsLeaveWhatTheCacheRulesLeave) {
	std::mt19937 rng(20261215);
	std::uniform_int_distribution<int> grid(-4, 4);
	for (int round = 0; round < 200; round++) {
		RigidBody a(sphere(1), 1);
		RigidBody b(sphere(1), 1);
		NarrowPair pair(&a, &b, &manager);
		CacheModel model;
		int reports = 1 + round % 30;
		for (int n = 0; n < reports; n++) {
			// A coarse grid makes repeats and near ties common.
			Vector3 pa(grid(rng) * 0.25f, grid(rng) * 0.25f, grid(rng) * 0.001f);
			Vector3 pb = pa + Vector3(0, grid(rng) * 0.001f, 0);
			pair.add_contact({ pa, pb }, true);
			model.add(pa, pb);
		}
		ASSERT_EQ(pair.get_contact_count(), (int)model.entries.size()) << "round " << round;
		for (int i = 0; i < pair.get_contact_count(); i++) {
			EXPECT_EQ(pair.get_contact(i)->point_A, model.entries[i].a) << "round " << round << " slot " << i;
			EXPECT_EQ(pair.get_contact(i)->point_B, model.entries[i].b) << "round " << round << " slot " << i;
		}
	}
}

TEST_F(NarrowPairTest, ContactsThatAreNotFiniteAreRefused) {
	RigidBody a(sphere(1), 1);
	RigidBody b(sphere(1), 1);
	NarrowPair pair(&a, &b, &manager);
	float nan = std::numeric_limits<float>::quiet_NaN();
	ReportCapture capture;
	pair.add_contact({ Vector3(nan, 0, 0), Vector3() }, true);
	pair.add_contact({ Vector3(), Vector3(0, INFINITY, 0) }, true);
	EXPECT_EQ(capture.texts().size(), 2u);
	EXPECT_EQ(pair.get_contact_count(), 0);
}

TEST_F(NarrowPairTest, ProcessCollidesReportsAndNotifiesOnlyWithAnOwner) {
	struct Case {
		const char *name;
		bool owner;
		int reports;
	};
	const Case cases[] = { { "no owner", false, 0 }, { "owner on B", true, 1 } };
	for (const Case &k : cases) {
		RigidBody a(sphere(1), 1);
		RigidBody b(sphere(1), 1);
		a.set_friction(0.5f);
		b.set_friction(0.4f);
		b.set_transform(translated(0, 1.5f, 0));
		IRef<IAPI> owner = iref_from_new<IAPI>(memnew(CallCounter));
		if (k.owner) {
			b.set_owner(owner);
		}
		a.freeze();
		b.freeze();
		NarrowPair pair(&a, &b, &manager);
		CollisionRecorder recorder;
		pair.set_collision_callback(Method3<PhysicsBody *, PhysicsBody *, const Vector3 &>(&recorder, &CollisionRecorder::on_collision));
		pair.process(DT);
		ASSERT_EQ(pair.get_contact_count(), 1) << k.name;
		const NarrowPair::ContactData *c = pair.get_contact(0);
		// A's point lies inside B and B's inside A, so the normal points from A up to B.
		EXPECT_TRUE(collision_test::near(c->normal, Vector3(0, 1, 0))) << k.name;
		EXPECT_NEAR(c->depth, 0.5f, 1e-5f) << k.name;
		// Two unit masses with the contact on the line of centres: K = 1 + 1.
		EXPECT_NEAR(c->normal_mass_inv, 0.5f, 1e-6f) << k.name;
		EXPECT_FLOAT_EQ(pair.get_friction(), 0.2f) << k.name;
		EXPECT_EQ(recorder.count, k.reports) << k.name;
		// Both frozen bodies were woken by the contact.
		EXPECT_FALSE(a.is_freezen()) << k.name;
		EXPECT_FALSE(b.is_freezen()) << k.name;
		// A second step starts over rather than adding to the first.
		pair.process(DT);
		EXPECT_EQ(pair.get_contact_count(), 1) << k.name;
	}
}

// The pair's own process, as the step runs it (walks held), with one body
// destroyed by an operation of the other: the pair ends inert, and nothing
// reads the body that went away (it is null in the pair by then).
TEST_F(NarrowPairTest, BodyDestroyedByTheOtherBodysOperationLeavesThePairInert) {
	struct Case {
		const char *name;
		PeerDestroyingBody::Operation operation;
		bool destroyer_made_first; // the destroyer is body A, else body B
	};
	const Case cases[] = {
		{ "B's pure-collision test destroys A", PeerDestroyingBody::IS_PURE_COLLISION, false },
		{ "A's pure-collision test destroys B", PeerDestroyingBody::IS_PURE_COLLISION, true },
		{ "B's volume destroys A", PeerDestroyingBody::GET_VOLUME, false },
		{ "A's volume destroys B", PeerDestroyingBody::GET_VOLUME, true },
		{ "B's placement destroys A", PeerDestroyingBody::GET_TRANSFORM, false },
		{ "A's placement destroys B", PeerDestroyingBody::GET_TRANSFORM, true },
		{ "B's friction destroys A", PeerDestroyingBody::GET_FRICTION, false },
		{ "A's friction destroys B", PeerDestroyingBody::GET_FRICTION, true },
	};
	for (const Case &k : cases) {
		Physics world(10);
		PhysicsBody *victim = nullptr;
		PeerDestroyingBody *destroyer = nullptr;
		if (k.destroyer_made_first) {
			destroyer = memnew(PeerDestroyingBody(sphere(1), 1));
			victim = memnew(RigidBody(sphere(1), 1));
		} else {
			victim = memnew(RigidBody(sphere(1), 1));
			destroyer = memnew(PeerDestroyingBody(sphere(1), 1));
		}
		destroyer->set_transform(translated(0, 1.5f, 0));
		world.register_body(victim);
		world.register_body(destroyer);
		// The first step's broad phase makes the pair.
		world.process(DT);
		List<NarrowPair *> *pairs = world.get_broad_phase()->get_narrow_pair_list();
		ASSERT_EQ(pairs->size(), 1) << k.name;
		NarrowPair *pair = pairs->begin()->get();
		pair->process(DT);
		ASSERT_EQ(pair->get_contact_count(), 1) << k.name;

		destroyer->armed_at = k.operation;
		destroyer->victim = victim;
		{
			BroadPhase::WalkHold hold(world.get_broad_phase());
			pair->process(DT);
			EXPECT_EQ(destroyer->victim, nullptr) << k.name << ": the operation was not asked for";
			EXPECT_EQ(pair->get_A(), nullptr) << k.name;
			EXPECT_EQ(pair->get_B(), nullptr) << k.name;
			EXPECT_EQ(pair->get_contact_count(), 0) << k.name;
			pair->solve();
			pair->avoid_penetration();
		}
		EXPECT_EQ(world.get_body_list_count(), 1) << k.name;
		world.process(DT);
		EXPECT_EQ(pairs->size(), 0) << k.name;
		world.remove_body(destroyer);
		memdelete(destroyer);
	}
}

TEST_F(NarrowPairTest, PureCollisionBodyReportsInItsOwnOrderAndTheContactIsStoredAsAThenB) {
	const Vector3 on_pure(0, 0, 0);
	const Vector3 on_other(0, -0.25f, 0);
	for (bool pure_first : { true, false }) {
		std::unique_ptr<PureBody> early_pure, late_pure;
		std::unique_ptr<RigidBody> early_ball, late_ball;
		if (pure_first) {
			early_pure.reset(new PureBody(sphere(1), on_pure, on_other));
			late_ball.reset(new RigidBody(sphere(1), 1));
		} else {
			early_ball.reset(new RigidBody(sphere(1), 1));
			late_pure.reset(new PureBody(sphere(1), on_pure, on_other));
		}
		PureBody *pure = pure_first ? early_pure.get() : late_pure.get();
		RigidBody *ball = pure_first ? late_ball.get() : early_ball.get();
		ball->set_friction(0.6f);
		NarrowPair pair(ball, pure, &manager);
		EXPECT_EQ(pair.get_A(), pure_first ? (PhysicsBody *)pure : (PhysicsBody *)ball);
		pair.process(DT);
		ASSERT_EQ(pair.get_contact_count(), 1) << pure_first;
		const NarrowPair::ContactData *c = pair.get_contact(0);
		EXPECT_EQ(c->point_A, pure_first ? on_pure : on_other) << pure_first;
		EXPECT_EQ(c->point_B, pure_first ? on_other : on_pure) << pure_first;
		EXPECT_FLOAT_EQ(pair.get_friction(), 0.3f) << pure_first;
		// Against a pure-collision body a frozen body gets no contacts.
		ball->freeze();
		pair.process(DT);
		EXPECT_EQ(pair.get_contact_count(), 0) << pure_first;
	}
}

TEST_F(NarrowPairTest, PairsNeedingASeparatorThatIsMissingAreReported) {
	VolumeSeparatorManager empty;
	RigidBody a(sphere(1), 1);
	RigidBody b(sphere(1), 1);
	ReportCapture capture;
	NarrowPair pair(&a, &b, &empty);
	EXPECT_EQ(capture.single(), "BUG: No Separator for NarrowPair ");
	pair.process(DT);
	EXPECT_EQ(pair.get_contact_count(), 0);
	capture.clear();
	PureBody p(sphere(1), Vector3(), Vector3());
	PureBody q(sphere(1), Vector3(), Vector3());
	NarrowPair pure_pair(&p, &q, &manager);
	EXPECT_EQ(capture.single(), "BUG: Narrow Pair of Pure Collisions!");
}

TEST_F(NarrowPairTest, MassThatIsNotANumberGivesNoEffectiveMass) {
	NanMassBody a(sphere(1), 1);
	RigidBody b(sphere(1), 1);
	b.set_transform(translated(0, 1.5f, 0));
	NarrowPair pair(&a, &b, &manager);
	ReportCapture capture;
	pair.process(DT);
	ASSERT_EQ(pair.get_contact_count(), 1);
	EXPECT_EQ(capture.single(), "Mass refused: not a finite number");
	EXPECT_EQ(pair.get_contact(0)->normal_mass_inv, 0.0f);
	capture.clear();
	pair.solve();
	EXPECT_EQ(b.get_linear_velocity(), Vector3());
}

// ---- the solver ----

// A wide floor whose top face is the plane y = 0 and a ball of radius 0.5 centred at the height given, both in the world, and their pair.
template <class Ball>
struct BallOnFloor {
	StaticBody floor;
	Ball ball;
	NarrowPair pair;
	BallOnFloor(Physics &p_world, VolumeSeparatorManager &p_manager, IRef<Volume> p_ball, float p_mass, float p_height) :
			floor(iref_from_new<Volume>(memnew(ConvexPolygonVolume(Vector3(0.5f, 5, 5))))), ball(p_ball, p_mass), pair(&floor, &ball, &p_manager) {
		floor.teleport(translated(0, -0.5f, 0));
		ball.set_transform(translated(0, p_height, 0));
		p_world.register_body(&floor);
		p_world.register_body(&ball);
	}
};

class SolverTest : public NarrowPairTest {
protected:
	Physics world;

	template <class Ball = RigidBody>
	std::unique_ptr<BallOnFloor<Ball> > ball_on_floor(float p_height, float p_mass = 1, Physics *p_world = nullptr) {
		return std::unique_ptr<BallOnFloor<Ball> >(new BallOnFloor<Ball>(p_world ? *p_world : world, manager, sphere(0.5f), p_mass, p_height));
	}
};

TEST_F(SolverTest, SphereRestingOnAStaticBoxLosesGravitysVelocityEachStep) {
	auto scene = ball_on_floor(0.49995f, 2);
	RigidBody &ball = scene->ball;
	NarrowPair &pair = scene->pair;
	for (int step = 0; step < 5; step++) {
		ball.set_linear_velocity(ball.get_linear_velocity() + Vector3(0, -9.8f * DT, 0));
		pair.process(DT);
		ASSERT_GE(pair.get_contact_count(), 1) << "step " << step;
		for (int i = 0; i < world.get_iterations(); i++) {
			pair.solve();
		}
		EXPECT_NEAR(ball.get_linear_velocity().y, 0.0f, 1e-5f) << "step " << step;
		EXPECT_NEAR(ball.get_angular_velocity().length(), 0.0f, 1e-5f) << "step " << step;
		float total = 0;
		for (int i = 0; i < pair.get_contact_count(); i++) {
			total += pair.get_contact(i)->normal_impulse;
		}
		// The impulse that cancels one step of gravity on a mass of 2.
		EXPECT_NEAR(total, 2 * 9.8f * DT, 1e-4f) << "step " << step;
	}
}

TEST_F(SolverTest, PenetrationBeyondTheAllowanceGivesItsSeparationSpeed) {
	struct Case {
		const char *name;
		float depth;
		float start_speed;
		float end_speed;
	};
	const Case cases[] = {
		// (0.1101 - 0.0001) x 9
		{ "0.1101 deep", 0.1101f, 0.0f, 0.99f },
		// Within the allowance only the approach is removed.
		{ "0.0001 deep, approaching", 0.00009f, -1.0f, 0.0f },
		// Separating already: the clamp keeps the impulse from pulling them together.
		{ "touching, separating", 0.00005f, 2.0f, 2.0f },
	};
	for (const Case &k : cases) {
		auto scene = ball_on_floor(0.5f - k.depth);
		RigidBody &ball = scene->ball;
		NarrowPair &pair = scene->pair;
		ball.set_linear_velocity(Vector3(0, k.start_speed, 0));
		pair.process(DT);
		ASSERT_GE(pair.get_contact_count(), 1) << k.name;
		pair.solve();
		EXPECT_NEAR(ball.get_linear_velocity().y, k.end_speed, 2e-4f) << k.name;
		for (int i = 0; i < pair.get_contact_count(); i++) {
			EXPECT_GE(pair.get_contact(i)->normal_impulse, 0.0f) << k.name;
		}
	}
}

TEST_F(SolverTest, FrictionOnASlidingBallIsBoundedByTheNormalImpulse) {
	// Unit ball of radius 0.5 sliding at 3 along x while falling at 1 onto the floor.
	// Normal impulse 1 stops the fall. Along x: Kt = 1/m + r^2 / I = 1 + 0.25 / 0.1 = 3.5,
	// so the unclamped friction impulse is 3 / 3.5 and the ball then rolls.
	struct Case {
		const char *name;
		float friction;
		float impulse;
	};
	const Case cases[] = {
		{ "clamped at 0.2 x 1", 0.2f, 0.2f },
		{ "unclamped: rolling", 1.0f, 3.0f / 3.5f },
		{ "below the threshold", 0.000001f, 0.0f },
	};
	for (const Case &k : cases) {
		auto scene = ball_on_floor(0.49995f);
		RigidBody &ball = scene->ball;
		NarrowPair &pair = scene->pair;
		ball.set_friction(k.friction);
		ball.set_linear_velocity(Vector3(3, -1, 0));
		pair.process(DT);
		ASSERT_EQ(pair.get_contact_count(), 1) << k.name;
		pair.solve();
		EXPECT_NEAR(ball.get_linear_velocity().y, 0.0f, 1e-5f) << k.name;
		EXPECT_NEAR(ball.get_linear_velocity().x, 3.0f - k.impulse, 1e-4f) << k.name;
		// The impulse -J x at the bottom point (0, -0.5, 0) turns the ball by -0.5 J / I about z.
		EXPECT_NEAR(ball.get_angular_velocity().z, -0.5f * k.impulse / 0.1f, 1e-3f) << k.name;
		EXPECT_LE(std::fabs(pair.get_contact(0)->tangent_impulse), k.friction * pair.get_contact(0)->normal_impulse + 1e-6f) << k.name;
	}
}

TEST_F(SolverTest, VelocityThatIsNotANumberNeverEntersTheSolver) {
	auto scene = ball_on_floor<NanVelocityBody>(0.4f);
	NanVelocityBody &ball = scene->ball;
	NarrowPair &pair = scene->pair;
	ball.set_linear_velocity(Vector3(0, -1, 0));
	pair.process(DT);
	ASSERT_EQ(pair.get_contact_count(), 1);
	ReportCapture capture;
	pair.solve();
	EXPECT_EQ(capture.single(), "Velocity refused: not a finite number");
	EXPECT_EQ(pair.get_contact(0)->normal_impulse, 0.0f);
	EXPECT_EQ(ball.get_linear_velocity(), Vector3(0, -1, 0));
	EXPECT_TRUE(physics_vector_is_finite(ball.get_angular_velocity()));
}

TEST_F(SolverTest, NonCollidableBodyGetsNoImpulseAndIsNeverMoved) {
	auto scene = ball_on_floor<AvoidingBody>(0.2f);
	StaticBody &floor = scene->floor;
	AvoidingBody &ball = scene->ball;
	NarrowPair &pair = scene->pair;
	floor.set_collidable(false);
	ball.set_linear_velocity(Vector3(0, -1, 0));
	pair.process(DT);
	ASSERT_EQ(pair.get_contact_count(), 1);
	pair.solve();
	pair.avoid_penetration();
	EXPECT_EQ(ball.get_linear_velocity(), Vector3(0, -1, 0));
	EXPECT_EQ(ball.get_transform().get_translation(), Vector3(0, 0.2f, 0));
}

TEST_F(SolverTest, AvoidingBodyIsLiftedOutOfTheFloorOfItsOwnWorld) {
	struct Case {
		const char *name;
		Vector3 gravity;
		float end_height;
		size_t notifies;
	};
	const Case cases[] = {
		// 0.3 deep under an upward normal: lifted by 0.3 - 0.0001.
		{ "gravity down", Vector3(0, -9.8f, 0), 0.2f + 0.2999f, 1 },
		// Up is now -y: the contact normal no longer points up.
		{ "gravity up", Vector3(0, 9.8f, 0), 0.2f, 0 },
		{ "no gravity", Vector3(), 0.2f, 0 },
	};
	for (const Case &k : cases) {
		// The most recent world is the singleton; the bodies belong to the first.
		Physics own_world;
		Physics other_world;
		own_world.get_world_settings()->set_gravity(k.gravity);
		auto scene = ball_on_floor<AvoidingBody>(0.2f, 1, &own_world);
		AvoidingBody &ball = scene->ball;
		NarrowPair &pair = scene->pair;
		IRef<IAPI> owner = iref_from_new<IAPI>(memnew(CallCounter));
		ball.set_owner(owner);
		pair.process(DT);
		ASSERT_EQ(pair.get_contact_count(), 1) << k.name;
		ball.set_linear_velocity(Vector3(0, -1, 0));
		if (k.notifies) {
			// Penetration along the upward normal is left to avoid_penetration: no bias.
			pair.solve();
			EXPECT_NEAR(ball.get_linear_velocity().y, 0.0f, 1e-5f) << k.name;
		}
		pair.avoid_penetration();
		EXPECT_NEAR(ball.get_transform().get_translation().y, k.end_height, 1e-5f) << k.name;
		EXPECT_EQ(static_cast<CallCounter *>(owner.ptr())->calls.size(), k.notifies) << k.name;
		if (k.notifies) {
			EXPECT_EQ(static_cast<CallCounter *>(owner.ptr())->calls[0], "avoid_penetration_notify");
		}
	}
}

} // namespace
