#include "game3/helpers.h"

#include <algorithm>
#include <cmath>

#include "physics/physics.h"
#include "physics/physics_body.h"
#include "scene/main/scene_main_loop.h"
#include "types/typedefs.h"

namespace {

// One crow configuration at a time, shared by every caller.
float crow_r_distance = 0.0f;
float crow_r_speed = 0.0f;
float crow_x_speed = 0.0f;
float crow_x_distance = 0.0f;
float crow_height = 0.0f;
float crow_y_speed = 0.0f;
float crow_y_distance = 0.0f;
float crow_animation_pos = 0.0f;
float crow_radius = 0.0f;

Physics *world() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	return loop ? loop->get_physics() : nullptr;
}

Vector3 axis_or_z(const Vector3 &p_axis, const PhysicsBody &p_body) {
	return p_axis.is_zero() ? p_body.get_transform().get_z() : p_axis;
}

} // namespace

Vector3 HelpersC::get_gravity_normal() {
	Physics *physics = world();
	// Without a scene there is no gravity to follow: the neutral answer is no direction.
	ERR_FAIL_COND_V(!physics, Vector3());
	return physics->get_world_settings()->get_gravity().get_normalized();
}

float HelpersC::vector_height(const Vector3 &p_vector) {
	return -get_gravity_normal().dot(p_vector);
}

Vector3 HelpersC::vector_horizontal(const Vector3 &p_vector) {
	Vector3 g = get_gravity_normal();
	return p_vector - g * g.dot(p_vector);
}

void HelpersC::rigidbody_remove_linear_velocity(PhysicsBody &p_body, float p_amount) {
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
		float f = dot > 0.0f ? 1.0f - dot : 1.0f;
		target_spin = target_spin + e * (f * gains[i]);
	}
	Vector3 w = p_body.get_angular_velocity();
	float k = std::min(p_blend, 1.0f);
	p_body.set_angular_velocity(w + (target_spin - w) * k);
}

void HelpersC::rigidbody_look_up(PhysicsBody &p_body, float p_blend, float p_gain, const Vector3 &p_up) {
	Matrix4 m = p_body.get_transform();
	rigidbody_look_at(p_body, m.get_translation() + m.get_z(), p_blend, 0.0f, p_gain, 0.0f, 1.0f, p_up);
}

void HelpersC::crow_set_vars(float p_r_distance, float p_r_speed, float p_x_speed, float p_x_distance, float p_height, float p_y_speed, float p_y_distance, float p_animation_pos, float p_radius) {
	crow_r_distance = p_r_distance;
	crow_r_speed = p_r_speed;
	crow_x_speed = p_x_speed;
	crow_x_distance = p_x_distance;
	crow_height = p_height;
	crow_y_speed = p_y_speed;
	crow_y_distance = p_y_distance;
	crow_animation_pos = p_animation_pos;
	crow_radius = p_radius;
}

Vector3 HelpersC::crow_circular_movement(float p_time) {
	float tx = p_time * crow_x_speed;
	float r = (float)((double)crow_r_distance + (double)crow_x_distance * std::sin((double)tx));
	Vector3 q(r, 0, 0);
	q.rotate(-get_gravity_normal(), p_time);
	float ty = p_time * crow_y_speed;
	q.y = (float)((double)crow_height + (double)crow_y_distance * std::sin((double)ty));
	q.y = (float)((double)q.y + 0.1 * std::sin(2.0 * M_PI * (double)crow_animation_pos));
	return q;
}

float HelpersC::crow_advance_time(float p_time, const Vector3 &p_center, const PhysicsBody &p_body, Vector3 &r_target, Vector3 &r_direction) {
	enum {
		MAX_CANDIDATES = 20,
	};
	const Vector3 b = p_body.get_transform().get_translation();
	float t = p_time;
	r_target = p_center + crow_circular_movement(t);
	for (int n = 0;;) {
		r_direction = r_target - b;
		float len = r_direction.length();
		// A candidate on the body itself has no direction; it is never accepted anyway.
		r_direction = len != 0.0f ? r_direction * (1.0f / len) : Vector3();
		if (len > 1.0f && rigidbody_can_see_point(p_body, r_target, 0.0f, -1.0f, 1.0f, 0.0f, 5) &&
				!rigidbody_intersect_volume(p_body, crow_radius, r_direction, 5)) {
			return t;
		}
		t = (float)((double)t + (crow_r_speed < 0.0f ? -0.06 : 0.06));
		n++;
		r_target = p_center + crow_circular_movement(t);
		if (n == MAX_CANDIDATES) {
			return t;
		}
	}
}

bool HelpersC::rigidbody_can_see_point(const PhysicsBody &p_body, const Vector3 &p_point, float p_max_distance, float p_min_cos_z, float p_max_cos_y, float p_near_distance, int p_mask) {
	Matrix4 m = p_body.get_transform();
	Vector3 p = m.get_translation();
	Vector3 v = p_point - p;
	float len = v.length();
	if (p_max_distance != 0.0f && len > p_max_distance) {
		return false;
	}
	if (p_near_distance != 0.0f && len < p_near_distance) {
		return true;
	}
	if (len != 0.0f && (p_min_cos_z > -1.0f || p_max_cos_y < 1.0f)) {
		Vector3 n = v * (1.0f / len);
		if (p_min_cos_z > -1.0f && n.dot(m.get_z()) < p_min_cos_z) {
			return false;
		}
		if (p_max_cos_y < 1.0f && std::fabs(n.dot(m.get_y())) > p_max_cos_y) {
			return false;
		}
	}
	if (p_mask == 0) {
		return true;
	}
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, false);
	Vector3 pos, normal;
	return physics->intersect_segment(p, p_point, pos, normal, (unsigned int)p_mask, p_body.get_owner()) == nullptr;
}

Vector3 HelpersC::intersect_volume_and_fetch_separation(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, unsigned int p_mask) {
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, Vector3());
	ERR_FAIL_COND_V(p_volume.is_null(), Vector3());
	return physics->intersect_volume_and_fetch_separation(p_volume, p_transform, p_motion, p_mask);
}

bool HelpersC::rigidbody_intersect_volume(const PhysicsBody &p_body, float p_distance, const Vector3 &p_direction, int p_mask) {
	Matrix4 m = p_body.get_transform();
	if (p_distance != 0.0f) {
		if (p_direction.is_zero()) {
			m.translate(0, 0, p_distance);
		} else {
			m.set_translation(m.get_translation() + p_direction * p_distance);
		}
	}
	Vector3 s = intersect_volume_and_fetch_separation(p_body.get_volume(), m, Vector3(), (unsigned int)p_mask);
	return s.squared_length() > 0.0f;
}

bool HelpersC::has_floor_on_location(const Vector3 &p_location) {
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, false);
	Vector3 g = get_gravity_normal();
	Vector3 pos, normal;
	return physics->intersect_segment(p_location - g * 0.8f, p_location + g * 0.8f, pos, normal, PhysicsBody::FLAGS_COLLIDEABLE) != nullptr;
}
