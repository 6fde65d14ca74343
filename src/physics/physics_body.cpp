// PhysicsBody: the defaults of the body interface and the freezing of resting bodies.
#include "physics/physics_body.h"
#include "physics/physics.h"
#include "types/math/math_funcs.h"
#include <cmath>

namespace {
// The first body gets 1, so no body ever carries the serial 0.
uint64_t next_body_serial = 1;
}

bool physics_vector_is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

bool physics_matrix_is_finite(const Matrix4 &p_m) {
	for (int i = 0; i < 16; i++) {
		if (!std::isfinite(p_m.elements[i])) {
			return false;
		}
	}
	return true;
}

// Exactly 10000000 stays movable, since its inverse equals the limit and is not below it; the next
// float above it gets an inverse of 0. A NaN fails both tests and reaches the last branch, so
// callers screen it out first.
PhysicsMass physics_mass_rules(float p_requested) {
	PhysicsMass m;
	m.inertia_mass = p_requested;
	if (p_requested < 0) {
		m.mass = 10000000.0f;
		m.inv_mass = 0;
	} else if (p_requested == 0) {
		m.mass = 0.000001f;
		m.inv_mass = 1000000.0f;
		m.inertia_mass = m.mass;
	} else {
		m.mass = p_requested;
		// Compared in double precision: every mass above 10000000 is immovable.
		double inv = 1.0 / (double)p_requested;
		m.inv_mass = inv < 0.0000001 ? 0.0f : (float)inv;
	}
	return m;
}

PhysicsBody::PhysicsBody() :
		serial(next_body_serial++) {}

// The derived part is already destroyed here, so the world may use the pointer and PhysicsBody's
// own fields but not the pure virtual methods.
PhysicsBody::~PhysicsBody() {
	if (_ps) {
		_ps->body_destroyed(this);
	}
}

Vector3 PhysicsBody::get_velocity_at_point(const Vector3 &p_offset) const {
	return get_linear_velocity() + Vector3::cross(get_angular_velocity(), p_offset);
}

void PhysicsBody::reset_velocity() {
	set_linear_velocity(Vector3());
	set_angular_velocity(Vector3());
}

void PhysicsBody::notify_contact(const PhysicsBody &, const Vector3 &, const Vector3 &) {
	// Not forced: resetting the idle time at each contact would keep a body resting on another
	// from ever freezing.
	unfreeze(false);
}

bool PhysicsBody::is_collidable() const {
	return true;
}

bool PhysicsBody::can_process() const {
	return true;
}

bool PhysicsBody::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	ERR_FAIL_COND_V(is_pure_collision(), false);
	IRef<Volume> v = get_volume();
	ERR_FAIL_COND_V(v.is_null(), false);
	// The volume may write its outputs before deciding; a miss leaves the caller's alone.
	Vector3 point, normal;
	if (!v->intersect_segment(get_transform(), p_from, p_to, point, normal)) {
		return false;
	}
	r_point = point;
	r_normal = normal;
	return true;
}

IRef<IAPI> PhysicsBody::get_owner() const {
	return IRef<IAPI>();
}

bool PhysicsBody::needs_collision_notify_even_if_peer_is_null() const {
	return false;
}

bool PhysicsBody::must_avoid_penetration() const {
	return false;
}

void PhysicsBody::integrate_changes(float) {}

bool PhysicsBody::is_freezen() const {
	return freeze_time > 0;
}

void PhysicsBody::freeze() {
	if (is_freezen() || !can_freeze()) {
		return;
	}
	// The random length of 2 to 3 seconds lets bodies that came to rest together wake at different
	// steps.
	freeze_time = (float)Math::random(2.0, 3.0);
	idle_time = 0;
}

void PhysicsBody::unfreeze(bool p_force) {
	if (p_force || is_freezen()) {
		freeze_time = 0;
		idle_time = 0;
	}
}

void PhysicsBody::try_to_freeze() {
	if (!is_freezen() && idle_time > 0.2f) {
		freeze();
	}
}

// With steps of 0.125 s a still body has 0.125 idle after one step and 0.25 after the second,
// which passes 0.2 and freezes it. After waking it must gather that time again from 0.
void PhysicsBody::update_freeze(float p_dt) {
	if (is_freezen()) {
		freeze_time = freeze_time - p_dt;
		if (freeze_time < 0) {
			freeze_time = 0;
		}
		return;
	}
	idle_time += p_dt;
	// Squared lengths against 0.01 mean speeds of 0.1, linear or angular.
	if (get_linear_velocity().squared_length() > 0.01f || get_angular_velocity().squared_length() > 0.01f) {
		idle_time = 0;
	}
	try_to_freeze();
}

PhysicsWorldSettings *PhysicsBody::get_world_settings() const {
	return _ps ? _ps->get_world_settings() : nullptr;
}
