// NarrowPair: the contacts of two bodies whose boxes overlap, gathered each step, and the impulse solver that acts on them.
#ifndef NARROW_PAIR_H
#define NARROW_PAIR_H
#include "collision/volume.h"
#include "types/math/vector3.h"
#include "types/signals/method.h"

#include <vector>

class PhysicsBody;
struct SolverBody;
struct SolverContact;
class SolverBodies;
class VolumeSeparator;
class VolumeSeparatorManager;

class NarrowPair : public VolumeContactHandler {
public:
	enum {
		MAX_CONTACTS = 8,
	};

	struct ContactData {
		Vector3 point_A;
		Vector3 point_B;
		Vector3 local_A;
		Vector3 local_B;
		Vector3 midpoint;
		float depth = 0;
		Vector3 normal;
		float normal_impulse = 0;
		float tangent_impulse = 0;
		float normal_mass_inv = 0;
	};

private:
	// What every step reads of every pair comes first, in one cache line; the contacts follow.
	int contact_count = 0;
	float friction = 1.0f;
	// Points into the pair's own storage once the pair has bodies; null for a pair made without them.
	ContactData *contacts = nullptr;
	PhysicsBody *A = nullptr;
	PhysicsBody *B = nullptr;
	VolumeSeparator *separator = nullptr;
	// The separator's work is timed in the ConvexSeparator area: known with the separator.
	bool convex_separator = false;
	bool inverted = false;
	ContactData contact_storage[MAX_CONTACTS];
	Method3<PhysicsBody *, PhysicsBody *, const Vector3 &> collision_callback;

	Vector3 get_up() const;
	// The two ways of gathering contacts, a pure-collision body against the
	// other's volume or a separator over both volumes: false where nothing
	// was collided (no volume, a frozen body, no separator, a body gone).
	bool collide_pure(bool p_a_pure);
	bool collide_volumes();
	void prepare_contacts();
	// One pass over the contacts; Bodies reaches the two bodies (their own operations, or copies).
	template <class Bodies>
	void solve_contacts(Bodies &p_bodies, bool p_avoid, const Vector3 &p_up);
	// False once the pair was cut off from its bodies: the bodies' operations may run
	// scripts that remove one, so every phase asks again after calling them.
	bool attached() const { return A && B; }

public:
	PhysicsBody *get_A() const { return A; }
	PhysicsBody *get_B() const { return B; }
	int get_contact_count() const { return contact_count; }
	// Null past the count.
	const ContactData *get_contact(int p_index) const;
	float get_friction() const { return friction; }
	void set_collision_callback(const Method3<PhysicsBody *, PhysicsBody *, const Vector3 &> &p_callback) { collision_callback = p_callback; }
	// Forgets both bodies and every contact: a pair whose body went away stays inert until it is freed.
	void detach();
	// Forgets the step's contacts and keeps the bodies: a body that leaves the
	// world during a step takes part in no further contact of it.
	void drop_contacts() { contact_count = 0; }

	void process(float p_dt);
	void add_contact(const VolumeContact &p_contact, bool p_valid) override;
	void solve();
	// The contacts for the copied passes (see SolverBodies), with the slots and origins of the two bodies' copies; answers how many.
	int copy_contacts(std::vector<SolverContact> &r_contacts, int p_slot_A, const Vector3 &p_origin_A, int p_slot_B, const Vector3 &p_origin_B) const;
	void take_impulses(const SolverContact *p_contacts, int p_count);
	// The passes of solve over every copied pair, in the same order and with the same arithmetic.
	static void solve_copies(SolverBodies &p_copies, int p_iterations);
	void avoid_penetration();

	NarrowPair();
	NarrowPair(PhysicsBody *p_first, PhysicsBody *p_second, VolumeSeparatorManager *p_manager);
	~NarrowPair() override;
	NarrowPair(const NarrowPair &) = delete;
	NarrowPair &operator=(const NarrowPair &) = delete;
};

#endif
