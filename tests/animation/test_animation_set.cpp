// Animation sets: names, renaming, blend times with wildcards, the stored form and the reflective methods.
#include <gtest/gtest.h>

#include "animation/animation_set.h"
#include "animation/animation_test_support.h"

using namespace animation_test;
using test_support::ReportCapture;

namespace {

// Each test gets a new AnimationSet and a counter wired to its property_changed_signal, then
// drives the set directly, through stored property paths such as "set/walk" or by method name with
// call. The results are checked against what the set gives back, the number of announcements and
// the exact text of captured error reports. Setup work also announces changes, so the tests that
// count a single step zero the counter just before it. Blend times are keyed by a pair of names in
// which "*" stands for any name, and this pairing runs through most of the cases.
class SetTest : public iapi_test::StoreTest {
protected:
	IRef<AnimationSet> set;
	int changes = 0;
	// Holds a pointer to the fixture's count, so a test can reset changes to 0 while the
	// connection stays in place. The signal's string is ignored; only the number of calls matters.
	class Counter : public SignalTarget {
	public:
		int *count;
		explicit Counter(int *p_count) :
				count(p_count) {}
		void changed(const String &) { (*count)++; }
	} counter{ &changes };

	void SetUp() override {
		StoreTest::SetUp();
		set = iref_from_new<AnimationSet>(memnew(AnimationSet));
		// Connected right after creation, so every later announcement by the set in a test is
		// counted.
		set->property_changed_signal.connect(Method1<const String &>(&counter, &Counter::changed));
	}
	void TearDown() override {
		// The fixture lets go of its reference before the base fixture tears down what the set was
		// created under.
		set.clear();
		StoreTest::TearDown();
	}
	void add(const char *p_name) { set->add_animation(p_name, make_animation()); }
};

std::vector<std::string> names_of(const List<String> &p_list) {
	std::vector<std::string> n;
	for (int i = 0; i < p_list.size(); i++) {
		n.push_back(str(p_list[i]));
	}
	return n;
}

// Reports quote the failed condition as source text, so these strings must match it character for
// character, spacing included. An empty name is reported by a condition of its own.
const char *LONG_ADD = "Condition ' p_name!=\"\" && p_name.find(\".\")!=-1 || p_name.find(\"/\")!=-1 || p_name.find(\":\")!=-1 ' failed.";
const char *LONG_BLEND = "Condition ' (p_anim_from != \"*\" && !animation_set.has(p_anim_from)) || (p_anim_to != \"*\" && !animation_set.has(p_anim_to)) ' failed.";

} // namespace

// The lookup tries the exact pair, then "*" to the target, then the source to "*", then "*" to
// "*", and gives 0 when none is stored.
TEST_F(SetTest, BlendTimesFallBackThroughTheWildcardsInOrder) {
	for (const char *n : { "walk", "run", "idle", "jump" }) {
		add(n);
	}
	set->add_blend_time("walk", "run", 0.3f);
	set->add_blend_time("*", "run", 0.5f);
	set->add_blend_time("walk", "*", 0.7f);
	set->add_blend_time("*", "*", 1.0f);
	EXPECT_EQ(set->get_blend_time("walk", "run"), 0.3f);
	// No idle to run entry exists, so the "*" to run entry answers with 0.5.
	EXPECT_EQ(set->get_blend_time("idle", "run"), 0.5f);
	EXPECT_EQ(set->get_blend_time("walk", "idle"), 0.7f);
	EXPECT_EQ(set->get_blend_time("idle", "jump"), 1.0f);
	set->clear_blend_time("walk", "run");
	set->clear_blend_time("*", "*");
	// With the exact pair gone, both "*" to run (0.5) and walk to "*" (0.7) fit; getting 0.5
	// proves that the wildcard source is tried first.
	EXPECT_EQ(set->get_blend_time("walk", "run"), 0.5f);
	set->clear_blend_time("*", "run");
	set->clear_blend_time("walk", "*");
	EXPECT_EQ(set->get_blend_time("walk", "run"), 0);
}

TEST_F(SetTest, NamesWithSeparatorsEmptyNamesAndNullAnimationsAreRefused) {
	struct Case {
		const char *name;
		bool null_anim;
		const char *report;
	} cases[] = { { "a.b", false, LONG_ADD }, { "a/b", false, LONG_ADD }, { "a:b", false, LONG_ADD },
		{ "", false, "Condition ' p_name==\"\" ' failed." }, { "jump", true, "Condition ' p_animation.is_null() ' failed." } };
	for (const Case &c : cases) {
		ReportCapture capture;
		set->add_animation(c.name, c.null_anim ? IRef<Animation>() : make_animation());
		EXPECT_EQ(capture.single(), c.report) << c.name;
	}
	// A refused add must leave listeners undisturbed.
	EXPECT_EQ(changes, 0);
	IRef<Animation> first = make_animation(), second = make_animation();
	set->add_animation("jump", first);
	set->add_animation("jump", second);
	// Adding under a name already taken replaces the animation and announces again, so two adds
	// give 2.
	EXPECT_EQ(changes, 2);
	EXPECT_EQ(set->get_animation("jump").ptr(), second.ptr());
	EXPECT_TRUE(set->get_animation("none").is_null());
}

TEST_F(SetTest, RenamingKeepsTheBlendTimesUnderTheOldName) {
	add("walk");
	add("run");
	set->add_blend_time("walk", "run", 0.25f);
	IRef<Animation> walk = set->get_animation("walk");
	// The two adds above have already been counted; from here only the rename should be.
	changes = 0;
	set->rename_animation("walk", "stroll");
	EXPECT_EQ(changes, 1);
	EXPECT_EQ(set->get_animation("stroll").ptr(), walk.ptr());
	EXPECT_TRUE(set->get_animation("walk").is_null());
	// Blend times are stored by name, not by animation, so the renamed one starts without any, and
	// no wildcard is stored to fall back on.
	EXPECT_EQ(set->get_blend_time("stroll", "run"), 0);
	EXPECT_EQ(set->get_blend_time("walk", "run"), 0.25f);
}

// Cases follow the order of the checks. The first has two empty names, which are also equal, yet
// only the empty old name is reported, so the first failed check ends the call.
TEST_F(SetTest, BadRenamesAreReportedInOrder) {
	add("walk");
	struct Case {
		const char *from, *to, *report;
	} cases[] = { { "", "", "Condition ' p_anim_old==\"\" ' failed." }, { "walk", "", "Condition ' p_anim_new==\"\" ' failed." },
		{ "walk", "walk", "Condition ' p_anim_old==p_anim_new ' failed." },
		{ "walk", "a:b", "Condition ' p_anim_new!=\"\" && p_anim_new.find(\".\")!=-1 || p_anim_new.find(\"/\")!=-1 || p_anim_new.find(\":\")!=-1 ' failed." },
		{ "ghost", "x", "Condition ' !animation_set.has(p_anim_old) ' failed." } };
	for (const Case &c : cases) {
		ReportCapture capture;
		set->rename_animation(c.from, c.to);
		EXPECT_EQ(capture.single(), c.report) << c.from << "->" << c.to;
	}
	// None of the refused renames may have moved or dropped the original entry.
	EXPECT_FALSE(set->get_animation("walk").is_null());
}

TEST_F(SetTest, BlendTimesNeedKnownNamesOrTheWildcardAndNoNegativeTime) {
	add("walk");
	add("run");
	{
		ReportCapture capture;
		// Both names are unknown as well, so this report shows that the time is checked before the
		// names.
		set->add_blend_time("ghost", "nobody", -1);
		EXPECT_EQ(capture.single(), "Condition ' p_time<0 ' failed.");
	}
	{
		ReportCapture capture;
		set->add_blend_time("ghost", "run", 1);
		EXPECT_EQ(capture.single(), LONG_BLEND);
	}
	set->add_blend_time("walk", "*", 2);
	// Reading is laxer than writing: "anything" is not in the set, but walk to "*" still answers
	// with 2.
	EXPECT_EQ(set->get_blend_time("walk", "anything"), 2);
	ReportCapture capture;
	// Clearing needs the very key that was stored. Only walk to "*" exists here, and a wildcard
	// entry does not stand in for run to walk.
	set->clear_blend_time("run", "walk");
	EXPECT_EQ(capture.single(), "Condition ' !blend_time.has(key) ' failed.");
}

TEST_F(SetTest, RemovingAndDeletingDifferOnlyInTheAnnouncement) {
	add("a");
	add("b");
	changes = 0;
	set->remove_animation("a");
	EXPECT_EQ(changes, 0);
	set->delete_animation("b");
	EXPECT_EQ(changes, 1);
	ReportCapture capture;
	set->remove_animation("a");
	set->delete_animation("b");
	// The parameter name quoted in each report, p_name or p_anim_name, tells which of the two
	// methods made it.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !animation_set.has(p_name) ' failed.",
									   "Condition ' !animation_set.has(p_anim_name) ' failed." }));
	EXPECT_EQ(changes, 1);
}

TEST_F(SetTest, TheListIsSortedAndReplacesWhatTheCallerHad) {
	for (const char *n : { "walk", "idle", "run", "jump" }) {
		add(n);
	}
	List<String> list;
	// Must be gone afterwards: the list is cleared before it is filled, not appended to.
	list.push_back("stale");
	set->get_animation_list(&list);
	EXPECT_EQ(names_of(list), (std::vector<std::string>{ "idle", "jump", "run", "walk" }));
}

TEST_F(SetTest, ThePropertyListNamesAnimationsFirstThenBlendTimes) {
	add("run");
	add("idle");
	set->add_blend_time("idle", "run", 0.5f);
	// Animations come sorted by name, idle before run although it was added later. A blend entry
	// packs its pair into one path as "from:to".
	EXPECT_EQ(property_names(set.ptr()), (std::vector<std::string>{ "set/idle", "set/run", "blend/idle:run" }));
	// 0.5 has an exact float form, so comparing the stored float with a double is sound here.
	EXPECT_EQ(set->get("blend/idle:run").get_real(), 0.5);
	EXPECT_EQ(set->get("set/run").get_IOBJ().ptr(), set->get_animation("run").ptr());
	IAPI::PropertyHint h = set->get_property_hint("set/run");
	EXPECT_EQ(h.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(str(h.hint), "Animation");
	EXPECT_EQ(set->get_property_hint("blend/idle:run").type, IAPI::PropertyHint::HINT_NONE);
}

TEST_F(SetTest, StoredBlendValuesMustBeNumbers) {
	add("idle");
	add("run");
	{
		ReportCapture capture;
		set->set("blend/idle:run", "fast");
		EXPECT_EQ(capture.single(), "Condition ' p_value.get_type()!=Variant::REAL && p_value.get_type()!=Variant::INT ' failed.");
	}
	// An integer is accepted as well as a real and is read back as 1.0.
	set->set("blend/idle:run", 1);
	EXPECT_EQ(set->get_blend_time("idle", "run"), 1.0f);
	ReportCapture capture;
	// Direction counts: only idle to run was stored, so the reverse pair is reported and reads as
	// nil.
	EXPECT_TRUE(set->get("blend/run:idle").is_nil());
	EXPECT_TRUE(set->get("set/ghost").is_nil());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !blend_time.has(str) ' failed. returned: Variant()",
									   "Condition ' !animation_set.has(anim) ' failed. returned: Variant()" }));
}

TEST_F(SetTest, AStoredAnimationOfTheWrongKindIsRefused) {
	{
		ReportCapture capture;
		// Two reports are due: taking an object out of an empty Variant fails first, then the
		// resulting null animation is refused by the add.
		set->set("set/jump", Variant());
		std::vector<std::string> t = capture.texts();
		ASSERT_EQ(t.size(), 2u);
		EXPECT_EQ(t[0], "Condition ' _type!=IOBJ ' failed. returned: IObjRef()");
		EXPECT_EQ(t[1], "Condition ' p_animation.is_null() ' failed.");
	}
	IRef<AnimationSet> other = iref_from_new<AnimationSet>(memnew(AnimationSet));
	ReportCapture capture;
	// This value does hold an object, but of another type, so the cast fails and nothing is stored
	// under the name.
	set->set("set/jump", Variant(other));
	EXPECT_EQ(capture.texts().front(), "Invalid Type Assignment (safe cast failed)");
	EXPECT_TRUE(set->get_animation("jump").is_null());
}

TEST_F(SetTest, CallingAddAnimationWithoutAnObjectMakesAnEmptyOne) {
	List<Variant> p;
	p.push_back("jump");
	p.push_back(Variant());
	ReportCapture capture;
	// Unlike the property path above, the call by name puts a new animation without tracks in
	// place of the missing object.
	set->call("add_animation", p);
	EXPECT_EQ(capture.single(), "Condition ' _type!=IOBJ ' failed. returned: IObjRef()");
	ASSERT_FALSE(set->get_animation("jump").is_null());
	EXPECT_EQ(set->get_animation("jump")->get_track_count(), 0);
}

TEST_F(SetTest, TheReflectiveMethodsNeedTheirParameters) {
	add("a");
	add("b");
	List<Variant> p;
	p.push_back("a");
	p.push_back("b");
	ReportCapture capture;
	set->call("add_blend_time", p); // one short: nothing happens
	set->call("delete_animation", List<Variant>());
	EXPECT_TRUE(capture.texts().empty());
	// The third parameter completes the list, so the same call that was ignored before now stores
	// 0.75.
	p.push_back(0.75);
	set->call("add_blend_time", p);
	EXPECT_EQ(set->get_blend_time("a", "b"), 0.75f);
	List<Variant> r;
	r.push_back("a");
	r.push_back("c");
	set->call("rename_animation", r);
	EXPECT_FALSE(set->get_animation("c").is_null());
	List<Variant> d;
	d.push_back("c");
	set->call("delete_animation", d);
	EXPECT_TRUE(set->get_animation("c").is_null());

	List<IAPI::MethodInfo> methods;
	set->get_method_list(&methods);
	std::vector<std::string> names;
	for (int i = 0; i < methods.size(); i++) {
		names.push_back(str(methods[i].name));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "add_animation", "add_blend_time", "rename_animation", "delete_animation" }));
	// Index 2 is the time, after the two animation names; its hint and the type of its default
	// value are part of what the set publishes.
	const IAPI::MethodInfo::ParamInfo &bt = methods[1].parameters[2];
	EXPECT_EQ(str(bt.hint.hint), "0,16,0.01");
	EXPECT_EQ(bt.hint.default_value.get_type(), Variant::REAL);
}
