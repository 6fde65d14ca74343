// RigidBody: mass and inertia rules, impulses and the body's own integration steps.
#include "physics/rigid_body.h"
#include "physics/physics.h"
#include <cmath>

namespace {
// 1/x computed in double precision and narrowed, 0 where x is 0.
float inverse_or_zero(float p_x) {
	// An axis without inertia gets 0, which keeps infinity out of the tensor and means that
	// impulses do not turn the body about it.
	return p_x == 0 ? 0.0f : (float)(1.0 / (double)p_x);
}
} // namespace

RigidBody::RigidBody(IRef<Volume> p_volume, float p_mass) :
		volume(p_volume) {
	if (volume.is_null()) {
		ERR_PRINT("A rigid body needs a volume");
	}
	if (!std::isfinite(p_mass)) {
		ERR_PRINT("Mass refused: not a finite number");
		// Immovable, as the mass rules make a negative mass, with moments the volume can give.
		p_mass = -1;
	}
	// Needs the volume member already set, because the moments are asked of it.
	apply_mass(p_mass);
}

RigidBody::~RigidBody() {}

void RigidBody::apply_mass(float p_mass) {
	PhysicsMass rules = physics_mass_rules(p_mass);
	mass = rules.mass;
	inv_mass = rules.inv_mass;
	// Without a volume the moments are zero, so the inverse is zero too and impulses change only
	// the linear velocity.
	Vector3 inertia = volume.is_null() ? Vector3() : volume->get_local_inertia(rules.inertia_mass);
	inv_inertia = Vector3(inverse_or_zero(inertia.x), inverse_or_zero(inertia.y), inverse_or_zero(inertia.z));
	recreate_inertia_tensor();
}

void RigidBody::set_mass(float p_mass) {
	ERR_FAIL_COND(!std::isfinite(p_mass));
	apply_mass(p_mass);
}

// Turns the local diagonal into world axes as rotation, diagonal, transposed rotation. After a
// quarter turn about z, a diagonal of (1, 2, 3) becomes (2, 1, 3). The transpose stands in for the
// inverse, which holds only while the transform has no scale or shear.
void RigidBody::recreate_inertia_tensor() {
	Matrix4 r = transform;
	r.clear_translation();
	Matrix4 d;
	d.load_scale(inv_inertia.x, inv_inertia.y, inv_inertia.z);
	Matrix4 rt = r;
	rt.transpose();
	inv_inertia_tensor = r * d * rt;
}

void RigidBody::set_owner(IRef<IAPI> p_owner) {
	owner = p_owner;
}

float RigidBody::get_friction() const {
	return friction;
}

float RigidBody::get_bounce() const {
	return bounce;
}

float RigidBody::get_mass() const {
	return mass;
}

float RigidBody::get_inv_mass() const {
	return inv_mass;
}

Matrix4 RigidBody::get_inv_inertia_tensor() const {
	return inv_inertia_tensor;
}

uint32_t RigidBody::get_flags() const {
	return FLAG_DYNAMIC;
}

Matrix4 RigidBody::get_transform() const {
	return transform;
}

void RigidBody::set_transform(const Matrix4 &p_transform) {
	transform = p_transform;
}

IRef<Volume> RigidBody::get_volume() const {
	return volume;
}

Rect3 RigidBody::get_aabb() const {
	ERR_FAIL_COND_V(volume.is_null(), Rect3());
	return volume->compute_AABB(transform);
}

Vector3 RigidBody::get_linear_velocity() const {
	return linear_velocity;
}

Vector3 RigidBody::get_angular_velocity() const {
	return angular_velocity;
}

void RigidBody::set_linear_velocity(const Vector3 &p_velocity) {
	ERR_FAIL_COND(!physics_vector_is_finite(p_velocity));
	linear_velocity = p_velocity;
}

void RigidBody::set_angular_velocity(const Vector3 &p_velocity) {
	ERR_FAIL_COND(!physics_vector_is_finite(p_velocity));
	angular_velocity = p_velocity;
}

void RigidBody::apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) {
	// Tested before the finite check, so an immovable body ignores even a bad impulse without a
	// report. It also keeps such a body from turning, whatever its tensor holds.
	if (inv_mass == 0) {
		return;
	}
	ERR_FAIL_COND(!physics_vector_is_finite(p_offset) || !physics_vector_is_finite(p_impulse));
	linear_velocity += p_impulse * inv_mass;
	// The offset runs from the body's origin in world axes: an impulse (4, 0, 0) at (0, 1, 0)
	// gives the torque (0, 0, -4).
	Vector3 torque = Vector3::cross(p_offset, p_impulse);
	angular_velocity += inv_inertia_tensor.transform(torque);
}

bool RigidBody::is_pure_collision() const {
	return false;
}

void RigidBody::collide_volume(const Volume &, const Matrix4 &, VolumeContactHandler *, float &, float &) {}

IRef<IAPI> RigidBody::get_owner() const {
	// The body holds its owner weakly and so does not keep it alive; a strong reference is made
	// for the caller at each call.
	return IRef<IAPI>(owner.ptr());
}

void RigidBody::integrate_forces(float p_dt) {
	if (affected_by_gravity) {
		PhysicsWorldSettings *settings = get_world_settings();
		Vector3 g = settings ? settings->get_gravity() : Vector3();
		// Mass and inverse cancel for a movable body, and the zero inverse leaves an immovable one
		// without gravity. With mass 2, a step of 0.1 and gravity -9.8, y changes by -9.8 * 2 *
		// 0.05 = -0.98.
		linear_velocity += g * mass * (p_dt * inv_mass);
	}
	// Runs after gravity, so this step's gain is damped too. A damp of 0.1 over 0.5 s keeps 0.95
	// of the velocity; the floor at 0 stops a long step from reversing the motion.
	float linear_factor = 1 - p_dt * linear_damp;
	linear_velocity *= linear_factor > 0 ? linear_factor : 0;
	float angular_factor = 1 - p_dt * angular_damp;
	angular_velocity *= angular_factor > 0 ? angular_factor : 0;
}

void RigidBody::integrate_velocities(float p_dt) {
	Vector3 p = transform.get_translation();
	Matrix4 step;
	step.rotate(angular_velocity.get_normalized(), angular_velocity.length() * p_dt);
	Matrix4 rotation = transform;
	rotation.clear_translation();
	// The step's turn goes on the left, about world axes, and the translation is left out so that
	// the body spins around its own origin instead of the world's.
	transform = step * rotation;
	transform.set_translation(p + linear_velocity * p_dt);
	recreate_inertia_tensor();
	// Emitted last, so that listeners find the new transform and a tensor that matches it.
	transform_changed.call();
}

bool RigidBody::can_freeze() const {
	return true;
}
