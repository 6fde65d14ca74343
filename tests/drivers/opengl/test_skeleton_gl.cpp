// The OpenGL renderer's skeleton without a GL context: sizing the bones, bone access by operation and by property, the reports and the factory's checks.
#include <gtest/gtest.h>

#include <string.h>

#include <climits>
#include <string>
#include <vector>

#include "drivers/opengl/render_store.h"
#include "drivers/opengl/skeleton_gl.h"
#include "os/memory.h"
#include "support/engine_state.h"
#include "support/forwarding_pool.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// Checks Skeleton_GL purely in memory, with no window or context. Bones can be reached by index,
// by property names such as bone[1] and through the raw array, and the tests often write by one
// way and read by another to show that they meet in the same storage. create() sets the count and
// fills the bones with identities; pose() supplies matrices that cannot be confused with those.
// The last tests call the factory function with a parameter table, where a bad table gives a null
// reference but a bad count still gives a skeleton.
const char *const SOURCE = "drivers/opengl/skeleton_gl";
// The report quotes the condition as it is written in the source, so the odd spacing is part of
// the expected text.
const char *const CREATE_REFUSED = "Condition ' p_bone_count<=0 || p_bone_count >0xFFF ' failed.";
const char *const BONE_INDEX = "Index p_bone_idx out of size (bone_count).";

std::string text(const String &p_string) {
	// The bytes are copied into the std::string before the temporary UTF-8 buffer is destroyed at
	// the end of the statement.
	return p_string.utf8().get_data();
}

// A matrix that differs from every other seed's in every element.
Matrix4 pose(int p_seed) {
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		// Seed 2, element 5 gives 205.25. The quarter is exact in a float and keeps each element
		// away from 0 and 1, so even pose(0) is never taken for an identity.
		m.elements[i] = (float)(p_seed * 100 + i) + 0.25f;
	}
	return m;
}

bool same(const Matrix4 &p_a, const Matrix4 &p_b) {
	// Compares the bytes, with no tolerance: a bone must come back exactly as it was set.
	return memcmp(p_a.elements, p_b.elements, sizeof(p_a.elements)) == 0;
}

bool is_identity(const Matrix4 &p_m) {
	for (int col = 0; col < 4; col++) {
		for (int row = 0; row < 4; row++) {
			if (p_m.elements[col * 4 + row] != (col == row ? 1.0f : 0.0f)) {
				return false;
			}
		}
	}
	return true;
}

std::vector<std::string> property_names(const IAPI &p_object, std::vector<unsigned int> *r_usages = nullptr) {
	List<IAPI::PropertyInfo> list;
	p_object.get_property_list(&list);
	std::vector<std::string> names;
	// begin() gives a pointer to the first entry, and next() gives null after the last, so an
	// empty list skips the loop.
	for (const List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next()) {
		names.push_back(text(it->get().path));
		if (r_usages) {
			// Usages are appended and never cleared here, so a caller that reuses its vector has
			// to empty it first.
			r_usages->push_back(it->get().usage_flags);
		}
	}
	return names;
}

class SkeletonGL : public ::testing::Test {
protected:
	Skeleton_GL skeleton;

	// create() allocates its bones from the memory pools, so they must exist before a test body
	// runs.
	void SetUp() override { test_support::ensure_memory_pools(); }

	// A skeleton of p_count bones, each holding pose(bone).
	void posed(int p_count) {
		skeleton.create(p_count);
		// A failed assertion leaves only this helper, not the calling test. It keeps the loop from
		// setting bones that are not there.
		ASSERT_EQ(skeleton.get_bone_count(), p_count);
		for (int i = 0; i < p_count; i++) {
			skeleton.set_bone_matrix(i, pose(i));
		}
	}
};

// Passes every call on, but refuses the allocations of bone arrays.
class NoBoneArrays : public test_support::ForwardingStaticPool {
public:
	// Counts the refusals, so a test can tell that the failure it sees came from this pool.
	int refused = 0;
	explicit NoBoneArrays(MemoryPoolStatic *p_inner) :
			ForwardingStaticPool(p_inner) {}
	void *alloc(uint32_t p_bytes, const char *p_description) override {
		// Bone arrays are recognised by the description passed with the allocation. It is checked
		// for null first because strcmp needs a real string.
		if (p_description && strcmp(p_description, "memnew_arr(Matrix4)") == 0) {
			refused++;
			return nullptr;
		}
		return inner->alloc(p_bytes, p_description);
	}
};

} // namespace

TEST_F(SkeletonGL, ANewSkeletonHasNoBones) {
	EXPECT_EQ(skeleton.get_bone_count(), 0);
	EXPECT_EQ(skeleton.get_bones_ptr(), nullptr);
	EXPECT_EQ(text(skeleton.get_type()), "Skeleton_GL");
	EXPECT_EQ(text(skeleton.persist_as()), "Skeleton_GL");
	for (const char *name : { "Skeleton_GL", "Skeleton", "IAPI", "IObj" }) {
		EXPECT_TRUE(skeleton.is_type(name)) << name;
	}
	EXPECT_FALSE(skeleton.is_type("Light"));
}

TEST_F(SkeletonGL, CreateRefusesCountsOutsideOneTo4095) {
	// The limit 0xFFF is 4095, so 0 and 4096 are the nearest refused values on each side. The
	// extremes check that no arithmetic on the count lets them through.
	for (int count : { 0, -1, 4096, INT_MIN, INT_MAX }) {
		for (int before : { 0, 5 }) {
			Skeleton_GL s;
			if (before) {
				s.create(before);
				// Bone 4 is the last of the five. Its pose shows afterwards that the refused call
				// neither freed nor reset the old bones.
				s.set_bone_matrix(4, pose(4));
			}
			ReportCapture capture;
			s.create(count);
			EXPECT_EQ(capture.single(), CREATE_REFUSED) << count;
			EXPECT_EQ(capture.reports()[0].file, SOURCE);
			EXPECT_EQ(s.get_bone_count(), before) << count;
			if (before) {
				EXPECT_TRUE(same(s.get_bone_matrix(4), pose(4))) << count;
			} else {
				EXPECT_EQ(s.get_bones_ptr(), nullptr) << count;
			}
		}
	}
}

TEST_F(SkeletonGL, CreateOf4095GivesAsManyIdentityBones) {
	ReportCapture capture;
	skeleton.create(4095);
	EXPECT_TRUE(capture.reports().empty());
	ASSERT_EQ(skeleton.get_bone_count(), 4095);
	const Matrix4 *bones = skeleton.get_bones_ptr();
	ASSERT_NE(bones, nullptr);
	for (int i = 0; i < 4095; i++) {
		ASSERT_TRUE(is_identity(bones[i])) << i;
	}
}

TEST_F(SkeletonGL, ASecondCreateReplacesEveryBoneByIdentities) {
	posed(5);
	// Shrinking and then growing again: neither the old poses nor the old size may show through in
	// the new bones.
	skeleton.create(3);
	ASSERT_EQ(skeleton.get_bone_count(), 3);
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(is_identity(skeleton.get_bone_matrix(i))) << i;
	}
	skeleton.create(7);
	ASSERT_EQ(skeleton.get_bone_count(), 7);
	EXPECT_TRUE(is_identity(skeleton.get_bone_matrix(6)));
}

TEST_F(SkeletonGL, BonesHoldWhatWasSetAndTheArrayShowsThemInOrder) {
	posed(4);
	// Fetched after posed(), because create() replaces the bones and an earlier pointer would not
	// show them.
	const Matrix4 *bones = skeleton.get_bones_ptr();
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(same(skeleton.get_bone_matrix(i), pose(i))) << i;
		EXPECT_TRUE(same(bones[i], pose(i))) << i;
	}
}

TEST_F(SkeletonGL, ABoneOutsideTheRangeIsReportedAndAnswersTheIdentity) {
	posed(3);
	// With three bones the valid indices are 0 to 2, so 3 is the first one past the end.
	for (int bone : { 3, -1, 4095, INT_MIN }) {
		ReportCapture capture;
		EXPECT_TRUE(is_identity(skeleton.get_bone_matrix(bone))) << bone;
		EXPECT_EQ(capture.single(), BONE_INDEX) << bone;
		EXPECT_EQ(capture.reports()[0].file, SOURCE);
	}
	Skeleton_GL empty;
	ReportCapture capture;
	// Index 0 is out of range as well when there are no bones, and the answer is an identity
	// although no array exists.
	EXPECT_TRUE(is_identity(empty.get_bone_matrix(0)));
	EXPECT_EQ(capture.single(), BONE_INDEX);
}

TEST_F(SkeletonGL, SettingABoneOutsideTheRangeChangesNothing) {
	posed(3);
	for (int bone : { 3, -1, INT_MAX }) {
		ReportCapture capture;
		skeleton.set_bone_matrix(bone, pose(9));
		EXPECT_EQ(capture.single(), BONE_INDEX) << bone;
	}
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(same(skeleton.get_bone_matrix(i), pose(i))) << i;
	}
}

TEST_F(SkeletonGL, SetOfABonePropertyWritesThatBone) {
	posed(3);
	ReportCapture capture;
	skeleton.set("bone[1]", pose(7));
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_TRUE(same(skeleton.get_bone_matrix(1), pose(7)));
	EXPECT_TRUE(same(skeleton.get_bone_matrix(0), pose(0)));
	EXPECT_TRUE(same(skeleton.get_bone_matrix(2), pose(2)));
}

TEST_F(SkeletonGL, SetOfOtherNamesChangesNothingSilently) {
	posed(3);
	ReportCapture capture;
	// These lack the exact, case-sensitive start "bone[", so they are not taken as bones even
	// though the value is a matrix.
	for (const char *name : { "bones[1]", "bone_count", "Bone[1]", "bone", "" }) {
		skeleton.set(name, pose(8));
	}
	// The count can be read as a property but not written: an integer of a valid size does not
	// resize the skeleton.
	skeleton.set("bone_count", 12);
	EXPECT_TRUE(capture.reports().empty());
	ASSERT_EQ(skeleton.get_bone_count(), 3);
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(same(skeleton.get_bone_matrix(i), pose(i))) << i;
	}
}

// The index is the digits after "bone[", whatever else stands there.
TEST_F(SkeletonGL, TheIndexOfABoneNameIsItsDigits) {
	struct Case {
		const char *name;
		int bone;
	} cases[] = {
		{ "bone[2]", 2 }, { "bone[0]", 0 }, { "bone[2", 2 }, { "bone[x2y]", 2 }, { "bone[]", 0 }, { "bone[1.5]", 1 },
	};
	for (const Case &c : cases) {
		// Made afresh for each case, so a pose(9) left by the case before cannot make this one
		// pass.
		posed(3);
		// Leading letters are skipped, so x2y gives 2, while reading ends at the dot and 1.5 gives
		// 1 rather than 15. With no digits at all the index is 0.
		skeleton.set(c.name, pose(9));
		EXPECT_TRUE(same(skeleton.get_bone_matrix(c.bone), pose(9))) << c.name;
		EXPECT_TRUE(same(skeleton.get(c.name).get_matrix4(), pose(9))) << c.name;
	}
}

TEST_F(SkeletonGL, SetOfABoneNameOutOfRangeGetsTheOperationsReport) {
	posed(3);
	ReportCapture capture;
	skeleton.set("bone[3]", pose(9));
	// The minus sign counts, so this is index -1 and not bone 1.
	skeleton.set("bone[-1]", pose(9));
	skeleton.set("bone[99999999999999]", pose(9)); // wraps to a number outside the bones
	// The same text as a direct set_bone_matrix() call gives, since the property only forwards to
	// it.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ BONE_INDEX, BONE_INDEX, BONE_INDEX }));
}

// A subclass sees the write that a property makes.
TEST_F(SkeletonGL, SetGoesThroughTheVirtualOperation) {
	struct Watched : Skeleton_GL {
		std::vector<int> heard;
		void set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix) override {
			heard.push_back(p_bone_idx);
			// The override replaces the write, so it has to call the base for the matrix to be
			// stored.
			Skeleton_GL::set_bone_matrix(p_bone_idx, p_matrix);
		}
	} watched;
	watched.create(2);
	watched.set("bone[1]", pose(1));
	EXPECT_EQ(watched.heard, std::vector<int>{ 1 });
	EXPECT_TRUE(same(watched.get_bone_matrix(1), pose(1)));
}

TEST_F(SkeletonGL, GetGivesBonesAndTheCount) {
	posed(3);
	ReportCapture capture;
	Variant bone = skeleton.get("bone[2]");
	ASSERT_EQ(bone.get_type(), Variant::MATRIX4);
	EXPECT_TRUE(same(bone.get_matrix4(), pose(2)));
	Variant count = skeleton.get("bone_count");
	EXPECT_EQ(count.get_type(), Variant::INT);
	EXPECT_EQ(count.get_int(), 3);
	EXPECT_EQ(skeleton.get("bones").get_type(), Variant::NIL);
	EXPECT_EQ(skeleton.get("").get_type(), Variant::NIL);
	EXPECT_TRUE(capture.reports().empty());
}

TEST_F(SkeletonGL, GetOfABoneOutsideTheRangeReportsAndGivesNil) {
	posed(3);
	for (const char *name : { "bone[9]", "bone[3]", "bone[-1]" }) {
		ReportCapture capture;
		EXPECT_EQ(skeleton.get(name).get_type(), Variant::NIL) << name;
		// Reading by property has its own range check, with idx in its text, and gives NIL where
		// get_bone_matrix() would give an identity.
		EXPECT_EQ(capture.single(), "Index idx out of size (bone_count).") << name;
		EXPECT_EQ(capture.reports()[0].file, SOURCE);
	}
}

TEST_F(SkeletonGL, ThePropertyListNamesTheCountThenEveryBone) {
	std::vector<unsigned int> usages;
	EXPECT_EQ(property_names(skeleton, &usages), std::vector<std::string>{ "bone_count" });
	// The count is listed even when there are no bones, and its usage flags differ from those of
	// the bones below.
	EXPECT_EQ(usages, std::vector<unsigned int>{ 32 });

	skeleton.create(3);
	usages.clear();
	EXPECT_EQ(property_names(skeleton, &usages), (std::vector<std::string>{ "bone_count", "bone[0]", "bone[1]", "bone[2]" }));
	EXPECT_EQ(usages, (std::vector<unsigned int>{ 32, 7, 7, 7 }));

	List<IAPI::PropertyInfo> list;
	skeleton.get_property_list(&list);
	const List<IAPI::PropertyInfo>::Iterator *it = list.begin();
	EXPECT_EQ(it->get().type, Variant::INT);
	EXPECT_EQ(it->next()->get().type, Variant::MATRIX4);
}

TEST_F(SkeletonGL, TenBonesAndMoreAreNamedInPlainDigits) {
	skeleton.create(12);
	std::vector<std::string> names = property_names(skeleton);
	ASSERT_EQ(names.size(), 13u);
	// The count takes slot 0, so bone i is at slot i + 1: twelve bones make 13 names, and bone 10
	// is at 11.
	EXPECT_EQ(names[11], "bone[10]");
	EXPECT_EQ(names[12], "bone[11]");
}

TEST_F(SkeletonGL, HasNoHints) {
	skeleton.create(1);
	for (const char *name : { "bone_count", "bone[0]" }) {
		IAPI::PropertyHint hint = skeleton.get_property_hint(name);
		EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE) << name;
		EXPECT_EQ(text(hint.hint), "") << name;
	}
}

TEST_F(SkeletonGL, WithoutMemoryForTheBonesTheSkeletonIsLeftWithoutBones) {
	// Gives the skeleton bones to lose, so the zero count below is a result of the failed create()
	// and not the starting state.
	posed(4);
	// Made once: it stays the static pool until the case is over.
	static NoBoneArrays *pool = new NoBoneArrays(MemoryPoolStatic::get_singleton());
	test_support::use_static_pool(pool);
	// The pool is static and keeps its count if the test is run more than once in a process.
	pool->refused = 0;
	ReportCapture capture;
	skeleton.create(8);
	EXPECT_EQ(pool->refused, 1);
	EXPECT_EQ(capture.single(), "Condition ' !mem ' failed. returned: failptr");
	// Neither the old 4 nor the requested 8: the old bones are gone, and the count agrees with the
	// null array, so no index passes the range check.
	EXPECT_EQ(skeleton.get_bone_count(), 0);
	EXPECT_EQ(skeleton.get_bones_ptr(), nullptr);
	EXPECT_EQ(property_names(skeleton), std::vector<std::string>{ "bone_count" });
}

using SkeletonGLFactory = render_test::RenderStore;

TEST_F(SkeletonGLFactory, MakesAsManyIdentityBonesAsTheCountSays) {
	Table<String, Variant> params;
	params.set("bone_count", 12);
	ReportCapture capture;
	// The factory is called directly, without going through a registry. It takes the count from
	// the table and sizes the skeleton before handing it out.
	IAPIRef made = Skeleton_GL::_iapi_default_instance_func("Skeleton", params);
	ASSERT_FALSE(made.is_null());
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(text(made->get_type()), "Skeleton_GL");
	EXPECT_EQ(made->get("bone_count").get_int(), 12);
	for (int i = 0; i < 12; i++) {
		EXPECT_TRUE(is_identity(made->get(String("bone[") + String::num(i, -1) + "]").get_matrix4())) << i;
	}
}

TEST_F(SkeletonGLFactory, RefusesWithoutACount) {
	Table<String, Variant> params;
	// A key that is nearly right is not accepted, so the table counts as having no bone count.
	params.set("bones", 12);
	ReportCapture capture;
	EXPECT_TRUE(Skeleton_GL::_iapi_default_instance_func("Skeleton", params).is_null());
	EXPECT_EQ(capture.single(), "Condition ' !p_params.has(\"bone_count\") ' failed. returned: IRef<IAPI>()");
	EXPECT_EQ(capture.reports()[0].file, SOURCE);
}

TEST_F(SkeletonGLFactory, RefusesACountThatIsNoInteger) {
	// The first three could be converted to a number, but only a Variant of type INT is taken. The
	// empty one shows that having the key is not enough.
	for (Variant count : { Variant(12.0), Variant("12"), Variant(true), Variant() }) {
		Table<String, Variant> params;
		params.set("bone_count", count);
		ReportCapture capture;
		EXPECT_TRUE(Skeleton_GL::_iapi_default_instance_func("Skeleton", params).is_null()) << count.get_type();
		EXPECT_EQ(capture.single(),
				"Condition ' !p_params[\"bone_count\"].get_type()!=Variant::INT ' failed. returned: IRef<IAPI>()")
				<< count.get_type();
		EXPECT_EQ(capture.reports()[0].file, SOURCE);
	}
}

TEST_F(SkeletonGLFactory, ACountOutOfRangeGivesASkeletonWithoutBones) {
	for (int count : { 0, 4096, -3 }) {
		Table<String, Variant> params;
		params.set("bone_count", count);
		ReportCapture capture;
		IAPIRef made = Skeleton_GL::_iapi_default_instance_func("Skeleton", params);
		// The table itself is in order, so the factory goes on and create() refuses the count. The
		// caller gets a usable object and learns of the problem only from the report and the zero
		// count.
		ASSERT_FALSE(made.is_null()) << count;
		EXPECT_EQ(capture.single(), CREATE_REFUSED) << count;
		EXPECT_EQ(made->get("bone_count").get_int(), 0) << count;
	}
}
