// The wall test of the camera controllers: where a sight line first meets a static body of the running scene's world.
#ifndef CAMERA_OBSTRUCTION_H
#define CAMERA_OBSTRUCTION_H

#include "physics/physics.h"
#include "physics/physics_body.h"
#include "scene/main/scene_main_loop.h"

// True, with the hit in r_point, when the segment meets a body with the
// static flag; false without a scene loop, since there is then no world.
inline bool camera_sight_blocked(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point) {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	Physics *physics = loop ? loop->get_physics() : nullptr;
	if (!physics) {
		return false;
	}
	Vector3 normal;
	return physics->intersect_segment(p_from, p_to, r_point, normal, PhysicsBody::FLAG_STATIC, IRef<IAPI>()) != nullptr;
}

#endif
