// Animations and sets saved to the SQLite object database and loaded by a fresh process, which samples them against the model of the keys it was given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>

#include "animation/animation_set.h"
#include "animation/animation_test_support.h"
#include "support/object_tables.h"
#include "support/fresh_process_store.h"
#include "support/temp_folder.h"

using namespace animation_test;
using test_support::ReportCapture;

namespace {

// Animations and a set are saved to an SQLite database by one process and read back by another,
// which finds the database path in this environment variable. Both build the same scene from a
// fixed seed, so only the database has to pass between them. The writer samples its animation
// before saving, and the reader runs the same comparison after loading, which pins a difference
// found only there on the storage.
const char *DB_ENV = "KESTRIN_STORED_ANIMATION_DB";

// The keys both processes derive from one seed: the writer stores them, the
// reader compares its samples with the model of them.
struct Scene {
	std::vector<ModelKey> hips_loc, hips_rot, arm_rot, arm_scale;
	std::vector<std::pair<float, int> > values;
};

// The order of the random draws is part of the scene: adding, removing or moving a draw changes
// every key after it. Both processes must therefore go through this same function.
Scene make_scene() {
	std::mt19937 rng(2024);
	std::uniform_real_distribution<double> coord(-3, 3), gap(0.1, 0.7);
	std::normal_distribution<double> n(0, 1);
	auto times = [&](int count) {
		std::vector<double> t;
		double at = 0.2;
		for (int i = 0; i < count; i++) {
			// Times and coordinates are rounded to float and widened again, so the model works
			// with exactly the values the animation receives.
			t.push_back((double)(float)at);
			at += gap(rng);
		}
		return t;
	};
	// Braced initialisers are evaluated from left to right, which fixes which draw becomes which
	// coordinate.
	auto vec = [&](double t) { return ModelKey{ t, { (double)(float)coord(rng), (double)(float)coord(rng), (double)(float)coord(rng), 0 } }; };
	auto rot = [&](double t) {
		double q[4] = { n(rng), n(rng), n(rng), n(rng) };
		// Dividing by the length turns the four draws into a unit quaternion, as a rotation key
		// needs.
		double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
		return ModelKey{ t, { (double)(float)(q[0] / l), (double)(float)(q[1] / l), (double)(float)(q[2] / l), (double)(float)(q[3] / l) } };
	};
	Scene s;
	// All nine times are drawn before the loop body draws its first coordinate.
	for (double t : times(9)) {
		s.hips_loc.push_back(vec(t));
	}
	for (double t : times(6)) {
		s.hips_rot.push_back(rot(t));
	}
	for (double t : times(4)) {
		s.arm_rot.push_back(rot(t));
	}
	for (double t : times(5)) {
		s.arm_scale.push_back(vec(t));
	}
	s.values = { { 0.5f, 10 }, { 1.25f, 20 }, { 2.0f, 30 } };
	return s;
}

IRef<Animation> build(const Scene &p_scene) {
	IRef<Animation> a = make_animation();
	a->set_length(4);
	a->set_loop(true);
	// The order of creation makes hips track 0 and arm track 1; the checks below use these numbers
	// directly.
	int hips = a->add_track("hips");
	int arm = a->add_track("arm");
	add_model_locations(a.ptr(), hips, p_scene.hips_loc);
	add_model_rotations(a.ptr(), hips, p_scene.hips_rot);
	add_model_rotations(a.ptr(), arm, p_scene.arm_rot);
	for (const ModelKey &k : p_scene.arm_scale) {
		a->add_scale_key(arm, (float)k.t, Vector3((float)k.v[0], (float)k.v[1], (float)k.v[2]));
	}
	for (const auto &v : p_scene.values) {
		a->add_value_key(arm, v.first, "frame", v.second);
	}
	// Switching the track off is stored state too. Its keys must still be sampled, since the
	// checks ask for its rotation and scale.
	a->set_on(arm, false);
	return a;
}

// The writer starts the reader by the text "StoredAnimation.ReaderInAFreshProcess", so this name
// and that text must change together.
typedef test_support::ProgramStoreTest StoredAnimation;

// A failed ASSERT leaves only this function; the calling test goes on with its next line.
void expect_samples_match(const IRef<Animation> &p_anim, const Scene &p_scene) {
	// A step of 1/16 is exact in binary, so float and double times agree. The 80 samples start
	// before the first key at 0.2 and run past the length of 4, where the looping animation must
	// still match a model that is given only keys and a time.
	for (double t = 0; t < 5; t += 0.0625) {
		Animation::TrackState hips, arm;
		ASSERT_EQ(p_anim->get_track_state(0, (float)t, hips), OK);
		ASSERT_EQ(p_anim->get_track_state(1, (float)t, arm), OK);
		EXPECT_TRUE(hips.has_location && hips.has_rotation && !hips.has_scale);
		EXPECT_TRUE(arm.has_rotation && arm.has_scale && !arm.has_location);
		EXPECT_LT(vector_distance(hips.location, model_lerp(p_scene.hips_loc, t)), 1e-4) << t;
		EXPECT_LT(quat_distance(hips.rotation, model_slerp(p_scene.hips_rot, t)), 1e-4) << t;
		EXPECT_LT(quat_distance(arm.rotation, model_slerp(p_scene.arm_rot, t)), 1e-4) << t;
		EXPECT_LT(vector_distance(arm.scale, model_lerp(p_scene.arm_scale, t)), 1e-4) << t;
	}
	ASSERT_EQ(p_anim->get_value_frames_count(1), (int)p_scene.values.size());
	for (size_t i = 0; i < p_scene.values.size(); i++) {
		// The offsets 0.5, 1.25 and 2.0 are exact in float, so they are compared without a
		// tolerance.
		EXPECT_EQ(p_anim->get_value_offset(1, (int)i), p_scene.values[i].first);
		Animation::Value v = p_anim->get_value_frame(1, (int)i);
		EXPECT_EQ(str(v.name), "frame");
		EXPECT_EQ(v.value.get_int(), p_scene.values[i].second);
	}
	EXPECT_EQ(p_anim->get_length(), 4);
	EXPECT_TRUE(p_anim->has_loop());
	EXPECT_TRUE(p_anim->is_on(0));
	EXPECT_FALSE(p_anim->is_on(1));
	EXPECT_EQ(str(p_anim->get_track_name(1)), "arm");
}

} // namespace

// Run by the case below in a process of its own; skipped in any other run.
TEST_F(StoredAnimation, ReaderInAFreshProcess) {
	const char *file = getenv(DB_ENV);
	if (!file) {
		GTEST_SKIP() << "run by the writer only";
	}
	open(file);
	Scene scene = make_scene();
	ReportCapture capture;
	IRef<Animation> walk = store->load("/anims/walk");
	ASSERT_FALSE(walk.is_null());
	expect_samples_match(walk, scene);
	IRef<AnimationSet> set = store->load("/sets/hero");
	ASSERT_FALSE(set.is_null());
	// The set must refer to the animation already loaded, not to a second copy of it.
	EXPECT_EQ(set->get_animation("walk").ptr(), walk.ptr());
	ASSERT_FALSE(set->get_animation("idle").is_null());
	EXPECT_EQ(set->get_animation("idle")->get_track_count(), 0);
	EXPECT_EQ(set->get_blend_time("walk", "idle"), 0.3f);
	EXPECT_EQ(set->get_blend_time("idle", "walk"), 0.8f);
	// No entry was stored for this pair, so the "*" to "*" time has to have survived the trip.
	EXPECT_EQ(set->get_blend_time("idle", "idle"), 0.8f);
	EXPECT_TRUE(capture.texts().empty());
	// Cached: one live animation per stored id.
	EXPECT_EQ(store->load("/anims/walk").ptr(), walk.ptr());
}

TEST_F(StoredAnimation, AFreshProcessSamplesWhatWasSaved) {
	test_support::TempFolder folder;
	std::string file = folder / "objects.db";
	ASSERT_TRUE(test_support::make_object_database(file));
	open(file);
	Scene scene = make_scene();
	{
		// The inner block drops the writer's references to both objects before the reader is
		// started.
		IRef<Animation> walk = build(scene);
		expect_samples_match(walk, scene);
		IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
		set->add_animation("walk", walk);
		// This one is never saved at a path of its own, so it can reach the reader only along with
		// the set.
		set->add_animation("idle", make_animation());
		set->add_blend_time("walk", "idle", 0.3f);
		set->add_blend_time("*", "*", 0.8f);
		ASSERT_EQ(store->save(walk, "/anims/walk"), OK);
		ASSERT_EQ(store->save(set, "/sets/hero"), OK);
	}
	EXPECT_EQ(test_support::stored_type(file, "/anims/walk"), "Animation");
	EXPECT_EQ(test_support::stored_type(file, "/sets/hero"), "AnimationSet");
	test_support::expect_fresh_reader_passes("StoredAnimation.ReaderInAFreshProcess", DB_ENV, file, folder.path());
}
