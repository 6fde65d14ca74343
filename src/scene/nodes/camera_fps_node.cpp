// CameraFPSNode: the distance limits, the per-frame step towards the wanted eye and the camera made on first use.
#include "scene/nodes/camera_fps_node.h"

#include <cmath>

#include "scene/nodes/camera_obstruction.h"

CameraFPSNode::CameraFPSNode() {
	process_signal.connect(Method2<unsigned int, float>(this, &CameraFPSNode::process_callback));
	set_process_flags(MODE_FLAG_GAME | CALLBACK_FLAG_NORMAL);
}

CameraFPSNode::~CameraFPSNode() {
	camera = IRef<CameraNode>();
}

// Does nothing once a camera exists, so it can be called again. Until the first call, a step still
// wraps and limits the angles but places no camera.
void CameraFPSNode::init() {
	if (!camera.is_null()) {
		return;
	}
	camera = iref_from_new<CameraNode>(memnew(CameraNode));
	add_child(camera);
	camera->set_matrix_mode(MATRIX_MODE_GLOBAL);
}

void CameraFPSNode::process_callback(unsigned int, float p_time) {
	process(p_time);
}

void CameraFPSNode::set_distance(float p_distance) {
	// The upper limit is applied last and so wins if the two cross: with a minimum of 5 and a
	// maximum of 3, any request gives 3.
	float d = p_distance > min_distance ? p_distance : min_distance;
	distance = d < max_distance ? d : max_distance;
}

void CameraFPSNode::set_min_distance(float p_distance) {
	if (p_distance <= 0) {
		return;
	}
	min_distance = p_distance;
	if (p_distance > distance) {
		distance = p_distance < max_distance ? p_distance : max_distance;
	}
}

void CameraFPSNode::set_max_distance(float p_distance) {
	if (p_distance <= 0) {
		return;
	}
	max_distance = p_distance;
	if (p_distance < distance) {
		distance = p_distance;
	}
}

void CameraFPSNode::rotate(float p_x, float p_y) {
	// Only adds up the angles; the pitch limits and the yaw wrap take effect in the next process
	// step.
	pitch += p_x;
	yaw += p_y;
}

void CameraFPSNode::force_position(const Vector3 &p_position) {
	if (camera.is_null()) {
		return;
	}
	// Keeps the camera's rotation; the next step glides on from this position.
	Matrix4 m = camera->get_global_matrix();
	m.set_translation(p_position);
	camera->set_global_matrix(m);
}

void CameraFPSNode::process(float p_time) {
	const double two_pi = 6.283185307179586;
	double wrapped = std::fmod((double)yaw, two_pi);
	// fmod keeps the sign of its input, so a yaw of -0.5 is lifted to about 5.78.
	if (wrapped < 0) {
		wrapped += two_pi;
	}
	yaw = (float)wrapped;
	if (pitch_min > pitch) {
		pitch = pitch_min;
	}
	if (pitch_max < pitch) {
		pitch = pitch_max;
	}

	Matrix4 r;
	r.rotate_y(yaw);
	r.rotate_x(pitch);
	Vector3 pivot = get_global_matrix().get_translation();
	r.set_translation(pivot);
	r.translate(0, 0, distance);
	Vector3 wanted = r.get_translation();
	Vector3 lookat = pivot + lookat_adjust;
	Vector3 target = wanted;

	Vector3 hit;
	if (camera_sight_blocked(lookat, wanted, hit)) {
		target = hit;
		// Draws the eye 0.2 in from the hit, then holds it at least one unit from the look-at
		// point: a hit 1.1 away gives 0.9, which becomes 1.
		Vector3 back = lookat - target;
		if (back.length() > 0.1f) {
			target = target + back.get_normalized() * 0.2f;
		}
		if (lookat.distance_to(target) < 1.0f) {
			target = lookat + (wanted - lookat).get_normalized();
		}
	}
	if (camera.is_null()) {
		return;
	}
	Vector3 current = camera->get_global_matrix().get_translation();
	Vector3 eye;
	if (target.x == current.x && target.y == current.y && target.z == current.z) {
		eye = target;
	} else {
		Vector3 delta = target - current;
		float step = std::fabs(p_time * speed);
		// Snaps when the rest is within one step, so the eye doesn't overshoot: at speed 10 and
		// 0.02 seconds, that is 0.2 units.
		if (delta.length() > step) {
			eye = current + delta.get_normalized() * speed * p_time;
		} else {
			eye = target;
		}
	}
	Matrix4 m;
	m.set_lookat(eye, lookat, up_vector);
	camera->set_global_matrix(m);
}
