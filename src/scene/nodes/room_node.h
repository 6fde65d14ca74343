// RoomNode: a drawable node that wraps the visible geometry below it in a hull and shows the hull's edges.
#ifndef ROOM_NODE_H
#define ROOM_NODE_H

#include "scene/nodes/visual_node.h"

// The hull is rebuilt only on "generate_visibility" and is never stored; the
// type is made by scripts only.
class RoomNode : public VisualNode {
	IOBJ_TYPE(RoomNode, VisualNode);

	DVector<Face3> visibility_faces;

	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_ret);
	void _get_method_list(List<IAPI::MethodInfo> *p_list);

	// Appends the visible geometry of p_node and its descendants, in this node's space.
	void find_visibility_data(IRef<Node> p_node, DVector<Face3> &r_faces, const Matrix4 &p_to_room);

public:
	void generate_visibility();
	DVector<Face3> get_visibility_faces() const { return visibility_faces; }

	void draw(const SpatialRenderData &p_data) override;

	RoomNode();
	~RoomNode() override;
};

#endif
