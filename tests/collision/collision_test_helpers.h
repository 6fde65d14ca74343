// Shared pieces of the collision tests: a handler that keeps the contacts, placements, and comparisons that name the case.
#ifndef COLLISION_TEST_HELPERS_H
#define COLLISION_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/volume_separator.h"
#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "support/fake_time.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"
#include "types/performance_metrics.h"

namespace collision_test {

// The separators time their work: a clock that moves a microsecond a reading.
class CollisionTest : public ::testing::Test {
protected:
	test_support::FakeTime time{ 1 };

	void SetUp() override { test_support::ensure_memory_pools(); }
};

// An object store for one case, so that factories can hand out their objects.
class WithStore : public CollisionTest {
protected:
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		CollisionTest::SetUp();
		Mutex_SDL::set_as_default();
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_NE(store, nullptr);
	}
	void TearDown() override { memdelete(store); }
};

// The physics section of the timing has an area of that name.
inline bool has_area(const char *p_name) {
	List<String> areas;
	PerformanceMetrics::get_area_list(PerformanceMetrics::SECTION_PHYSICS, &areas);
	for (int i = 0; i < areas.size(); i++) {
		if (areas[i] == p_name) {
			return true;
		}
	}
	return false;
}

inline std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

// The answers every convex volume class gives about itself: its class name,
// accepted with "Volume" and the object names; its volume type and number.
inline void expect_volume_identity(const Volume &p_volume, const char *p_name, Volume::VolumeType p_type, int p_number) {
	EXPECT_EQ(text(p_volume.get_type()), p_name);
	for (const char *name : { p_name, "Volume", "IAPI", "IObj" }) {
		EXPECT_TRUE(p_volume.is_type(name)) << p_name << " as " << name;
	}
	EXPECT_FALSE(p_volume.is_type("NoSuchVolume")) << p_name;
	EXPECT_EQ(p_volume.get_volume_type(), p_type) << p_name;
	EXPECT_EQ((int)p_type, p_number) << p_name;
	EXPECT_FALSE(p_volume.is_concave()) << p_name;
}

// Keeps every contact with its flag, in the order they arrive.
class ContactList : public VolumeContactHandler {
public:
	std::vector<VolumeContact> contacts;
	std::vector<bool> flags;

	void add_contact(const VolumeContact &p_contact, bool p_flag) override {
		contacts.push_back(p_contact);
		flags.push_back(p_flag);
	}
	size_t size() const { return contacts.size(); }
};

inline Matrix4 translation(float p_x, float p_y, float p_z) {
	Matrix4 m;
	m.load_translate(p_x, p_y, p_z);
	return m;
}

// A rigid placement: the right-handed rotation of p_angle about p_axis (built
// here by Rodrigues' formula), then the translation.
inline Matrix4 placement(const Vector3 &p_axis, float p_angle, const Vector3 &p_origin) {
	double len = std::sqrt((double)p_axis.x * p_axis.x + (double)p_axis.y * p_axis.y + (double)p_axis.z * p_axis.z);
	double k[3] = { p_axis.x / len, p_axis.y / len, p_axis.z / len };
	double c = std::cos((double)p_angle), s = std::sin((double)p_angle), t = 1 - c;
	Matrix4 m;
	for (int col = 0; col < 3; col++) {
		for (int row = 0; row < 3; row++) {
			double v = t * k[row] * k[col] + (row == col ? c : 0);
			// The cross-product part: +s k for (row, col) = (2, 1), (0, 2), (1, 0).
			int other = 3 - row - col;
			if (row != col) {
				double sign = ((row + 1) % 3 == col) ? -1 : 1;
				v += sign * s * k[other];
			}
			m.elements[col * 4 + row] = (float)v;
		}
	}
	m.set_translation(p_origin);
	return m;
}

inline ::testing::AssertionResult near(const Vector3 &p_got, const Vector3 &p_want, float p_tolerance = 1e-5f) {
	if (std::fabs(p_got.x - p_want.x) <= p_tolerance && std::fabs(p_got.y - p_want.y) <= p_tolerance &&
			std::fabs(p_got.z - p_want.z) <= p_tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "(" << p_got.x << ", " << p_got.y << ", " << p_got.z << ") is not ("
										 << p_want.x << ", " << p_want.y << ", " << p_want.z << ")";
}

struct ExpectedContact {
	Vector3 point_A;
	Vector3 point_B;
};

// The same contacts seen with the two volumes given the other way round.
inline std::vector<ExpectedContact> swapped(const std::vector<ExpectedContact> &p_contacts) {
	std::vector<ExpectedContact> out;
	for (const ExpectedContact &e : p_contacts) {
		out.push_back({ e.point_B, e.point_A });
	}
	return out;
}

// The contacts, in order, each within the tolerance of what was worked out by hand.
inline void expect_contacts(const ContactList &p_got, const std::vector<ExpectedContact> &p_want, const std::string &p_case, float p_tolerance = 1e-5f) {
	ASSERT_EQ(p_got.size(), p_want.size()) << p_case;
	for (size_t i = 0; i < p_want.size(); i++) {
		EXPECT_TRUE(near(p_got.contacts[i].point_A, p_want[i].point_A, p_tolerance)) << p_case << ", contact " << i << ", point_A";
		EXPECT_TRUE(near(p_got.contacts[i].point_B, p_want[i].point_B, p_tolerance)) << p_case << ", contact " << i << ", point_B";
		EXPECT_TRUE(p_got.flags[i]) << p_case << ", contact " << i;
	}
}

// The same contacts in any order (the clipping cases fix no order of their own).
inline void expect_contact_set(const ContactList &p_got, const std::vector<ExpectedContact> &p_want, const std::string &p_case, float p_tolerance = 1e-5f) {
	ASSERT_EQ(p_got.size(), p_want.size()) << p_case;
	std::vector<bool> used(p_want.size(), false);
	for (size_t i = 0; i < p_got.size(); i++) {
		bool found = false;
		for (size_t j = 0; j < p_want.size() && !found; j++) {
			if (!used[j] && near(p_got.contacts[i].point_A, p_want[j].point_A, p_tolerance) &&
					near(p_got.contacts[i].point_B, p_want[j].point_B, p_tolerance)) {
				used[j] = true;
				found = true;
			}
		}
		const Vector3 &a = p_got.contacts[i].point_A;
		const Vector3 &b = p_got.contacts[i].point_B;
		EXPECT_TRUE(found) << p_case << ", unexpected contact (" << a.x << ", " << a.y << ", " << a.z << ") - (" << b.x
						   << ", " << b.y << ", " << b.z << ")";
		EXPECT_TRUE(p_got.flags[i]) << p_case << ", contact " << i;
	}
}

// The separation is refused with the one report, from the source file, and gives no contact.
inline void expect_refused(const VolumeSeparator &p_separator, const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B,
		const Matrix4 &p_transform_B, const std::string &p_report, const std::string &p_source, const std::string &p_case = "") {
	ContactList contacts;
	test_support::ReportCapture capture;
	p_separator.separate(p_A, p_transform_A, p_B, p_transform_B, &contacts);
	EXPECT_EQ(capture.single(), p_report) << p_case;
	if (!capture.reports().empty()) {
		EXPECT_EQ(capture.reports()[0].file, p_source) << p_case;
	}
	EXPECT_EQ(contacts.size(), 0u) << p_case;
}

} // namespace collision_test

#endif
