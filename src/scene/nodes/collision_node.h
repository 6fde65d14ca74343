// CollisionNode: a node that makes its volume solid through a static body that follows the node, with an optional display of convex volumes.
#ifndef COLLISION_NODE_H
#define COLLISION_NODE_H

#include "collision/volume.h"
#include "render/spatial_indexer.h"
#include "scene/nodes/node.h"
#include "types/variant.h"

class StaticBody;

// The body exists exactly while the node has a volume; it is in the scene main
// loop's physics world while the node is inside the scene tree. A move of the
// node reaches the body as motion, or with "teleports" as a jump.
class CollisionNode : public Node {
	IOBJ_TYPE(CollisionNode, Node);

	IRef<Volume> volume;
	StaticBody *static_body = nullptr;
	float friction = 1.0f;
	float bounce = 0.0f;
	uint32_t flags = 1;
	bool collidable = true;
	bool teleports = false;
	Variant user_data;
	SpatialObject *visual_debug = nullptr;
	// The indexer that made visual_debug: only it may take the object back.
	SpatialIndexer *debug_indexer = nullptr;

	void destroy_body();
	void set_display(bool p_display);
	// The display's box: the volume under the world matrix, or empty.
	void update_display_bounds(bool p_empty);

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);

public:
	// Replaces the volume and builds a fresh body for it at the identity, which
	// takes the node's placement at its next move; a null volume leaves none.
	void set_volume(IRef<Volume> p_volume);
	IRef<Volume> get_volume() const { return volume; }
	void set_friction(float p_friction);
	float get_friction() const { return friction; }
	void set_bounce(float p_bounce);
	float get_bounce() const { return bounce; }
	// The node's own body, or null; it lives until the next set_volume or the node's end.
	StaticBody *get_static_body() const { return static_body; }
	bool is_display_on() const { return visual_debug != nullptr; }
	bool get_teleports() const { return teleports; }
	void set_teleports(bool p_teleports) { teleports = p_teleports; }

	void event(Node::EventType p_type);
	void draw(const SpatialRenderData &p_data);

	CollisionNode();
	~CollisionNode() override;
};

#endif
