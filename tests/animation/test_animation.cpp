// Animations: tracks, key insertion and removal, the stored form, the creation function and the reflective methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "animation/animation_test_support.h"
#include "drivers/libc/file_access_posix.h"

using namespace animation_test;
using test_support::ReportCapture;

namespace {

// Each case drives one Animation through its public methods, through path-based get and set, or
// through call, and then checks that all three views agree. The fixture makes a new animation
// before a case and releases it afterwards, so no track or key passes from one case to the next.
// Refused input is checked in two halves: ReportCapture collects the report texts, and the queries
// that follow show the animation kept its earlier state. The last test needs no fixture: it runs
// random edits on its own Animation beside a plain list of names and compares the two after every
// step.
class AnimationTest : public WithAnimation {};

// Reads the keys through the stored form, so it sees what would be saved and not what sampling
// returns. The array is flat with four numbers per key, time first: { 0, 1, 2, 3, 1, 4, 5, 6 }
// gives the times 0 and 1.
std::vector<float> location_times(const IRef<Animation> &p_anim, int p_track) {
	std::vector<float> t;
	Variant keys = p_anim->get("tracks/" + String::num(p_track) + "/loc_keys");
	DVector<double> r = keys.get_real_array();
	for (int i = 0; i < r.size(); i += 4) {
		t.push_back((float)r.get(i));
	}
	return t;
}

// Takes any number of values, so a case can build an array that ends in the middle of a key.
Variant reals(std::initializer_list<double> p_values) {
	DVector<double> r;
	for (double v : p_values) {
		r.push_back(v);
	}
	Variant v;
	v.set_real_array(r);
	return v;
}

// Counts the announcements of an object.
class ChangeCounter : public SignalTarget {
public:
	// Raised once per announcement; last keeps only the newest path, so it must be checked before
	// the next one arrives.
	int count = 0;
	std::string last;
	void changed(const String &p_path) {
		count++;
		last = str(p_path);
	}
	void listen(IAPI *p_obj) { p_obj->property_changed_signal.connect(Method1<const String &>(this, &ChangeCounter::changed)); }
};

} // namespace

// With no tracks the property list holds neither track_names nor any tracks/ path; both appear
// once a track is added.
TEST_F(AnimationTest, ANewAnimationIsEmptyAndDoesNotLoop) {
	EXPECT_EQ(anim->get_track_count(), 0);
	EXPECT_EQ(anim->get_length(), 0);
	EXPECT_FALSE(anim->has_loop());
	EXPECT_EQ(anim->get_type(), "Animation");
	EXPECT_TRUE(anim->is_type("IAPI"));
	EXPECT_EQ(property_names(anim.ptr()), (std::vector<std::string>{ "length", "loops" }));
}

// A refused name gives -1 and leaves the count at 2, so the indices already handed out stay valid.
TEST_F(AnimationTest, TrackNamesMustBeNonEmptyAndUnique) {
	EXPECT_EQ(anim->add_track("a"), 0);
	EXPECT_EQ(anim->add_track("b"), 1);
	struct Case {
		const char *name;
		const char *report;
	} cases[] = { { "", "Condition ' p_name==\"\" ' failed. returned: -1" },
		{ "a", "Condition ' (tracks[i]->name==p_name) ' failed. returned: -1" } };
	for (const Case &c : cases) {
		ReportCapture capture;
		EXPECT_EQ(anim->add_track(c.name), -1);
		EXPECT_EQ(capture.single(), c.report);
		EXPECT_EQ(anim->get_track_count(), 2);
	}
	EXPECT_TRUE(anim->has_track("b"));
	EXPECT_EQ(anim->get_track_index("b"), 1);
	EXPECT_EQ(anim->get_track_index("zz"), -1);
}

// An index is a position and not a lasting handle: after A goes, B answers to 0 and C to 1.
// Removing by name looks the index up first, so a name that is gone reports the negative index.
TEST_F(AnimationTest, RemovingATrackMovesTheLaterOnesDown) {
	anim->add_track("A");
	anim->add_track("B");
	anim->add_track("C");
	anim->remove_track_by_index(0);
	EXPECT_EQ(str(anim->get_track_name(0)), "B");
	EXPECT_EQ(str(anim->get_track_name(1)), "C");
	ReportCapture capture;
	anim->remove_track("A");
	EXPECT_EQ(capture.single(), "Condition ' p_track < 0 ' failed.");
	anim->remove_track("C");
	EXPECT_EQ(anim->get_track_count(), 1);
}

// With a single track, 1 is the first index past the end and -1 the first below it. Seven calls
// use a bad index and each must report exactly once, which gives the seven equal texts.
TEST_F(AnimationTest, BadTrackIndicesAreReportedWithTheNeutralResult) {
	anim->add_track("A");
	ReportCapture capture;
	EXPECT_EQ(str(anim->get_track_name(3)), "");
	EXPECT_FALSE(anim->is_on(-1));
	anim->set_on(1, false);
	EXPECT_EQ(anim->get_value_frames_count(1), -1);
	EXPECT_EQ(anim->add_value_key(5, 0, "x", 1), -1);
	anim->add_location_key(5, 0, Vector3());
	anim->clear_track_keys_by_index(9);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(7, "Index p_track out of size (tracks.size())."));
}

// The keys arrive as 2, 1, 3 and again 1. The last one replaces the second instead of standing
// beside it, so three times remain and sampling at 1 gives the newer x of 9.
TEST_F(AnimationTest, LocationKeysStaySortedAndAKeyAtTheSameTimeIsReplaced) {
	int t = anim->add_track("bone");
	anim->add_location_key(t, 2, Vector3(2, 0, 0));
	anim->add_location_key(t, 1, Vector3(1, 0, 0));
	anim->add_location_key(t, 3, Vector3(3, 0, 0));
	anim->add_location_key(t, 1, Vector3(9, 0, 0));
	EXPECT_EQ(location_times(anim, t), (std::vector<float>{ 1, 2, 3 }));
	Animation::TrackState s;
	anim->get_track_state(t, 1, s);
	EXPECT_EQ(s.location, Vector3(9, 0, 0));
}

// Draws 500 times from 301 slots, so at least 199 draws hit a time already taken and exercise
// replacement. Multiples of 0.125 up to 37.5 are exact in a float, which lets the times be
// compared with plain equality.
TEST_F(AnimationTest, RandomInsertionsGiveTheSortedDistinctTimes) {
	int t = anim->add_track("bone");
	std::mt19937 rng(3);
	std::uniform_int_distribution<int> when(0, 300);
	std::vector<float> expected;
	for (int i = 0; i < 500; i++) {
		float time = when(rng) * 0.125f;
		anim->add_location_key(t, time, Vector3(time, 0, 0));
		if (std::find(expected.begin(), expected.end(), time) == expected.end()) {
			expected.push_back(time);
		}
	}
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(location_times(anim, t), expected);
}

TEST_F(AnimationTest, NegativeOrUndefinedKeyTimesAreRefused) {
	int t = anim->add_track("bone");
	// NaN compares false with 0, so a bare p_offset<0 would let it through. It must be refused
	// with the same text as -1, because a NaN time has no place in a sorted key list.
	for (float bad : { -1.0f, NAN }) {
		ReportCapture capture;
		anim->add_location_key(t, bad, Vector3());
		anim->add_rotation_key(t, bad, Quat());
		anim->add_scale_key(t, bad, Vector3());
		EXPECT_EQ(anim->add_value_key(t, bad, "x", 1), -1);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_offset<0 ' failed.", "Condition ' p_offset<0 ' failed.",
										   "Condition ' p_offset<0 ' failed.", "Condition ' p_offset < 0 ' failed. returned: -1" }));
	}
	// No key list appears for the track, so none of the eight refused calls stored anything.
	EXPECT_EQ(property_names(anim.ptr()), (std::vector<std::string>{ "track_names", "length", "loops", "tracks/0/name", "tracks/0/on" }));
}

// Unlike location keys, a value key at a taken time is kept beside the earlier one, so several
// properties can change at practically the same moment. The later key is moved to a slightly
// greater time, which keeps the times distinct and the order of insertion intact.
TEST_F(AnimationTest, ValueKeysAtATakenTimeLandJustAfterIt) {
	int t = anim->add_track("prop");
	EXPECT_EQ(anim->add_value_key(t, 1, "a", 1), 0);
	EXPECT_EQ(anim->add_value_key(t, 1, "b", 2), 1);
	EXPECT_EQ(anim->add_value_key(t, 1, "c", 3), 2);
	EXPECT_EQ(anim->get_value_offset(t, 0), 1.0f);
	EXPECT_EQ(anim->get_value_offset(t, 1), (float)((double)1.0f + 0.00001));
	float second = anim->get_value_offset(t, 1);
	// The third time is one step from the second key's rounded float, not two steps from 1.
	// Rounding after each step can differ from rounding once, so the expected value is built the
	// same way.
	EXPECT_EQ(anim->get_value_offset(t, 2), (float)((double)second + 0.00001));
	EXPECT_EQ(str(anim->get_value_frame(t, 2).name), "c");
	// Replacing overwrites the key at that time.
	EXPECT_EQ(anim->add_value_key(t, 1, "z", 9, true), 0);
	EXPECT_EQ(str(anim->get_value_frame(t, 0).name), "z");
	// Still three keys: the replacing call overwrote key 0 and left the two moved keys alone.
	EXPECT_EQ(anim->get_value_frames_count(t), 3);
}

// The key at 0.1 comes last but must take index 0, which moves the others up by one. Insertion
// therefore has to handle a time below all the stored ones, as well as the empty list met by the
// first call.
TEST_F(AnimationTest, AValueKeyBeforeEveryOtherGoesFirst) {
	int t = anim->add_track("prop");
	EXPECT_EQ(anim->add_value_key(t, 0.5f, "first", 1), 0);
	anim->add_value_key(t, 2, "b", 1);
	anim->add_value_key(t, 3, "c", 1);
	EXPECT_EQ(anim->add_value_key(t, 0.1f, "a", 1), 0);
	EXPECT_EQ(str(anim->get_value_frame(t, 1).name), "first");
}

TEST_F(AnimationTest, ValueKeysAtLateTimesStillFindAFreeTimeAfterTheTakenOne) {
	// Past 256 s adding the small step changes nothing in single precision.
	int t = anim->add_track("prop");
	// From 256 up to 512 neighbouring floats lie about 0.0000305 apart, so adding 0.00001 rounds
	// back to the same time. At 3.0e7 they lie 2 apart. The second key must then go to some
	// greater float, whatever the gap.
	for (float late : { 256.0f, 1000.5f, 3.0e7f }) {
		int first = anim->add_value_key(t, late, "a", 1);
		int second = anim->add_value_key(t, late, "b", 2);
		ASSERT_GE(first, 0);
		EXPECT_EQ(second, first + 1) << late;
		EXPECT_GT(anim->get_value_offset(t, second), late) << late;
	}
}

// The time is the largest finite float, so the only step upward is infinity. The key is refused
// instead of being stored at a time that is not finite.
TEST_F(AnimationTest, AValueKeyAtTheLargestTimeThatIsTakenIsRefused) {
	int t = anim->add_track("prop");
	const float top = 3.4028235e38f;
	ASSERT_EQ(anim->add_value_key(t, top, "a", 1), 0);
	ReportCapture capture;
	EXPECT_EQ(anim->add_value_key(t, top, "b", 1), -1);
	EXPECT_EQ(capture.single(), "Condition ' !std::isfinite(next) ' failed. returned: -1");
	EXPECT_EQ(anim->get_value_frames_count(t), 1);
}

// One key makes 1 the first bad index. The offset then reads -1, which add_value_key never stores,
// and the frame has no name and a nil value. The last report names p_key because removal does its
// own check.
TEST_F(AnimationTest, FrameIndicesOutsideTheValueKeysAreReported) {
	int t = anim->add_track("prop");
	anim->add_value_key(t, 0.5f, "visible", true);
	ReportCapture capture;
	EXPECT_EQ(anim->get_value_offset(t, 1), -1);
	Animation::Value v = anim->get_value_frame(t, 1);
	EXPECT_EQ(str(v.name), "");
	EXPECT_TRUE(v.value.is_nil());
	anim->remove_value_key(t, 1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_frame out of size (t.value_keys.size()).",
									   "Index p_frame out of size (t.value_keys.size()).", "Index p_key out of size (t.value_keys.size())." }));
	anim->remove_value_key(t, 0);
	EXPECT_EQ(anim->get_value_frames_count(t), 0);
}

// A refused length must leave the earlier 4 in place. NaN is tried too, since it compares false
// with 0 and needs more than a plain p_length<0.
TEST_F(AnimationTest, ALengthBelowZeroIsRefused) {
	anim->set_length(4);
	for (float bad : { -0.5f, NAN }) {
		ReportCapture capture;
		anim->set_length(bad);
		EXPECT_EQ(capture.single(), "Condition ' p_length<0 ' failed.");
		EXPECT_EQ(anim->get_length(), 4);
	}
	anim->set_length(50000); // beyond the editors' range, still taken
	EXPECT_EQ(anim->get_length(), 50000);
}

// The key lists vanish from the property list because only non-empty ones are named there, while
// the name and the switched-off flag survive.
TEST_F(AnimationTest, ClearingATracksKeysKeepsItsNameAndFlag) {
	int t = anim->add_track("bone");
	anim->set_on(t, false);
	anim->add_location_key(t, 1, Vector3());
	anim->add_value_key(t, 1, "x", 1);
	anim->clear_track_keys("bone");
	EXPECT_EQ(property_names(anim.ptr()), (std::vector<std::string>{ "track_names", "length", "loops", "tracks/0/name", "tracks/0/on" }));
	EXPECT_FALSE(anim->is_on(t));
	ReportCapture capture;
	anim->clear_track_keys("none");
	EXPECT_EQ(capture.single(), "Condition ' p_track < 0 ' failed.");
}

// The stored form -------------------------------------------------------------------

TEST_F(AnimationTest, ThePropertyListNamesEveryNonEmptyKeyListInOrder) {
	int a = anim->add_track("a");
	// The second track stays without keys, to show that it still lists its name and its on flag
	// but no key arrays.
	anim->add_track("b");
	anim->add_location_key(a, 0, Vector3());
	anim->add_rotation_key(a, 0, Quat());
	anim->add_scale_key(a, 0, Vector3());
	anim->add_value_key(a, 0, "x", 1);
	List<IAPI::PropertyInfo> list;
	anim->get_property_list(&list);
	std::vector<std::string> names;
	for (int i = 0; i < list.size(); i++) {
		names.push_back(str(list[i].path));
		// Only track_names is a creation parameter, the same name the creation function reads from
		// its table. The flags are compared whole, so an extra bit would fail here.
		unsigned int usage = i == 0 ? IAPI::PropertyInfo::USAGE_CREATION_PARAM : IAPI::PropertyInfo::USAGE_DEFAULT;
		EXPECT_EQ(list[i].usage_flags, usage) << names.back();
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "track_names", "length", "loops", "tracks/0/name", "tracks/0/loc_keys", "tracks/0/rot_keys",
							 "tracks/0/scale_keys", "tracks/0/value_keys", "tracks/0/on", "tracks/1/name", "tracks/1/on" }));
	// The indices 0, 4 and 7 rely on the order just checked: three entries for the animation, then
	// the track's name, and its key lists from 4 to 7.
	EXPECT_EQ(list[0].type, Variant::STRING_ARRAY);
	EXPECT_EQ(list[4].type, Variant::REAL_ARRAY);
	EXPECT_EQ(list[7].type, Variant::VARIANT_ARRAY);
}

TEST_F(AnimationTest, KeyArraysTakeWholeKeysAndIgnoreTheRest) {
	anim->add_track("a");
	// Nine numbers make two whole location keys of four and leave 99 over. A rotation key takes
	// five numbers, so the 7 in the next array is dropped as well.
	anim->set("tracks/0/loc_keys", reals({ 0, 1, 2, 3, 1, 4, 5, 6, 99 }));
	EXPECT_EQ(location_times(anim, 0), (std::vector<float>{ 0, 1 }));
	anim->set("tracks/0/rot_keys", reals({ 0.5, 0, 0, 0, 1, 7 }));
	Animation::TrackState s;
	// Time 2 lies past the last key of both lists, so each gives its last key: (4, 5, 6) and the
	// identity rotation.
	anim->get_track_state(0, 2, s);
	EXPECT_EQ(s.location, Vector3(4, 5, 6));
	EXPECT_TRUE(s.rotation.is_identity());
	ReportCapture capture;
	Variant ints(Variant::INT_ARRAY, 4);
	anim->set("tracks/0/loc_keys", ints);
	EXPECT_EQ(capture.single(), "Condition ' p_value.get_type()!=Variant::REAL_ARRAY ' failed.");
	capture.clear();
	anim->set("tracks/0/value_keys", Variant(3));
	EXPECT_EQ(capture.single(), "Condition ' p_value.get_type()!=Variant::VARIANT_ARRAY ' failed.");
	// Arrays of the wrong type are refused before the old keys are touched, so the two earlier
	// times are still there.
	EXPECT_EQ(location_times(anim, 0), (std::vector<float>{ 0, 1 }));
}

// Each value key takes three entries in a variant array, because its value may be of any type. The
// boolean must come back as a boolean and not as a number.
TEST_F(AnimationTest, ValueKeysReadAsTimeNameAndValue) {
	int t = anim->add_track("a");
	anim->add_value_key(t, 0.5f, "visible", true);
	DVector<Variant> v = anim->get("tracks/0/value_keys").get_variant_array();
	ASSERT_EQ(v.size(), 3);
	EXPECT_EQ(v.get(0).get_type(), Variant::REAL);
	EXPECT_EQ(v.get(0).get_real(), 0.5);
	EXPECT_EQ(str(v.get(1).get_string()), "visible");
	EXPECT_EQ(v.get(2).get_type(), Variant::BOOL);
	EXPECT_TRUE(v.get(2).get_bool());
}

TEST_F(AnimationTest, PathsOutsideTheTracksAreReportedOrIgnored) {
	anim->add_track("a");
	anim->add_track("b");
	ReportCapture capture;
	// A track index past the end is reported by both set and get, hence two equal texts. An
	// unknown name after a valid index, or a path that is not under tracks, is passed over
	// silently.
	anim->set("tracks/5/name", "x");
	EXPECT_TRUE(anim->get("tracks/5/name").is_nil());
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Index idx out of size (tracks.size())."));
	capture.clear();
	anim->set("tracks/0/nothing", 1);
	anim->set("elsewhere", 1);
	EXPECT_TRUE(anim->get("tracks/1/nothing").is_nil());
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(str(anim->get_track_name(0)), "a");
}

// The range is only a hint for editors: it ends at 36000, yet set_length accepts 50000.
TEST_F(AnimationTest, TheLengthHintIsARangeWithTheDescriptionAsDefault) {
	IAPI::PropertyHint h = anim->get_property_hint("length");
	EXPECT_EQ(h.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(str(h.hint), "0,36000,0.001");
	EXPECT_EQ(h.default_value.get_type(), Variant::STRING);
	EXPECT_EQ(str(h.default_value.get_string()), "Total time of animtion");
	EXPECT_EQ(anim->get_property_hint("loops").type, IAPI::PropertyHint::HINT_NONE);
}

TEST_F(AnimationTest, TheCreationFunctionMakesTheNamedTracks) {
	Table<String, Variant> params;
	// Without track_names in the table the function still succeeds and gives an animation with no
	// tracks.
	EXPECT_EQ(IRef<Animation>(Animation::_iapi_default_instance_func("Animation", params))->get_track_count(), 0);
	DVector<String> names;
	names.push_back("x");
	names.push_back("y");
	Variant v;
	v.set_string_array(names);
	params.set("track_names", v);
	IRef<Animation> made = Animation::_iapi_default_instance_func("Animation", params);
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_track_count(), 2);
	EXPECT_EQ(str(made->get_track_name(1)), "y");

	// A repeated x makes the third track fail, and then the whole creation gives null instead of
	// an animation with two of the three tracks.
	names.push_back("x");
	v.set_string_array(names);
	params.set("track_names", v);
	{
		ReportCapture capture;
		EXPECT_TRUE(Animation::_iapi_default_instance_func("Animation", params).is_null());
		// Only the closing report is compared, so an earlier one about the repeated name does not
		// disturb the check.
		EXPECT_EQ(capture.texts().back(), "Condition ' err ' failed. returned: IRef<IAPI>()");
	}
	params.set("track_names", Variant(4));
	ReportCapture capture;
	EXPECT_TRUE(Animation::_iapi_default_instance_func("Animation", params).is_null());
	EXPECT_EQ(capture.single(), "Condition ' v.get_type()!=Variant::STRING_ARRAY ' failed. returned: IRef<IAPI>()");
}

// Reflective methods ---------------------------------------------------------------

TEST_F(AnimationTest, TheMethodListOffersAddTrackImportAndClear) {
	List<IAPI::MethodInfo> list;
	anim->get_method_list(&list);
	// The size is asserted first because the lines below index the list directly.
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(str(list[0].name), "add_track");
	EXPECT_EQ(str(list[0].parameters[0].name), "name");
	EXPECT_EQ(str(list[1].name), "import");
	EXPECT_EQ(list[1].parameters[0].hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(str(list[1].parameters[0].hint.hint), "*.dae");
	EXPECT_EQ(str(list[2].name), "clear");
	EXPECT_EQ(list[2].parameters.size(), 0);
}

// The announcement comes from calling by name: a call that lacks its parameter stops before it and
// leaves the count at 0, while one that reaches add_track raises it even if the name is refused.
TEST_F(AnimationTest, CallingAddTrackAnnouncesTheChange) {
	ChangeCounter counter;
	counter.listen(anim.ptr());
	List<Variant> none;
	{
		ReportCapture capture;
		EXPECT_TRUE(anim->call("add_track", none).is_nil());
		EXPECT_EQ(capture.single(), "Condition ' p_params.size()<1 ' failed. returned: Variant()");
	}
	EXPECT_EQ(counter.count, 0);
	List<Variant> one;
	one.push_back("walk");
	anim->call("add_track", one);
	EXPECT_EQ(counter.count, 1);
	EXPECT_EQ(counter.last, "");
	EXPECT_TRUE(anim->has_track("walk"));
	// A refused name is announced all the same.
	anim->call("add_track", one);
	EXPECT_EQ(counter.count, 2);
	anim->call("clear", none);
	EXPECT_EQ(anim->get_track_count(), 0);
	// Calling clear by name empties the tracks without an announcement, so the count stays at 2.
	EXPECT_EQ(counter.count, 2);
}

TEST_F(AnimationTest, ImportWithoutLoadersKeepsTheAnimation) {
	FileAccessPosix::set_as_default();
	anim->add_track("a");
	anim->set_length(3);
	anim->set_loop(true);
	ChangeCounter counter;
	counter.listen(anim.ptr());
	ReportCapture capture;
	// Imports once directly and once through call, and each must report the null result once. The
	// tracks, length and loop flag stay as set because nothing is taken over from a failed load.
	anim->import("res://walk.dae");
	List<Variant> p;
	p.push_back("res://walk.dae");
	anim->call("import", p);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' anim.is_null() ' failed."));
	EXPECT_EQ(anim->get_track_count(), 1);
	EXPECT_EQ(anim->get_length(), 3);
	EXPECT_TRUE(anim->has_loop());
	EXPECT_EQ(counter.count, 0);
}

// Adding, renaming and removing tracks in random orders: every index found
// by name is the first track of that name, as a search from the first track
// finds it, and a taken name is refused with its report.
TEST(AnimationTrackNames, LookupsAgreeWithASearchOfTheTracks) {
	// Fixed seeds make each run repeat the same edits, and the seed and step in every message lead
	// straight to the failing one.
	for (unsigned seed : { 1u, 2u, 3u }) {
		std::mt19937 rng(seed);
		Animation anim;
		std::vector<std::string> model;
		// Scans from the front and gives the lowest index, which matters once renaming has
		// produced equal names; -1 stands for no match.
		auto first_of = [&model](const std::string &p_name) {
			for (size_t i = 0; i < model.size(); i++) {
				if (model[i] == p_name) {
					return (int)i;
				}
			}
			return -1;
		};
		for (int step = 0; step < 2000; step++) {
			std::string name = "t" + std::to_string(std::uniform_int_distribution<int>(0, 300)(rng));
			// Draws 0 to 3 add, 4 renames, 5 removes by index, 6 removes by name and the rest look
			// up. A rename or removal that has nothing to act on falls through to the lookup as
			// well.
			int op = std::uniform_int_distribution<int>(0, 9)(rng);
			std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
			if (op < 4) {
				ReportCapture capture;
				int got = anim.add_track(String(name.c_str()));
				if (first_of(name) >= 0) {
					ASSERT_EQ(got, -1) << where;
					ASSERT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' (tracks[i]->name==p_name) ' failed. returned: -1" }) << where;
				} else {
					ASSERT_EQ(got, (int)model.size()) << where;
					model.push_back(name);
				}
			} else if (op == 4 && !model.empty()) {
				// A stored name may repeat another track's.
				int at = std::uniform_int_distribution<int>(0, (int)model.size() - 1)(rng);
				// Setting the stored name skips the uniqueness check of add_track, and so brings
				// in the repeated names that put the first-match rule to the test.
				anim.set(String(("tracks/" + std::to_string(at) + "/name").c_str()), Variant(String(name.c_str())));
				model[at] = name;
			} else if (op == 5 && !model.empty()) {
				// About half of the removals take the last track, which shifts no other index; the
				// rest pick any position and move the later tracks down.
				int at = std::uniform_int_distribution<int>(0, 1)(rng) ? (int)model.size() - 1 : std::uniform_int_distribution<int>(0, (int)model.size() - 1)(rng);
				anim.remove_track_by_index(at);
				model.erase(model.begin() + at);
			} else if (op == 6 && first_of(name) >= 0) {
				int at = first_of(name);
				// When two tracks share the name, only the first may go; the other must then be
				// found at its new index.
				anim.remove_track(String(name.c_str()));
				model.erase(model.begin() + at);
			} else {
				ASSERT_EQ(anim.get_track_index(String(name.c_str())), first_of(name)) << where << " " << name;
				ASSERT_EQ(anim.has_track(String(name.c_str())), first_of(name) >= 0) << where;
			}
			ASSERT_EQ(anim.get_track_count(), (int)model.size()) << where;
		}
		anim.clear();
		// Clearing must also forget the names for lookups: a stale entry would give an index here
		// or refuse t1 below.
		EXPECT_EQ(anim.get_track_index("t1"), -1);
		EXPECT_EQ(anim.add_track("t1"), 0);
	}
}
