// The script helpers: probes of the physics world (sight lines, volumes, floors, segments).
#include "game3/helpers.h"

#include "game3/helpers_private.h"
#include "physics/physics_body.h"
#include "types/typedefs.h"

// Reports name the helpers, whichever of their files they come from.
#undef ERR_FILE_NAME
#define ERR_FILE_NAME "game3/helpers"

using helpers_detail::world;

// Cheap tests run first and the segment query last. A zero distance limit switches its test off; a
// point nearer than p_near_distance is seen at once, whatever its angle or cover.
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
	// A point at the body's own position has no direction, so the angle limits are skipped. Limits
	// of -1 and 1 exclude nothing; a p_min_cos_z of 0.5 keeps points within 60 degrees of the z
	// axis.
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
	// The body's owner is passed as the exclusion, so the body does not block its own view.
	return physics->intersect_segment(p, p_point, pos, normal, (unsigned int)p_mask, p_body.get_owner()) == nullptr;
}

Vector3 HelpersC::intersect_volume_and_fetch_separation(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, unsigned int p_mask) {
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, Vector3());
	ERR_FAIL_COND_V(p_volume.is_null(), Vector3());
	return physics->intersect_volume_and_fetch_separation(p_volume, p_transform, p_motion, p_mask);
}

// Tests a shifted copy of the transform with no motion; the body itself stays put. A missing world
// or volume gives a zero separation, which reads as no overlap.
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
	// The line starts above the location, so slightly higher floor is found too: with gravity (0,
	// -1, 0) and y = 2 it runs from 2.8 to 1.2.
	return physics->intersect_segment(p_location - g * 0.8f, p_location + g * 0.8f, pos, normal, PhysicsBody::FLAGS_COLLIDEABLE) != nullptr;
}

bool HelpersC::rigidbody_finds_floor(const PhysicsBody &p_body, const Vector3 &p_offset, float p_down, float p_ahead, int p_mask) {
	// An empty mask means no floor here, whereas rigidbody_can_see_point takes it as a clear view.
	if (p_mask == 0) {
		return false;
	}
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, false);
	Matrix4 m = p_body.get_transform();
	Vector3 o = p_offset.is_zero() ? m.get_z() : p_offset;
	Vector3 p = m.get_translation();
	Vector3 g = get_gravity_normal();
	// A single slanted line: from (0, 1, 0) with gravity (0, -1, 0), offset (0, 0, 1), p_down 2
	// and p_ahead 3, it ends at (0, -1, 3).
	Vector3 e((g.x * p_down + o.x * p_ahead) + p.x, (g.y * p_down + o.y * p_ahead) + p.y, (g.z * p_down + o.z * p_ahead) + p.z);
	Vector3 pos, normal;
	return physics->intersect_segment(p, e, pos, normal, (unsigned int)p_mask, p_body.get_owner()) != nullptr;
}

PhysicsBody *HelpersC::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, const IRef<IAPI> &p_exclude, int p_mask) {
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, nullptr);
	Vector3 pos, normal;
	return physics->intersect_segment(p_from, p_to, pos, normal, (unsigned int)p_mask, p_exclude);
}
