// RigidBodyNode: a node that follows a simulated rigid body built on its volume, taking the body's transform after each physics slice.
#ifndef RIGID_BODY_NODE_H
#define RIGID_BODY_NODE_H

#include "collision/volume.h"
#include "scene/nodes/node.h"

class RigidBody;

// The body leads and the node follows: moving the node does not move the body.
// The body is in the scene main loop's physics world from the volume's arrival
// on, inside the scene or not, and again at every entering of the scene.
class RigidBodyNode : public Node {
	IOBJ_TYPE(RigidBodyNode, Node);

	IRef<Volume> volume;
	RigidBody *rigid_body = nullptr;
	float friction = 1.0f;
	float bounce = 0.0f;
	float mass = 1.0f;

	void destroy_body();

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);
	void _get_method_list(List<IAPI::MethodInfo> *p_list);

public:
	// A fresh body at the identity for the volume, with the node's mass,
	// friction and bounce; a null volume changes nothing.
	void set_volume(IRef<Volume> p_volume);
	IRef<Volume> get_volume() const { return volume; }
	// The node's own body, or null; it lives until the next volume or the node's end.
	RigidBody *get_rigid_body() const { return rigid_body; }
	void set_mass(float p_mass);
	float get_mass() const { return mass; }
	void set_friction(float p_friction);
	float get_friction() const { return friction; }
	void set_bounce(float p_bounce);
	float get_bounce() const { return bounce; }

	void event(Node::EventType p_type);
	void process(unsigned int p_kind, float p_time);

	RigidBodyNode();
	~RigidBodyNode() override;
};

#endif
