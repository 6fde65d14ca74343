// The projection step shared by the separating-axis separators, and the registry that picks the first separator handling a pair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/collision_test_helpers.h"
#include "collision/plane_separator.h"
#include "collision/plane_volume.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"
#include "collision/volume_separator_manager.h"
#include "support/test_support.h"

using collision_test::ContactList;
using collision_test::has_area;
using collision_test::translation;
using test_support::ReportCapture;

namespace {

// A separator that handles what its predicate says and notes every call.
class RecordingSeparator : public VolumeSeparator {
public:
	// A plain function pointer, so a predicate cannot carry state: its answer depends on the two
	// volumes alone.
	typedef bool (*Predicate)(const Volume &, const Volume &);

	String name;
	Predicate predicate;
	// Holds addresses, not copies, so a test can tell which volume came first; the volumes must
	// outlive the comparison. It is mutable because separate() is const and still has to note the
	// call.
	mutable std::vector<std::pair<const Volume *, const Volume *> > calls;

	RecordingSeparator(const char *p_name, Predicate p_predicate) :
			name(p_name), predicate(p_predicate) {}
	String get_name() const override { return name; }
	// Asking is not noted in calls. Only separate() adds to the list, so find_separator() can be
	// used freely without disturbing the counts.
	bool handles(const Volume &p_A, const Volume &p_B) const override { return predicate(p_A, p_B); }
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override {
		(void)p_transform_A;
		(void)p_transform_B;
		calls.push_back(std::make_pair(&p_A, &p_B));
		// One blank contact is added per call, so the size of the contact list tells how many
		// times a recording separator ran.
		VolumeContact contact;
		p_handler->add_contact(contact, true);
	}
};

bool anything(const Volume &, const Volume &) {
	return true;
}
bool nothing(const Volume &, const Volume &) {
	return false;
}
// Both sides must be spheres; a sphere paired with a plane is refused and passes on to the next
// separator in the registry.
bool both_spheres(const Volume &p_A, const Volume &p_B) {
	return p_A.get_volume_type() == Volume::SPHERE && p_B.get_volume_type() == Volume::SPHERE;
}

// A volume of its own making that answers PLANE without being a plane volume,
// as a script volume may.
class PretendPlane : public SphereVolume {
	IOBJ_TYPE(PretendPlane, SphereVolume);

public:
	// The type says PLANE while the object is a SphereVolume, so a cast to PlaneVolume fails. A
	// separator that trusted the type alone would take a pair it cannot work on.
	VolumeType get_volume_type() const override { return PLANE; }
};

struct ProjectionCase {
	const char *name;
	float min_A, max_A, min_B, max_B;
	// The best depth before the call, as earlier axes would have left it.
	float start_depth;
	bool overlaps;
	float depth; // the best depth afterwards
	// A sign of -1 or 1 means the tested axis became the best one, negated or as given.
	float axis_sign; // the best axis afterwards as a multiple of the axis tested; 0 when left alone
};

// Unit length (0.36 + 0.64 = 1), so depths along it are true distances. Two components are
// non-zero, so a partly written or wrongly signed axis is noticed.
const Vector3 AXIS(0.6f, 0.0f, 0.8f);
// Equal to neither AXIS nor its negative, so a write to the best axis is visible even when the
// depth stays the same.
const Vector3 UNTOUCHED(0.0f, 7.0f, 0.0f);
// Far larger than any depth in the table, so the first overlapping axis replaces it.
const float START = 1e15f;

// The ranges of B - A on the axis are [min_B - max_A, max_B - min_A]; the way
// out is the smaller of pushing B down by |low| (axis negated) or up by high.
const ProjectionCase PROJECTIONS[] = {
	{ "B over A's upper end", 0, 2, 1, 3, START, true, 1, -1 },
	{ "B under A's lower end", 1, 3, 0, 2, START, true, 1, 1 },
	{ "touching at A's top", 0, 1, 1, 2, START, true, 0, -1 },
	{ "touching at A's bottom", 1, 2, 0, 1, START, true, 0, 1 },
	{ "B a hair above A", 0, 1, std::nextafter(1.0f, 2.0f), 2, START, false, START, 0 },
	// One step below is lost when the half extent is added back: two are not.
	{ "B a hair below A", 1, 2, 0, std::nextafter(std::nextafter(1.0f, 0.0f), 0.0f), START, false, START, 0 },
	{ "B one rounding below A counts as touching", 1, 2, 0, std::nextafter(1.0f, 0.0f), START, true, 0, 1 },
	{ "B inside A near its bottom", 0, 10, 2, 3, START, true, 3, 1 },
	{ "B inside A near its top", 0, 10, 7, 8, START, true, 3, -1 },
	{ "equal ranges tie towards the negated axis", 0, 2, 0, 2, START, true, 2, -1 },
	{ "an equal depth does not replace the best", 0, 2, 1, 3, 1, true, 1, 0 },
	{ "a deeper axis does not replace the best", 0, 2, 1, 3, 0.5f, true, 0.5f, 0 },
	{ "far apart", -5, -4, 4, 5, START, false, START, 0 },
};

class RegistryTest : public collision_test::CollisionTest {};


} // namespace

// Traced for A = [0, 2] and B = [1, 3]: low is 1 - 2 = -1 and high is 3 - 0 = 3, so the way out is
// 1 along the negated axis. For A = [0, 10] and B = [2, 3] they are -8 and 3, which gives 3 along
// the axis itself. For A = [-5, -4] and B = [4, 5] they are 8 and 10; zero lies outside, so the
// ranges are apart and nothing is updated.
TEST(TestProjection, TracksTheShallowestWayOutAndStopsAtASeparatingAxis) {
	RecordingSeparator separator("Projection", anything);
	for (const ProjectionCase &c : PROJECTIONS) {
		// Depth and axis are both read and written by the call, so each row starts from fresh
		// values. Only a strictly smaller depth replaces them: a start of 1 against a way out of 1
		// keeps the old axis.
		float depth = c.start_depth;
		Vector3 axis = UNTOUCHED;
		bool overlaps = separator.test_projection(AXIS, depth, axis, c.min_A, c.max_A, c.min_B, c.max_B);
		EXPECT_EQ(overlaps, c.overlaps) << c.name;
		EXPECT_EQ(depth, c.depth) << c.name;
		Vector3 want = c.axis_sign == 0 ? UNTOUCHED : AXIS * c.axis_sign;
		EXPECT_EQ(axis, want) << c.name;
	}
}

TEST_F(RegistryTest, TheFirstRegisteredSeparatorThatHandlesThePairRunsIt) {
	RecordingSeparator refuses("Refuses", nothing);
	RecordingSeparator spheres("Spheres", both_spheres);
	RecordingSeparator all("All", anything);
	VolumeSeparatorManager registry;
	// The registry is given addresses of local objects. They are declared before it, so they are
	// destroyed after it.
	registry.register_volume_separator(&refuses);
	registry.register_volume_separator(&spheres);
	registry.register_volume_separator(&all);

	SphereVolume a(1), b(2);
	PlaneVolume plane;
	// Both spheres and all would take this pair, so the order of registration decides. The first
	// entry refuses and must be passed over rather than end the search.
	EXPECT_EQ(registry.find_separator(a, b), &spheres);
	EXPECT_EQ(registry.find_separator(a, plane), &all);
	EXPECT_EQ(registry.find_separator(plane, a), &all);

	ContactList contacts;
	// The volumes are passed as b, a, the reverse of the search above, so a registry that
	// reordered them would fail the address checks.
	registry.separate(b, translation(0, 0, 0), a, translation(1, 0, 0), &contacts);
	ASSERT_EQ(spheres.calls.size(), 1u);
	EXPECT_EQ(spheres.calls[0].first, &b); // the order given is kept
	EXPECT_EQ(spheres.calls[0].second, &a);
	EXPECT_TRUE(all.calls.empty());
	EXPECT_TRUE(refuses.calls.empty());
	EXPECT_EQ(contacts.size(), 1u);
}

TEST_F(RegistryTest, EachSeparationIsTimedUnderTheRegistryAndTheSeparatorName) {
	RecordingSeparator all("All", anything);
	VolumeSeparatorManager registry;
	registry.register_volume_separator(&all);
	SphereVolume a(1), b(1);
	ContactList contacts;
	registry.separate(a, Matrix4(), b, Matrix4(), &contacts);
	// Two areas are expected for one separation: the registry's own, and one with the name from
	// get_name() added to it.
	EXPECT_TRUE(has_area("VolumeSeparatorManager separate"));
	EXPECT_TRUE(has_area("VolumeSeparatorManager separate All"));
}

TEST_F(RegistryTest, ANinthSeparatorIsRefused) {
	RecordingSeparator refuses("Refuses", nothing);
	RecordingSeparator ninth("Ninth", anything);
	VolumeSeparatorManager registry;
	// The same object fills all the places, so registering a separator twice is not refused. It
	// handles nothing, which leaves the search at the end to show whether the ninth got in.
	for (int i = 0; i < VolumeSeparatorManager::MAX_VOLUME_SEPARATORS; i++) {
		registry.register_volume_separator(&refuses);
	}
	ReportCapture capture;
	registry.register_volume_separator(&ninth);
	// The expected text quotes the condition as it is spelled in the registry, spaces included, so
	// rewording that condition changes this string too.
	EXPECT_EQ(capture.single(), "Condition ' volume_separator_count >=MAX_VOLUME_SEPARATORS ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "collision/volume_separator_manager");
	EXPECT_EQ(registry.get_volume_separator_count(), 8);
	SphereVolume a(1), b(1);
	// The ninth separator would accept any pair, so finding none shows that it was not stored.
	EXPECT_EQ(registry.find_separator(a, b), nullptr);
}

TEST_F(RegistryTest, ANullSeparatorIsRefused) {
	VolumeSeparatorManager registry;
	ReportCapture capture;
	registry.register_volume_separator(nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !p_separator ' failed.");
	EXPECT_EQ(registry.get_volume_separator_count(), 0);
}

TEST_F(RegistryTest, APairNobodyHandlesIsReportedOnlyWhenSeparated) {
	VolumeSeparatorManager registry;
	SphereVolume a(1), b(1);
	ReportCapture capture;
	EXPECT_EQ(registry.find_separator(a, b), nullptr);
	// Checked between the two calls so that the single report below can only come from separate().
	// Searching is a silent question, answered with null.
	EXPECT_TRUE(capture.texts().empty());
	ContactList contacts;
	registry.separate(a, Matrix4(), b, Matrix4(), &contacts);
	EXPECT_EQ(capture.single(), "No Separator Found");
	EXPECT_EQ(contacts.size(), 0u);
}

TEST_F(RegistryTest, TheSphereAndPlaneSeparatorsTakeTheirPairsInEitherOrder) {
	PlaneSeparator plane_separator;
	SphereSeparator sphere_separator;
	VolumeSeparatorManager registry;
	registry.register_volume_separator(&plane_separator);
	registry.register_volume_separator(&sphere_separator);
	SphereVolume a(1), b(1);
	PlaneVolume p, q;
	// The plane separator is registered first and is asked first, so it has to refuse two spheres
	// for the sphere separator to be reached.
	EXPECT_EQ(registry.find_separator(a, b), &sphere_separator);
	EXPECT_EQ(registry.find_separator(a, p), &plane_separator);
	EXPECT_EQ(registry.find_separator(p, a), &plane_separator);
	// Two half-spaces are left to a general separator.
	EXPECT_EQ(registry.find_separator(p, q), nullptr);
}

TEST_F(RegistryTest, AVolumeThatOnlyAnswersPlaneFallsToTheGeneralSeparator) {
	PlaneSeparator plane_separator;
	RecordingSeparator general("General", anything);
	VolumeSeparatorManager registry;
	registry.register_volume_separator(&plane_separator);
	registry.register_volume_separator(&general);
	PretendPlane pretend;
	SphereVolume sphere(1);
	// The plane separator comes first here too and must turn the pair down in both orders, despite
	// the PLANE answer, for the general one to get it.
	EXPECT_EQ(registry.find_separator(pretend, sphere), &general);
	EXPECT_EQ(registry.find_separator(sphere, pretend), &general);
	ContactList contacts;
	ReportCapture capture;
	registry.separate(sphere, Matrix4(), pretend, Matrix4(), &contacts);
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(general.calls.size(), 1u);
}
