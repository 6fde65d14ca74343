// SolverBodies: copies of the built-in bodies' velocities, masses and origins that the solver's passes work on, written back once after them.
#ifndef SOLVER_BODIES_H
#define SOLVER_BODIES_H
#include "types/math/matrix4.h"
#include "types/math/vector3.h"

#include <vector>

class NarrowPair;
class PhysicsBody;
class RigidBody;

// One body as the solver's passes see it. The arithmetic is the body's own
// (PhysicsBody::get_velocity_at_point, RigidBody::apply_impulse), so that
// the copies end with the bits the bodies would have.
struct SolverBody {
	PhysicsBody *body = nullptr;
	// Null for a static body, which drops every impulse.
	RigidBody *rigid = nullptr;
	Vector3 linear_velocity;
	Vector3 angular_velocity;
	Vector3 origin;
	float inv_mass = 0;
	Matrix4 inv_inertia;
	bool collidable = true;

	Vector3 velocity_at(const Vector3 &p_offset) const { return linear_velocity + Vector3::cross(angular_velocity, p_offset); }
	void apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse);
};

// One contact as the copied passes see it, in one cache line: the offsets from
// the origins and the bias (the same every pass), and the accumulated impulses,
// given back to the pair after the passes.
struct SolverContact {
	Vector3 offset_A;
	Vector3 offset_B;
	Vector3 normal;
	float bias;
	float normal_mass_inv;
	float normal_impulse;
	float tangent_impulse;
	float friction;
	int a;
	int b;
};

// The solver's passes call the bodies' operations several times per contact.
// Where every pair to solve joins two bodies whose operations are the built-in
// rigid or static body's own (no script or subclass answers them), nothing else
// runs during the passes: they may work on copies and store the velocities once.
class SolverBodies {
public:
	struct Pair {
		NarrowPair *pair;
		// Its contacts' run among the copied contacts.
		int first;
		int count;
	};

private:
	std::vector<SolverBody> bodies;
	std::vector<Pair> pairs;
	std::vector<SolverContact> contacts;

	// The body's slot, made on its first pair of the step; -1 where it cannot be copied.
	int slot_of(PhysicsBody *p_body);

public:
	// False, with nothing kept, where some pair's body answers the solver's operations itself.
	bool gather(const std::vector<NarrowPair *> &p_pairs);
	const std::vector<Pair> &get_pairs() const { return pairs; }
	std::vector<SolverContact> &get_contacts() { return contacts; }
	SolverBody &get(int p_slot) { return bodies[p_slot]; }
	// Gives each rigid body its velocities and each pair its impulses, and forgets the copies.
	void store();
};

#endif
