// CameraFollowNode: a controller whose camera trails the node at a kept distance and looks at it, held short of static walls.
#ifndef CAMERA_FOLLOW_NODE_H
#define CAMERA_FOLLOW_NODE_H

#include "scene/nodes/camera_node.h"

// The node's own world position is the point followed. The trailing point
// (follow_position) lives in world space between frames; only the camera is
// drawn where a static body cuts the view, so it springs back once the body
// is gone. None of the settings is stored.
class CameraFollowNode : public Node {
	IOBJ_TYPE(CameraFollowNode, Node);

	IRef<CameraNode> camera;
	Vector3 follow_position{ 0, 0, 0.01f };
	float min_distance = 4.0f;
	float max_distance = 7.0f;
	float vadjust_speed = 1.0f;
	Vector3 up_vector{ 0, 1, 0 };
	Vector3 lookat_adjust;

	void process_callback(unsigned int p_kind, float p_time);
	void _init();

public:
	void set_max_distance(float p_distance) { max_distance = p_distance; }
	float get_max_distance() const { return max_distance; }
	void set_min_distance(float p_distance) { min_distance = p_distance; }
	float get_min_distance() const { return min_distance; }
	void set_vadjust_speed(float p_speed) { vadjust_speed = p_speed; }
	float get_vadjust_speed() const { return vadjust_speed; }
	// Used as given, not normalised.
	void set_up_vector(const Vector3 &p_up) { up_vector = p_up; }
	Vector3 get_up_vector() const { return up_vector; }
	void set_lookat_adjust(const Vector3 &p_adjust) { lookat_adjust = p_adjust; }
	Vector3 get_lookat_adjust() const { return lookat_adjust; }
	Vector3 get_follow_position() const { return follow_position; }
	// Turns the trailing point about the up vector through the node's position.
	void rotate(float p_angle);
	IRef<CameraNode> get_camera() const { return camera; }

	// One follow step of p_time seconds; run once per enabled callback kind.
	virtual void process(float p_time);

	CameraFollowNode();
	~CameraFollowNode() override;
};

#endif
