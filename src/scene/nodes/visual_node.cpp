// VisualNode: registering its spatial object, keeping the object's box in step, and the "visible" and "extra_material" properties.
#include "scene/nodes/visual_node.h"

#include "render/renderer.h"
#include "render/spatial_indexer.h"

// Ties a node to one spatial object, made when the init signal fires and given back in the
// destructor. Changes of visibility, local box, placement or scene membership all end in
// update_spatial_object, which works the box out afresh from the current state. Drawing runs the
// other way: the indexer calls the callback stored in the object, and _draw passes the call on to
// the subclass.
typedef IAPI::PropertyInfo PI;

VisualNode::VisualNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &VisualNode::_iapi_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &VisualNode::_iapi_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &VisualNode::_iapi_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &VisualNode::_iapi_get_property_hint));
	// Until this signal fires there is no spatial object, so a set_AABB made earlier only stores
	// the local box.
	layer_init_signal.connect(Method(this, &VisualNode::_iapi_init));
	event_signal.connect(Method1<Node::EventType>(this, &VisualNode::event));
}

VisualNode::~VisualNode() {
	if (spatial_object) {
		SpatialIndexer *indexer = current_spatial_indexer();
		// Without an indexer there is nothing to hand the object back to, and only the pointer is
		// dropped.
		if (indexer) {
			indexer->remove_spatial_object(spatial_object);
		}
		spatial_object = nullptr;
	}
	extra_material = IRef<IAPI>();
}

void VisualNode::_iapi_init() {
	// Without a renderer (a tool, a test) the node quietly goes without an
	// entry and is never drawn, as when the indexer makes none.
	SpatialIndexer *indexer = current_spatial_indexer();
	if (!indexer) {
		return;
	}
	SpatialObject *so = indexer->create_spatial_object();
	ERR_FAIL_COND(!so);
	spatial_object = so;
	// draw is virtual, so the one callback bound here reaches whichever override the subclass
	// supplies.
	so->set_draw_callback(Method1<const SpatialRenderData &>(this, &VisualNode::_draw));
	so->set_owner(IRef<IAPI>(this));
}

void VisualNode::_draw(const SpatialRenderData &p_data) {
	draw(p_data);
}

DVector<Face3> VisualNode::get_visible_geometry() const {
	return DVector<Face3>();
}

void VisualNode::update_spatial_object() {
	if (!spatial_object) {
		return;
	}
	if (visible && is_inside_scene_tree()) {
		// transform_aabb changes the box it is given, so it works on a copy; carrying local_aabb
		// itself into world space would add the node's transform again at every update.
		Rect3 box = local_aabb;
		get_global_matrix().transform_aabb(box);
		spatial_object->set_AABB(box);
	} else {
		spatial_object->set_AABB(Rect3(Vector3(0, 0, 0), Vector3(0, 0, 0)));
	}
}

void VisualNode::event(Node::EventType p_type) {
	// Placement and scene membership are the inputs of the box that change outside this class; the
	// other two, visibility and the local box, have setters that update it themselves.
	if (p_type == EVENT_MATRIX_CHANGED || p_type == EVENT_ENTER_SCENE || p_type == EVENT_EXIT_SCENE) {
		update_spatial_object();
	}
}

void VisualNode::set_visible(bool p_visible) {
	visible = p_visible;
	update_spatial_object();
}

void VisualNode::set_AABB(const Rect3 &p_box) {
	// Stored even while the node is hidden or outside the tree, so the right box is ready when it
	// shows again.
	local_aabb = p_box;
	update_spatial_object();
}

void VisualNode::_iapi_set(const String &p_path, const Variant &p_value) {
	if (p_path == "visible") {
		set_visible(p_value.get_bool());
	} else if (p_path == "extra_material") {
		// A value holding some other kind of object is reported by the checked
		// conversion and leaves the material null.
		extra_material = IRef<IAPI>(p_value.get_IOBJ());
	}
}

void VisualNode::_iapi_get(const String &p_path, Variant &r_value) {
	if (p_path == "visible") {
		r_value = visible;
	} else if (p_path == "extra_material") {
		r_value = Variant(IObjRef(extra_material));
	}
}

void VisualNode::_iapi_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::BOOL, "visible", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::IOBJ, "extra_material", PI::USAGE_DEFAULT));
}

void VisualNode::_iapi_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (p_path == "extra_material") {
		// The listed property type only says that the value is an object; the hint narrows it to
		// the kind expected.
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Material");
	}
}
