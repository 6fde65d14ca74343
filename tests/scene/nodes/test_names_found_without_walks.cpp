// Bones found by name and animations asked for in a player's queues, over long random runs, against walking models kept here.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "animation/animation_test_support.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/skeleton_node.h"
#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"

using animation_test::make_animation;
using test_support::ReportCapture;
using test_support::str;

namespace {

class NamesFoundWithoutWalks : public iapi_test::StoreTest {
protected:
	void SetUp() override {
		StoreTest::SetUp();
		test_support::ensure_memory_pools();
	}
};

// The first bone holding the name, walking the model's names from bone 0.
int first_bone(const std::vector<std::string> &p_names, const std::string &p_name) {
	for (size_t i = 0; i < p_names.size(); i++) {
		if (p_names[i] == p_name) {
			return (int)i;
		}
	}
	return -1;
}

} // namespace

// Counts grown and shrunk, bones filled and renamed to names that repeat
// (the empty one among them): every name answers its first bone.
TEST_F(NamesFoundWithoutWalks, ABoneIsFoundByNameAsTheFirstHoldingIt) {
	std::mt19937 rng(96);
	const std::vector<std::string> pool = { "", "hip", "knee", "elbow", "hand", "bone.0", "Hip" };
	IRef<SkeletonNode> skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	std::vector<std::string> model;
	for (int step = 0; step < 3000; step++) {
		int what = (int)(rng() % 10);
		std::string name = pool[rng() % pool.size()];
		if (what == 0) {
			int count = (int)(rng() % 12);
			skel->set_bone_count(count);
			model.resize(count); // new bones are unnamed
		} else if (what < 5 && !model.empty()) {
			int bone = (int)(rng() % model.size());
			ReportCapture reports;
			int answer = skel->add_bone(bone, String(name.c_str()), Matrix4());
			// A name any bone holds is refused, the slot's own included.
			int expected = first_bone(model, name) != -1 ? -1 : bone;
			ASSERT_EQ(answer, expected) << "step " << step << " add " << name;
			if (expected != -1) {
				model[bone] = name;
			}
		} else if (!model.empty()) {
			int bone = (int)(rng() % model.size());
			skel->set_bone_name(bone, String(name.c_str()));
			model[bone] = name;
		}
		ASSERT_EQ(skel->get_bone_count(), (int)model.size()) << "step " << step;
		for (const std::string &n : pool) {
			ASSERT_EQ(skel->get_bone_id(String(n.c_str())), first_bone(model, n)) << "step " << step << " name '" << n << "'";
		}
		ASSERT_EQ(skel->get_bone_id("absent"), -1);
	}
	// A refused count keeps the bones and their names.
	{
		ReportCapture reports;
		skel->set_bone_count(SkeletonNode::MAX_BONES + 1);
	}
	for (const std::string &n : pool) {
		EXPECT_EQ(skel->get_bone_id(String(n.c_str())), first_bone(model, n)) << n;
	}
	// The stored form renames through the same setter.
	if (!model.empty()) {
		skel->set("bones[0]/name", Variant(String("stored")));
		EXPECT_EQ(skel->get_bone_id("stored"), 0);
	}
}

// Queued, played, forced and cleared on every channel (and refused on one
// past them): is_queued answers whether the modelled queue holds the name.
TEST_F(NamesFoundWithoutWalks, AnAnimationIsQueuedWhileAnItemOfItsChannelHoldsIt) {
	std::mt19937 rng(960);
	const std::vector<std::string> names = { "walk", "run", "jump", "idle", "fall" };
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	for (const std::string &n : names) {
		IRef<Animation> a = make_animation();
		a->set_length(1);
		set->add_animation(String(n.c_str()), a);
	}
	IRef<AnimationNode> player = iref_from_new<AnimationNode>(memnew(AnimationNode));
	player->set_animation_set(set);
	std::deque<std::string> model[AnimationNode::MAX_CHANNELS];
	for (int step = 0; step < 4000; step++) {
		int channel = (int)(rng() % AnimationNode::MAX_CHANNELS);
		std::string name = names[rng() % names.size()];
		String s(name.c_str());
		std::deque<std::string> &q = model[channel];
		switch (rng() % 8) {
			case 0:
				player->play(s, channel);
				while (q.size() > 1) {
					q.pop_back();
				}
				q.push_back(name);
				break;
			case 1:
				player->force_animation(s, channel);
				q.assign(1, name);
				break;
			case 2:
				player->clear_queue(channel, false);
				q.clear();
				break;
			case 3:
				player->clear_queue(channel, true);
				while (q.size() > 1) {
					q.pop_back();
				}
				break;
			case 4: {
				// A name the set lacks is refused and queues nothing.
				ReportCapture reports;
				player->queue("absent", 0.5f, channel);
				break;
			}
			default:
				// Far behind the playing item: no step here reaches it.
				player->queue(s, 100, channel);
				q.push_back(name);
				break;
		}
		for (int c = 0; c < AnimationNode::MAX_CHANNELS; c++) {
			for (const std::string &n : names) {
				bool held = std::find(model[c].begin(), model[c].end(), n) != model[c].end();
				ASSERT_EQ(player->is_queued(String(n.c_str()), c), held) << "step " << step << " channel " << c << " " << n;
			}
			ASSERT_FALSE(player->is_queued("absent", c));
			ASSERT_EQ(str(player->get_animation_name(c)), model[c].empty() ? (c == 0 ? str(player->get_last_animation_name()) : "") : model[c].back());
		}
	}
	ReportCapture reports;
	EXPECT_FALSE(player->is_queued("walk", AnimationNode::MAX_CHANNELS));
	EXPECT_EQ(reports.reports().size(), 1u);
}

// Dropping the link cache leaves the queued items and their names queued;
// the names queued after it and the items taken out later count as before.
TEST_F(NamesFoundWithoutWalks, QueuedNamesOutliveTheLinkCache) {
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	for (const char *n : { "A", "B", "C" }) {
		IRef<Animation> a = make_animation();
		a->set_length(1);
		set->add_animation(n, a);
	}
	IRef<AnimationNode> player = iref_from_new<AnimationNode>(memnew(AnimationNode));
	player->set_animation_set(set);
	player->play("A");
	player->queue("B", 100, 0);
	player->queue("C", 100, 1);
	player->call("clear_link_cache", List<Variant>());
	EXPECT_TRUE(player->is_queued("A"));
	EXPECT_TRUE(player->is_queued("B"));
	EXPECT_FALSE(player->is_queued("C"));
	EXPECT_TRUE(player->is_queued("C", 1));
	player->queue("B", 100, 0);
	player->queue("C", 100, 0);
	player->call("clear_link_cache", List<Variant>());
	player->clear_queue(0, true);
	EXPECT_TRUE(player->is_queued("A"));
	EXPECT_FALSE(player->is_queued("B"));
	EXPECT_FALSE(player->is_queued("C"));
	EXPECT_TRUE(player->is_queued("C", 1));
	player->clear_queue(1, false);
	EXPECT_FALSE(player->is_queued("C", 1));
	player->queue("C", 100, 1);
	EXPECT_TRUE(player->is_queued("C", 1));
}

// A name queued again gives what the set holds under it now: after the
// animation is replaced, renamed, removed or the set cleared or swapped, as
// the first time it was asked for (a played item ends at its length).
TEST_F(NamesFoundWithoutWalks, AQueuedNameFollowsTheChangesOfTheSet) {
	auto animation = [](float p_length) {
		IRef<Animation> a = make_animation();
		a->set_length(p_length);
		a->set_loop(false);
		return a;
	};
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	set->add_animation("A", animation(1));
	set->add_animation("B", animation(2));
	IRef<AnimationNode> player = iref_from_new<AnimationNode>(memnew(AnimationNode));
	player->set_animation_set(set);
	// The end of the name played alone, or -1 when it was refused (with one report).
	auto played_to = [&](const char *p_name) {
		player->clear_queue(0, false);
		ReportCapture reports;
		player->queue(p_name, 0.5f, 0);
		player->process(100);
		float at = player->get_animation_pos(0);
		EXPECT_EQ(reports.reports().size(), at < 0 ? 1u : 0u) << p_name;
		return at;
	};
	EXPECT_FLOAT_EQ(played_to("A"), 1);
	EXPECT_FLOAT_EQ(played_to("B"), 2);
	EXPECT_FLOAT_EQ(played_to("A"), 1);
	set->add_animation("A", animation(3));
	EXPECT_FLOAT_EQ(played_to("A"), 3);
	set->rename_animation("A", "C");
	EXPECT_FLOAT_EQ(played_to("A"), -1);
	EXPECT_FLOAT_EQ(played_to("C"), 3);
	set->remove_animation("C");
	EXPECT_FLOAT_EQ(played_to("C"), -1);
	set->add_animation("C", animation(4));
	EXPECT_FLOAT_EQ(played_to("C"), 4);
	EXPECT_FLOAT_EQ(played_to("B"), 2);
	set->clear();
	EXPECT_FLOAT_EQ(played_to("B"), -1);
	IRef<AnimationSet> other = iref_from_new<AnimationSet>(memnew(AnimationSet));
	other->add_animation("B", animation(6));
	player->set_animation_set(other);
	EXPECT_FLOAT_EQ(played_to("B"), 6);
	player->set_animation_set(set);
	EXPECT_FLOAT_EQ(played_to("B"), -1);
	set->add_animation("B", animation(7));
	EXPECT_FLOAT_EQ(played_to("B"), 7);
}

// The playing item that ends leaves its channel's queue, and so its name.
TEST_F(NamesFoundWithoutWalks, AnItemThatEndsIsNoLongerQueued) {
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	for (const char *n : { "A", "B" }) {
		IRef<Animation> a = make_animation();
		a->set_length(1);
		set->add_animation(n, a);
	}
	IRef<AnimationNode> player = iref_from_new<AnimationNode>(memnew(AnimationNode));
	player->set_animation_set(set);
	player->play("A");
	player->queue("A");
	player->queue("B");
	for (int s = 0; s < 4; s++) {
		player->process(0.25f);
	}
	// One of the two A items has ended.
	EXPECT_TRUE(player->is_queued("A"));
	for (int s = 0; s < 4; s++) {
		player->process(0.25f);
	}
	EXPECT_FALSE(player->is_queued("A"));
	EXPECT_TRUE(player->is_queued("B"));
	// Without a set, the report and false.
	player->set_animation_set(IRef<AnimationSet>());
	ReportCapture reports;
	EXPECT_FALSE(player->is_queued("B"));
	EXPECT_EQ(reports.single(), "Condition ' animation_set.is_null() ' failed. returned: false");
}
