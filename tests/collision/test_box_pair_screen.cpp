// Box pairs decided by their closed-form ranges: the same contacts as every axis projected in full, to the last bit, over free, grazing, deep, nested, identical, tied and far placements, and libccd's overlap verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "collision/box_pair_screen.h"
#include "collision/ccd_boxes.h"
#include "collision/collision_test_helpers.h"
#include "collision/convex_polygon_volume.h"
#include "collision/convex_separator.h"

using collision_test::ContactList;
using test_support::ReportCapture;

namespace {

bool same_bits(const Vector3 &p_a, const Vector3 &p_b) {
	return memcmp(&p_a, &p_b, sizeof(Vector3)) == 0;
}

// Empty when both lists hold the same contacts in the same order, bit for bit.
std::string difference(const ContactList &p_got, const ContactList &p_want) {
	if (p_got.size() != p_want.size()) {
		return std::to_string(p_got.size()) + " contacts, the full test gives " + std::to_string(p_want.size());
	}
	for (size_t k = 0; k < p_got.size(); k++) {
		if (!same_bits(p_got.contacts[k].point_A, p_want.contacts[k].point_A) || !same_bits(p_got.contacts[k].point_B, p_want.contacts[k].point_B)) {
			return "contact " + std::to_string(k) + " differs from the full test's";
		}
	}
	return "";
}

std::uniform_real_distribution<float> sizes(0.2f, 1.5f);

Vector3 random_half(std::mt19937 &p_rng) {
	return Vector3(sizes(p_rng), sizes(p_rng), sizes(p_rng));
}

Vector3 random_direction(std::mt19937 &p_rng) {
	std::normal_distribution<double> gauss;
	double x = gauss(p_rng), y = gauss(p_rng), z = gauss(p_rng);
	double n = std::sqrt(x * x + y * y + z * z);
	return Vector3((float)(x / n), (float)(y / n), (float)(z / n));
}

Matrix4 moved(const Matrix4 &p_transform, const Vector3 &p_by) {
	Matrix4 m = p_transform;
	m.set_translation(p_transform.get_translation() + p_by);
	return m;
}

// A quarter turn about a random axis, or none: placements whose depths tie exactly.
Matrix4 right_angled(std::mt19937 &p_rng, const Vector3 &p_origin) {
	std::uniform_int_distribution<int> pick(0, 3);
	Matrix4 m;
	int axis = pick(p_rng);
	if (axis < 3) {
		m.load_rotate(Vector3(axis == 0, axis == 1, axis == 2), (float)(M_PI / 2 * pick(p_rng)));
	}
	m.set_translation(p_origin);
	return m;
}

// The distance along p_direction at which B, moved from A's centre, just
// leaves A, as libccd sees it (by halving); a hair added.
ccd_boxes::Pair grazing(std::mt19937 &p_rng) {
	const double hairs[] = { -1e-3, -1e-5, -1e-7, 0, 1e-7, 1e-5, 1e-3 };
	std::uniform_int_distribution<int> hair(0, 6);
	ccd_boxes::Pair p;
	p.a.half = random_half(p_rng);
	p.a.transform = ccd_boxes::random_rotation(p_rng, Vector3());
	p.b.half = random_half(p_rng);
	p.b.transform = ccd_boxes::random_rotation(p_rng, Vector3());
	Vector3 u = random_direction(p_rng);
	ccd_t ccd = ccd_boxes::solver();
	double inside = 0, outside = p.a.half.length() + p.b.half.length() + 1;
	for (int step = 0; step < 40; step++) {
		double t = (inside + outside) / 2;
		ccd_boxes::Box b = p.b;
		b.transform = moved(p.b.transform, u * (float)t);
		ccd_shapes::Box ca = ccd_boxes::as_ccd(p.a, 0), cb = ccd_boxes::as_ccd(b, 0);
		(ccdGJKIntersect(&ca, &cb, &ccd) ? inside : outside) = t;
	}
	p.b.transform = moved(p.b.transform, u * (float)(inside + hairs[hair(p_rng)]));
	return p;
}

ccd_boxes::Pair free_pair(std::mt19937 &p_rng) {
	std::uniform_real_distribution<float> spot(-2.2f, 2.2f);
	ccd_boxes::Pair p;
	p.a.half = random_half(p_rng);
	p.a.transform = ccd_boxes::random_rotation(p_rng, Vector3());
	p.b.half = random_half(p_rng);
	p.b.transform = ccd_boxes::random_rotation(p_rng, Vector3(spot(p_rng), spot(p_rng), spot(p_rng)));
	return p;
}

// B's centre near A's: every axis overlaps deeply.
ccd_boxes::Pair deep(std::mt19937 &p_rng) {
	ccd_boxes::Pair p = free_pair(p_rng);
	p.b.transform.set_translation(random_direction(p_rng) * 0.1f);
	return p;
}

// B's centre on A's: on every axis either way out is as deep, to rounding.
ccd_boxes::Pair concentric(std::mt19937 &p_rng) {
	ccd_boxes::Pair p = free_pair(p_rng);
	p.b.transform.set_translation(p.a.transform.get_translation());
	return p;
}

// B small and wholly inside A.
ccd_boxes::Pair nested(std::mt19937 &p_rng) {
	std::uniform_real_distribution<float> small(0.01f, 0.05f);
	std::uniform_real_distribution<float> unit(-0.8f, 0.8f);
	ccd_boxes::Pair p;
	p.a.half = random_half(p_rng);
	p.a.transform = ccd_boxes::random_rotation(p_rng, Vector3());
	p.b.half = Vector3(small(p_rng), small(p_rng), small(p_rng));
	// A point well inside A: its half sizes less the reach of B, scaled.
	float reach = p.b.half.length();
	Vector3 local((p.a.half.x - reach) * unit(p_rng), (p.a.half.y - reach) * unit(p_rng), (p.a.half.z - reach) * unit(p_rng));
	p.b.transform = ccd_boxes::random_rotation(p_rng, p.a.transform.transform(local));
	return p;
}

// Two boxes of one size at one placement.
ccd_boxes::Pair identical(std::mt19937 &p_rng) {
	ccd_boxes::Pair p = free_pair(p_rng);
	p.b = p.a;
	return p;
}

// Boxes at right angles, on a grid of quarters: faces meet faces, edges lie on
// faces, and depths tie.
ccd_boxes::Pair tied(std::mt19937 &p_rng) {
	std::uniform_int_distribution<int> step(-6, 6);
	std::uniform_int_distribution<int> quarters(1, 6);
	ccd_boxes::Pair p;
	p.a.half = Vector3(quarters(p_rng) * 0.125f, quarters(p_rng) * 0.125f, quarters(p_rng) * 0.125f);
	p.a.transform = right_angled(p_rng, Vector3());
	p.b.half = Vector3(quarters(p_rng) * 0.125f, quarters(p_rng) * 0.125f, quarters(p_rng) * 0.125f);
	p.b.transform = right_angled(p_rng, Vector3(step(p_rng) * 0.25f, step(p_rng) * 0.25f, step(p_rng) * 0.25f));
	return p;
}

// Two ridges crossing: A turned 45 degrees about X, B about Y above it along
// Z, its lower ridge a hair into or out of A's upper one, a little off square.
ccd_boxes::Pair ridges(std::mt19937 &p_rng) {
	std::uniform_real_distribution<float> tilt(-0.01f, 0.01f);
	std::uniform_real_distribution<float> hair(-2e-3f, 2e-3f);
	ccd_boxes::Pair p;
	p.a.half = Vector3(0.5f, 0.5f, 0.5f);
	p.b.half = Vector3(0.5f, 0.5f, 0.5f);
	p.a.transform = collision_test::placement(Vector3(1, 0, 0), (float)(M_PI / 4) + tilt(p_rng), Vector3());
	float rise = 2 * 0.70710678f + hair(p_rng);
	p.b.transform = collision_test::placement(Vector3(0, 1, 0), (float)(M_PI / 4) + tilt(p_rng), Vector3(tilt(p_rng), tilt(p_rng), rise));
	return p;
}

// Free pairs away from the origin, where the rounding grows with the coordinates.
template <int X, int Y, int Z>
ccd_boxes::Pair far_off(std::mt19937 &p_rng) {
	ccd_boxes::Pair p = free_pair(p_rng);
	Vector3 at((float)X, (float)Y, (float)Z);
	p.a.transform = moved(p.a.transform, at);
	p.b.transform = moved(p.b.transform, at);
	return p;
}

struct Scene {
	const char *name;
	ccd_boxes::Pair (*make)(std::mt19937 &);
	float margin; // libccd's verdict is left out this close to touching
	int compared; // at least this many pairs are farther from touching
	bool mixed; // both verdicts are expected among the pairs
};

const Scene scenes[] = {
	{ "free", free_pair, 1e-4f, 1400, true },
	{ "grazing", grazing, 1e-4f, 300, true },
	{ "deep", deep, 1e-4f, 1400, false },
	{ "concentric", concentric, 1e-4f, 1400, false },
	{ "nested", nested, 1e-4f, 1400, false },
	{ "identical", identical, 1e-4f, 1400, false },
	{ "tied on a grid", tied, 1e-4f, 600, true },
	{ "crossed ridges", ridges, 1e-4f, 900, true },
	{ "a thousand off", far_off<1000, -500, 250>, 1e-2f, 1400, true },
	{ "ten thousand off", far_off<30000, 0, -20000>, 1e-1f, 1000, true },
};

class BoxPairScreenTest : public collision_test::CollisionTest {};

TEST_F(BoxPairScreenTest, BoxPairsGetTheFullTestsContactsBitForBitAndLibccdsVerdict) {
	ConvexSeparator separator;
	for (const Scene &scene : scenes) {
		std::mt19937 rng(20261226);
		int undecided = 0, touching = 0, compared = 0, disagreements = 0;
		for (int i = 0; i < 1500; i++) {
			ccd_boxes::Pair p = scene.make(rng);
			ConvexPolygonVolume a(ccd_boxes::builder_extents(p.a.half));
			ConvexPolygonVolume b(ccd_boxes::builder_extents(p.b.half));
			std::string where = std::string(scene.name) + ", pair " + std::to_string(i);
			// The first separation rebuilds the caches through the full test.
			ContactList warm;
			separator.separate(a, p.a.transform, b, p.b.transform, &warm);
			for (int order = 0; order < 2; order++) {
				const ConvexPolygonVolume &first = order ? b : a, &second = order ? a : b;
				const Matrix4 &t_first = order ? p.b.transform : p.a.transform, &t_second = order ? p.a.transform : p.b.transform;
				ContactList got, want;
				separator.separate(first, t_first, second, t_second, &got);
				separator.separate_in_full(first, t_first, second, t_second, &want);
				std::string differs = difference(got, want);
				EXPECT_EQ(differs, "") << where << (order ? ", B first" : ", A first");
				Vector3 axis;
				BoxPairScreen::Verdict verdict = BoxPairScreen::separate(separator, first, t_first, second, t_second, axis);
				undecided += verdict == BoxPairScreen::UNDECIDED ? 1 : 0;
				if (verdict == BoxPairScreen::APART) {
					EXPECT_EQ(want.size(), 0u) << where;
				}
				touching += got.size() > 0 ? 1 : 0;
			}
			ccd_boxes::Verdict oracle = ccd_boxes::verdict(p, scene.margin);
			if (oracle != ccd_boxes::TOUCHING && disagreements < 10) {
				ContactList got;
				separator.separate(a, p.a.transform, b, p.b.transform, &got);
				bool overlapping = oracle == ccd_boxes::OVERLAPPING;
				compared++;
				if ((got.size() > 0) != overlapping) {
					disagreements++;
					ADD_FAILURE() << where << ": libccd says " << (overlapping ? "overlapping" : "apart") << ", the separator gave " << got.size() << " contacts";
				}
			}
		}
		// Every pair of rigid boxes at these sizes is the screen's to decide.
		EXPECT_EQ(undecided, 0) << scene.name;
		EXPECT_GE(compared, scene.compared) << scene.name;
		if (scene.mixed) {
			EXPECT_GT(touching, 300) << scene.name;
			EXPECT_LT(touching, 2700) << scene.name;
		} else {
			EXPECT_EQ(touching, 3000) << scene.name;
		}
	}
}

// Boxes the screen cannot bound, and hulls that are no boxes.
struct Unscreened {
	const char *name;
	Matrix4 transform_A;
	Matrix4 transform_B;
	Vector3 extents_B;
	bool prism_B;
};

Matrix4 stretched(float p_by) {
	Matrix4 m;
	m.scale(p_by, 1.0f, 1.0f);
	return m;
}

Matrix4 at(float p_x, float p_y, float p_z) {
	return collision_test::translation(p_x, p_y, p_z);
}

TEST_F(BoxPairScreenTest, PairsTheScreenCannotBoundGoToTheFullTest) {
	const float nan = std::nanf("");
	const Unscreened cases[] = {
		{ "a stretched placement", stretched(1.5f), at(0.9f, 0.2f, 0.1f), Vector3(0.5f, 0.5f, 0.5f), false },
		{ "a placement past the screen's sizes", at(2e5f, 0, 0), at(2e5f + 0.9f, 0.3f, 0), Vector3(0.5f, 0.5f, 0.5f), false },
		{ "a placement that is not a number", at(nan, 0, 0), at(0.9f, 0, 0), Vector3(0.5f, 0.5f, 0.5f), false },
		{ "a prism", Matrix4(), at(0.9f, 0.1f, 0), Vector3(), true },
	};
	ConvexSeparator separator;
	for (const Unscreened &c : cases) {
		ConvexPolygonVolume a(Vector3(0.5f, 0.5f, 0.5f));
		ConvexPolygonVolume box_B(c.extents_B);
		ConvexPolygonVolume prism_B(6, 0.5f, 0.5f);
		const ConvexPolygonVolume &b = c.prism_B ? prism_B : box_B;
		for (int round = 0; round < 2; round++) {
			ContactList got, want;
			ReportCapture got_reports;
			separator.separate(a, c.transform_A, b, c.transform_B, &got);
			std::vector<std::string> got_texts = got_reports.texts();
			ReportCapture want_reports;
			separator.separate_in_full(a, c.transform_A, b, c.transform_B, &want);
			EXPECT_EQ(difference(got, want), "") << c.name;
			EXPECT_EQ(got_texts, want_reports.texts()) << c.name;
			Vector3 axis;
			EXPECT_EQ(BoxPairScreen::separate(separator, a, c.transform_A, b, c.transform_B, axis), BoxPairScreen::UNDECIDED) << c.name;
		}
	}
}

// A copy of the box through the index-list constructor, its last face cut to
// its first two corners: a face the first cache rebuild reports and passes over.
ConvexPolygonVolume *with_a_short_face(const ConvexPolygonVolume &p_box) {
	std::vector<int> counts;
	for (int i = 0; i < p_box.get_face_count(); i++) {
		counts.push_back(i + 1 == p_box.get_face_count() ? 2 : p_box.get_face_index_count(i));
	}
	ConvexPolygonVolume *copy = memnew(ConvexPolygonVolume(p_box.get_face_count(), counts.data(), p_box.get_edge_count(), p_box.get_vertex_count()));
	for (int i = 0; i < p_box.get_face_count(); i++) {
		for (int j = 0; j < counts[i]; j++) {
			copy->set_face_index(i, j, p_box.get_face_index(i, j));
		}
	}
	for (int i = 0; i < p_box.get_edge_count(); i++) {
		copy->set_edge_v1(i, p_box.get_edge_v1(i));
		copy->set_edge_v2(i, p_box.get_edge_v2(i));
	}
	for (int i = 0; i < p_box.get_vertex_count(); i++) {
		copy->set_vertex(i, p_box.get_vertex(i));
	}
	return copy;
}

TEST_F(BoxPairScreenTest, AHullWhoseCacheRebuildReportsIsLeftToTheFullTestWithItsReports) {
	ConvexSeparator separator;
	ConvexPolygonVolume a(Vector3(0.5f, 0.5f, 0.5f));
	ConvexPolygonVolume box(Vector3(0.5f, 0.5f, 0.5f));
	ConvexPolygonVolume *b = with_a_short_face(box);
	Matrix4 t_b = collision_test::placement(Vector3(1, 2, 3), 0.4f, Vector3(0.8f, 0.3f, -0.2f));
	Vector3 axis;
	{
		ReportCapture none;
		EXPECT_EQ(BoxPairScreen::separate(separator, a, Matrix4(), *b, t_b, axis), BoxPairScreen::UNDECIDED);
		EXPECT_TRUE(none.texts().empty());
	}
	// The full test rebuilds the caches, reporting the face and passing over
	// it; afterwards the hull is a box with clean caches like any other.
	ContactList got, want;
	ReportCapture reports;
	separator.separate(a, Matrix4(), *b, t_b, &got);
	EXPECT_EQ(reports.texts(), std::vector<std::string>{ "Condition ' faces[i].index_count<3 ' failed. Continuing..:" });
	separator.separate_in_full(a, Matrix4(), *b, t_b, &want);
	EXPECT_EQ(difference(got, want), "");
	ContactList again;
	separator.separate(a, Matrix4(), *b, t_b, &again);
	EXPECT_EQ(difference(again, want), "");
	EXPECT_EQ(reports.texts().size(), 1u);
	memdelete(b);
}

// Boxes are screened from their first separation, their caches rebuilt on
// the way; a box whose corners were moved apart from its own bounding box is
// the full test's, and is screened again once put back.
TEST_F(BoxPairScreenTest, AnEditedBoxIsScreenedOnlyWhileItIsABox) {
	ConvexSeparator separator;
	ConvexPolygonVolume a(Vector3(0.5f, 0.5f, 0.5f));
	ConvexPolygonVolume b(Vector3(0.5f, 0.5f, 0.5f));
	Matrix4 t_b = collision_test::placement(Vector3(1, 2, 3), 0.4f, Vector3(0.8f, 0.3f, -0.2f));
	Vector3 axis;
	EXPECT_EQ(BoxPairScreen::separate(separator, a, Matrix4(), b, t_b, axis), BoxPairScreen::AXIS);
	ContactList first, first_in_full;
	separator.separate(a, Matrix4(), b, t_b, &first);
	separator.separate_in_full(a, Matrix4(), b, t_b, &first_in_full);
	EXPECT_GT(first.size(), 0u);
	EXPECT_EQ(difference(first, first_in_full), "");

	// One corner pulled out: eight vertices that no longer make a box.
	Vector3 corner = b.get_vertex(0);
	b.set_vertex(0, corner * 1.5f);
	EXPECT_EQ(BoxPairScreen::separate(separator, a, Matrix4(), b, t_b, axis), BoxPairScreen::UNDECIDED);
	ContactList got, want;
	separator.separate(a, Matrix4(), b, t_b, &got);
	separator.separate_in_full(a, Matrix4(), b, t_b, &want);
	EXPECT_EQ(difference(got, want), "");

	b.set_vertex(0, corner);
	EXPECT_EQ(BoxPairScreen::separate(separator, a, Matrix4(), b, t_b, axis), BoxPairScreen::AXIS);
	ContactList again;
	separator.separate(a, Matrix4(), b, t_b, &again);
	EXPECT_EQ(difference(again, first), "");
}

} // namespace
