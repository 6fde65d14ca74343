// The script helpers: the crow's circling flight and the search for a point it can fly to.
#include "game3/helpers.h"

#include <cmath>

#include "physics/physics_body.h"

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

} // namespace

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
