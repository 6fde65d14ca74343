// StaticBody: requested moves, the velocities they imply during their step, and teleports.
#include "physics/static_body.h"

#include "physics/immovable_body.h"
#include "types/math/math_funcs.h"

// Carries out placement requests in two stages. A requested transform waits as pending while the
// velocity getters report the motion it implies, so contacts can react to the body as moving.
// integrate_changes must record the step's length before integrate_velocities makes the pending
// transform current, zeroes the velocities and signals the change. Teleporting skips the waiting
// stage. Mass, impulse and freezing answers come from the immovable_body helpers.
StaticBody::StaticBody(IRef<Volume> p_volume) :
		volume(p_volume) {
	if (volume.is_null()) {
		ERR_PRINT("A static body needs a volume");
	}
}

StaticBody::~StaticBody() {}

void StaticBody::teleport(const Matrix4 &p_transform) {
	current_transform = p_transform;
	// With the flag left set, the getters would derive velocities again from the dropped request.
	move_pending = false;
	linear_velocity = Vector3();
	angular_velocity = Vector3();
	transform_changed.call();
}

void StaticBody::set_owner(IRef<IAPI> p_owner) {
	owner = p_owner;
}

void StaticBody::compute_change() const {
	// Without a step length there is nothing to divide by; the stored velocities stay as they are.
	if (last_step == 0) {
		return;
	}
	// A move of 2 units with a last step of 0.5 gives a speed of 4.
	linear_velocity = (pending_transform.get_translation() - current_transform.get_translation()) / last_step;
	Matrix4 from = current_transform;
	from.clear_translation();
	Matrix4 to = pending_transform;
	to.clear_translation();
	Vector3 sum;
	for (int axis = 0; axis < 3; axis++) {
		Vector3 e;
		e.set(axis, 1);
		Vector3 a = e;
		from.transform(a);
		Vector3 b = e;
		to.transform(b);
		sum += compute_angular_velocity(a, b, last_step);
	}
	angular_velocity = sum;
}

Vector3 StaticBody::compute_angular_velocity(const Vector3 &p_from, const Vector3 &p_to, float p_dt) {
	Vector3 a = p_from.get_normalized();
	Vector3 b = p_to.get_normalized();
	float d = a.dot(b);
	// Near-parallel directions have a cross product too short to give a reliable axis. Turns below
	// about 0.26 degrees therefore also count as zero.
	if (Math::absf(d) > 0.99999f) {
		return Vector3();
	}
	Vector3 n = Vector3::cross(a, b).get_normalized();
	Vector3 u = Vector3::cross(n, a).get_normalized();
	// u is perpendicular to a in the plane of the turn, so the two arguments are the sine and
	// cosine. From x to y in 0.5: atan2(1, 0) is pi/2, giving pi about z.
	float theta = (float)Math::atan2(b.dot(u), d);
	return n * theta / p_dt;
}

float StaticBody::get_friction() const {
	return friction;
}

float StaticBody::get_bounce() const {
	return bounce;
}

float StaticBody::get_mass() const {
	return immovable_body::mass();
}

float StaticBody::get_inv_mass() const {
	return immovable_body::inv_mass();
}

Matrix4 StaticBody::get_inv_inertia_tensor() const {
	Matrix4 zero;
	zero.load_zero();
	return zero;
}

uint32_t StaticBody::get_flags() const {
	return (collidable ? FLAG_STATIC : FLAG_INFLUENCE) | extra_flags;
}

Matrix4 StaticBody::get_transform() const {
	return current_transform;
}

void StaticBody::set_transform(const Matrix4 &p_transform) {
	// A second request before the step replaces the first.
	pending_transform = p_transform;
	move_pending = true;
}

IRef<Volume> StaticBody::get_volume() const {
	return volume;
}

Rect3 StaticBody::get_aabb() const {
	ERR_FAIL_COND_V(volume.is_null(), Rect3());
	return volume->compute_AABB(current_transform);
}

Vector3 StaticBody::get_linear_velocity() const {
	if (move_pending) {
		compute_change();
	}
	return linear_velocity;
}

Vector3 StaticBody::get_angular_velocity() const {
	if (move_pending) {
		compute_change();
	}
	return angular_velocity;
}

void StaticBody::set_linear_velocity(const Vector3 &p_velocity) {
	immovable_body::take_velocity(p_velocity);
}

void StaticBody::set_angular_velocity(const Vector3 &p_velocity) {
	immovable_body::take_velocity(p_velocity);
}

void StaticBody::apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) {
	immovable_body::take_impulse(p_offset, p_impulse);
}

bool StaticBody::is_collidable() const {
	return collidable;
}

bool StaticBody::can_process() const {
	return move_pending;
}

bool StaticBody::is_pure_collision() const {
	return false;
}

void StaticBody::collide_volume(const Volume &, const Matrix4 &, VolumeContactHandler *, float &, float &) {}

IRef<IAPI> StaticBody::get_owner() const {
	return IRef<IAPI>(owner.ptr());
}

void StaticBody::integrate_changes(float p_dt) {
	// Kept even with no move pending, so a request made between steps can already report
	// velocities.
	last_step = p_dt;
	if (move_pending) {
		compute_change();
	}
}

void StaticBody::integrate_forces(float p_dt) {
	immovable_body::integrate_forces(p_dt);
}

void StaticBody::integrate_velocities(float) {
	if (!move_pending) {
		return;
	}
	current_transform = pending_transform;
	// Cleared before the signal, so a move requested by a listener stays pending for the next
	// step.
	move_pending = false;
	linear_velocity = Vector3();
	angular_velocity = Vector3();
	transform_changed.call();
}

bool StaticBody::can_freeze() const {
	return immovable_body::can_freeze();
}
