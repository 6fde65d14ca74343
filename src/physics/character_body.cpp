// CharacterBody: floor detection, the walking and turning of integrate_forces, the move and jump handling of integrate_velocities, and hover flight.
#include "physics/character_body.h"
#include "physics/physics.h"
#include "types/math/math_funcs.h"
#include <cmath>

namespace {
// A walk reversed by more than this on the floor is braked instead of swung about.
const double REVERSE_ANGLE = 2.5132741228718345;
// The character's top speed in any direction, and its square.
const float TOP_SPEED = 34.0f;
const float TOP_SPEED_SQUARED = 1156.0f;
} // namespace

// Facing and target both start along -Z, so a new character has no turn to make. A null volume is
// only reported and construction goes on. A mass that is not finite is replaced by -1 before it
// goes through the same mass rules as any other.
CharacterBody::CharacterBody(IRef<Volume> p_volume, float p_mass) :
		target_dir(0, 0, -1),
		facing_vector(0, 0, -1),
		volume(p_volume) {
	if (volume.is_null()) {
		ERR_PRINT("A character body needs a volume");
	}
	if (!std::isfinite(p_mass)) {
		ERR_PRINT("Mass refused: not a finite number");
		p_mass = -1;
	}
	apply_mass(p_mass);
}

CharacterBody::~CharacterBody() {}

// Mass and inverse mass are taken from one result, so the two always change together.
void CharacterBody::apply_mass(float p_mass) {
	PhysicsMass rules = physics_mass_rules(p_mass);
	mass = rules.mass;
	inv_mass = rules.inv_mass;
}

void CharacterBody::set_mass(float p_mass) {
	ERR_FAIL_COND(!std::isfinite(p_mass));
	apply_mass(p_mass);
}

void CharacterBody::set_walk_max_velocity(float p_velocity) {
	ERR_FAIL_COND(!std::isfinite(p_velocity));
	max_walk_velocity = p_velocity;
}

void CharacterBody::set_walk_accel(float p_accel) {
	ERR_FAIL_COND(!std::isfinite(p_accel));
	walk_accel = p_accel;
}

void CharacterBody::set_walk_damp(float p_damp) {
	ERR_FAIL_COND(!std::isfinite(p_damp));
	walk_damp = p_damp;
}

void CharacterBody::set_turn_speed(float p_speed) {
	ERR_FAIL_COND(!std::isfinite(p_speed));
	turn_speed = p_speed;
}

void CharacterBody::set_jump_accel_dump(float p_factor) {
	ERR_FAIL_COND(!std::isfinite(p_factor));
	jump_accel_dump = p_factor;
}

void CharacterBody::set_jump_impulse(float p_impulse) {
	ERR_FAIL_COND(!std::isfinite(p_impulse));
	jump_impulse = p_impulse;
}

void CharacterBody::set_jump_damp(float p_damp) {
	ERR_FAIL_COND(!std::isfinite(p_damp));
	jump_damp = p_damp;
}

void CharacterBody::set_target_dir(const Vector3 &p_dir) {
	ERR_FAIL_COND(!physics_vector_is_finite(p_dir));
	target_dir = p_dir;
}

void CharacterBody::set_gravity_factor(float p_factor) {
	ERR_FAIL_COND(!std::isfinite(p_factor));
	gravity_factor = p_factor;
}

void CharacterBody::set_owner(IRef<IAPI> p_owner) {
	owner = p_owner;
}

// Outside a world the character's own Y axis stands in, so callers that need only an up direction
// still get one.
Vector3 CharacterBody::get_gravity() const {
	PhysicsWorldSettings *settings = get_world_settings();
	if (settings) {
		return settings->get_gravity();
	}
	return -transform.get_y();
}

bool CharacterBody::is_on_floor() const {
	return !rising && floor_time < floor_timeout;
}

bool CharacterBody::is_going_up() const {
	PhysicsWorldSettings *settings = get_world_settings();
	if (!settings) {
		return false;
	}
	return settings->get_gravity().dot(get_linear_velocity()) < 0;
}

void CharacterBody::look_along(const Vector3 &p_facing, const Vector3 &p_up) {
	Vector3 z = p_facing.get_normalized();
	// A zero facing, no gravity, or a facing along gravity gives no frame: keep the
	// orientation rather than collapse the axes to zero.
	if (z.is_zero() || Vector3::cross(p_up, z).is_almost_zero()) {
		transform.set_translation(position);
		return;
	}
	transform.set_lookat(position, position - p_facing, p_up);
}

// Pressing starts a jump only from the floor. Releasing in mid-jump clears the request but leaves
// rising set, which is what lets process_jump cut the climb short. A press in the air is dropped,
// not remembered.
void CharacterBody::set_jump(bool p_jump) {
	if (hover) {
		jump = p_jump;
		return;
	}
	if (p_jump == jump || !get_world()) {
		return;
	}
	if (jump || rising || floor_time >= floor_timeout) {
		jump = false;
		return;
	}
	Vector3 u = -down;
	// Replaces the upward part of the velocity and leaves the sideways part alone. With the floor
	// rising at 2, an impulse of 10, an inverse mass of 0.5 and an upward speed of -1, it adds 2 +
	// 5 + 1 = 8, so the character leaves at 7.
	linear_velocity += u * (u.dot(floor_point_velocity) + jump_impulse * inv_mass - u.dot(linear_velocity));
	rising = true;
	jump = true;
}

void CharacterBody::set_facing_vector(const Vector3 &p_facing) {
	ERR_FAIL_COND(!physics_vector_is_finite(p_facing));
	facing_vector = p_facing;
	// look_along places the body at position, so that is first brought level with the transform.
	position = transform.get_translation();
	look_along(p_facing, -get_gravity().get_normalized());
}

void CharacterBody::spin(float p_angle) {
	ERR_FAIL_COND(!std::isfinite(p_angle));
	// Before the first step has measured gravity, its direction is the character's own,
	// so a spin never folds the target direction to nothing.
	Vector3 axis = down.is_zero() ? get_gravity().get_normalized() : down;
	if (axis.is_zero()) {
		return;
	}
	target_dir.rotate(axis, p_angle);
}

// Uses up the contact flag that notify_contact raised since the last step. With the 0.1 timeout
// and steps of 0.016, the floor still counts for six steps without contact (0.096) and is lost on
// the seventh (0.112).
void CharacterBody::process_floor(float p_dt) {
	if (floor_contact) {
		floor_time = 0;
		floor_contact = false;
	} else {
		floor_time += p_dt;
	}
}

void CharacterBody::process_jump(float p_dt) {
	if (hover && jump) {
		fly(p_dt);
		return;
	}
	if (!rising) {
		return;
	}
	// The climb ends once the velocity no longer points against gravity; until then is_on_floor
	// stays false even while contacts are reported.
	if (down.dot(linear_velocity) >= 0) {
		rising = false;
		return;
	}
	if (jump) {
		return;
	}
	// A released jump is cut short by three times gravity on top of the normal pull.
	linear_velocity += get_gravity() * 3 * p_dt;
}

void CharacterBody::fly(float p_dt) {
	Vector3 g = get_gravity().get_normalized();
	// The upward speed, negative while falling. A fall at 10 gives u = -10, and the first branch
	// adds 4 upwards, leaving a fall at 6.
	float u = -g.dot(get_linear_velocity());
	if (u < -4) {
		linear_velocity += g * (0.4f * u);
	} else if (u >= jump_impulse + 4) {
		return;
	} else {
		// The thrust weakens as the climb gets faster: with an impulse of 10 and an inverse mass
		// of 1 it is 25 at rest and 15 at an upward speed of 10.
		linear_velocity -= g * ((2 * jump_impulse * inv_mass + 5 - u) * p_dt);
	}
}

// Measures the signed angle from the target to r_v, shrinks it, then rebuilds r_v from the target
// and the side axis s. The target must be of unit length and at right angles to gravity, or the
// rebuilt vector would not keep its length.
void CharacterBody::adjust_turn_velocity(Vector3 &r_v, const Vector3 &p_target, float p_dt, bool p_is_velocity) {
	Vector3 g = get_gravity();
	Vector3 s = Vector3::cross(p_target, g).get_normalized();
	double alpha = Math::atan2(s.dot(r_v), p_target.dot(r_v));
	double abs_alpha = std::fabs(alpha);
	if (abs_alpha < 0.001) {
		return;
	}
	bool on_floor = is_on_floor();
	if (p_is_velocity && on_floor && abs_alpha > REVERSE_ANGLE) {
		r_v = r_v * (0.8f * p_dt);
	}
	float k = on_floor ? 1.0f : jump_accel_dump;
	double step = k * abs_alpha * turn_speed * p_dt;
	double turned = 0;
	// An angle of 1 radian at turn speed 10 and a step of 0.016 shrinks by 0.16 to 0.84. If the
	// step would exceed the angle, turned stays 0 and r_v lands on the target instead of swinging
	// past it.
	if (abs_alpha >= step) {
		turned = alpha > 0 ? alpha - step : alpha + step;
	}
	float len = r_v.length();
	r_v = (p_target * (float)Math::cos(turned) + s * (float)Math::sin(turned)) * len;
}

void CharacterBody::integrate_forces(float p_dt) {
	if (!get_world() || influence) {
		return;
	}
	Vector3 g = get_world_settings()->get_gravity();
	// Must come before the turning and walking below, which ask is_on_floor and need this step's
	// contacts counted.
	process_floor(p_dt);
	down = g.length() >= 0.00001f ? g / g.length() : Vector3();

	Vector3 step_floor_velocity = floor_velocity;
	// Takes off the floor's share added last step, so that walking speed is measured relative to
	// the floor; this step's share is added back below.
	linear_velocity -= applied_floor_velocity;

	// The double cross product leaves the part of the target direction at right angles to gravity.
	// With gravity (0, -10, 0) and target (0, -1, -1) it gives (0, 0, -100), normalised to (0, 0,
	// -1).
	Vector3 heading = Vector3::cross(g, Vector3::cross(target_dir, g)).get_normalized();

	Vector3 across = linear_velocity - down * down.dot(linear_velocity);
	walk_velocity = across.length();

	adjust_turn_velocity(facing_vector, heading, p_dt, false);
	facing_vector.normalize();

	// Only the part along gravity remains here, so walking cannot change a fall or a jump.
	linear_velocity -= across;
	if (!across.is_zero() && max_walk_velocity > 0.00001f) {
		adjust_turn_velocity(across, heading, p_dt, true);
	}

	float speed = across.length();
	float rate = speed <= max_walk_velocity ? walk_accel : -walk_damp;
	float delta = rate * p_dt;
	if (!is_on_floor()) {
		delta *= jump_accel_dump;
	}
	// Lands exactly on the walking speed when the change would pass it. With a maximum of 5,
	// acceleration 9 and a step of 0.016, a speed of 4.95 becomes 5, not 5.094; a speed of 8 is
	// damped to 7.776.
	float new_speed = std::fabs(delta) > std::fabs(speed - max_walk_velocity) ? max_walk_velocity : speed + delta;

	Vector3 walk;
	if (across.length() >= 0.00001f || max_walk_velocity == 0) {
		walk = across.get_normalized() * new_speed;
	} else {
		// Starting from rest: the first push goes along the target direction.
		walk = heading * delta;
	}

	linear_velocity += walk + step_floor_velocity;
	applied_floor_velocity = step_floor_velocity;
	// Cleared so that the contacts reported before the next step choose the floor velocity afresh.
	floor_velocity = Vector3();

	linear_velocity += g * gravity_factor * p_dt;
}

void CharacterBody::integrate_velocities(float p_dt) {
	if (influence) {
		return;
	}
	// The move uses the velocity as integrate_forces and the contacts left it; the jump changes
	// and the speed cap below take effect from the next move.
	position += linear_velocity * p_dt;
	look_along(facing_vector, -down);
	process_jump(p_dt);
	if (linear_velocity.squared_length() > TOP_SPEED_SQUARED) {
		linear_velocity.set_length(TOP_SPEED);
	}
	// Called last, so that listeners such as the broad phase's body record find the new placement.
	transform_changed.call();
}

float CharacterBody::get_friction() const {
	return 0;
}

float CharacterBody::get_bounce() const {
	return 0;
}

float CharacterBody::get_mass() const {
	return mass;
}

float CharacterBody::get_inv_mass() const {
	return inv_mass;
}

// A zero inverse inertia means that no contact can give the character spin.
Matrix4 CharacterBody::get_inv_inertia_tensor() const {
	Matrix4 zero;
	zero.load_zero();
	return zero;
}

uint32_t CharacterBody::get_flags() const {
	return influence ? FLAG_INFLUENCE : FLAG_DYNAMIC;
}

Matrix4 CharacterBody::get_transform() const {
	return transform;
}

void CharacterBody::set_transform(const Matrix4 &p_transform) {
	Vector3 p = p_transform.get_translation();
	ERR_FAIL_COND(!physics_vector_is_finite(p));
	// The next step moves on from position, so leaving it unchanged would send the character back
	// to its old place.
	position = p;
	transform.set_translation(position);
}

IRef<Volume> CharacterBody::get_volume() const {
	return volume;
}

Rect3 CharacterBody::get_aabb() const {
	ERR_FAIL_COND_V(volume.is_null(), Rect3());
	return volume->compute_AABB(transform);
}

Vector3 CharacterBody::get_linear_velocity() const {
	return linear_velocity;
}

Vector3 CharacterBody::get_angular_velocity() const {
	return Vector3();
}

void CharacterBody::set_linear_velocity(const Vector3 &p_velocity) {
	ERR_FAIL_COND(!physics_vector_is_finite(p_velocity));
	linear_velocity = p_velocity;
}

void CharacterBody::set_angular_velocity(const Vector3 &) {}

void CharacterBody::reset_velocity() {
	PhysicsBody::reset_velocity();
	applied_floor_velocity = Vector3();
}

void CharacterBody::apply_impulse(const Vector3 &, const Vector3 &p_impulse) {
	ERR_FAIL_COND(!physics_vector_is_finite(p_impulse));
	linear_velocity += p_impulse * inv_mass;
}

void CharacterBody::notify_contact(const PhysicsBody &p_other, const Vector3 &p_point, const Vector3 &p_normal) {
	PhysicsBody::notify_contact(p_other, p_point, p_normal);
	if (p_other.get_flags() & FLAG_INFLUENCE) {
		return;
	}
	Vector3 n = p_normal.get_normalized();
	Vector3 g = get_gravity().get_normalized();
	// Both vectors are of unit length, so this is the cosine of the slope, with the limit near 37
	// degrees: a 30 degree slope (0.87) is a floor, a 45 degree one (0.71) is not.
	if (n.dot(g) < 0.8f) {
		return;
	}
	// Set before the weight test, so light bodies can be stood on and jumped from even though they
	// do not carry the character.
	floor_contact = true;
	// Only heavy or immovable bodies carry the character.
	if (p_other.get_inv_mass() > 0.00001f) {
		return;
	}
	Vector3 w = p_other.get_velocity_at_point(p_point);
	Vector3 w_across = w - g * g.dot(w);
	// Among several floor contacts the fastest sideways motion wins. The full velocity, vertical
	// part included, is kept separately for set_jump.
	if (w_across.squared_length() > floor_velocity.squared_length()) {
		floor_velocity = w_across;
	}
	floor_point_velocity = w;
}

bool CharacterBody::is_collidable() const {
	return collidable;
}

bool CharacterBody::is_pure_collision() const {
	return false;
}

void CharacterBody::collide_volume(const Volume &, const Matrix4 &, VolumeContactHandler *, float &, float &) {}

IRef<IAPI> CharacterBody::get_owner() const {
	return IRef<IAPI>(owner.ptr());
}

bool CharacterBody::needs_collision_notify_even_if_peer_is_null() const {
	return !freezable;
}

bool CharacterBody::must_avoid_penetration() const {
	return true;
}

bool CharacterBody::can_freeze() const {
	return freezable;
}

void CharacterBody::notify_friction_request(bool p_request) {
	friction_request = p_request;
}

bool CharacterBody::has_kinetic_friction() const {
	return false;
}

// Also decides needs_collision_notify_even_if_peer_is_null, which answers the opposite of this
// flag.
void CharacterBody::set_can_freeze(bool p_can) {
	freezable = p_can;
}

bool CharacterBody::is_cb() const {
	return true;
}
