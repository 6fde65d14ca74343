// RoomNode: gathering the subtree's visible geometry, wrapping it and drawing the hull's edges as lines.
#include "scene/nodes/room_node.h"

#include "render/renderer.h"
#include "types/math/geometry_tools.h"

RoomNode::RoomNode() {
	layer_call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &RoomNode::_call));
	layer_get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &RoomNode::_get_method_list));
}

RoomNode::~RoomNode() {
	visibility_faces = DVector<Face3>();
}

// Visits the node first and then its children, appending to one shared array. p_to_room is handed
// down unchanged, because each node's global matrix already includes its ancestors.
void RoomNode::find_visibility_data(IRef<Node> p_node, DVector<Face3> &r_faces, const Matrix4 &p_to_room) {
	if (p_node->is_type("VisualNode")) {
		IRef<VisualNode> vnode = p_node;
		ERR_FAIL_COND(vnode.is_null());
		DVector<Face3> geometry = vnode->get_visible_geometry();
		int count = geometry.size();
		if (count > 0) {
			// Goes from the node's space to the world and then into the room. With the room at x =
			// 10 and the node at x = 12, unrotated, a vertex at x = 1 is at 13 in the world and 3
			// in the room.
			Matrix4 m = p_to_room * vnode->get_global_matrix();
			// The old size is where this node's faces start, so those gathered earlier are kept.
			int base = r_faces.size();
			r_faces.resize(base + count);
			for (int i = 0; i < count; i++) {
				Face3 f = geometry.get(i);
				for (int v = 0; v < 3; v++) {
					m.transform(f.vertex[v]);
				}
				r_faces.set(base + i, f);
			}
		}
	}
	int children = p_node->get_child_count();
	for (int i = 0; i < children; i++) {
		find_visibility_data(p_node->get_child_by_index(i), r_faces, p_to_room);
	}
}

void RoomNode::generate_visibility() {
	DVector<Face3> faces;
	find_visibility_data(IRef<Node>(this), faces, get_global_matrix().inverse());
	DVector<Face3> hull = GeometryTools::wrap_geometry(faces);
	int count = hull.size();
	// With nothing to wrap, the box keeps its last value, while the hull below still becomes empty
	// and draw shows nothing.
	if (count > 0) {
		// Starts from a real vertex; starting from zero would force the origin into the box.
		Vector3 lo = hull.get(0).vertex[0];
		Vector3 hi = lo;
		for (int i = 0; i < count; i++) {
			Face3 f = hull.get(i);
			for (int v = 0; v < 3; v++) {
				const Vector3 &p = f.vertex[v];
				lo = Vector3(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
				hi = Vector3(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
			}
		}
		set_AABB(Rect3(lo, hi - lo));
	}
	visibility_faces = hull;
}

void RoomNode::draw(const SpatialRenderData &) {
	int count = visibility_faces.size();
	Renderer *r = Renderer::get_singleton();
	if (count == 0 || !r) {
		return;
	}
	r->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	r->render_primitive_set_material(r->get_default_material());
	for (int i = 0; i < count; i++) {
		Face3 f = visibility_faces.get(i);
		for (int e = 0; e < 3; e++) {
			// The remainder closes the triangle: the edges run 0-1, 1-2 and 2-0. An edge shared by
			// two faces is drawn twice.
			Vector3 line[2] = { f.vertex[e], f.vertex[(e + 1) % 3] };
			r->render_primitive(2, line, nullptr, nullptr, nullptr, nullptr);
		}
	}
}

// Parameters and result are unused, and other method names pass without effect.
void RoomNode::_call(const String &p_method, const List<Variant> &, Variant &) {
	if (p_method == "generate_visibility") {
		generate_visibility();
	}
}

void RoomNode::_get_method_list(List<IAPI::MethodInfo> *p_list) {
	p_list->push_back(IAPI::MethodInfo("generate_visibility"));
}
