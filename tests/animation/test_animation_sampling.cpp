// Track sampling against a model computed here: straight lines for locations and scales, the shorter arc for rotations, clamped at the first and last keys, and the value keys a step crosses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "animation/animation_test_support.h"

using namespace animation_test;
using test_support::ReportCapture;

namespace {

// The cases fill a track with keys, sample it and compare the result with an answer computed
// separately in double precision. Random keys go both to the Animation and to the model, and
// probe_times picks the moments at which the two are compared. Value keys are checked as sets of
// indices: fired_keys unfolds the frame range a step returns, and model_crossed finds the same
// keys by testing every time against the window. Random numbers come from fixed seeds, so a
// failing case can be repeated.
class Sampling : public WithAnimation {};

// Rounds to single precision but stays a double, so the model works from exactly the numbers the
// Animation stores.
double as_float(double p_v) {
	return (double)(float)p_v;
}

// Sorted distinct times from 0.25 s upward, with random gaps.
std::vector<double> random_times(std::mt19937 &p_rng, int p_count) {
	std::uniform_real_distribution<double> gap(0.05, 1.0);
	std::vector<double> t;
	// Starting above 0 leaves room for probes before the first key. The running sum itself is not
	// rounded, so rounding errors do not add up along the list; gaps of at least 0.05 keep the
	// rounded times distinct.
	double at = 0.25;
	for (int i = 0; i < p_count; i++) {
		t.push_back(as_float(at));
		at += gap(p_rng);
	}
	return t;
}

std::vector<ModelKey> random_location_keys(std::mt19937 &p_rng, int p_count) {
	std::uniform_real_distribution<double> coord(-10, 10);
	std::vector<ModelKey> keys;
	for (double t : random_times(p_rng, p_count)) {
		// The fourth component is only filler, as the straight-line model reads three.
		keys.push_back({ t, { as_float(coord(p_rng)), as_float(coord(p_rng)), as_float(coord(p_rng)), 0 } });
	}
	return keys;
}

// Unit quaternions, each within a half turn of the one before, so the arcs are well defined.
std::vector<ModelKey> random_rotation_keys(std::mt19937 &p_rng, int p_count) {
	std::normal_distribution<double> n(0, 1);
	std::vector<ModelKey> keys;
	for (double t : random_times(p_rng, p_count)) {
		// Four normal draws divided by their length give a direction spread evenly over the unit
		// sphere, so no axis is favoured. Rounding leaves the length slightly off 1, which the
		// tolerance in the comparison absorbs.
		double q[4] = { n(p_rng), n(p_rng), n(p_rng), n(p_rng) };
		double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
		keys.push_back({ t, { as_float(q[0] / len), as_float(q[1] / len), as_float(q[2] / len), as_float(q[3] / len) } });
	}
	return keys;
}

// The times a sampling check visits: before the first key, at every key,
// between keys at several fractions, at the last key and after it.
std::vector<double> probe_times(const std::vector<ModelKey> &p_keys) {
	// With the first key at 0.25 these are 0 and 0.125. One key gives 5 probes in all and 40 keys
	// give 161.
	std::vector<double> t = { 0.0, p_keys[0].t * 0.5 };
	for (size_t i = 0; i < p_keys.size(); i++) {
		t.push_back(p_keys[i].t);
		if (i + 1 < p_keys.size()) {
			for (double f : { 0.1, 0.5, 0.9 }) {
				// Rounded because the sampler receives a float; otherwise the model would answer
				// for a slightly different time.
				t.push_back(as_float(p_keys[i].t + (p_keys[i + 1].t - p_keys[i].t) * f));
			}
		}
	}
	t.push_back(p_keys.back().t + 1.0);
	t.push_back(p_keys.back().t + 100.0);
	return t;
}

} // namespace

TEST_F(Sampling, LocationsFollowTheStraightLineBetweenNeighbouringKeysAndHoldAtBothEnds) {
	std::mt19937 rng(7);
	// A single key has no neighbour to interpolate with and must hold everywhere. The generator is
	// not restarted, so each count gets new keys.
	for (int count : { 1, 2, 5, 40 }) {
		anim->clear();
		int track = anim->add_track("bone");
		std::vector<ModelKey> keys = random_location_keys(rng, count);
		add_model_locations(anim.ptr(), track, keys);
		for (double t : probe_times(keys)) {
			Animation::TrackState state;
			ASSERT_EQ(anim->get_track_state(track, (float)t, state), OK) << count << " keys, t " << t;
			EXPECT_TRUE(state.has_location);
			// Only location keys were added, so the flags for rotation and scale must stay off.
			EXPECT_FALSE(state.has_rotation);
			EXPECT_FALSE(state.has_scale);
			EXPECT_LT(vector_distance(state.location, model_lerp(keys, t)), 1e-4) << count << " keys, t " << t;
		}
	}
}

TEST_F(Sampling, ScalesFollowTheSameLineAsLocations) {
	std::mt19937 rng(8);
	int track = anim->add_track("bone");
	// The location generator is reused, so the scales range from -10 to 10 and include negative
	// ones, which must follow the line like any others.
	std::vector<ModelKey> keys = random_location_keys(rng, 12);
	for (const ModelKey &k : keys) {
		anim->add_scale_key(track, (float)k.t, Vector3((float)k.v[0], (float)k.v[1], (float)k.v[2]));
	}
	for (double t : probe_times(keys)) {
		Animation::TrackState state;
		ASSERT_EQ(anim->get_track_state(track, (float)t, state), OK);
		EXPECT_TRUE(state.has_scale);
		EXPECT_FALSE(state.has_location);
		EXPECT_LT(vector_distance(state.scale, model_lerp(keys, t)), 1e-4) << "t " << t;
	}
}

TEST_F(Sampling, RotationsFollowTheShorterArcBetweenNeighbouringKeys) {
	std::mt19937 rng(9);
	for (int count : { 1, 2, 7, 30 }) {
		anim->clear();
		int track = anim->add_track("bone");
		std::vector<ModelKey> keys = random_rotation_keys(rng, count);
		add_model_rotations(anim.ptr(), track, keys);
		for (double t : probe_times(keys)) {
			Animation::TrackState state;
			ASSERT_EQ(anim->get_track_state(track, (float)t, state), OK);
			EXPECT_TRUE(state.has_rotation);
			// The distance treats q and -q as equal, so the sampler may return either sign of the
			// same rotation.
			EXPECT_LT(quat_distance(state.rotation, model_slerp(keys, t)), 1e-4) << count << " keys, t " << t;
		}
	}
}

TEST_F(Sampling, AQuarterTurnSampledHalfWayIsAnEighthTurnWhicheverSignTheEndHas) {
	const double half = M_PI / 4; // a quarter turn's half angle
	// With sign -1 the end key is the negated quaternion, which stands for the same quarter turn.
	// Interpolating without flipping it would go the long way round. Half way, the half angle is
	// 22.5 degrees, so z is about 0.383 and w about 0.924 for both signs.
	for (double sign : { 1.0, -1.0 }) {
		anim->clear();
		int track = anim->add_track("bone");
		anim->add_rotation_key(track, 0, Quat(0, 0, 0, 1));
		anim->add_rotation_key(track, 2, Quat(0, 0, (float)(sign * std::sin(half)), (float)(sign * std::cos(half))));
		Animation::TrackState state;
		ASSERT_EQ(anim->get_track_state(track, 1, state), OK);
		Q4 eighth = { 0, 0, std::sin(half / 2), std::cos(half / 2) };
		EXPECT_LT(quat_distance(state.rotation, eighth), 1e-5) << "sign " << sign;
	}
}

TEST_F(Sampling, ALoopingAnimationStillHoldsItsLastKeyPastTheEnd) {
	// Players wrap the time themselves; sampling never wraps.
	anim->set_loop(true);
	anim->set_length(2);
	int track = anim->add_track("bone");
	anim->add_location_key(track, 0, Vector3(0, 0, 0));
	anim->add_location_key(track, 2, Vector3(2, 4, 6));
	// At 0.5 a quarter of the way is done, giving (0.5, 1, 1.5), and at 5 the last key holds
	// despite the loop flag. The final case wraps 4.5 to 0.5 by hand, as a player would. These
	// fractions are exact in a float, so equality is enough.
	struct Case {
		float time;
		Vector3 expected;
	} cases[] = { { 0.5f, Vector3(0.5f, 1, 1.5f) }, { 0, Vector3(0, 0, 0) }, { 2, Vector3(2, 4, 6) }, { 5, Vector3(2, 4, 6) },
		{ fmodf(4.5f, 2), Vector3(0.5f, 1, 1.5f) } };
	for (const Case &c : cases) {
		Animation::TrackState state;
		ASSERT_EQ(anim->get_track_state(track, c.time, state), OK);
		EXPECT_EQ(state.location, c.expected) << "t " << c.time;
	}
}

// The first key holds without extrapolation: carrying the line back to 0.5 would give an x of -1
// instead of 1.
TEST_F(Sampling, ATimeBeforeTheFirstKeyGivesTheFirstKey) {
	int track = anim->add_track("bone");
	anim->add_location_key(track, 1, Vector3(1, 2, 3));
	anim->add_location_key(track, 3, Vector3(9, 9, 9));
	Animation::TrackState state;
	ASSERT_EQ(anim->get_track_state(track, 0.5f, state), OK);
	EXPECT_EQ(state.location, Vector3(1, 2, 3));
}

TEST_F(Sampling, EqualNeighbouringTimesFromTheStoredFormAreABug) {
	int track = anim->add_track("bone");
	DVector<double> reals;
	// Four keys at the times 0, 1, 1 and 2. The pair at 1 has to come through set, because
	// add_location_key would replace the first with the second.
	for (double v : { 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 5.0, 5.0, 5.0, 2.0, 2.0, 2.0, 2.0 }) {
		reals.push_back(v);
	}
	Variant keys;
	keys.set_real_array(reals);
	anim->set("tracks/0/loc_keys", keys);
	ReportCapture capture;
	Animation::TrackState state;
	// At time 1 the neighbours share a time, so the fraction between them would divide by zero;
	// the sampler reports this and stops.
	EXPECT_EQ(anim->get_track_state(track, 1, state), ERR_BUG);
	EXPECT_EQ(capture.single(), "Condition ' a.offset==b.offset ' failed. returned: ERR_BUG");
	capture.clear();
	ASSERT_EQ(anim->get_track_state(track, 1.5f, state), OK);
	EXPECT_TRUE(capture.texts().empty());
	// Time 1.5 lies between the second key at 1 and the key at 2, so the result is half way from 5
	// to 2. The equal pair spoils only the moment at which it is met.
	EXPECT_EQ(state.location, Vector3(3.5f, 3.5f, 3.5f));
}

TEST_F(Sampling, ABadTimeOrTrackLeavesTheStateAsTheCallerMadeIt) {
	int track = anim->add_track("bone");
	anim->add_location_key(track, 0, Vector3(1, 1, 1));
	struct Case {
		int track;
		float time;
		const char *report;
	} cases[] = { { 0, -0.1f, "Condition ' p_time<0 ' failed. returned: ERR_INVALID_PARAMETER" },
		{ 0, NAN, "Condition ' p_time<0 ' failed. returned: ERR_INVALID_PARAMETER" },
		{ 1, 0.5f, "Index p_track out of size (tracks.size())." }, { -1, 0.5f, "Index p_track out of size (tracks.size())." } };
	for (const Case &c : cases) {
		ReportCapture capture;
		Animation::TrackState state;
		// A recognisable value is put in first, so that any write before the checks would show.
		state.location = Vector3(7, 7, 7);
		EXPECT_EQ(anim->get_track_state(c.track, c.time, state), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.single(), c.report);
		EXPECT_EQ(state.location, Vector3(7, 7, 7));
		EXPECT_FALSE(state.has_location);
		Animation::ValueTrackState vs;
		// Called after the report was compared, because it makes a report of its own that single()
		// would otherwise count.
		EXPECT_EQ(anim->get_value_track_state(c.track, c.time, 0.1f, vs), ERR_INVALID_PARAMETER);
	}
}

TEST_F(Sampling, ATrackWithoutKeysGivesTheNeutralTransformWithAReport) {
	int track = anim->add_track("empty");
	Animation::TrackState state;
	// Filled with stale values on purpose: the sampler must reset the state to no location, no
	// turn and a scale of 1, since the call returns OK and a caller may go on to use it.
	state.location = Vector3(5, 5, 5);
	state.has_location = true;
	ReportCapture capture;
	EXPECT_EQ(anim->get_track_state(track, 1, state), OK);
	EXPECT_EQ(capture.single(), "Condition ' t.has_no_keys() ' failed. returned: OK");
	EXPECT_FALSE(state.has_location || state.has_rotation || state.has_scale);
	EXPECT_EQ(state.location, Vector3(0, 0, 0));
	EXPECT_TRUE(state.rotation.is_identity());
	EXPECT_EQ(state.scale, Vector3(1, 1, 1));
}

// A track with value keys is not empty, so the report for a track without keys must not appear.
TEST_F(Sampling, ATrackWithOnlyValueKeysSamplesNoTransformSilently) {
	int track = anim->add_track("prop");
	anim->add_value_key(track, 0.5f, "visible", true);
	ReportCapture capture;
	Animation::TrackState state;
	EXPECT_EQ(anim->get_track_state(track, 1, state), OK);
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_FALSE(state.has_location || state.has_rotation || state.has_scale);
}

// Value keys ----------------------------------------------------------------------

namespace {

// Which keys a step fires, as the model sees it: times in [start, end], wrapped.
std::vector<int> model_crossed(const std::vector<float> &p_times, float p_length, float p_time, float p_delta) {
	std::vector<int> fired;
	float start = p_time - p_delta;
	// The window ends just short of the current time: a key exactly at 1 is left for the next
	// step, whose window starts there. Without this it would fire twice.
	float end = (float)((double)p_time - 0.000001);
	int n = (int)p_times.size();
	if (start < 0) {
		for (int i = 0; i < n; i++) {
			// A start of -0.2 with a length of 3 takes the keys from 2.8 onward. They go in before
			// those at the beginning, the order in which playback passes them.
			if (p_times[i] >= p_length + start) {
				fired.push_back(i);
			}
		}
		start = 0;
		for (int i = 0; i < n; i++) {
			if (p_times[i] <= end) {
				fired.push_back(i);
			}
		}
		return fired;
	}
	for (int i = 0; i < n; i++) {
		// A negative step puts the start after the end, so no key can match.
		if (p_times[i] >= start && p_times[i] <= end) {
			fired.push_back(i);
		}
	}
	return fired;
}

std::vector<int> fired_keys(const Animation::ValueTrackState &p_state, int p_count) {
	std::vector<int> fired;
	// The frame range is read only when has_frames is set.
	if (!p_state.has_frames) {
		return fired;
	}
	for (int f = p_state.start_frame; f < p_state.end_frame; f++) {
		// Negative frames count back from the last key, so -1 among 3 keys is key 2. The end frame
		// itself is not fired.
		fired.push_back(f < 0 ? f + p_count : f);
	}
	return fired;
}

} // namespace

TEST_F(Sampling, AStepFiresTheValueKeysInItsWindowOnce) {
	anim->set_length(3);
	int track = anim->add_track("prop");
	std::vector<float> times = { 0, 1, 2 };
	for (float t : times) {
		anim->add_value_key(track, t, "v", t);
	}
	// Each case carries its answer by hand as well as from the model, so an error shared by model
	// and sampler would still show. At time 1 with a step of 0.5 the key at 1 must wait.
	struct Case {
		float time, delta;
		std::vector<int> expected;
	} cases[] = { { 0.1f, 0.1f, { 0 } }, { 1.1f, 0.2f, { 1 } }, { 1.0f, 0.5f, {} }, { 3.0f, 3.0f, { 0, 1, 2 } }, { 1.0f, -0.5f, {} } };
	for (const Case &c : cases) {
		Animation::ValueTrackState state;
		ASSERT_EQ(anim->get_value_track_state(track, c.time, c.delta, state), OK);
		EXPECT_EQ(fired_keys(state, 3), c.expected) << "t " << c.time << " d " << c.delta;
		EXPECT_EQ(fired_keys(state, 3), model_crossed(times, 3, c.time, c.delta)) << "t " << c.time;
	}
}

TEST_F(Sampling, AStepReachingBackBeforeZeroWrapsAroundTheLength) {
	anim->set_length(3);
	int track = anim->add_track("prop");
	anim->add_value_key(track, 0.5f, "v", 1);
	anim->add_value_key(track, 2.9f, "v", 2);
	Animation::ValueTrackState state;
	ASSERT_EQ(anim->get_value_track_state(track, 0.6f, 0.8f, state), OK);
	ASSERT_TRUE(state.has_frames);
	// The step covers 2.8 to 3 and then 0 to just under 0.6. Frame -1 is the key at 2.9 and frame
	// 0 the one at 0.5, so one range spans the wrap.
	EXPECT_EQ(state.start_frame, -1);
	EXPECT_EQ(state.end_frame, 1);
}

TEST_F(Sampling, SteppingThroughRandomKeysFiresEachExactlyOnce) {
	std::mt19937 rng(11);
	std::uniform_real_distribution<float> when(0, 10);
	anim->set_length(10);
	int track = anim->add_track("prop");
	std::vector<float> times;
	for (int i = 0; i < 200; i++) {
		anim->add_value_key(track, when(rng), "v", i);
	}
	for (int i = 0; i < anim->get_value_frames_count(track); i++) {
		// The times are read back because a key drawn at a taken time is moved, and the list is
		// sorted while the draws are not.
		times.push_back(anim->get_value_offset(track, i));
	}
	std::vector<int> count(times.size(), 0);
	std::uniform_real_distribution<float> step(0.001f, 0.2f);
	float pos = 0;
	while (pos < 10) {
		float d = step(rng);
		Animation::ValueTrackState state;
		ASSERT_EQ(anim->get_value_track_state(track, pos + d, d, state), OK);
		std::vector<int> fired = fired_keys(state, (int)times.size());
		EXPECT_EQ(fired, model_crossed(times, 10, pos + d, d)) << "pos " << pos;
		for (int f : fired) {
			count[f]++;
		}
		// The same float sum was passed as the time of this step, so pos lands exactly where its
		// window was measured from.
		pos += d;
	}
	for (size_t i = 0; i < count.size(); i++) {
		// Checks for at most one firing: a key within the last 0.000001 before a step's time can
		// fall between two windows, so a count of 0 is allowed.
		EXPECT_LE(count[i], 1) << "key " << i << " at " << times[i];
	}
}
