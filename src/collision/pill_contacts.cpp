// Pill contacts: the solver's answer on the two features, and the side line's nearest point when it has none.
#include "collision/pill_contacts.h"

#include "collision/contact_solver.h"

namespace {

// Passes every contact on and counts them.
struct CountingHandler : public VolumeContactHandler {
	VolumeContactHandler *target;
	int count = 0;

	explicit CountingHandler(VolumeContactHandler *p_target) :
			target(p_target) {}
	// Contacts go straight to the target as they arrive, so the count is the only trace left for
	// deciding on a second attempt.
	void add_contact(const VolumeContact &p_contact, bool p_flag) override {
		count++;
		target->add_contact(p_contact, p_flag);
	}
};

void solve_in_order(bool p_pill_is_A, const Vector3 *p_other, int p_other_count, const Vector3 *p_pill, int p_pill_count, VolumeContactHandler *p_handler) {
	if (p_pill_is_A) {
		ContactSolver::solve(p_pill, p_pill_count, p_other, p_other_count, p_handler);
	} else {
		ContactSolver::solve(p_other, p_other_count, p_pill, p_pill_count, p_handler);
	}
}

} // namespace

Vector3 pill_contacts::nearest_on_segment(const Vector3 &p_point, const Vector3 &p_b1, const Vector3 &p_b2) {
	Vector3 e = p_b2 - p_b1;
	float ee = e.dot(e);
	// Written as a negation so that a length that is not a number also ends here, before the
	// division.
	if (!(ee > 0)) {
		return p_b1;
	}
	float k = e.dot(p_point - p_b1) / ee;
	// Keeps the point between the ends: with b1 at x = 0, b2 at x = 4 and the point at x = 6, k is
	// 24 / 16 = 1.5, cut to 1, which gives b2.
	k = k < 0 ? 0 : (k > 1 ? 1 : k);
	return p_b1 + e * k;
}

void pill_contacts::solve(bool p_pill_is_A, const Vector3 *p_other, int p_other_count, const Vector3 *p_pill, int p_pill_count, VolumeContactHandler *p_handler) {
	CountingHandler counted(p_handler);
	solve_in_order(p_pill_is_A, p_other, p_other_count, p_pill, p_pill_count, &counted);
	// A second solve after any contact would report the pair twice; the test for an empty feature
	// also protects the division below.
	if (counted.count > 0 || p_pill_count != 2 || p_other_count <= 0) {
		return;
	}
	Vector3 middle;
	for (int i = 0; i < p_other_count; i++) {
		middle += p_other[i];
	}
	middle = middle * (1.0f / (float)p_other_count);
	Vector3 nearest = nearest_on_segment(middle, p_pill[0], p_pill[1]);
	// The single point keeps the pill's place in the pair's order.
	solve_in_order(p_pill_is_A, p_other, p_other_count, &nearest, 1, p_handler);
}
