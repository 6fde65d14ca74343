// SolverBodies: which bodies the solver may copy, the copies' impulses, and storing the velocities back.
#include "physics/solver_bodies.h"
#include "physics/narrow_pair.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"

#include <cmath>
#include <typeinfo>

namespace {

enum BodyKind {
	KIND_OTHER,
	KIND_RIGID,
	KIND_STATIC,
};

#if defined(__GNUC__) && !defined(__clang__)
// G++ answers which function a virtual call on the body would reach; the body
// is copied only where every operation the passes use is the built-in one.
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#define SOLVER_REACHES(m_body, m_name, m_class) \
	((const void *)(const_cast<PhysicsBody *>(m_body)->*(&PhysicsBody::m_name)) == (const void *)(&m_class::m_name))

template <class Body>
bool answers_as(const PhysicsBody *p_body) {
	return SOLVER_REACHES(p_body, get_transform, Body) && SOLVER_REACHES(p_body, get_inv_mass, Body) &&
			SOLVER_REACHES(p_body, get_inv_inertia_tensor, Body) && SOLVER_REACHES(p_body, get_linear_velocity, Body) &&
			SOLVER_REACHES(p_body, get_angular_velocity, Body) && SOLVER_REACHES(p_body, apply_impulse, Body) &&
			SOLVER_REACHES(p_body, get_velocity_at_point, PhysicsBody) && SOLVER_REACHES(p_body, must_avoid_penetration, PhysicsBody);
}

BodyKind kind_of(const PhysicsBody *p_body) {
	if (answers_as<RigidBody>(p_body) && SOLVER_REACHES(p_body, is_collidable, PhysicsBody)) {
		return KIND_RIGID;
	}
	if (answers_as<StaticBody>(p_body) && SOLVER_REACHES(p_body, is_collidable, StaticBody)) {
		return KIND_STATIC;
	}
	return KIND_OTHER;
}
#undef SOLVER_REACHES
#else
// Elsewhere only the built-in classes themselves are known to answer as built.
BodyKind kind_of(const PhysicsBody *p_body) {
	const std::type_info &type = typeid(*p_body);
	if (type == typeid(RigidBody)) {
		return KIND_RIGID;
	}
	return type == typeid(StaticBody) ? KIND_STATIC : KIND_OTHER;
}
#endif

} // namespace

void SolverBody::apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) {
	if (!rigid || inv_mass == 0) {
		return;
	}
	if (!physics_vector_is_finite(p_offset) || !physics_vector_is_finite(p_impulse)) {
		// The body's own refusal reports it and changes nothing.
		rigid->RigidBody::apply_impulse(p_offset, p_impulse);
		return;
	}
	linear_velocity += p_impulse * inv_mass;
	Vector3 torque = Vector3::cross(p_offset, p_impulse);
	angular_velocity += inv_inertia.transform(torque);
}

namespace {

// The state the passes work on, read through the built-in class's own
// operations (kind_of has found that the body answers with them).
template <class B>
void read_state(SolverBody &r_copy, B *p_body) {
	r_copy.linear_velocity = p_body->B::get_linear_velocity();
	r_copy.angular_velocity = p_body->B::get_angular_velocity();
	r_copy.origin = p_body->B::get_transform().get_translation();
	r_copy.inv_mass = p_body->B::get_inv_mass();
	r_copy.inv_inertia = p_body->B::get_inv_inertia_tensor();
	r_copy.collidable = p_body->B::is_collidable();
}

} // namespace

int SolverBodies::slot_of(PhysicsBody *p_body) {
	int slot = p_body->solver_slot;
	if (slot >= 0 && slot < (int)bodies.size() && bodies[slot].body == p_body) {
		return slot;
	}
	BodyKind kind = kind_of(p_body);
	if (kind == KIND_OTHER) {
		return -1;
	}
	SolverBody copy;
	copy.body = p_body;
	if (kind == KIND_RIGID) {
		RigidBody *rigid = static_cast<RigidBody *>(p_body);
		copy.rigid = rigid;
		read_state(copy, rigid);
	} else {
		read_state(copy, static_cast<StaticBody *>(p_body));
	}
	// The passes would report a mass that is not finite at every contact: the bodies' own path does.
	if (!std::isfinite(copy.inv_mass) || !physics_matrix_is_finite(copy.inv_inertia)) {
		return -1;
	}
	slot = (int)bodies.size();
	bodies.push_back(copy);
	p_body->solver_slot = slot;
	return slot;
}

bool SolverBodies::gather(const std::vector<NarrowPair *> &p_pairs) {
	bodies.clear();
	pairs.clear();
	contacts.clear();
	for (NarrowPair *pair : p_pairs) {
		PhysicsBody *A = pair->get_A();
		PhysicsBody *B = pair->get_B();
		// A pair cut off since it found its contacts has nothing to solve.
		if (!A || !B || pair->get_contact_count() == 0) {
			continue;
		}
		int a = slot_of(A);
		int b = a < 0 ? -1 : slot_of(B);
		if (b < 0) {
			bodies.clear();
			pairs.clear();
			contacts.clear();
			return false;
		}
		Pair entry = { pair, (int)contacts.size(), 0 };
		entry.count = pair->copy_contacts(contacts, a, bodies[a].origin, b, bodies[b].origin);
		pairs.push_back(entry);
	}
	return true;
}

void SolverBodies::store() {
	for (const SolverBody &copy : bodies) {
		if (copy.rigid) {
			copy.rigid->linear_velocity = copy.linear_velocity;
			copy.rigid->angular_velocity = copy.angular_velocity;
		}
	}
	for (const Pair &entry : pairs) {
		entry.pair->take_impulses(&contacts[entry.first], entry.count);
	}
	bodies.clear();
	pairs.clear();
	contacts.clear();
}
