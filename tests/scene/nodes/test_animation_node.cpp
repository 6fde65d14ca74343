// The animation node: cross-fades against the weighted mix worked out here, channel order, queues, value keys per crossing, bones and properties by track name, refusals, the stored form and a reload from the object database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "animation/animation_test_support.h"
#include "main/register_types.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/matrix_model.h"
#include "support/object_tables.h"
#include "support/sqlite_object_store.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_support::ReportCapture;
using namespace animation_test;
using matrix_model::M4;

namespace {

// Steps an animation player through short scenes and compares what reaches its targets with poses
// and key times worked out separately. The fixture puts the player under one root beside two
// recording nodes and a skeleton, because track names are looked up from the player's parent. A
// test first fills the shared animation set, then queues by name with play, queue or
// force_animation, since unknown names are refused, and then calls process. A step writes the pose
// of the position it starts from and only then moves on, which most expected sequences here depend
// on. Results are read back from global matrices, bone poses and recorded property writes.
typedef IRef<AnimationNode> AnimRef;

// A node that records every property written to it, in order.
class Recorder : public Node {
	IOBJ_TYPE(Recorder, Node);

public:
	std::vector<std::pair<std::string, Variant> > sets;
	// Run after each recorded write, for the cases that change the player from inside a step.
	std::function<void()> on_set;

	// Listens to the set signal instead of overriding set, so the node's own handling of
	// properties stays in place.
	Recorder() { layer_set_signal.connect(Method2<const String &, const Variant &>(this, &Recorder::_record)); }

private:
	void _record(const String &p_path, const Variant &p_value) {
		sets.push_back({ str(p_path), p_value });
		// The write is already in the list when the hook runs, so a hook that changes the player
		// cannot lose the record of the write that caused it.
		if (on_set) {
			on_set();
		}
	}
};

// T . R . S in double precision, from unit quaternion components (x, y, z, w).
M4 model_trs(const V3 *p_loc, const Q4 *p_rot, const V3 *p_scale) {
	// A null part is skipped and counts as identity. Each factor is multiplied on the right, so a
	// point is scaled first, then turned, then moved: with a place of x = 1 and a scale of 2, the
	// point x = 3 ends at 1 + 2 * 3 = 7.
	M4 m = M4::identity();
	if (p_loc) {
		m.e[12] = p_loc->x;
		m.e[13] = p_loc->y;
		m.e[14] = p_loc->z;
	}
	if (p_rot) {
		double x = p_rot->x, y = p_rot->y, z = p_rot->z, w = p_rot->w;
		M4 r = M4::identity();
		// Elements run down the columns, so e[1] is row 1 of column 0. For a quarter turn about z,
		// z and w are both about 0.7071, which gives e[0] = 0 and e[1] = 1: the x axis lands on y.
		// A quaternion that is not of unit length would add a scale here.
		r.e[0] = 1 - 2 * (y * y + z * z);
		r.e[1] = 2 * (x * y + z * w);
		r.e[2] = 2 * (x * z - y * w);
		r.e[4] = 2 * (x * y - z * w);
		r.e[5] = 1 - 2 * (x * x + z * z);
		r.e[6] = 2 * (y * z + x * w);
		r.e[8] = 2 * (x * z + y * w);
		r.e[9] = 2 * (y * z - x * w);
		r.e[10] = 1 - 2 * (x * x + y * y);
		m = m * r;
	}
	if (p_scale) {
		M4 s = M4::identity();
		s.e[0] = p_scale->x;
		s.e[5] = p_scale->y;
		s.e[10] = p_scale->z;
		m = m * s;
	}
	return m;
}

// The unit quaternion of a turn by p_angle about a unit axis.
Q4 turn(double p_x, double p_y, double p_z, double p_angle) {
	// Half the angle goes into the quaternion: a turn of 1.5 about z gives z = sin(0.75), about
	// 0.68, and w = cos(0.75), about 0.73. The axis must have length 1, as (0, 0.6, 0.8) has.
	double s = std::sin(p_angle / 2);
	return { p_x * s, p_y * s, p_z * s, std::cos(p_angle / 2) };
}

Quat to_quat(const Q4 &p_q) {
	return Quat((float)p_q.x, (float)p_q.y, (float)p_q.z, (float)p_q.w);
}

// Brings a blended rotation back to unit length, which model_trs relies on. A quaternion of length
// zero would divide by zero.
Q4 normalized(Q4 p_q) {
	double l = std::sqrt(p_q.x * p_q.x + p_q.y * p_q.y + p_q.z * p_q.z + p_q.w * p_q.w);
	return { p_q.x / l, p_q.y / l, p_q.z / l, p_q.w / l };
}

// A weight of 0 gives p_a and 1 gives p_b. The weight is not clamped, so callers keep it within
// that range.
V3 mix(const V3 &p_a, const V3 &p_b, double p_w) {
	return { p_a.x + (p_b.x - p_a.x) * p_w, p_a.y + (p_b.y - p_a.y) * p_w, p_a.z + (p_b.z - p_a.z) * p_w };
}

// A root with the player and its targets side by side: Arm and Leg (recording
// nodes) and Skel, a skeleton with the bones hip and elbow.
class AnimationNodeTest : public iapi_test::StoreTest {
protected:
	IRef<Node> root;
	AnimRef player;
	IRef<Recorder> arm, leg;
	IRef<SkeletonNode> skel;
	// The player holds this same object, so animations a test adds later can be played without
	// setting it again.
	IRef<AnimationSet> set;

	void SetUp() override {
		StoreTest::SetUp();
		test_support::ensure_memory_pools();
		root = iref_from_new<Node>(memnew(Node));
		root->set_name("root");
		player = iref_from_new<AnimationNode>(memnew(AnimationNode));
		player->set_name("player");
		arm = iref_from_new<Recorder>(memnew(Recorder));
		arm->set_name("Arm");
		leg = iref_from_new<Recorder>(memnew(Recorder));
		leg->set_name("Leg");
		skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
		skel->set_name("Skel");
		skel->set_bone_count(2);
		// The bone numbers are fixed here, and the tests rely on hip being 0 and elbow being 1.
		skel->add_bone(0, "hip", Matrix4());
		skel->add_bone(1, "elbow", Matrix4(), 0);
		// The targets have different types, so each is converted to a plain node reference to fit
		// one list. add_child answers an error value that is false on success.
		for (IRef<Node> n : { IRef<Node>(player), IRef<Node>(arm), IRef<Node>(leg), IRef<Node>(skel) }) {
			ASSERT_FALSE(root->add_child(n));
		}
		set = iref_from_new<AnimationSet>(memnew(AnimationSet));
		player->set_animation_set(set);
	}
	// The fixture's references go before the base class takes down its own setup, so no node held
	// here outlives it. The reload test calls this and SetUp in the middle of its run, so the pair
	// must work more than once.
	void TearDown() override {
		set.clear();
		player.clear();
		arm.clear();
		leg.clear();
		skel.clear();
		root.clear();
		StoreTest::TearDown();
	}
	// The animation is put into the set before it has tracks; the caller adds them through the
	// returned reference to the same object. Adding a name a second time has to replace the
	// earlier animation, as the test of the animation's end does with "A".
	IRef<Animation> add(const char *p_name, float p_length, bool p_loop) {
		IRef<Animation> a = make_animation();
		a->set_length(p_length);
		a->set_loop(p_loop);
		set->add_animation(p_name, a);
		return a;
	}
	// An animation holding one place on the track p_track.
	IRef<Animation> add_still(const char *p_name, const char *p_track, const Vector3 &p_at, float p_length = 1) {
		// The single key at time 0 holds for the whole length, so the place of the target tells
		// which animation wrote it last.
		IRef<Animation> a = add(p_name, p_length, false);
		a->add_location_key(a->add_track(p_track), 0, p_at);
		return a;
	}
	Vector3 arm_at() { return arm->get_global_matrix().get_translation(); }
	std::vector<std::pair<std::string, Variant> > value_sets(const IRef<Recorder> &p_node, const std::string &p_skip = "") {
		std::vector<std::pair<std::string, Variant> > out;
		for (const auto &s : p_node->sets) {
			if (s.first != p_skip) {
				out.push_back(s);
			}
		}
		return out;
	}
};

} // namespace

TEST_F(AnimationNodeTest, ANewPlayerIsANodeThatStepsInGameAndEditorMode) {
	EXPECT_EQ(str(player->get_type()), "AnimationNode");
	for (const char *type : { "AnimationNode", "Node", "IAPI_Layer", "IAPI" }) {
		EXPECT_TRUE(player->is_type(type)) << type;
	}
	EXPECT_FALSE(player->is_type("SkeletonNode"));
	// The whole flag word is compared, so an additional flag would fail as well as a lacking one.
	EXPECT_EQ(player->get_process_flags(), (unsigned)(Node::MODE_FLAG_GAME | Node::MODE_FLAG_EDITOR | Node::CALLBACK_FLAG_NORMAL));
	EXPECT_EQ(player->get_time_scale(), 1.0f);
	for (int c = 0; c < AnimationNode::MAX_CHANNELS; c++) {
		// -1 is the position of a channel with nothing in it; later tests use it to tell that a
		// channel is empty.
		EXPECT_EQ(player->get_animation_pos(c), -1) << c;
		EXPECT_FALSE(player->is_active(c)) << c;
		EXPECT_EQ(str(player->get_animation_name(c)), "") << c;
	}
}

TEST_F(AnimationNodeTest, ACrossFadeMixesThePlayingPoseWithTheIncomingOneByItsWeight) {
	const V3 a_loc = { 1, 2, 3 };
	const Q4 a_rot = turn(1, 0, 0, 0.5);
	// A has one key per kind and so a constant pose. During the fade only B's sampling time and
	// the weight change.
	IRef<Animation> a = add("A", 2, false);
	int ta = a->add_track("Arm");
	a->add_location_key(ta, 0, Vector3(1, 2, 3));
	a->add_rotation_key(ta, 0, to_quat(a_rot));
	// The model's keys repeat those given to B below; the two lists must be changed together.
	std::vector<ModelKey> b_loc = { { 0, { 0, 0, 0 } }, { 1, { 0, 4, 10 } } };
	Q4 b0 = turn(0, 0, 1, 1.5), b1 = turn(0, 1, 0, -1.0);
	std::vector<ModelKey> b_rot = { { 0, { b0.x, b0.y, b0.z, b0.w } }, { 1, { b1.x, b1.y, b1.z, b1.w } } };
	IRef<Animation> b = add("B", 2, false);
	int tb = b->add_track("Arm");
	b->add_location_key(tb, 0, Vector3(0, 0, 0));
	b->add_location_key(tb, 1, Vector3(0, 4, 10));
	b->add_rotation_key(tb, 0, to_quat(b0));
	b->add_rotation_key(tb, 1, to_quat(b1));
	const float blend = 0.5f, step = 0.1f;
	set->add_blend_time("A", "B", blend);

	player->play("A");
	player->process(step);
	player->play("B");
	// A has moved on by one step, yet the channel answers 0 as long as B waits behind it.
	EXPECT_EQ(player->get_animation_pos(0), 0); // two items queued
	EXPECT_EQ(str(player->get_animation_name(0)), "B");
	EXPECT_EQ(str(player->get_last_animation_name()), "B");

	// The countdown: the delay of 0 runs out by the whole first step, and each
	// step takes the step off again; the incoming animation is sampled at the
	// blend time already gone.
	float c = blend - std::fabs(0 - step);
	// With a blend of 0.5 and steps of 0.1 the countdown starts at 0.4, so the first checked step
	// has weight 1 - 0.4 / 0.5 = 0.2 with B sampled at 0.1. The next ones have weights 0.4, 0.6
	// and 0.8 with B at 0.2, 0.3 and 0.4.
	int blended = 0;
	while (true) {
		player->process(step);
		// The countdown and this division stay in single precision, so that they round as floats
		// do; only the mixing is done in double.
		float h = blend;
		double w = 1 - c / h;
		if (c >= 0 && w > 0) {
			double t = h - c;
			V3 loc = mix(a_loc, model_lerp(b_loc, t), w);
			// Each side is sampled on its own first, then the two poses are mixed. B's own
			// interpolation and the fade are separate slerps and cannot be merged into one.
			Q4 rot = normalized(slerp(a_rot, model_slerp(b_rot, t), w));
			EXPECT_LT(model_trs(&loc, &rot, nullptr).relative_distance(arm->get_global_matrix()), 1e-5) << "step " << blended;
			blended++;
		}
		c = c - step;
		if (c < 0) {
			break;
		}
		ASSERT_LT(blended, 10);
	}
	// Four or five weighted steps, as the single-precision countdown lands on 0 or just below.
	EXPECT_GE(blended, 4);
	// Over: A is dropped, B plays on from the blend time.
	EXPECT_TRUE(player->is_queued("B"));
	EXPECT_FALSE(player->is_queued("A"));
	// B does not start over after the fade: the time it was sampled during the fade counts as
	// played. The next step therefore writes its place at 0.5, halfway to (0, 4, 10), which is (0,
	// 2, 5).
	EXPECT_FLOAT_EQ(player->get_animation_pos(0), blend);
	player->process(step);
	V3 loc = model_lerp(b_loc, blend);
	Q4 rot = model_slerp(b_rot, blend);
	EXPECT_LT(model_trs(&loc, &rot, nullptr).relative_distance(arm->get_global_matrix()), 1e-5);
}

TEST_F(AnimationNodeTest, WithoutABlendTimeTheSwitchIsACutInTheFirstStep) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	add_still("B", "Arm", Vector3(2, 0, 0));
	player->play("A");
	player->process(0.1f);
	player->play("B");
	player->process(0.1f);
	EXPECT_EQ(arm_at(), Vector3(1, 0, 0)); // A was written before the cut
	// The step that wrote A also dropped it and put B at its start without moving B on, so B's
	// first pose appears one step later.
	EXPECT_FALSE(player->is_queued("A"));
	EXPECT_EQ(player->get_animation_pos(0), 0);
	player->process(0.1f);
	EXPECT_EQ(arm_at(), Vector3(2, 0, 0));
}

TEST_F(AnimationNodeTest, AHigherChannelOverridesALowerOneOnTheSameTrack) {
	// Only the Arm track is contested. Leg is driven by the lower channel alone and shows that
	// overriding goes by track, not by whole channel.
	IRef<Animation> low = add_still("low", "Arm", Vector3(1, 0, 0));
	low->add_location_key(low->add_track("Leg"), 0, Vector3(0, 0, 7));
	add_still("high", "Arm", Vector3(0, 5, 0));
	player->play("low", 0);
	player->play("high", 1);
	player->process(0.1f);
	EXPECT_EQ(arm_at(), Vector3(0, 5, 0));
	EXPECT_EQ(leg->get_global_matrix().get_translation(), Vector3(0, 0, 7));
	// With the higher channel empty, the next step hands Arm back to the lower one, which has been
	// playing all along.
	player->clear_queue(1);
	player->process(0.1f);
	EXPECT_EQ(arm_at(), Vector3(1, 0, 0));
}

TEST_F(AnimationNodeTest, QueuedAnimationsPlayInTheirOrderAndTheLastHolds) {
	const char *names[] = { "A", "B", "C" };
	for (int i = 0; i < 3; i++) {
		add_still(names[i], "Arm", Vector3((float)(i + 1), 0, 0));
	}
	player->play("A");
	player->queue("B");
	player->queue("C");
	// The two names answer different questions: this one gives the item queued last, the other the
	// animation given to play, which later queue calls leave alone.
	EXPECT_EQ(str(player->get_animation_name(0)), "C");
	EXPECT_EQ(str(player->get_last_animation_name()), "A");
	EXPECT_TRUE(player->is_queued("B"));
	// Steps of a quarter: each one-second animation is written four times,
	// then the next one starts from its beginning; C is the last and holds.
	std::string seen;
	// A is written at positions 0, 0.25, 0.5 and 0.75; the fourth step reaches 1 and hands over to
	// B. The places 1, 2 and 3 turn into the digits, so C fills the last eight steps.
	for (int s = 0; s < 16; s++) {
		player->process(0.25f);
		seen += std::to_string((int)arm_at().x);
	}
	EXPECT_EQ(seen, "1111222233333333");
	// Quarters are exact in floating point, so the held position can be compared for equality. C
	// has stopped being active but keeps its place in the channel.
	EXPECT_EQ(player->get_animation_pos(0), 1.0f);
	EXPECT_FALSE(player->is_active(0));
	EXPECT_FALSE(player->is_queued("A"));
}

TEST_F(AnimationNodeTest, QueueingBehindAPlayingItemWaitsForItsEnd) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	add_still("B", "Arm", Vector3(2, 0, 0));
	player->play("A");
	player->process(0.25f);
	// A stands at 0.25 by now, leaving the writes at 0.25, 0.5 and 0.75 before B takes over, hence
	// three ones and two twos.
	player->queue("B");
	// The rest of A: three quarters; B is first written in the step after A's end.
	std::string seen;
	for (int s = 0; s < 5; s++) {
		player->process(0.25f);
		seen += std::to_string((int)arm_at().x);
	}
	EXPECT_EQ(seen, "11122");
}

TEST_F(AnimationNodeTest, AValueKeyFiresOncePerCrossingAlsoAcrossALoop) {
	IRef<Animation> a = add("swing", 1, true);
	int hit = a->add_track("Arm:hit");
	const float key_times[] = { 0, 0.5f, 0.95f };
	for (int k = 0; k < 3; k++) {
		// The track names a property, so the keys are written under "hit" and their own name plays
		// no part.
		a->add_value_key(hit, key_times[k], "ignored", k);
	}
	int mark = a->add_track("Arm");
	// This track names only the node, so here the key's own name decides the property.
	a->add_value_key(mark, 0.25f, "mark", 10);
	player->play("swing");

	// The model: the position steps on and goes back to 0 past the end; a key
	// fires when it lies from the position up to just before position + step.
	const float step = 0.3f;
	std::vector<std::pair<std::string, int> > expected;
	float pos = 0;
	// One loop takes four steps, with windows from 0, 0.3, 0.6 and 0.9. The first fires hit 0 and
	// mark, the second hit 1, the third nothing and the last hit 2. What the last window reaches
	// past 1 is not carried over to the start, otherwise the key at 0 would fire twice. Four keys
	// in five loops make twenty.
	for (int s = 0; s < 20; s++) {
		for (int k = 0; k < 3; k++) {
			if (key_times[k] >= pos && key_times[k] < pos + step) {
				expected.push_back({ "hit", k });
			}
		}
		if (0.25f >= pos && 0.25f < pos + step) {
			expected.push_back({ "mark", 10 });
		}
		player->process(step);
		pos += step;
		if (pos >= 1) {
			pos = 0;
		}
	}
	std::vector<std::pair<std::string, int> > fired;
	for (const auto &s : arm->sets) {
		fired.push_back({ s.first, s.second.get_int() });
	}
	EXPECT_EQ(fired, expected);
	// Five loops in twenty steps: every key once per loop.
	EXPECT_EQ(expected.size(), 20u);
}

TEST_F(AnimationNodeTest, AWindowStartingBeforeZeroDeliversTheKeysNearTheEndFirst) {
	IRef<Animation> a = add("swing", 1, true);
	int hit = a->add_track("Arm:hit");
	a->add_value_key(hit, 0.1f, "k", 1);
	a->add_value_key(hit, 0.9f, "k", 2);
	player->play("swing");
	player->set_current_animation_time(-0.2f);
	EXPECT_TRUE(arm->sets.empty()); // moving there fires nothing
	// The window runs from -0.2 to 0.2. Its part below zero stands for 0.8 to 1 of the loop and
	// fires the key at 0.9; the rest then fires the one at 0.1.
	player->process(0.4f);
	ASSERT_EQ(arm->sets.size(), 2u);
	EXPECT_EQ(arm->sets[0].second.get_int(), 2);
	EXPECT_EQ(arm->sets[1].second.get_int(), 1);
}

TEST_F(AnimationNodeTest, BonesOfASkeletonAreDrivenByName) {
	std::vector<ModelKey> rot = { { 0, { 0, 0, 0, 1 } }, { 1, { 0, 0, 0, 1 } } };
	Q4 end = turn(0, 0.6, 0.8, 1.2);
	rot[1] = { 1, { end.x, end.y, end.z, end.w } };
	IRef<Animation> a = add("bend", 1, false);
	int elbow = a->add_track("Skel:elbow");
	a->add_rotation_key(elbow, 0, Quat());
	a->add_rotation_key(elbow, 1, to_quat(end));
	a->add_scale_key(elbow, 0, Vector3(2, 2, 2));
	// The skeleton has no such bone. The track must be passed over without a report and without
	// stopping the others.
	int missing = a->add_track("Skel:knee");
	a->add_location_key(missing, 0, Vector3(9, 9, 9));
	// Without a bone name the track moves the skeleton node itself.
	int whole = a->add_track("Skel");
	a->add_location_key(whole, 0, Vector3(0, 3, 0));

	ReportCapture capture;
	player->play("bend");
	for (int s = 0; s < 3; s++) {
		// Read before the step, because the pose written belongs to the position the step starts
		// from: 0, 0.25 and 0.5.
		float t = player->get_animation_pos(0);
		player->process(0.25f);
		Q4 q = model_slerp(rot, t);
		V3 two = { 2, 2, 2 };
		EXPECT_LT(model_trs(nullptr, &q, &two).relative_distance(skel->get_bone_pose(1)), 1e-5) << t;
	}
	EXPECT_TRUE(skel->get_bone_pose(0).is_identity());
	EXPECT_EQ(skel->get_global_matrix().get_translation(), Vector3(0, 3, 0));
	// The text after the check is evaluated only on failure, so an empty list is never indexed.
	EXPECT_TRUE(capture.texts().empty()) << capture.texts()[0];
}

TEST_F(AnimationNodeTest, APropertyTrackWritesItsMatrixAndValueKeysOnABoneAreDropped) {
	IRef<Animation> a = add("p", 1, false);
	int t = a->add_track("Leg:extra");
	// On a property track a location key does not move Leg; the pose arrives as one matrix written
	// to "extra".
	a->add_location_key(t, 0, Vector3(4, 5, 6));
	int b = a->add_track("Skel:hip");
	a->add_value_key(b, 0, "x", 1);
	ReportCapture capture;
	player->play("p");
	player->process(0.1f);
	ASSERT_EQ(leg->sets.size(), 1u);
	EXPECT_EQ(leg->sets[0].first, "extra");
	EXPECT_EQ(leg->sets[0].second.get_type(), Variant::MATRIX4);
	EXPECT_EQ(leg->sets[0].second.get_matrix4().get_translation(), Vector3(4, 5, 6));
	EXPECT_EQ(capture.single(), "Condition ' true ' failed. Continuing..:");
}

TEST_F(AnimationNodeTest, TrackNamesResolveFromTheParent) {
	// The part before the colon is a path from the player's parent, and an empty one means the
	// parent itself. The part after it is a bone when the path leads to a skeleton, else a
	// property; a lone colon has neither and links the node. Anything after a second colon is left
	// out of the property name.
	struct Case {
		const char *track;
		int kind;
		Node *node;
	} cases[] = {
		{ "Arm", AnimationNode::LINK_NODE, arm.ptr() },
		{ "Arm:visible", AnimationNode::LINK_PROPERTY, arm.ptr() },
		{ "Arm:visible:more", AnimationNode::LINK_PROPERTY, arm.ptr() },
		{ ":name", AnimationNode::LINK_PROPERTY, root.ptr() },
		{ ":", AnimationNode::LINK_NODE, root.ptr() },
		{ "Skel", AnimationNode::LINK_NODE, skel.ptr() },
		{ "Skel:elbow", AnimationNode::LINK_BONE, nullptr },
		{ "Skel:knee", AnimationNode::LINK_NONE, nullptr },
		{ "Nobody", AnimationNode::LINK_NONE, nullptr },
		{ "/Leg", AnimationNode::LINK_NODE, leg.ptr() },
	};
	for (const Case &c : cases) {
		AnimationNode::TrackLink *tl = player->link_up_track_name(c.track, false);
		ASSERT_NE(tl, nullptr) << c.track;
		EXPECT_EQ(tl->kind, c.kind) << c.track;
		EXPECT_EQ(tl->node.ptr(), c.node) << c.track;
		// Asking again gives the same link object, so links are kept by name, those that found
		// nothing included.
		EXPECT_EQ(player->link_up_track_name(c.track, false), tl) << c.track;
	}
	AnimationNode::TrackLink *bone = player->link_up_track_name("Skel:elbow", false);
	EXPECT_EQ(bone->skeleton_node.ptr(), skel.ptr());
	EXPECT_EQ(bone->bone_idx, 1);
	EXPECT_EQ(str(player->link_up_track_name("Arm:visible:more", false)->property), "visible");
	ReportCapture capture;
	EXPECT_EQ(player->link_up_track_name("", false), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' p_name==\"\" ' failed. returned: __null");
}

TEST_F(AnimationNodeTest, ADeletedTargetIsReportedAtEachWriteUntilRelinked) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	player->play("A");
	player->process(0.1f);
	root->remove_child(arm);
	// The tree and the fixture both let go, which ends the node. The player's link does not keep
	// it alive and turns null.
	arm.clear();
	ReportCapture capture;
	player->process(0.1f);
	player->process(0.1f);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' tl->node.is_null() ' failed. Continuing..:"));
	arm = iref_from_new<Recorder>(memnew(Recorder));
	arm->set_name("Arm");
	ASSERT_FALSE(root->add_child(arm));
	capture.clear();
	// Looks the track names up again, which leads the link to the new node called Arm.
	player->redo_animation_link("A");
	player->process(0.1f);
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(arm_at(), Vector3(1, 0, 0));
}

TEST_F(AnimationNodeTest, ATrackAddedAfterLinkingStopsTheWritesUntilRelinked) {
	IRef<Animation> a = add_still("A", "Arm", Vector3(1, 0, 0));
	player->play("A");
	// play made the links while the animation had one track. Now it has two, and with the counts
	// differing the step writes nothing, not even to Arm, whose own track is unchanged.
	a->add_location_key(a->add_track("Leg"), 0, Vector3(2, 0, 0));
	ReportCapture capture;
	player->process(0.1f);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' a->get_track_count()!=qi->chanlink->tracks.size() ' failed."));
	EXPECT_EQ(arm_at(), Vector3());
	player->redo_animation_link("A");
	capture.clear();
	player->process(0.1f);
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(leg->get_global_matrix().get_translation(), Vector3(2, 0, 0));
}

TEST_F(AnimationNodeTest, RefusalsAreReportedAndChangeNothing) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	struct Case {
		const char *what;
		std::function<void()> call;
		const char *report;
	} cases[] = {
		{ "play on channel 4", [&] { player->play("A", 4); }, "Index p_channel out of size (MAX_CHANNELS)." },
		{ "queue on channel -1", [&] { player->queue("A", -1, -1); }, "Index p_channel out of size (MAX_CHANNELS)." },
		{ "position of channel 9", [&] { EXPECT_EQ(player->get_animation_pos(9), -2); }, "Index p_channel out of size (MAX_CHANNELS)." },
		{ "an unknown name", [&] { player->queue("nothing"); }, "Condition ' anim.is_null() ' failed." },
		{ "forcing an unknown name", [&] { player->force_animation("nothing"); }, "Condition ' anim.is_null() ' failed." },
		{ "relinking an unknown name", [&] { player->redo_animation_link("nothing"); }, "Condition ' !anim ' failed." },
		{ "reflective play short of parameters", [&] { player->call("play", List<Variant>()); }, "Condition ' p_params.size()<3 ' failed." },
	};
	// Each case gets a capture of its own, so reports do not mix. Channel 0 must still be empty
	// afterwards, which also gives the next case a clean start. A channel out of range answers -2,
	// distinct from the -1 of an empty one.
	for (const Case &c : cases) {
		ReportCapture capture;
		c.call();
		EXPECT_EQ(capture.single(), c.report) << c.what;
		EXPECT_EQ(player->get_animation_pos(0), -1) << c.what;
	}
	// From here on the player has no set, and even the name that was known before is refused.
	player->set_animation_set(IRef<AnimationSet>());
	struct Unset {
		const char *what;
		std::function<void()> call;
		const char *report;
	} unset[] = {
		{ "queue", [&] { player->queue("A"); }, "Condition ' animation_set.is_null() ' failed." },
		{ "is_queued", [&] { EXPECT_FALSE(player->is_queued("A")); }, "Condition ' animation_set.is_null() ' failed. returned: false" },
		{ "force_animation", [&] { player->force_animation("A"); }, "Condition ' !shared ' failed. returned: __null" },
		{ "redo_animation_link", [&] { player->redo_animation_link("A"); }, "Condition ' !shared ' failed. returned: __null" },
	};
	for (const Unset &c : unset) {
		ReportCapture capture;
		c.call();
		EXPECT_EQ(capture.single(), c.report) << c.what;
	}
}

TEST_F(AnimationNodeTest, ForcingEmptiesTheChannelAndWritesAtOnce) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	add_still("B", "Arm", Vector3(2, 0, 0));
	player->play("A");
	player->queue("A");
	std::vector<float> emitted;
	struct Listener : public SignalTarget {
		std::vector<float> *out;
		void heard(float p_step) { out->push_back(p_step); }
	} listener;
	listener.out = &emitted;
	player->after_process_signal.connect(Method1<float>(&listener, &Listener::heard));
	player->set_time_scale(2);
	// Forcing drops both queued items and writes B's pose with a step of 0, without waiting for
	// process. The name given to play is emptied along with the channel.
	player->force_animation("B");
	EXPECT_EQ(arm_at(), Vector3(2, 0, 0));
	EXPECT_EQ(str(player->get_animation_name(0)), "B");
	EXPECT_EQ(str(player->get_last_animation_name()), "");
	EXPECT_EQ(player->get_animation_pos(0), 0);
	player->process(0.25f);
	// The first value comes from forcing; the second is the step of 0.25 times the time scale of
	// 2, so listeners hear the scaled step.
	EXPECT_EQ(emitted, (std::vector<float>{ 0, 0.5f }));
	EXPECT_EQ(player->get_animation_pos(0), 0.5f);
	// The listener ends with this function while the player lives until TearDown, so it has to be
	// disconnected here.
	player->after_process_signal.remove_target(&listener);
}

TEST_F(AnimationNodeTest, ClearingKeepsThePlayingItemOrEmptiesTheChannel) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	add_still("B", "Arm", Vector3(2, 0, 0));
	player->play("A");
	player->process(0.25f);
	player->queue("B", 5);
	// The second argument spares the item being played and drops only those waiting, so A keeps
	// its position and its name.
	player->clear_queue(0, true);
	EXPECT_FALSE(player->is_queued("B"));
	EXPECT_EQ(player->get_animation_pos(0), 0.25f);
	EXPECT_EQ(str(player->get_last_animation_name()), "A");
	player->clear_queue(0);
	EXPECT_EQ(player->get_animation_pos(0), -1);
	EXPECT_EQ(str(player->get_last_animation_name()), "");
	EXPECT_EQ(str(player->get_animation_name(0)), "");
}

TEST_F(AnimationNodeTest, SettingTheTimeWritesThatPoseAndFiresNothing) {
	IRef<Animation> a = add("slide", 2, false);
	int t = a->add_track("Arm");
	a->add_location_key(t, 0, Vector3(0, 0, 0));
	a->add_location_key(t, 2, Vector3(4, 0, 0));
	a->add_value_key(t, 0.25f, "visible", false);
	player->play("slide");
	// The place runs from 0 to 4 over two seconds, so at 0.5 it is 1. The value key at 0.25 is
	// jumped over and must not be written.
	player->set_current_animation_time(0.5f);
	EXPECT_EQ(arm_at(), Vector3(1, 0, 0));
	EXPECT_EQ(player->get_animation_pos(0), 0.5f);
	EXPECT_TRUE(arm->sets.empty());
	// Applying the pose does not move the position on.
	player->process_apply();
	EXPECT_EQ(player->get_animation_pos(0), 0.5f);
}

TEST_F(AnimationNodeTest, TheReflectiveCallsPlayAndQueue) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	add_still("B", "Arm", Vector3(2, 0, 0));
	// The name can be part of the method name, and then no parameters are needed; plain "play"
	// wants three.
	player->call("play:A", List<Variant>());
	EXPECT_EQ(str(player->get_last_animation_name()), "A");
	List<Variant> params;
	params.push_back(Variant(String("B")));
	params.push_back(Variant(0.2));
	params.push_back(Variant(1));
	player->call("play", params);
	EXPECT_EQ(str(player->get_animation_name(1)), "B");
	// B went to channel 1, so the name remembered from channel 0 is still A.
	EXPECT_EQ(str(player->get_last_animation_name()), "A");
	List<IAPI::MethodInfo> methods;
	player->get_method_list(&methods);
	std::vector<std::string> names;
	for (int i = 0; i < methods.size(); i++) {
		names.push_back(str(methods[i].name));
	}
	EXPECT_NE(std::find(names.begin(), names.end(), "clear_link_cache"), names.end());
	auto play = std::find(names.begin(), names.end(), "play");
	ASSERT_NE(play, names.end());
	const IAPI::MethodInfo &info = methods[(int)(play - names.begin())];
	ASSERT_EQ(info.parameters.size(), 3);
	EXPECT_EQ(str(info.parameters[0].name), "name");
	EXPECT_EQ(info.parameters[0].type, Variant::STRING);
	EXPECT_EQ(info.parameters[1].type, Variant::REAL);
	EXPECT_EQ(info.parameters[2].type, Variant::INT);
}

TEST_F(AnimationNodeTest, AQueuedItemKeepsItsLinksAcrossClearingTheLinkCache) {
	add_still("A", "Arm", Vector3(1, 0, 0));
	player->play("A");
	player->call("clear_link_cache", List<Variant>());
	// The item queued before keeps using its own links, so it still reaches Arm after the cache is
	// emptied.
	player->process(0.1f);
	EXPECT_EQ(arm_at(), Vector3(1, 0, 0));
}

TEST_F(AnimationNodeTest, AHandlerThatEmptiesTheChannelInTheMiddleOfAStepEndsItsUseThere) {
	IRef<Animation> a = add("A", 1, true);
	int t = a->add_track("Arm:hit");
	a->add_value_key(t, 0, "k", 1);
	// Both keys lie in the first step's window, so the step still has a key to deliver when the
	// hook on the first one has removed the very item being played.
	a->add_value_key(t, 0.05f, "k", 2);
	add_still("B", "Arm", Vector3(3, 0, 0));
	arm->on_set = [&] {
		player->clear_queue(0);
		player->call("clear_link_cache", List<Variant>());
		player->play("B");
	};
	player->play("A");
	ReportCapture capture;
	player->process(0.1f);
	// Taken off before the next step, so that later writes cannot clear the channel again.
	arm->on_set = nullptr;
	player->process(0.1f);
	EXPECT_EQ(arm_at(), Vector3(3, 0, 0));
	EXPECT_EQ(str(player->get_animation_name(0)), "B");
}

TEST_F(AnimationNodeTest, TheStoredFormListsTheSetAndTheTimeScaleAfterTheNodesProperties) {
	std::vector<std::string> names = property_names(player.ptr());
	ASSERT_GE(names.size(), 2u);
	// Only the last two names are compared, so the properties listed by the node itself may change
	// without touching this test.
	EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{ "animation_set", "time_scale" }));
	List<IAPI::PropertyInfo> list;
	player->get_property_list(&list);
	EXPECT_EQ(list[list.size() - 2].type, Variant::IOBJ);
	EXPECT_EQ(list[list.size() - 1].type, Variant::REAL);
	EXPECT_EQ(list[list.size() - 1].usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_DEFAULT);
	IAPI::PropertyHint h = player->get_property_hint("animation_set");
	EXPECT_EQ(h.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(str(h.hint), "AnimationSet");
	h = player->get_property_hint("time_scale");
	EXPECT_EQ(h.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(str(h.hint), "0.01,16,0.01");

	// Not clamped; another kind of object leaves the set; no object clears it.
	player->set("time_scale", Variant(40.0));
	EXPECT_EQ(player->get("time_scale").get_real(), 40.0);
	ReportCapture capture;
	player->set("animation_set", Variant(IObjRef(make_animation())));
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	// An object of the wrong type is reported and the set already there stays.
	EXPECT_EQ(player->get_animation_set().ptr(), set.ptr());
	player->set("animation_set", Variant());
	EXPECT_TRUE(player->get_animation_set().is_null());
	// Even without a set the answer is an object value, not nil.
	EXPECT_EQ(player->get("animation_set").get_type(), Variant::IOBJ);
}

TEST_F(AnimationNodeTest, AStoredPlayerLoadsBackWithItsSetAndTimeScaleIntoAFreshStore) {
	test_support::TempFolder folder;
	std::string file = folder / "objects.db";
	ASSERT_TRUE(test_support::make_object_database(file));
	register_engine_types();
	{
		test_support::SQLiteStore database(file);
		add_still("A", "Arm", Vector3(1, 2, 3), 2);
		player->set_time_scale(2.5f);
		// Something is playing while the player is saved, so the empty channel after loading shows
		// that queues are left out.
		player->play("A");
		// Saved from the inside out: what each object refers to is in the database before the
		// object itself.
		ASSERT_EQ(store->save(IAPIRef(set->get_animation("A")), "/anims/a"), OK);
		ASSERT_EQ(store->save(IAPIRef(set), "/sets/s"), OK);
		ASSERT_EQ(store->save(IAPIRef(player), "/players/p"), OK);
	}
	EXPECT_EQ(test_support::stored_type(file, "/players/p"), "AnimationNode");
	// Replaces the store and all fixture objects, so the animation and the set can only come from
	// the database. The types have to be registered again for the new store.
	TearDown();
	SetUp();
	register_engine_types();
	test_support::SQLiteStore database(file);
	IRef<AnimationNode> loaded = store->load("/players/p");
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(loaded->get_time_scale(), 2.5f);
	ASSERT_FALSE(loaded->get_animation_set().is_null());
	IRef<Animation> a = loaded->get_animation_set()->get_animation("A");
	ASSERT_FALSE(a.is_null());
	EXPECT_EQ(a->get_length(), 2);
	// Queues are not stored; the reloaded player plays onto a tree of its own.
	EXPECT_EQ(loaded->get_animation_pos(0), -1);
	ASSERT_FALSE(root->add_child(loaded));
	loaded->play("A");
	loaded->process(0.1f);
	EXPECT_EQ(arm_at(), Vector3(1, 2, 3));
}

TEST_F(AnimationNodeTest, TheEndOfAnAnimationHoldsOrLoopsBackToTheStart) {
	struct Case {
		bool loop;
		float pos_after;
		bool active;
	} cases[] = { { false, 1.0f, false }, { true, 0.0f, true } };
	for (const Case &c : cases) {
		IRef<Animation> a = add("A", 1, c.loop);
		int t = a->add_track("Arm");
		a->add_location_key(t, 0, Vector3(0, 0, 0));
		a->add_location_key(t, 1, Vector3(8, 0, 0));
		player->play("A");
		player->process(0.75f);
		// 0.75 + 0.75 is 1.5 on a length of 1. Without looping the position stops at 1; with
		// looping it goes to 0, not to 0.5. The step after that writes x = 8 or x = 0.
		player->process(0.75f); // past the end: the overshoot is dropped
		EXPECT_EQ(player->get_animation_pos(0), c.pos_after) << c.loop;
		EXPECT_EQ(player->is_active(0), c.active) << c.loop;
		player->process(0.25f);
		EXPECT_EQ(arm_at(), Vector3(8 * c.pos_after, 0, 0)) << c.loop;
		// Empties the channel so that the looping case starts from nothing.
		player->clear_queue(0);
	}
}

TEST_F(AnimationNodeTest, ARotationOnlyTrackTurnsAboutTheOriginAndASwitchedOffTrackOnlyFiresItsKeys) {
	const Q4 q = turn(0, 1, 0, 0.7);
	IRef<Animation> a = add("A", 1, false);
	int t = a->add_track("Leg");
	a->add_rotation_key(t, 0, to_quat(q));
	int off = a->add_track("Arm");
	a->add_location_key(off, 0, Vector3(5, 5, 5));
	a->add_value_key(off, 0, "mark", 1);
	a->set_on(off, false);
	std::mt19937 rng(3);
	// Leg starts with a turn, a scale and a place of its own. All of them must be gone after the
	// step, because the track's pose replaces the whole matrix instead of being combined with it.
	// The fixed seed gives the same start in each run.
	leg->set_global_matrix(matrix_model::random_matrix(rng));
	player->play("A");
	player->process(0.1f);
	EXPECT_LT(model_trs(nullptr, &q, nullptr).relative_distance(leg->get_global_matrix()), 1e-6);
	EXPECT_EQ(arm_at(), Vector3());
	ASSERT_EQ(arm->sets.size(), 1u);
	EXPECT_EQ(arm->sets[0].first, "mark");
}
