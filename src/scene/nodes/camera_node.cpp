// CameraNode: its projection property, the "set_as_current" method and rendering the scene from its placement.
#include "scene/nodes/camera_node.h"

#include "render/renderer.h"
#include "render/spatial_indexer.h"
#include "scene/main/scene_main_loop.h"

// Registers the camera's handlers on its layer signals, so that the projection matrix can be read
// and written by property name and set_as_current can be called by name. For drawing, render
// passes the stored projection and the node's world matrix to the renderer and then starts the
// spatial indexer, which does the actual drawing. Making a camera current needs a running scene
// loop, and rendering needs a renderer; without them the two methods return quietly.
typedef IAPI::PropertyInfo PI;

CameraNode::CameraNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &CameraNode::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &CameraNode::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &CameraNode::_get_property_list));
	layer_call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &CameraNode::_call));
	layer_get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &CameraNode::_get_method_list));
	// 4/3 as single precision holds it.
	projection_matrix.set_projection(60, 1.3333334f, 0.1f, 100);
}

void CameraNode::set_as_current() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (!loop) {
		return;
	}
	loop->set_current_camera(IRef<CameraNode>(this));
}

void CameraNode::render() {
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	// Both matrices go in before the indexer opens its render scene, which
	// accepts world matrices only.
	r->render_set_matrix(Renderer::MATRIX_PROJECTION, projection_matrix);
	r->render_set_matrix(Renderer::MATRIX_CAMERA, get_global_matrix());
	SpatialIndexer *indexer = r->get_spatial_indexer();
	// Without an indexer both matrices are still set, but nothing is drawn.
	if (indexer) {
		indexer->render();
	}
}

void CameraNode::_set(const String &p_name, const Variant &p_value) {
	if (p_name == "projection_matrix") {
		projection_matrix = p_value.get_matrix4();
	}
}

void CameraNode::_get(const String &p_name, Variant &r_value) {
	if (p_name == "projection_matrix") {
		r_value = projection_matrix;
	}
}

void CameraNode::_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::MATRIX4, "projection_matrix", PI::USAGE_DEFAULT));
}

void CameraNode::_call(const String &p_name, const List<Variant> &, Variant &) {
	// The arguments are ignored and the return value is left as it came; an unknown name does
	// nothing.
	if (p_name == "set_as_current") {
		set_as_current();
	}
}

void CameraNode::_get_method_list(List<IAPI::MethodInfo> *p_list) {
	p_list->push_back(IAPI::MethodInfo("set_as_current"));
}
