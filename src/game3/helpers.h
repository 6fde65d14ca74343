#ifndef KESTRIN_GAME3_HELPERS_H
#define KESTRIN_GAME3_HELPERS_H

#include "types/math/matrix4.h"
#include "types/math/vector3.h"
#include "types/iapi/iref.h"

class PhysicsBody;
class Volume;

// Static helpers for the game's scripts: steering bodies and asking the physics world.
// Every amount and gain applies per call; nothing here takes a time step.
class HelpersC {
	HelpersC() = delete;

public:
	static Vector3 get_gravity_normal();
	static float vector_height(const Vector3 &p_vector);
	static Vector3 vector_horizontal(const Vector3 &p_vector);

	static void rigidbody_remove_linear_velocity(PhysicsBody &p_body, float p_amount = 1.0f);
	static void rigidbody_remove_angular_velocity(PhysicsBody &p_body, const Vector3 &p_axis, float p_amount = 1.0f);
	static void rigidbody_remove_side_velocity(PhysicsBody &p_body, float p_amount = 1.0f, const Vector3 &p_axis = Vector3(), const Vector3 &p_reference = Vector3());
	static void rigidbody_look_at(PhysicsBody &p_body, const Vector3 &p_target, float p_blend = 1.0f, float p_gain_x = 10.0f, float p_gain_y = 10.0f, float p_gain_z = 10.0f, float p_vertical = 1.0f, const Vector3 &p_up = Vector3());
	static void rigidbody_look_up(PhysicsBody &p_body, float p_blend = 1.0f, float p_gain = 10.0f, const Vector3 &p_up = Vector3());
	static void rigidbody_accelerate_to(PhysicsBody &p_body, const Vector3 &p_target, float p_accel, float p_max_speed = 0.0f, bool p_horizontal = false);

	static void crow_set_vars(float p_r_distance, float p_r_speed, float p_x_speed, float p_x_distance, float p_height, float p_y_speed, float p_y_distance, float p_animation_pos, float p_radius);
	static Vector3 crow_circular_movement(float p_time);
	static float crow_advance_time(float p_time, const Vector3 &p_center, const PhysicsBody &p_body, Vector3 &r_target, Vector3 &r_direction);

	static bool rigidbody_can_see_point(const PhysicsBody &p_body, const Vector3 &p_point, float p_max_distance = 0.0f, float p_min_cos_z = -1.0f, float p_max_cos_y = 1.0f, float p_near_distance = 0.0f, int p_mask = 5);
	static Vector3 intersect_volume_and_fetch_separation(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion = Vector3(), unsigned int p_mask = 5);
	// A probe 1.6 long along gravity, centred on the location, against static and dynamic bodies.
	static bool has_floor_on_location(const Vector3 &p_location);
	static bool rigidbody_intersect_volume(const PhysicsBody &p_body, float p_distance = 0.0f, const Vector3 &p_direction = Vector3(), int p_mask = 5);
};

#endif
