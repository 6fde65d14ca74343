// NarrowPair: gathering the contacts of one pair of bodies and solving them with sequential impulses.
#include "physics/narrow_pair.h"
#include "collision/convex_separator.h"
#include "collision/volume_separator_manager.h"
#include "physics/physics.h"
#include "physics/physics_body.h"
#include "physics/solver_bodies.h"
#include "types/performance_metrics.h"
#include "types/scoped_value.h"
#include <cmath>

namespace {

// Turns the contact points found between two bodies into impulses that push them apart and brake
// their sliding. process() has to come first in a step: it empties the contact array, lets a
// collider fill it through add_contact(), then works out normals and masses for the later phases.
// Each call of solve() is one pass over those contacts, and the impulse totals kept in them link
// one pass to the next. solve_copies() does the same passes over copies of many pairs' bodies,
// with copy_contacts() and take_impulses() carrying the contact state out and back.
// avoid_penetration() comes last and corrects a position instead of a velocity.
typedef PerformanceMetrics::AreaTimer Timer;
typedef PerformanceMetrics::AreaTimer::Scope Area;
Timer collide_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair collide");
Timer collide_volume_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair collide volume");
Timer collide_volume_inv_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair collide volume inv");
Timer collide_separator_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair collide separator");
Timer collide_convex_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair collide separator ConvexSeparator");
Timer contacts_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair contacts");
Timer notify_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair collision_notify");
Timer add_contact_timer(PerformanceMetrics::SECTION_PHYSICS, "NarrowPair add_contact");

const double PENETRATION_ALLOWANCE = 0.0001;
const double SEPARATION_SPEED = 9.0;
// Cosine of about 26 degrees: a contact counts as floor when its normal leans less than that from
// the up direction.
const double UP_COSINE = 0.9;
const double FRICTION_EPSILON = 0.00001;
// Compared with squared lengths, so it stands for a distance of 0.002.
const double DUPLICATE_DISTANCE_SQUARED = 0.000004;

Vector3 in_frame(const Matrix4 &p_transform, const Vector3 &p_point) {
	Vector3 v = p_point;
	return p_transform.inverse_transform(v);
}

Vector3 apply(const Matrix4 &p_m, const Vector3 &p_v) {
	Vector3 v = p_v;
	return p_m.transform(v);
}

// What the effective mass reads of a body, read once per phase: impulses change neither.
struct BodyMass {
	float inv_mass;
	Matrix4 inv_inertia;
	explicit BodyMass(const PhysicsBody *p_body) :
			inv_mass(p_body->get_inv_mass()), inv_inertia(p_body->get_inv_inertia_tensor()) {}
};

BodyMass mass_of(const PhysicsBody *p_body) {
	return BodyMass(p_body);
}

// 1 / K along a direction, for masses known to be finite; 0 when K gives no usable mass.
float finite_mass_inv(float p_inv_A, const Matrix4 &p_IA, float p_inv_B, const Matrix4 &p_IB, const Vector3 &p_rA, const Vector3 &p_rB, const Vector3 &p_dir) {
	// The two inverse masses plus, for each body, how readily a push along p_dir at its offset
	// turns it. With inverse masses of 1 and 1 and no turning part, K is 2 and the result 0.5.
	float K = p_inv_A + p_inv_B + p_dir.dot(Vector3::cross(apply(p_IA, Vector3::cross(p_rA, p_dir)), p_rA)) + p_dir.dot(Vector3::cross(apply(p_IB, Vector3::cross(p_rB, p_dir)), p_rB));
	// Written as a negated test so that a K that is not a number is refused along with zero and
	// negative ones.
	if (!(K > 0) || !std::isfinite(K)) {
		return 0;
	}
	float inv = 1.0f / K;
	// A tiny positive K passes the test above, yet its reciprocal can overflow a float: 1e-39
	// would give infinity.
	return std::isfinite(inv) ? inv : 0;
}

// 1 / K along a direction; 0 when the bodies give no usable mass (both immovable, or values that are not finite).
float effective_mass_inv(const BodyMass &p_A, const BodyMass &p_B, const Vector3 &p_rA, const Vector3 &p_rB, const Vector3 &p_dir) {
	if (!std::isfinite(p_A.inv_mass) || !std::isfinite(p_B.inv_mass) || !physics_matrix_is_finite(p_A.inv_inertia) || !physics_matrix_is_finite(p_B.inv_inertia)) {
		ERR_PRINT("Mass refused: not a finite number");
		return 0;
	}
	return finite_mass_inv(p_A.inv_mass, p_A.inv_inertia, p_B.inv_mass, p_B.inv_inertia, p_rA, p_rB, p_dir);
}

// The pair's bodies through their own operations, which may run scripts that
// cut the pair off (A and B are the pair's own fields, nulled then).
struct LiveBodies {
	// References to the pair's pointers, not copies of them: detach() shows through gone() at
	// once, where a copied pointer would still look valid.
	PhysicsBody *const &A;
	PhysicsBody *const &B;
	Vector3 origin_A;
	Vector3 origin_B;
	BodyMass mass_A;
	BodyMass mass_B;

	bool gone() const { return !A || !B; }
	Vector3 velocity_A(const Vector3 &p_offset) const { return A->get_velocity_at_point(p_offset); }
	Vector3 velocity_B(const Vector3 &p_offset) const { return B->get_velocity_at_point(p_offset); }
	void impulse_A(const Vector3 &p_offset, const Vector3 &p_impulse) { A->apply_impulse(p_offset, p_impulse); }
	void impulse_B(const Vector3 &p_offset, const Vector3 &p_impulse) { B->apply_impulse(p_offset, p_impulse); }
	float mass_inv(const Vector3 &p_rA, const Vector3 &p_rB, const Vector3 &p_dir) const { return effective_mass_inv(mass_A, mass_B, p_rA, p_rB, p_dir); }
};

// The target separation speed of a contact this deep.
float bias_of(float p_depth) {
	float bias = 0;
	// A depth of 0.0101 is 0.01 past the allowance and gives a speed of 0.09. A depth within the
	// allowance gives 0, so the solver then only stops the approach.
	if ((double)p_depth > PENETRATION_ALLOWANCE) {
		bias = (float)(((double)p_depth - PENETRATION_ALLOWANCE) * SEPARATION_SPEED);
	}
	return bias;
}

bool owner_present(const PhysicsBody *p_body) {
	return !p_body->get_owner().is_null();
}

// The way the contact slides, from the two bodies' velocities there: false
// (with the report for a velocity that is not a number) when it does not.
bool sliding_direction(const Vector3 &p_vA, const Vector3 &p_vB, const Vector3 &p_normal, Vector3 &r_t, float &r_s) {
	if (!physics_vector_is_finite(p_vA) || !physics_vector_is_finite(p_vB)) {
		ERR_PRINT("Velocity refused: not a finite number");
		return false;
	}
	Vector3 v = p_vB - p_vA;
	// Takes the part along the normal out of the relative velocity. With v = (3, -2, 0) and normal
	// (0, 1, 0), vt is (3, 0, 0), so r_s becomes 3 and r_t (1, 0, 0).
	Vector3 vt = v - p_normal * v.dot(p_normal);
	r_s = vt.length();
	// Keeps the division below away from a length near zero, and through the negation also from
	// one that is not a number.
	if (!((double)r_s > FRICTION_EPSILON)) {
		return false;
	}
	r_t = vt / r_s;
	return true;
}

// The friction impulse to apply now: the contact's total kept within the
// cone of p_limit, less what it already had.
float clamped_friction(float &r_tangent_impulse, float p_lambda_t, float p_limit) {
	float old_t = r_tangent_impulse;
	float new_t = old_t + p_lambda_t;
	// With 0.5 already applied, -2 asked for and a limit of 1, the total stops at -1 and the
	// caller applies -1.5. The negated test also sends a total that is not a number to the lower
	// bound.
	if (!(new_t >= -p_limit)) {
		new_t = -p_limit;
	}
	if (new_t > p_limit) {
		new_t = p_limit;
	}
	r_tangent_impulse = new_t;
	return new_t - old_t;
}

} // namespace

NarrowPair::NarrowPair() {}

NarrowPair::NarrowPair(PhysicsBody *p_first, PhysicsBody *p_second, VolumeSeparatorManager *p_manager) {
	contacts = contact_storage;
	// A pair refused here keeps A and B null, so attached() is false and its phases return without
	// doing anything.
	if (!p_first || !p_second) {
		ERR_PRINT("A narrow pair needs two bodies");
		return;
	}
	if (p_first->is_pure_collision() && p_second->is_pure_collision()) {
		ERR_PRINT("BUG: Narrow Pair of Pure Collisions!");
	} else if (!p_first->is_pure_collision() && !p_second->is_pure_collision()) {
		// A separator is needed only when both bodies collide by volume; a pure-collision body
		// does its own colliding in collide_pure(). Without a separator the pair still exists, but
		// collide_volumes() answers false.
		IRef<Volume> va = p_first->get_volume();
		IRef<Volume> vb = p_second->get_volume();
		if (p_manager && !va.is_null() && !vb.is_null()) {
			separator = p_manager->find_separator(*va.ptr(), *vb.ptr());
		}
		if (!separator) {
			ERR_PRINT("BUG: No Separator for NarrowPair ");
		}
		convex_separator = dynamic_cast<ConvexSeparator *>(separator) != nullptr;
	}
	// Creation order rather than address, so that a run repeats exactly.
	if (p_first->get_serial() <= p_second->get_serial()) {
		A = p_first;
		B = p_second;
	} else {
		A = p_second;
		B = p_first;
	}
}

NarrowPair::~NarrowPair() {
	collision_callback.clear();
}

void NarrowPair::detach() {
	A = nullptr;
	B = nullptr;
	contact_count = 0;
}

const NarrowPair::ContactData *NarrowPair::get_contact(int p_index) const {
	if (p_index < 0 || p_index >= contact_count) {
		return nullptr;
	}
	return &contacts[p_index];
}

// Gives the direction against gravity, for example (0, 1, 0) for a gravity of (0, -10, 0). When no
// usable gravity is found the result is the zero vector, whose dot product with a finite normal is
// 0, below UP_COSINE, so no contact then counts as floor.
Vector3 NarrowPair::get_up() const {
	// The pair's own world first: a second world may have a different gravity.
	PhysicsWorldSettings *settings = A ? A->get_world_settings() : nullptr;
	if (!settings && B) {
		settings = B->get_world_settings();
	}
	if (!settings && Physics::get_singleton()) {
		settings = Physics::get_singleton()->get_world_settings();
	}
	if (!settings) {
		return Vector3();
	}
	Vector3 g = settings->get_gravity();
	if (!physics_vector_is_finite(g)) {
		return Vector3();
	}
	return -g.get_normalized();
}

// Every call into a body may run a script that cuts the pair off (a delete, or
// a collection that frees a body no script holds any more): A and B are then
// null, so each call is followed by attached() before a body is touched again,
// and the bodies are never kept in locals across a call.
void NarrowPair::process(float) {
	// Reset before any early return, so that a pair that does not collide in this step cannot keep
	// the contacts or friction of the last one.
	friction = 1.0f;
	contact_count = 0;
	if (!attached() || !contacts) {
		return;
	}
	bool collided = false;
	{
		Area area(collide_timer);
		const bool a_pure = A->is_pure_collision();
		// attached() stands before the call on B because the question put to A may already have
		// cut the pair off. If A is pure, B is not asked.
		const bool b_pure = attached() && !a_pure && B->is_pure_collision();
		if (!attached()) {
			collided = false;
		} else if (a_pure || b_pure) {
			collided = collide_pure(a_pure);
		} else {
			collided = collide_volumes();
		}
	}
	if (!collided) {
		return;
	}
	if (!attached()) {
		contact_count = 0;
		return;
	}
	if (!std::isfinite(friction)) {
		ERR_PRINT("Friction refused: not a finite number");
		// Zero lies below FRICTION_EPSILON, so the solver skips the friction part and still
		// applies the normal impulses.
		friction = 0;
	}
	prepare_contacts();
}

bool NarrowPair::collide_pure(bool p_a_pure) {
	PhysicsBody *const &pure = p_a_pure ? A : B;
	PhysicsBody *const &other = p_a_pure ? B : A;
	IRef<Volume> volume = other->get_volume();
	if (!attached() || volume.is_null()) {
		return false;
	}
	const bool frozen = other->is_freezen();
	if (!attached() || frozen) {
		return false;
	}
	Area area(p_a_pure ? collide_volume_timer : collide_volume_inv_timer);
	// The other body's friction goes in as f, and what f holds after the call becomes the friction
	// of the pair. Unlike in collide_volumes(), no product is formed here.
	float f = other->get_friction();
	float b = 0;
	Matrix4 placement = attached() ? other->get_transform() : Matrix4();
	if (attached()) {
		// The contacts come in the pure body's order while it collides (it may run a script).
		ScopedValue<bool> swapped(inverted, !p_a_pure);
		pure->collide_volume(*volume.ptr(), placement, this, f, b);
	}
	friction = f;
	return true;
}

bool NarrowPair::collide_volumes() {
	IRef<Volume> va = A->get_volume();
	IRef<Volume> vb = attached() ? B->get_volume() : IRef<Volume>();
	if (!separator || va.is_null() || vb.is_null() || !attached()) {
		return false;
	}
	Area area(convex_separator ? collide_convex_timer : collide_separator_timer);
	Matrix4 placement_A = A->get_transform();
	Matrix4 placement_B = attached() ? B->get_transform() : Matrix4();
	if (attached()) {
		// The pair hands itself over as the contact handler, so contacts arrive through
		// add_contact() during this call.
		separator->separate(*va.ptr(), placement_A, *vb.ptr(), placement_B, this);
	}
	float friction_A = attached() ? A->get_friction() : 0;
	float friction_B = attached() ? B->get_friction() : 0;
	// Frictions of 0.5 and 0.8 give 0.4. A body lost meanwhile counts as 0; the result is still
	// true, and process() checks attached() again before it prepares contacts.
	friction = friction_A * friction_B;
	return true;
}

void NarrowPair::prepare_contacts() {
	Area area(contacts_timer);
	// Without contacts nothing below reads the bodies.
	if (contact_count == 0) {
		return;
	}
	const Vector3 origin_A = A->get_transform().get_translation();
	const Vector3 origin_B = attached() ? B->get_transform().get_translation() : Vector3();
	if (contact_count == 0 || !attached()) {
		return;
	}
	const BodyMass mass_A = mass_of(A);
	if (!attached()) {
		return;
	}
	const BodyMass mass_B = mass_of(B);
	// detach() and drop_contacts() empty the contacts, so the loop ends once a
	// body has gone or is leaving, also between the two bodies' calls.
	for (int i = 0; i < contact_count && attached(); i++) {
		ContactData &c = contacts[i];
		const Vector3 rA = c.point_A - origin_A, rB = c.point_B - origin_B;
		// Runs from B's point to A's. If A's surface reaches up to height 0.1 and B's down to 0,
		// the normal is (0, 1, 0), pointing from A into B. The solver relies on this sign: a
		// positive impulse pushes B along the normal and A against it.
		c.normal = (c.point_A - c.point_B).get_normalized();
		c.normal_mass_inv = effective_mass_inv(mass_A, mass_B, rA, rB, c.normal);
		const Vector3 normal = c.normal;
		A->notify_contact(*B, rB, normal);
		if (!attached() || i >= contact_count) {
			break;
		}
		// B gets the normal reversed, so that each body is given the direction towards its peer.
		B->notify_contact(*A, rA, -normal);
		if (!attached() || i >= contact_count) {
			break;
		}
		if (owner_present(A) || (attached() && owner_present(B))) {
			if (!attached()) {
				break;
			}
			Area notify_area(notify_timer);
			// The callback that Physics installs only queues a record; the owners hear of it after
			// the solver and the integration of velocities. With no owner on either side there is
			// nobody to tell, so nothing is queued.
			collision_callback.call(A, B, normal);
		}
	}
}

void NarrowPair::add_contact(const VolumeContact &p_contact, bool p_valid) {
	if (!p_valid || !contacts || !A || !B) {
		return;
	}
	if (!physics_vector_is_finite(p_contact.point_A) || !physics_vector_is_finite(p_contact.point_B)) {
		ERR_PRINT("Contact refused: not a finite point");
		return;
	}
	Area area(add_contact_timer);
	Vector3 la = in_frame(A->get_transform(), p_contact.point_A);
	Vector3 lb = attached() ? in_frame(B->get_transform(), p_contact.point_B) : Vector3();
	if (!attached()) {
		return;
	}
	for (int i = 0; i < contact_count; i++) {
		// Both points must lie close to a stored contact's points. Two contacts that share a point
		// on one body but differ on the other are both kept.
		if ((double)(contacts[i].local_A - la).squared_length() < DUPLICATE_DISTANCE_SQUARED &&
				(double)(contacts[i].local_B - lb).squared_length() < DUPLICATE_DISTANCE_SQUARED) {
			return;
		}
	}
	Vector3 midpoint = (p_contact.point_A + p_contact.point_B) * 0.5f;
	int slot = contact_count;
	if (contact_count < MAX_CONTACTS) {
		contact_count++;
	} else {
		// The array is full, so one of nine contacts has to go. The two candidates closest to each
		// other add least to the spread, and the one nearer the centre of the stored contacts is
		// dropped. With midpoints at x = 0 to 7 and a new one at 7.1, the closest two are 7 and
		// 7.1, the centre is 3.5, and the contact at 7 is replaced.
		Vector3 centroid;
		for (int i = 0; i < MAX_CONTACTS; i++) {
			centroid += contacts[i].midpoint;
		}
		centroid = centroid / (float)MAX_CONTACTS;
		// Candidate 0 is the new contact, candidate k + 1 the stored slot k.
		Vector3 candidates[MAX_CONTACTS + 1];
		candidates[0] = midpoint;
		for (int i = 0; i < MAX_CONTACTS; i++) {
			candidates[i + 1] = contacts[i].midpoint;
		}
		float best = 1e20f;
		// Valid starting indices, so that a pair of candidates is still chosen if no distance
		// compares below the starting value.
		int best_i = 0, best_j = 1;
		for (int i = 0; i < MAX_CONTACTS + 1; i++) {
			for (int j = i + 1; j < MAX_CONTACTS + 1; j++) {
				float d = (candidates[i] - candidates[j]).squared_length();
				if (d < best) {
					best = d;
					best_i = i;
					best_j = j;
				}
			}
		}
		float di = (candidates[best_i] - centroid).squared_length();
		float dj = (candidates[best_j] - centroid).squared_length();
		int goes = di < dj ? best_i : best_j;
		// The new contact itself is the one to drop: the stored eight stay as they are.
		if (goes == 0) {
			return;
		}
		slot = goes - 1;
	}
	ContactData &c = contacts[slot];
	// While inverted is set, the collider reports its points in the order B, A. Swapping them
	// keeps point_A on body A, on which the sign of the normal depends.
	c.point_A = inverted ? p_contact.point_B : p_contact.point_A;
	c.point_B = inverted ? p_contact.point_A : p_contact.point_B;
	c.local_A = la;
	c.local_B = lb;
	c.midpoint = midpoint;
	// A length, so it is never negative; which way the bodies overlap shows only in the order of
	// the two points.
	c.depth = (c.point_B - c.point_A).length();
	c.normal = Vector3();
	// A reused slot must not hand the totals of the contact it replaces to the new one. The zero
	// mass keeps the contact without effect until prepare_contacts() fills it in.
	c.normal_impulse = 0;
	c.tangent_impulse = 0;
	c.normal_mass_inv = 0;
}

// Makes a single pass; Physics::process() calls it once per iteration for every touching pair.
// Transforms and masses are read afresh on each call, while the impulse totals stay in the
// contacts.
void NarrowPair::solve() {
	// Most pairs of a busy scene touch nowhere: they have nothing to solve.
	if (contact_count == 0 || !attached() || !A->is_collidable() || !attached() || !B->is_collidable() || !attached()) {
		return;
	}
	bool avoid = A->must_avoid_penetration();
	if (!avoid && attached()) {
		avoid = B->must_avoid_penetration();
	}
	if (!attached()) {
		return;
	}
	Vector3 up = get_up();
	const Vector3 origin_A = A->get_transform().get_translation();
	const Vector3 origin_B = attached() ? B->get_transform().get_translation() : Vector3();
	if (!attached()) {
		return;
	}
	const BodyMass mass_A = mass_of(A);
	if (!attached()) {
		return;
	}
	const BodyMass mass_B = mass_of(B);
	LiveBodies bodies = { A, B, origin_A, origin_B, mass_A, mass_B };
	solve_contacts(bodies, avoid, up);
}

// Appends the contacts in slot order, which take_impulses() relies on: it matches results to
// contacts by index alone. Friction is copied into each contact because solve_copies() walks the
// contacts of many pairs as one list.
int NarrowPair::copy_contacts(std::vector<SolverContact> &r_contacts, int p_slot_A, const Vector3 &p_origin_A, int p_slot_B, const Vector3 &p_origin_B) const {
	for (int i = 0; i < contact_count; i++) {
		const ContactData &c = contacts[i];
		SolverContact copy;
		copy.offset_A = c.point_A - p_origin_A;
		copy.offset_B = c.point_B - p_origin_B;
		copy.normal = c.normal;
		copy.bias = bias_of(c.depth);
		copy.normal_mass_inv = c.normal_mass_inv;
		copy.normal_impulse = c.normal_impulse;
		copy.tangent_impulse = c.tangent_impulse;
		copy.friction = friction;
		copy.a = p_slot_A;
		copy.b = p_slot_B;
		r_contacts.push_back(copy);
	}
	return contact_count;
}

void NarrowPair::take_impulses(const SolverContact *p_contacts, int p_count) {
	for (int i = 0; i < p_count && i < contact_count; i++) {
		contacts[i].normal_impulse = p_contacts[i].normal_impulse;
		contacts[i].tangent_impulse = p_contacts[i].tangent_impulse;
	}
}

// solve_contacts for built-in bodies that never avoid penetration, on copies
// that nothing else reaches: every pair's contacts in list order, pass by pass.
void NarrowPair::solve_copies(SolverBodies &p_copies, int p_iterations) {
	std::vector<SolverContact> &all = p_copies.get_contacts();
	SolverContact *contacts = all.data();
	const size_t count = all.size();
	for (int pass = 0; pass < p_iterations; pass++) {
		for (size_t i = 0; i < count; i++) {
			SolverContact &c = contacts[i];
			// References into the copies, so an impulse applied here is already part of the
			// velocity that the next contact reads. That makes the order of the list affect the
			// result.
			SolverBody &A = p_copies.get(c.a);
			SolverBody &B = p_copies.get(c.b);
			const Vector3 &rA = c.offset_A, &rB = c.offset_B;
			Vector3 vA = A.velocity_at(rA);
			Vector3 vB = B.velocity_at(rB);
			if (!physics_vector_is_finite(vA) || !physics_vector_is_finite(vB)) {
				ERR_PRINT("Velocity refused: not a finite number");
				continue;
			}
			const Vector3 normal = c.normal;
			float lambda = (c.bias - (vB - vA).dot(normal)) * c.normal_mass_inv;
			float old = c.normal_impulse;
			// The running total is clamped, not the single step, so a later pass may take back
			// part of an earlier push but contacts never pull. With old = 2 and lambda = -3 the
			// total becomes 0 and the impulse applied is -2.
			float sum = old + lambda;
			c.normal_impulse = sum >= 0 ? sum : 0;
			lambda = c.normal_impulse - old;
			const float normal_impulse = c.normal_impulse;
			A.apply_impulse(rA, -lambda * normal);
			B.apply_impulse(rB, lambda * normal);

			if (lambda == 0 || std::isnan(lambda) || std::fabs((double)c.friction) < FRICTION_EPSILON) {
				continue;
			}
			// Read again because the normal impulse has just changed both velocities.
			vA = A.velocity_at(rA);
			vB = B.velocity_at(rB);
			Vector3 t;
			float s;
			if (!sliding_direction(vA, vB, normal, t, s)) {
				continue;
			}
			float kt_inv = finite_mass_inv(A.inv_mass, A.inv_inertia, B.inv_mass, B.inv_inertia, rA, rB, t);
			if (kt_inv == 0) {
				continue;
			}
			float lambda_t = -s * kt_inv;
			lambda_t = clamped_friction(c.tangent_impulse, lambda_t, c.friction * normal_impulse);
			A.apply_impulse(rA, -lambda_t * t);
			B.apply_impulse(rB, lambda_t * t);
		}
	}
}

// The pass behind solve(), with the same arithmetic as solve_copies(). Physics uses one or the
// other for a whole step, so a change to the formulas or their order belongs in both. What differs
// here is the test of gone() after calls into the bodies and the handling of p_avoid.
template <class Bodies>
void NarrowPair::solve_contacts(Bodies &p_bodies, bool p_avoid, const Vector3 &p_up) {
	// detach() empties the contacts, so the loop ends once a body has gone.
	for (int i = 0; i < contact_count && !p_bodies.gone(); i++) {
		ContactData &c = contacts[i];
		const Vector3 rA = c.point_A - p_bodies.origin_A, rB = c.point_B - p_bodies.origin_B;
		Vector3 vA = p_bodies.velocity_A(rA);
		if (p_bodies.gone()) {
			break;
		}
		Vector3 vB = p_bodies.velocity_B(rB);
		if (!physics_vector_is_finite(vA) || !physics_vector_is_finite(vB)) {
			ERR_PRINT("Velocity refused: not a finite number");
			continue;
		}
		float bias = bias_of(c.depth);
		if (p_avoid && (double)p_up.dot(c.normal) > UP_COSINE) {
			// A floor contact gets no separating speed here because avoid_penetration() moves the
			// body out by the depth afterwards; with both, the overlap would be corrected twice.
			// The approach speed is still stopped.
			bias = 0;
		}
		const Vector3 normal = c.normal;
		// The impulse that brings the separation speed to bias. With a bias of 0.09, bodies
		// closing at 2 and a mass factor of 0.5, lambda is (0.09 + 2) * 0.5 = 1.045.
		float lambda = (bias - (vB - vA).dot(normal)) * c.normal_mass_inv;
		float old = c.normal_impulse;
		float sum = old + lambda;
		c.normal_impulse = sum >= 0 ? sum : 0;
		lambda = c.normal_impulse - old;
		// The friction limit below follows the whole normal impulse gathered so far, not just the
		// change made by this pass.
		const float normal_impulse = c.normal_impulse;
		if (p_bodies.gone()) {
			break;
		}
		p_bodies.impulse_A(rA, -lambda * normal);
		if (p_bodies.gone()) {
			break;
		}
		p_bodies.impulse_B(rB, lambda * normal);

		// Friction is worked out only in a pass that changed the normal impulse. If a body has
		// gone, the loop condition ends the walk after this continue.
		if (lambda == 0 || std::isnan(lambda) || std::fabs((double)friction) < FRICTION_EPSILON || p_bodies.gone()) {
			continue;
		}
		vA = p_bodies.velocity_A(rA);
		if (p_bodies.gone()) {
			break;
		}
		vB = p_bodies.velocity_B(rB);
		Vector3 t;
		float s;
		if (!sliding_direction(vA, vB, normal, t, s)) {
			continue;
		}
		float kt_inv = p_bodies.mass_inv(rA, rB, t);
		if (kt_inv == 0) {
			continue;
		}
		// The impulse that would stop the sliding altogether. Sliding at 3 with a mass factor of
		// 0.5 asks for -1.5; friction 0.4 on a normal impulse of 2 allows 0.8, so a contact
		// without earlier friction gets -0.8, which slows B along t and drags A along with it.
		float lambda_t = -s * kt_inv;
		lambda_t = clamped_friction(c.tangent_impulse, lambda_t, friction * normal_impulse);
		if (p_bodies.gone()) {
			break;
		}
		p_bodies.impulse_A(rA, -lambda_t * t);
		if (p_bodies.gone()) {
			break;
		}
		p_bodies.impulse_B(rB, lambda_t * t);
	}
}

// Moves one body straight out of the overlap at its lowest floor contact. It runs once, after all
// passes of solve(), and leaves velocities to them.
void NarrowPair::avoid_penetration() {
	// Without contacts there is no floor contact to lift a body off.
	if (contact_count == 0 || !attached() || !A->is_collidable() || !attached() || !B->is_collidable() || !attached()) {
		return;
	}
	bool avoid_A = A->must_avoid_penetration();
	bool avoid_B = attached() && B->must_avoid_penetration();
	if ((!avoid_A && !avoid_B) || !attached()) {
		return;
	}
	Vector3 up = get_up();
	int lowest = -1;
	float lowest_height = 0;
	for (int i = 0; i < contact_count; i++) {
		if (!((double)up.dot(contacts[i].normal) > UP_COSINE)) {
			continue;
		}
		// Of the contacts that count as floor, the one lowest along up decides; at equal heights
		// the earlier slot stays.
		float h = up.dot(contacts[i].midpoint);
		if (lowest < 0 || h < lowest_height) {
			lowest = i;
			lowest_height = h;
		}
	}
	if (lowest < 0) {
		return;
	}
	const ContactData &c = contacts[lowest];
	// The allowance is left in place: a depth of 0.0501 moves the body by 0.05, and a depth within
	// the allowance moves nothing.
	float d = (float)((double)c.depth - PENETRATION_ALLOWANCE);
	if (!(d > 0)) {
		return;
	}
	PhysicsBody *moved;
	Vector3 offset;
	if (avoid_A && avoid_B) {
		float height_A = up.dot(A->get_transform().get_translation());
		if (!attached()) {
			return;
		}
		float height_B = up.dot(B->get_transform().get_translation());
		if (!attached()) {
			return;
		}
		// When both bodies ask for it, only the one whose origin is higher moves, and B moves at
		// equal heights. A goes against the normal and B along it, so either choice pulls the two
		// apart.
		if (height_A > height_B) {
			moved = A;
			offset = -d * c.normal;
		} else {
			moved = B;
			offset = d * c.normal;
		}
	} else if (avoid_A) {
		moved = A;
		offset = -d * c.normal;
	} else {
		moved = B;
		offset = d * c.normal;
	}
	// moved is a plain pointer that detach() does not clear, so attached() has to be checked after
	// each call before moved is used again.
	Matrix4 m = moved->get_transform();
	if (!attached()) {
		return;
	}
	m.set_translation(m.get_translation() + offset);
	moved->set_transform(m);
	if (!attached()) {
		return;
	}
	IRef<IAPI> owner = moved->get_owner();
	if (!owner.is_null()) {
		// The owner hears of the move once the new transform is set. The call may run a script
		// that cuts the pair off, so it comes last and neither body is touched after it.
		owner->call("avoid_penetration_notify", List<Variant>());
	}
}
