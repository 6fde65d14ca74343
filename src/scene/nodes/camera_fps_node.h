// CameraFPSNode: a controller that holds its camera on a sphere about the node, turned by pitch and yaw and shortened against static walls.
#ifndef CAMERA_FPS_NODE_H
#define CAMERA_FPS_NODE_H

#include "scene/nodes/camera_node.h"

// The node's own world position is the pivot. The camera keeps its world
// matrix by itself between steps and moves towards the wanted eye at `speed`
// units a second. None of the settings is stored.
class CameraFPSNode : public Node {
	IOBJ_TYPE(CameraFPSNode, Node);

	IRef<CameraNode> camera;
	Vector3 lookat_adjust{ 0, -1, 0 };
	Vector3 up_vector{ 0, 1, 0 };
	float distance = 1.7f;
	float max_distance = 1.7f;
	float min_distance = 0.5f;
	float speed = 0.0f;
	float pitch = 0.0f;
	float pitch_min = -1.1780972f;
	float pitch_max = 1.1780972f;
	float yaw = 0.0f;

	void process_callback(unsigned int p_kind, float p_time);

public:
	// Clamped into [minimum, maximum].
	void set_distance(float p_distance);
	float get_distance() const { return distance; }
	// Values of 0 or less are ignored; the distance is kept inside the new bound.
	void set_min_distance(float p_distance);
	float get_min_distance() const { return min_distance; }
	void set_max_distance(float p_distance);
	float get_max_distance() const { return max_distance; }
	void set_speed(float p_speed) { speed = p_speed; }
	float get_speed() const { return speed; }
	void set_lookat_adjust(const Vector3 &p_adjust) { lookat_adjust = p_adjust; }
	// Adds to pitch and yaw (radians); the next step wraps and clamps them.
	void rotate(float p_x, float p_y);
	float get_pitch() const { return pitch; }
	float get_yaw() const { return yaw; }
	// Places the camera, keeping its rotation.
	void force_position(const Vector3 &p_position);
	IRef<CameraNode> get_camera() const { return camera; }

	// Makes the camera on the first handle.
	void init() override;
	// One camera step of p_time seconds.
	virtual void process(float p_time);

	CameraFPSNode();
	~CameraFPSNode() override;
};

#endif
