// The script helpers: steering a rigid body (velocity removal, acceleration, turning to a target or upright).
#include "game3/helpers.h"

#include "physics/physics_body.h"

namespace {

Vector3 axis_or_z(const Vector3 &p_axis, const PhysicsBody &p_body) {
	return p_axis.is_zero() ? p_body.get_transform().get_z() : p_axis;
}

} // namespace

void HelpersC::rigidbody_remove_linear_velocity(PhysicsBody &p_body, float p_amount) {
	// Capped at 1 so that a large amount stops the body instead of reversing it; 0.25 keeps 75% of
	// the velocity.
	float k = 1.0f - std::min(p_amount, 1.0f);
	p_body.set_linear_velocity(p_body.get_linear_velocity() * k);
}

void HelpersC::rigidbody_remove_angular_velocity(PhysicsBody &p_body, const Vector3 &p_axis, float p_amount) {
	Vector3 a = axis_or_z(p_axis, p_body);
	Vector3 w = p_body.get_angular_velocity();
	float p = a.x * w.x + a.y * w.y + a.z * w.z;
	float r = std::min(p * p_amount, p);
	p_body.set_angular_velocity(w - a * r);
}

void HelpersC::rigidbody_remove_side_velocity(PhysicsBody &p_body, float p_amount, const Vector3 &p_axis, const Vector3 &p_reference) {
	Vector3 a = axis_or_z(p_axis, p_body);
	Vector3 v = p_body.get_linear_velocity();
	Vector3 r = v - p_reference;
	float p = a.dot(r);
	// What is left of the relative velocity without its part along the axis: velocity (3, 0, 4),
	// zero reference, axis z and amount 0.5 end as (1.5, 0, 4).
	Vector3 s = r - a * p;
	float k = std::min(p_amount, 1.0f);
	p_body.set_linear_velocity(v - s * k);
}

void HelpersC::rigidbody_accelerate_to(PhysicsBody &p_body, const Vector3 &p_target, float p_accel, float p_max_speed, bool p_horizontal) {
	Vector3 d = p_target - p_body.get_transform().get_translation();
	if (p_horizontal) {
		Vector3 g = get_gravity_normal();
		d = d - g * g.dot(d);
	}
	Vector3 n = d.get_normalized();
	Vector3 v = p_body.get_linear_velocity();
	float s = (n.x * v.x + n.y * v.y) + n.z * v.z;
	float delta = p_accel;
	if (p_max_speed != 0.0f) {
		// Limits only the speed towards the target: at 4.5 with a maximum of 5 and p_accel 2, 0.5
		// is added. Above the maximum delta is negative and skipped, so the body is not braked.
		delta = std::min(p_max_speed - s, p_accel);
	}
	if (delta > 0.0f) {
		v = v + n * delta;
	}
	p_body.set_linear_velocity(v);
}

void HelpersC::rigidbody_look_at(PhysicsBody &p_body, const Vector3 &p_target, float p_blend, float p_gain_x, float p_gain_y, float p_gain_z, float p_vertical, const Vector3 &p_up) {
	Vector3 u = p_up.is_zero() ? -get_gravity_normal() : p_up;
	Matrix4 m = p_body.get_transform();
	Vector3 d = p_target - m.get_translation();
	if (p_vertical != 1.0f) {
		// Takes out the part of the direction along up: p_vertical 0 flattens it fully, 0.5 halves
		// the height difference.
		d = d - u * (d.dot(u) * (1.0f - p_vertical));
	}
	Vector3 ud = Vector3::cross(u, d);
	Vector3 wanted[3] = { ud.get_normalized(), Vector3::cross(d, ud).get_normalized(), d.get_normalized() };
	Vector3 current[3] = { m.get_x(), m.get_y(), m.get_z() };
	float gains[3] = { p_gain_x, p_gain_y, p_gain_z };
	Vector3 target_spin;
	for (int i = 0; i < 3; i++) {
		if (gains[i] == 0.0f) {
			continue;
		}
		float dot = std::max(0.0f, wanted[i].dot(current[i]));
		Vector3 e = Vector3::cross(current[i], wanted[i]).get_normalized();
		// The correction grows from 0 when aligned to the full gain at 90 degrees and stays there
		// beyond; at 60 degrees, dot 0.5 and gain 4 give a spin of 2.
		float f = dot > 0.0f ? 1.0f - dot : 1.0f;
		target_spin = target_spin + e * (f * gains[i]);
	}
	Vector3 w = p_body.get_angular_velocity();
	float k = std::min(p_blend, 1.0f);
	p_body.set_angular_velocity(w + (target_spin - w) * k);
}

void HelpersC::rigidbody_look_up(PhysicsBody &p_body, float p_blend, float p_gain, const Vector3 &p_up) {
	Matrix4 m = p_body.get_transform();
	// The target lies along the body's own z and only the y gain is set, so the correction is a
	// roll towards up. The blend still damps spin about the other axes.
	rigidbody_look_at(p_body, m.get_translation() + m.get_z(), p_blend, 0.0f, p_gain, 0.0f, 1.0f, p_up);
}
