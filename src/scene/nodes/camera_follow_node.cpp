// CameraFollowNode: the per-frame follow step, the turn about the up vector and the camera it owns.
#include "scene/nodes/camera_follow_node.h"

#include "scene/nodes/camera_obstruction.h"

CameraFollowNode::CameraFollowNode() {
	camera = iref_from_new<CameraNode>(memnew(CameraNode));
	camera->set_name("follower");
	// The camera becomes a child once this node has its first handle: linking
	// a child hands the parent out by handle, which a node still being built
	// cannot survive.
	layer_init_signal.connect(Method(this, &CameraFollowNode::_init));
	process_signal.connect(Method2<unsigned int, float>(this, &CameraFollowNode::process_callback));
	set_process_flags(MODE_FLAG_GAME | CALLBACK_FLAG_NORMAL);
}

CameraFollowNode::~CameraFollowNode() {
	camera = IRef<CameraNode>();
}

void CameraFollowNode::_init() {
	if (!camera.is_null() && camera->get_parent().is_null()) {
		add_child(camera);
	}
}

void CameraFollowNode::process_callback(unsigned int, float p_time) {
	process(p_time);
}

void CameraFollowNode::process(float p_time) {
	Vector3 t = get_global_matrix().get_translation();
	Vector3 d = follow_position - t;
	float h = d.dot(up_vector);
	Vector3 flat = d - up_vector * h;
	float len = flat.length();
	if (len > max_distance) {
		flat = flat.get_normalized() * max_distance;
	} else if (len < min_distance) {
		flat = flat.get_normalized() * min_distance;
	}
	float new_h = h - h * vadjust_speed * p_time;
	follow_position = t + up_vector * new_h + flat;

	Vector3 lookat = t + lookat_adjust;
	Vector3 eye = follow_position;
	Vector3 hit;
	if (camera_sight_blocked(lookat, eye, hit)) {
		eye = hit;
	}
	if (camera.is_null()) {
		return;
	}
	Matrix4 m;
	m.set_lookat(eye, lookat, up_vector);
	camera->set_global_matrix(m);
}

void CameraFollowNode::rotate(float p_angle) {
	Matrix4 r;
	r.load_rotate(up_vector, p_angle);
	Vector3 t = get_global_matrix().get_translation();
	Vector3 offset = follow_position - t;
	r.transform(offset);
	follow_position = t + offset;
}
