// VisualNode: the base of every node that draws, keeping its entry in the renderer's spatial indexer in step with its box, visibility and placement.
#ifndef VISUAL_NODE_H
#define VISUAL_NODE_H

#include "scene/nodes/node.h"
#include "types/dvector.h"
#include "types/math/face3.h"
#include "types/math/rect3.h"

class SpatialObject;
struct SpatialRenderData;

// While the node is visible and inside the scene tree, its spatial object's box
// is the local box carried into world space; otherwise the box is empty at the
// origin (the object stays registered). The indexer calls draw when it finds
// the object in view of the current camera.
class VisualNode : public Node {
	IOBJ_TYPE(VisualNode, Node);

	SpatialObject *spatial_object = nullptr;
	Rect3 local_aabb;
	bool visible = true;
	IRef<IAPI> extra_material;

	void _iapi_init();
	void _iapi_set(const String &p_path, const Variant &p_value);
	void _iapi_get(const String &p_path, Variant &r_value);
	void _iapi_get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _iapi_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);
	void _draw(const SpatialRenderData &p_data);
	// The handler of the node's own events: placement and scene changes move the box.
	void event(Node::EventType p_type);

public:
	// What subclasses call whenever their content changes: the extent in the
	// node's own coordinates. Not for scripts.
	void set_AABB(const Rect3 &p_box);
	// Sets the spatial object's box from the node's state.
	void update_spatial_object();

	// Queues what the node shows; called from inside the indexer's render.
	virtual void draw(const SpatialRenderData &p_data) = 0;
	// The triangles the node shows, for queries by other parts; none here.
	virtual DVector<Face3> get_visible_geometry() const;

	bool is_visible() const { return visible; }
	void set_visible(bool p_visible);
	Rect3 get_local_AABB() const { return local_aabb; }
	IRef<IAPI> get_extra_material() const { return extra_material; }
	// A null reference clears it.
	void set_extra_material(IRef<IAPI> p_material) { extra_material = p_material; }

	// The node's entry in the indexer; null until the node is registered, and
	// for good when the indexer made none.
	SpatialObject *get_spatial_object() const { return spatial_object; }

	VisualNode();
	~VisualNode() override;
};

#endif
