// The octree broad phase: its separators, its pairs against a brute-force box test, its sweep and its queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "physics/broad_phase_basic.h"
#include "physics/narrow_pair.h"
#include "physics/physics_test_helpers.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "support/test_support.h"

using physics_test::PhysicsTest;
using physics_test::translated;
using test_support::ReportCapture;

namespace {

// Stands in for a pair: the broad phase only stores and hands over the pointer.
struct FakePair {
	uint64_t first;
	uint64_t second;
};

struct PairLog {
	int made = 0;
	int destroyed = 0;
};
PairLog pair_log;

NarrowPair *make_fake_pair(PhysicsBody *p_a, PhysicsBody *p_b, VolumeSeparatorManager *) {
	pair_log.made++;
	return reinterpret_cast<NarrowPair *>(new FakePair{ p_a->get_serial(), p_b->get_serial() });
}

void destroy_fake_pair(NarrowPair *p_pair) {
	pair_log.destroyed++;
	delete reinterpret_cast<FakePair *>(p_pair);
}

struct CreatedCounter : public SignalTarget {
	int count = 0;
	void on_created(NarrowPair *) { count++; }
};

typedef std::pair<uint64_t, uint64_t> SerialPair;

class BroadPhaseTest : public PhysicsTest {
protected:
	BroadPhaseBasic::PairMaker saved_maker = nullptr;
	BroadPhaseBasic::PairDestroyer saved_destroyer = nullptr;
	BroadPhase::CreateFunc saved_create = nullptr;

	void SetUp() override {
		PhysicsTest::SetUp();
		saved_maker = BroadPhaseBasic::pair_maker;
		saved_destroyer = BroadPhaseBasic::pair_destroyer;
		saved_create = BroadPhase::create_func;
		BroadPhaseBasic::pair_maker = make_fake_pair;
		BroadPhaseBasic::pair_destroyer = destroy_fake_pair;
		pair_log = PairLog();
	}
	void TearDown() override {
		BroadPhaseBasic::pair_maker = saved_maker;
		BroadPhaseBasic::pair_destroyer = saved_destroyer;
		BroadPhase::create_func = saved_create;
		PhysicsTest::TearDown();
	}

	// A negative mass makes the ball immovable.
	std::unique_ptr<RigidBody> ball(float p_radius, float p_mass, const Vector3 &p_at) {
		std::unique_ptr<RigidBody> body(new RigidBody(sphere(p_radius), p_mass));
		body->set_transform(translated(p_at.x, p_at.y, p_at.z));
		return body;
	}
};

// The keys of the known pairs, in the broad phase's order.
std::vector<SerialPair> pair_keys(const BroadPhaseBasic &p_bp) {
	std::vector<SerialPair> keys;
	for (const auto &entry : p_bp.get_pair_map()) {
		keys.push_back(SerialPair(entry.first.first->get_serial(), entry.first.second->get_serial()));
	}
	return keys;
}

// Every pair of distinct bodies whose closed boxes meet and of which one can move, lower serial first, sorted.
std::vector<SerialPair> brute_force_pairs(const std::vector<PhysicsBody *> &p_bodies) {
	std::vector<SerialPair> pairs;
	for (size_t i = 0; i < p_bodies.size(); i++) {
		for (size_t j = i + 1; j < p_bodies.size(); j++) {
			PhysicsBody *a = p_bodies[i];
			PhysicsBody *b = p_bodies[j];
			if (a->get_inv_mass() == 0 && b->get_inv_mass() == 0) {
				continue;
			}
			Rect3 ba = a->get_aabb();
			Rect3 bb = b->get_aabb();
			const float a_lo[3] = { ba.pos.x, ba.pos.y, ba.pos.z };
			const float a_hi[3] = { ba.pos.x + ba.size.x, ba.pos.y + ba.size.y, ba.pos.z + ba.size.z };
			const float b_lo[3] = { bb.pos.x, bb.pos.y, bb.pos.z };
			const float b_hi[3] = { bb.pos.x + bb.size.x, bb.pos.y + bb.size.y, bb.pos.z + bb.size.z };
			bool meet = true;
			for (int k = 0; k < 3; k++) {
				meet = meet && a_lo[k] <= b_hi[k] && b_lo[k] <= a_hi[k];
			}
			if (meet) {
				uint64_t sa = a->get_serial(), sb = b->get_serial();
				pairs.push_back(SerialPair(std::min(sa, sb), std::max(sa, sb)));
			}
		}
	}
	std::sort(pairs.begin(), pairs.end());
	return pairs;
}

void add_all(BroadPhaseBasic &p_bp, std::initializer_list<PhysicsBody *> p_bodies) {
	for (PhysicsBody *b : p_bodies) {
		p_bp.register_body(b);
	}
}

std::vector<PhysicsBody *> raw(const std::vector<std::unique_ptr<RigidBody> > &p_bodies) {
	std::vector<PhysicsBody *> out;
	for (const auto &b : p_bodies) {
		out.push_back(b.get());
	}
	return out;
}

TEST_F(BroadPhaseTest, RegistersTheEightSeparatorsInItsOrder) {
	BroadPhaseBasic bp;
	VolumeSeparatorManager *manager = bp.get_volume_separator_manager();
	std::vector<String> expected = { PillPillSeparator().get_name(), PlaneSeparator().get_name(), PillConvexSeparator().get_name(),
		ConvexSeparator().get_name(), SphereSeparator().get_name(), SphereConvexSeparator().get_name(), GJK_Separator().get_name(),
		ConcaveSeparator().get_name() };
	ASSERT_EQ(manager->get_volume_separator_count(), 8);
	for (int i = 0; i < 8; i++) {
		ASSERT_NE(manager->get_volume_separator(i), nullptr);
		EXPECT_TRUE(manager->get_volume_separator(i)->get_name() == expected[i]) << i;
	}
	// Spheres go to the sphere separator, the first that takes them.
	IRef<Volume> s = sphere(1);
	EXPECT_EQ(manager->find_separator(*s.ptr(), *s.ptr()), manager->get_volume_separator(4));
}

TEST_F(BroadPhaseTest, CreateNeedsAnInstalledDriver) {
	BroadPhase::create_func = nullptr;
	EXPECT_EQ(BroadPhase::create(), nullptr);
	BroadPhaseBasic::set_as_default();
	BroadPhase *bp = BroadPhase::create();
	ASSERT_NE(bp, nullptr);
	EXPECT_NE(dynamic_cast<BroadPhaseBasic *>(bp), nullptr);
	memdelete(bp);
}

// Random scenes of moving and immovable balls: the pairs are exactly those of the box test, in serial order.
class BroadPhaseRandomTest : public BroadPhaseTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(BroadPhaseRandomTest, PairsMatchBruteForceThroughAddsMovesAndRemovals) {
	std::mt19937 rng(GetParam());
	std::uniform_real_distribution<float> coord(-8, 8);
	std::uniform_real_distribution<float> radius(0.2f, 1.5f);
	std::uniform_int_distribution<int> kind(0, 2);
	std::vector<std::unique_ptr<RigidBody> > bodies;
	for (int i = 0; i < 60; i++) {
		bodies.push_back(ball(radius(rng), kind(rng) == 0 ? -1.0f : 1.0f, Vector3(coord(rng), coord(rng), coord(rng))));
	}
	BroadPhaseBasic bp;
	CreatedCounter created;
	bp.narrow_pair_created_signal.connect(Method1<NarrowPair *>(&created, &CreatedCounter::on_created));
	for (auto &b : bodies) {
		bp.register_body(b.get());
	}
	bp.process(0.1f);
	std::vector<SerialPair> expected = brute_force_pairs(raw(bodies));
	ASSERT_FALSE(expected.empty());
	EXPECT_EQ(pair_keys(bp), expected);
	EXPECT_EQ(created.count, (int)expected.size());
	EXPECT_EQ(bp.get_narrow_pair_list()->size(), (int)expected.size());

	// Moved bodies: pairs that parted stay known, new meetings make new pairs.
	std::set<SerialPair> known(expected.begin(), expected.end());
	for (size_t i = 0; i < bodies.size(); i += 2) {
		bodies[i]->set_transform(translated(coord(rng), coord(rng), coord(rng)));
		bodies[i]->transform_changed.call();
	}
	bp.process(0.1f);
	std::vector<SerialPair> now = brute_force_pairs(raw(bodies));
	std::set<SerialPair> after(known);
	int fresh = 0;
	for (const SerialPair &p : now) {
		fresh += after.insert(p).second ? 1 : 0;
	}
	EXPECT_EQ(pair_keys(bp), std::vector<SerialPair>(after.begin(), after.end()));
	EXPECT_EQ(created.count, (int)expected.size() + fresh);
	EXPECT_EQ(pair_log.destroyed, 0);

	// Removed bodies take their pairs with them.
	std::set<uint64_t> gone;
	for (size_t i = 0; i < bodies.size(); i += 3) {
		gone.insert(bodies[i]->get_serial());
		bp.remove_body(bodies[i].get());
	}
	std::vector<SerialPair> left;
	int dropped = 0;
	for (const SerialPair &p : after) {
		if (gone.count(p.first) || gone.count(p.second)) {
			dropped++;
		} else {
			left.push_back(p);
		}
	}
	EXPECT_EQ(pair_keys(bp), left);
	EXPECT_EQ(pair_log.destroyed, dropped);
	EXPECT_EQ(bp.get_narrow_pair_list()->size(), (int)left.size());
	EXPECT_EQ(bp.get_body_count(), (int)(bodies.size() - gone.size()));

	bp.clear_narrow_pair_list();
	EXPECT_TRUE(bp.get_pair_map().empty());
	EXPECT_EQ(bp.get_narrow_pair_list()->size(), 0);
	EXPECT_EQ(pair_log.destroyed, pair_log.made);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BroadPhaseRandomTest, ::testing::Values(1u, 7u, 42u, 1234u, 99999u));

// The same scene made twice gives its pairs in the same order, body for body.
TEST_F(BroadPhaseTest, PairOrderFollowsCreationNotAddresses) {
	std::vector<std::vector<SerialPair> > runs;
	for (int run = 0; run < 2; run++) {
		std::mt19937 rng(5);
		std::uniform_real_distribution<float> coord(-4, 4);
		std::vector<std::unique_ptr<RigidBody> > bodies;
		// Allocations between the bodies shift their addresses from one run to the next.
		std::vector<std::unique_ptr<char[]> > padding;
		for (int i = 0; i < 40; i++) {
			padding.emplace_back(new char[16 + 48 * ((i * 7 + run * 3) % 5)]);
			bodies.push_back(ball(1.0f, 1.0f, Vector3(coord(rng), coord(rng), coord(rng))));
		}
		BroadPhaseBasic bp;
		for (auto &b : bodies) {
			bp.register_body(b.get());
		}
		bp.process(0.1f);
		uint64_t base = bodies[0]->get_serial();
		std::vector<SerialPair> order;
		for (List<NarrowPair *>::Iterator *it = bp.get_narrow_pair_list()->begin(); it; it = it->next()) {
			const FakePair *p = reinterpret_cast<const FakePair *>(it->get());
			order.push_back(SerialPair(p->first - base, p->second - base));
		}
		runs.push_back(order);
	}
	EXPECT_FALSE(runs[0].empty());
	EXPECT_EQ(runs[0], runs[1]);
}

// Left to its own makers, the broad phase keeps real pairs of the two bodies.
TEST_F(BroadPhaseTest, MakesNarrowPairsOfTheBodies) {
	BroadPhaseBasic::pair_maker = saved_maker;
	BroadPhaseBasic::pair_destroyer = saved_destroyer;
	std::unique_ptr<RigidBody> a = ball(1, 1, Vector3(0, 0, 0));
	std::unique_ptr<RigidBody> b = ball(1, -1, Vector3(1, 0, 0));
	BroadPhaseBasic bp;
	add_all(bp, { a.get(), b.get() });
	bp.process(0.1f);
	ASSERT_EQ(bp.get_narrow_pair_list()->size(), 1);
	NarrowPair *pair = bp.get_narrow_pair_list()->begin()->get();
	ASSERT_NE(pair, nullptr);
	std::set<PhysicsBody *> bodies = { pair->get_A(), pair->get_B() };
	EXPECT_EQ(bodies, std::set<PhysicsBody *>({ a.get(), b.get() }));
	pair->process(0.1f);
	EXPECT_GT(pair->get_contact_count(), 0);
	bp.remove_body(b.get());
	EXPECT_EQ(bp.get_narrow_pair_list()->size(), 0);
}

TEST_F(BroadPhaseTest, ImmovableBodiesPairOnlyWithMovableOnes) {
	struct Case {
		float mass_a, mass_b;
		int pairs;
	};
	const Case cases[] = { { -1, -1, 0 }, { -1, 1, 1 }, { 1, -1, 1 }, { 1, 1, 1 } };
	for (const Case &c : cases) {
		std::unique_ptr<RigidBody> a = ball(1, c.mass_a, Vector3(0, 0, 0));
		std::unique_ptr<RigidBody> b = ball(1, c.mass_b, Vector3(1, 0, 0));
		BroadPhaseBasic bp;
		CreatedCounter created;
		bp.narrow_pair_created_signal.connect(Method1<NarrowPair *>(&created, &CreatedCounter::on_created));
		add_all(bp, { a.get(), b.get() });
		bp.process(0.1f);
		bp.process(0.1f);
		EXPECT_EQ((int)bp.get_pair_map().size(), c.pairs);
		EXPECT_EQ(created.count, c.pairs);
	}
}

TEST_F(BroadPhaseTest, PartedPairIsConfirmedAgainNotMadeAgain) {
	std::unique_ptr<RigidBody> a = ball(1, 1, Vector3(0, 0, 0));
	std::unique_ptr<RigidBody> b = ball(1, 1, Vector3(1, 0, 0));
	BroadPhaseBasic bp;
	CreatedCounter created;
	bp.narrow_pair_created_signal.connect(Method1<NarrowPair *>(&created, &CreatedCounter::on_created));
	add_all(bp, { a.get(), b.get() });
	bp.process(0.1f);
	b->set_transform(translated(10, 0, 0));
	b->transform_changed.call();
	bp.process(0.1f);
	EXPECT_EQ(bp.get_pair_map().size(), 1u);
	b->set_transform(translated(1.5f, 0, 0));
	b->transform_changed.call();
	bp.process(0.1f);
	EXPECT_EQ(bp.get_pair_map().size(), 1u);
	EXPECT_EQ(created.count, 1);
	EXPECT_EQ(bp.get_pair_map().begin()->second.pass, bp.get_pass());
}

// A bare placement change leaves the index where it was; the signal moves it.
TEST_F(BroadPhaseTest, IndexFollowsTheTransformSignal) {
	std::unique_ptr<RigidBody> a = ball(1, 1, Vector3(0, 0, 0));
	std::unique_ptr<RigidBody> b = ball(1, -1, Vector3(10, 0, 0));
	BroadPhaseBasic bp;
	add_all(bp, { a.get(), b.get() });
	b->set_transform(translated(1, 0, 0));
	bp.process(0.1f);
	EXPECT_EQ(bp.get_pair_map().size(), 0u);
	b->transform_changed.call();
	bp.process(0.1f);
	EXPECT_EQ(bp.get_pair_map().size(), 1u);
}

// Other listeners of a body keep their connection when it leaves the broad phase.
TEST_F(BroadPhaseTest, RemovalKeepsOtherListeners) {
	std::unique_ptr<RigidBody> a = ball(1, 1, Vector3(0, 0, 0));
	physics_test::EmitCounter counter;
	a->transform_changed.connect(Method(&counter, &physics_test::EmitCounter::on_emit));
	BroadPhaseBasic bp;
	add_all(bp, { a.get(), a.get() });
	EXPECT_EQ(bp.get_body_count(), 1);
	bp.remove_body(a.get());
	a->transform_changed.call();
	EXPECT_EQ(counter.count, 1);
	EXPECT_EQ(bp.get_body_count(), 0);
}

// A broad phase destroyed with bodies still in it lets them go cleanly.
TEST_F(BroadPhaseTest, DestructionReleasesRemainingBodies) {
	std::unique_ptr<RigidBody> a = ball(1, 1, Vector3(0, 0, 0));
	std::unique_ptr<RigidBody> b = ball(1, 1, Vector3(1, 0, 0));
	{
		BroadPhaseBasic bp;
		add_all(bp, { a.get(), b.get() });
		bp.process(0.1f);
	}
	EXPECT_EQ(pair_log.destroyed, pair_log.made);
	a->transform_changed.call();
}

TEST_F(BroadPhaseTest, SegmentFindsTheNearestMatchingBody) {
	std::unique_ptr<RigidBody> near = ball(1, 0, Vector3(5, 0, 0));
	std::unique_ptr<RigidBody> far = ball(1, 0, Vector3(9, 0, 0));
	BroadPhaseBasic bp;
	add_all(bp, { far.get(), near.get() });
	Vector3 pos, normal(7, 7, 7);
	EXPECT_EQ(bp.intersect_segment(Vector3(0, 0, 0), Vector3(20, 0, 0), pos, normal, PhysicsBody::FLAGS_ALL), near.get());
	EXPECT_NEAR(pos.x, 4, 1e-4);
	EXPECT_NEAR(normal.x, -1, 1e-4);
	// A mask sharing no bit: nothing, the position at the end, the normal untouched.
	normal = Vector3(7, 7, 7);
	EXPECT_EQ(bp.intersect_segment(Vector3(0, 0, 0), Vector3(20, 0, 0), pos, normal, 0), nullptr);
	EXPECT_EQ(pos.x, 20);
	EXPECT_EQ(normal.x, 7);
	// A segment ending short of every body.
	EXPECT_EQ(bp.intersect_segment(Vector3(0, 0, 0), Vector3(2, 0, 0), pos, normal, PhysicsBody::FLAGS_ALL), nullptr);
}

TEST_F(BroadPhaseTest, VolumeFetchListsOverlappingBodiesButNotTheQueryVolume) {
	IRef<Volume> probe = sphere(1);
	std::unique_ptr<RigidBody> a = ball(1, 1, Vector3(1.5f, 0, 0));
	std::unique_ptr<RigidBody> b = ball(1, 1, Vector3(6, 0, 0));
	std::unique_ptr<RigidBody> own(new RigidBody(probe, 1));
	// Bodies outlive the broad phase, which lets them go when it ends.
	BroadPhaseBasic bp;
	EXPECT_EQ(bp.intersect_volumes_fetch(probe, Matrix4()), 1);
	EXPECT_EQ(bp.intersect_volumes_next(), nullptr);

	add_all(bp, { a.get(), b.get(), own.get() });
	EXPECT_EQ(bp.intersect_volumes_fetch(probe, Matrix4()), 2);
	EXPECT_EQ(bp.intersect_volumes_next(), a.get());
	EXPECT_EQ(bp.intersect_volumes_next(), nullptr);
	// Reading past the end keeps answering null, even after a longer fetch left bodies further on.
	std::vector<std::unique_ptr<RigidBody> > crowd;
	for (int i = 0; i < 5; i++) {
		crowd.push_back(ball(1, 1, Vector3(0, 0, 0)));
	}
	{
		BroadPhaseBasic other;
		for (auto &c : crowd) {
			other.register_body(c.get());
		}
		EXPECT_EQ(other.intersect_volumes_fetch(sphere(1), Matrix4()), 6);
	}
	EXPECT_EQ(bp.intersect_volumes_fetch(probe, Matrix4()), 2);
	EXPECT_EQ(bp.intersect_volumes_next(), a.get());
	for (int i = 0; i < 1100; i++) {
		EXPECT_EQ(bp.intersect_volumes_next(), nullptr);
	}
	// A null query volume finds nothing.
	EXPECT_EQ(bp.intersect_volumes_fetch(IRef<Volume>(), Matrix4()), 1);
}

TEST_F(BroadPhaseTest, VolumeFetchStopsAtItsBuffer) {
	std::vector<std::unique_ptr<RigidBody> > bodies;
	BroadPhaseBasic bp;
	for (int i = 0; i < 1030; i++) {
		bodies.push_back(ball(1, 1, Vector3(0, 0, 0)));
		bp.register_body(bodies.back().get());
	}
	EXPECT_EQ(bp.intersect_volumes_fetch(sphere(1), Matrix4()), 1024);
	int read = 0;
	while (bp.intersect_volumes_next()) {
		read++;
	}
	EXPECT_EQ(read, 1023);
}

TEST_F(BroadPhaseTest, VolumeContactsPointFromTheBodyToTheQuery) {
	std::unique_ptr<RigidBody> a = ball(1, 1, Vector3(1.5f, 0, 0));
	BroadPhaseBasic bp;
	bp.register_body(a.get());
	BroadPhase::ContactData contacts[4];
	int count = -1;
	bp.intersect_volume_and_fetch_contacts(sphere(1), Matrix4(), Vector3(), contacts, &count, 4);
	ASSERT_GE(count, 1);
	EXPECT_EQ(contacts[0].against, a.get());
	// The query's deepest point (1, 0, 0) minus the body's (0.5, 0, 0).
	EXPECT_GT(contacts[0].dir.x, 0);
	count = -1;
	bp.intersect_volume_and_fetch_contacts(sphere(1), Matrix4(), Vector3(), contacts, &count, 0);
	EXPECT_EQ(count, 0);
}

// A body that collides through its own code: it reports one contact, itself as A, at a known pair of points.
class PureBody : public RigidBody {
public:
	VolumeContact reported;
	float friction_seen = 0;
	bool is_pure_collision() const override { return true; }
	void collide_volume(const Volume &, const Matrix4 &, VolumeContactHandler *p_handler, float &r_friction, float &r_extra) override {
		friction_seen = r_friction;
		r_friction = 5;
		r_extra = 5;
		p_handler->add_contact(reported, true);
	}
	PureBody(IRef<Volume> p_volume, const Vector3 &p_at) :
			RigidBody(p_volume, 1) {
		set_transform(translated(p_at.x, p_at.y, p_at.z));
	}
};

TEST_F(BroadPhaseTest, PureCollisionBodiesOnlyJoinOthersSearches) {
	std::unique_ptr<PureBody> p(new PureBody(sphere(1), Vector3(0, 0, 0)));
	std::unique_ptr<PureBody> q(new PureBody(sphere(1), Vector3(1.5f, 0, 0)));
	std::unique_ptr<RigidBody> r = ball(1, 1, Vector3(-1.5f, 0, 0));
	BroadPhaseBasic bp;
	add_all(bp, { p.get(), q.get() });
	bp.process(0.1f);
	EXPECT_TRUE(bp.get_pair_map().empty());
	bp.register_body(r.get());
	bp.process(0.1f);
	EXPECT_EQ(pair_keys(bp), std::vector<SerialPair>({ SerialPair(p->get_serial(), r->get_serial()) }));
}

TEST_F(BroadPhaseTest, PureCollisionContactsPointFromTheBodyToTheQuery) {
	std::unique_ptr<PureBody> p(new PureBody(sphere(1), Vector3(0, 0, 0)));
	p->reported.point_A = Vector3(0.5f, 0, 0);
	p->reported.point_B = Vector3(0.75f, 0, 0);
	BroadPhaseBasic bp;
	bp.register_body(p.get());
	BroadPhase::ContactData contacts[2];
	int count = 0;
	bp.intersect_volume_and_fetch_contacts(sphere(1), translated(1, 0, 0), Vector3(), contacts, &count, 2);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(contacts[0].against, p.get());
	EXPECT_FLOAT_EQ(contacts[0].dir.x, 0.25f);
	EXPECT_EQ(p->friction_seen, 1.0f);
}

TEST_F(BroadPhaseTest, HandlerIgnoresInvalidContactsAndAFullArray) {
	BroadPhase::ContactData contacts[1];
	int count = 0;
	SimpleContactHandler handler(contacts, &count, 1);
	VolumeContact c;
	c.point_A = Vector3(1, 0, 0);
	c.point_B = Vector3(0, 0, 0);
	handler.add_contact(c, false);
	EXPECT_EQ(count, 0);
	handler.add_contact(c, true);
	handler.add_contact(c, true);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(contacts[0].dir.x, 1);
}

// A pure body whose collision, once it has reported its contact, runs what a
// script might: removing and registering bodies in the middle of the query.
class MeddlingBody : public PureBody {
public:
	std::function<void()> meddle;
	void collide_volume(const Volume &p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, float &r_friction, float &r_extra) override {
		PureBody::collide_volume(p_volume, p_transform, p_handler, r_friction, r_extra);
		if (meddle) {
			std::function<void()> once;
			once.swap(meddle);
			once();
		}
	}
	MeddlingBody(IRef<Volume> p_volume, const Vector3 &p_at) :
			PureBody(p_volume, p_at) {}
};

// A query keeps the contacts of exactly the bodies registered when it ends,
// in the order it found them: one that left is dropped, one that left and came
// back during the query is kept (and, registered anew, found again at the end).
TEST_F(BroadPhaseTest, VolumeQueryKeepsContactsOfTheBodiesStillRegistered) {
	// Bodies 0, 1 and 2 each report a contact; body 1's first collision turns
	// each body of the case in turn: removed when registered, else registered.
	struct Case {
		const char *name;
		std::vector<int> turns;
	};
	const Case cases[] = {
		{ "nothing", {} },
		{ "earlier leaves", { 0 } },
		{ "itself leaves", { 1 } },
		{ "later leaves", { 2 } },
		{ "earlier leaves and comes back", { 0, 0 } },
		{ "earlier leaves, comes back and leaves", { 0, 0, 0 } },
		{ "itself leaves and comes back", { 1, 1 } },
		{ "two leave, one comes back", { 0, 2, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::unique_ptr<MeddlingBody> > bodies;
		for (int i = 0; i < 3; i++) {
			bodies.emplace_back(new MeddlingBody(sphere(1), Vector3(0.1f * i, 0, 0)));
		}
		BroadPhaseBasic bp;
		for (auto &b : bodies) {
			bp.register_body(b.get());
		}
		std::set<int> now = { 0, 1, 2 };
		bodies[1]->meddle = [&]() {
			for (int index : c.turns) {
				if (now.count(index)) {
					bp.remove_body(bodies[index].get());
					now.erase(index);
				} else {
					bp.register_body(bodies[index].get());
					now.insert(index);
				}
			}
		};
		BroadPhase::ContactData contacts[8];
		int count = 0;
		bp.intersect_volume_and_fetch_contacts(sphere(1), translated(0.5f, 0, 0), Vector3(), contacts, &count, 8);

		// The model: the query walks the records in registering order, a body
		// registered during it joining at the end; it finds each record whose
		// body is still there, and keeps what it found of the bodies registered at the end.
		struct Record {
			int body;
			bool holds;
		};
		std::vector<Record> records = { { 0, true }, { 1, true }, { 2, true } };
		std::vector<int> found;
		bool meddled = false;
		for (size_t w = 0; w < records.size(); w++) {
			if (!records[w].holds) {
				continue;
			}
			int body = records[w].body;
			found.push_back(body);
			if (body != 1 || meddled) {
				continue;
			}
			meddled = true;
			for (int index : c.turns) {
				bool removed = false;
				for (Record &r : records) {
					if (r.body == index && r.holds) {
						r.holds = false;
						removed = true;
					}
				}
				if (!removed) {
					records.push_back(Record{ index, true });
				}
			}
		}
		std::vector<PhysicsBody *> expected;
		for (int body : found) {
			bool registered = false;
			for (const Record &r : records) {
				registered = registered || (r.body == body && r.holds);
			}
			if (registered) {
				expected.push_back(bodies[body].get());
			}
		}
		std::vector<PhysicsBody *> got;
		for (int i = 0; i < count; i++) {
			got.push_back(contacts[i].against);
		}
		EXPECT_EQ(got, expected);
	}
}

// The sweep: a ball of extent 3 is swept once it would move a third of it, and then ends just past the obstacle's surface.
TEST_F(BroadPhaseTest, SweepStopsFastBodiesAtTheObstacle) {
	struct Case {
		float speed;
		bool swept;
	};
	const Case cases[] = { { 0.000009f, false }, { 0.99f, false }, { 1.0f, true }, { 1.4f, true } };
	for (const Case &c : cases) {
		std::unique_ptr<RigidBody> mover = ball(1.5f, 2, Vector3(0, 0, 0));
		std::unique_ptr<RigidBody> wall = ball(1, -1, Vector3(3, 0, 0));
		mover->set_linear_velocity(Vector3(c.speed, 0, 0));
		BroadPhaseBasic bp;
		add_all(bp, { mover.get(), wall.get() });
		const float dt = 1.0f;
		bp.pre_process(dt);
		float expected = c.speed;
		if (c.swept) {
			// Leading point 1.5 would end at 1.5 + speed; it ends 0.001 past the wall's surface at 2.
			float to = 1.5f + c.speed * dt;
			expected = c.speed + (2.001f - to) / dt;
		}
		EXPECT_NEAR(mover->get_linear_velocity().x, expected, 1e-4) << c.speed;
		// A step of no time sweeps nothing.
		Vector3 before = mover->get_linear_velocity();
		bp.pre_process(0);
		EXPECT_EQ(mover->get_linear_velocity().x, before.x);
	}
}

} // namespace

// Four bodies fetched in registration order; one is removed after some have
// been walked: the walk answers the rest, in order, never the removed one.
TEST_F(BroadPhaseTest, AFetchWalkNeverAnswersARemovedBody) {
	struct Case {
		int walked_before;
		int removed;
	};
	const Case cases[] = { { 0, 0 }, { 0, 3 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 2, 3 }, { 4, 1 } };
	for (const Case &c : cases) {
		std::vector<std::unique_ptr<RigidBody> > bodies;
		std::vector<PhysicsBody *> registered;
		BroadPhaseBasic bp;
		for (int i = 0; i < 4; i++) {
			bodies.push_back(ball(1, 1, Vector3(0, 0, 0)));
			registered.push_back(bodies.back().get());
			bp.register_body(bodies.back().get());
		}
		ASSERT_EQ(bp.intersect_volumes_fetch(sphere(1), Matrix4()), 5);
		std::vector<PhysicsBody *> answered;
		for (int i = 0; i < c.walked_before; i++) {
			answered.push_back(bp.intersect_volumes_next());
		}
		bp.remove_body(bodies[c.removed].get());
		bodies[c.removed].reset();
		while (PhysicsBody *next = bp.intersect_volumes_next()) {
			answered.push_back(next);
		}
		std::vector<PhysicsBody *> model;
		for (int i = 0; i < 4; i++) {
			if (i < c.walked_before || i != c.removed) {
				model.push_back(registered[i]);
			}
		}
		EXPECT_EQ(answered, model) << c.walked_before << " " << c.removed;
	}
}

namespace {

std::vector<SerialPair> destroyed_in_order;

void destroy_logged_pair(NarrowPair *p_pair) {
	FakePair *pair = reinterpret_cast<FakePair *>(p_pair);
	destroyed_in_order.push_back(SerialPair(std::min(pair->first, pair->second), std::max(pair->first, pair->second)));
	destroy_fake_pair(p_pair);
}

} // namespace

// A removed body's pairs go in key order, those where it is the later body
// first; a second registration is refused, and a removed body comes back.
TEST_F(BroadPhaseTest, RemovalReleasesTheBodysPairsInKeyOrderAndRegistrationStaysSingle) {
	BroadPhaseBasic::pair_destroyer = destroy_logged_pair;
	std::vector<std::unique_ptr<RigidBody> > bodies;
	for (int i = 0; i < 9; i++) {
		bodies.push_back(ball(1.0f, 1.0f, Vector3(0.1f * i, 0, 0)));
	}
	BroadPhaseBasic bp;
	for (auto &b : bodies) {
		bp.register_body(b.get());
	}
	{
		ReportCapture capture;
		bp.register_body(bodies[3].get());
		EXPECT_EQ(capture.reports().size(), 1u);
	}
	EXPECT_EQ(bp.get_body_count(), 9);
	bp.process(0.1f);
	ASSERT_EQ(pair_keys(bp).size(), 36u);
	uint64_t middle = bodies[4]->get_serial();
	std::vector<SerialPair> expected;
	for (const SerialPair &p : pair_keys(bp)) {
		if (p.first == middle || p.second == middle) {
			expected.push_back(p);
		}
	}
	destroyed_in_order.clear();
	bp.remove_body(bodies[4].get());
	EXPECT_EQ(destroyed_in_order, expected);
	EXPECT_EQ(pair_keys(bp).size(), 28u);
	EXPECT_EQ(bp.get_body_count(), 8);
	bp.remove_body(bodies[4].get());
	EXPECT_EQ(bp.get_body_count(), 8);
	bp.register_body(bodies[4].get());
	EXPECT_EQ(bp.get_body_count(), 9);
	bp.process(0.1f);
	EXPECT_EQ(pair_keys(bp).size(), 36u);
	BroadPhaseBasic::pair_destroyer = destroy_fake_pair;
}
