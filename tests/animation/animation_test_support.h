// Animation test helpers: a store per case and an independent model of key sampling (linear steps and arcs on the unit sphere, in double precision).
#ifndef ANIMATION_TEST_SUPPORT_H
#define ANIMATION_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "types/iapi/iapi_test_support.h"

namespace animation_test {

using test_support::str;

inline IRef<Animation> make_animation() {
	return iref_from_new<Animation>(memnew(Animation));
}

// A store and a new animation for each case.
class WithAnimation : public iapi_test::StoreTest {
protected:
	IRef<Animation> anim;
	void SetUp() override {
		StoreTest::SetUp();
		anim = make_animation();
	}
	void TearDown() override {
		anim.clear();
		StoreTest::TearDown();
	}
};

// The paths of the object's property list, in order.
inline std::vector<std::string> property_names(const IAPI *p_obj) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	std::vector<std::string> names;
	for (int i = 0; i < list.size(); i++) {
		names.push_back(str(list[i].path));
	}
	return names;
}

struct V3 {
	double x, y, z;
};
struct Q4 {
	double x, y, z, w;
};

// A key of the model: a time and up to four components.
struct ModelKey {
	double t;
	double v[4];
};

// The position of p_time among the keys: before all (-1), after all (n - 1),
// or between a and a + 1 with the fraction; the keys are sorted and distinct.
inline void locate(const std::vector<ModelKey> &p_keys, double p_time, int &r_a, double &r_f) {
	int n = (int)p_keys.size();
	r_a = -1;
	r_f = 0;
	for (int i = n - 1; i >= 0; i--) {
		if (p_keys[i].t <= p_time) {
			r_a = i;
			r_f = i + 1 < n ? (p_time - p_keys[i].t) / (p_keys[i + 1].t - p_keys[i].t) : 0;
			return;
		}
	}
}

// Component-wise straight line between the neighbouring keys, clamped at both ends.
inline V3 model_lerp(const std::vector<ModelKey> &p_keys, double p_time) {
	int a = -1;
	double f = 0;
	locate(p_keys, p_time, a, f);
	if (a < 0) {
		return { p_keys[0].v[0], p_keys[0].v[1], p_keys[0].v[2] };
	}
	const ModelKey &k = p_keys[a];
	if (a + 1 >= (int)p_keys.size()) {
		return { k.v[0], k.v[1], k.v[2] };
	}
	const ModelKey &l = p_keys[a + 1];
	return { k.v[0] + (l.v[0] - k.v[0]) * f, k.v[1] + (l.v[1] - k.v[1]) * f, k.v[2] + (l.v[2] - k.v[2]) * f };
}

// The arc between two unit quaternions along the shorter way.
inline Q4 slerp(Q4 p_a, Q4 p_b, double p_t) {
	double c = p_a.x * p_b.x + p_a.y * p_b.y + p_a.z * p_b.z + p_a.w * p_b.w;
	if (c < 0) {
		c = -c;
		p_b = { -p_b.x, -p_b.y, -p_b.z, -p_b.w };
	}
	double s0 = 1 - p_t, s1 = p_t;
	if (c < 0.9999) {
		double omega = std::acos(c);
		s0 = std::sin((1 - p_t) * omega) / std::sin(omega);
		s1 = std::sin(p_t * omega) / std::sin(omega);
	}
	return { s0 * p_a.x + s1 * p_b.x, s0 * p_a.y + s1 * p_b.y, s0 * p_a.z + s1 * p_b.z, s0 * p_a.w + s1 * p_b.w };
}

inline Q4 model_slerp(const std::vector<ModelKey> &p_keys, double p_time) {
	int a = -1;
	double f = 0;
	locate(p_keys, p_time, a, f);
	auto q = [](const ModelKey &k) { return Q4{ k.v[0], k.v[1], k.v[2], k.v[3] }; };
	if (a < 0) {
		return q(p_keys[0]);
	}
	if (a + 1 >= (int)p_keys.size()) {
		return q(p_keys[a]);
	}
	return slerp(q(p_keys[a]), q(p_keys[a + 1]), f);
}

// Same rotation: q and -q stand for one turn.
inline double quat_distance(const Quat &p_q, const Q4 &p_m) {
	double d1 = std::fabs(p_q.x - p_m.x) + std::fabs(p_q.y - p_m.y) + std::fabs(p_q.z - p_m.z) + std::fabs(p_q.w - p_m.w);
	double d2 = std::fabs(p_q.x + p_m.x) + std::fabs(p_q.y + p_m.y) + std::fabs(p_q.z + p_m.z) + std::fabs(p_q.w + p_m.w);
	return std::min(d1, d2);
}

inline double vector_distance(const Vector3 &p_v, const V3 &p_m) {
	return std::fabs(p_v.x - p_m.x) + std::fabs(p_v.y - p_m.y) + std::fabs(p_v.z - p_m.z);
}

// Fills a track from the model keys: locations from v[0..2], rotations from v[0..3].
inline void add_model_locations(Animation *p_anim, int p_track, const std::vector<ModelKey> &p_keys) {
	for (const ModelKey &k : p_keys) {
		p_anim->add_location_key(p_track, (float)k.t, Vector3((float)k.v[0], (float)k.v[1], (float)k.v[2]));
	}
}

inline void add_model_rotations(Animation *p_anim, int p_track, const std::vector<ModelKey> &p_keys) {
	for (const ModelKey &k : p_keys) {
		p_anim->add_rotation_key(p_track, (float)k.t, Quat((float)k.v[0], (float)k.v[1], (float)k.v[2], (float)k.v[3]));
	}
}

} // namespace animation_test

#endif
