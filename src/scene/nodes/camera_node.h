// CameraNode: the viewpoint a scene is drawn from, a node with a projection matrix.
#ifndef CAMERA_NODE_H
#define CAMERA_NODE_H

#include "scene/nodes/node.h"

// Any number of cameras may exist; the scene main loop draws through the one
// made current, which it holds weakly (a camera is not kept alive by being current).
class CameraNode : public Node {
	IOBJ_TYPE(CameraNode, Node);

	Matrix4 projection_matrix;

	void _set(const String &p_name, const Variant &p_value);
	void _get(const String &p_name, Variant &r_value);
	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _call(const String &p_name, const List<Variant> &p_args, Variant &r_ret);
	void _get_method_list(List<IAPI::MethodInfo> *p_list);

public:
	void set_projection_matrix(const Matrix4 &p_matrix) { projection_matrix = p_matrix; }
	Matrix4 get_projection_matrix() const { return projection_matrix; }
	// Makes this camera the scene main loop's current one, inside the scene
	// tree or not; without a loop nothing happens.
	void set_as_current();
	// Hands the renderer the projection and this node's world matrix, then has
	// the spatial indexer draw what the camera sees. Runs inside a renderer
	// frame; without a renderer nothing happens.
	void render();

	// A perspective projection: 60 degrees vertically, aspect 4/3, near 0.1, far 100.
	CameraNode();
};

#endif
