// The script helpers: gravity and vectors, and the scene walks (drawing, processing, finding a child or the map).
#include "game3/helpers.h"

#include <vector>

#include "game3/helpers_private.h"
#include "game3/map.h"
#include "game3/map_render.h"
#include "render/renderer.h"
#include "render/spatial_indexer.h"
#include "scene/nodes/node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/visual_node.h"
#include "types/typedefs.h"

namespace {

IRef<Node> first_child_of_type(const IRef<Node> &p_node, const String &p_type) {
	int count = p_node->get_child_count();
	for (int i = 0; i < count; i++) {
		IRef<Node> c = p_node->get_child_by_index(i);
		if (c && c->is_type(p_type)) {
			return c;
		}
	}
	return IRef<Node>();
}

// Visits every node below p_root depth first, each before its children, in
// child order, until the visit returns true. The walk keeps its own stack, so
// a deep tree cannot exhaust the call stack, and holds every node on it, so a
// handler that drops one cannot free it mid-walk. A node's children are
// counted after its visit.
template <class Visit>
void walk_below(const IRef<Node> &p_root, Visit p_visit) {
	struct Step {
		IRef<Node> node;
		int next_child;
		int child_count;
	};
	std::vector<Step> stack;
	stack.push_back({ p_root, 0, p_root->get_child_count() });
	while (!stack.empty()) {
		Step &top = stack.back();
		if (top.next_child >= top.child_count) {
			stack.pop_back();
			continue;
		}
		IRef<Node> child = top.node->get_child_by_index(top.next_child++);
		if (child.is_null()) {
			continue;
		}
		if (p_visit(child)) {
			return;
		}
		int count = child->get_child_count();
		stack.push_back({ child, 0, count });
	}
}

void draw_if_visible(Node *p_node) {
	if (!p_node->is_type("VisualNode")) {
		return;
	}
	VisualNode *visual = dynamic_cast<VisualNode *>(p_node);
	if (!visual || !visual->is_visible()) {
		return;
	}
	SpatialRenderData data;
	visual->draw(data);
}

} // namespace

using helpers_detail::world;

Vector3 HelpersC::get_gravity_normal() {
	Physics *physics = world();
	// Without a scene there is no gravity to follow: the neutral answer is no direction.
	ERR_FAIL_COND_V(!physics, Vector3());
	return physics->get_world_settings()->get_gravity().get_normalized();
}

float HelpersC::vector_height(const Vector3 &p_vector) {
	return -get_gravity_normal().dot(p_vector);
}

Vector3 HelpersC::vector_horizontal(const Vector3 &p_vector) {
	Vector3 g = get_gravity_normal();
	return p_vector - g * g.dot(p_vector);
}

void HelpersC::render_node(const IRef<Node> &p_node) {
	if (p_node.is_null()) {
		return;
	}
	draw_if_visible(p_node.ptr());
	walk_below(p_node, [](const IRef<Node> &p_child) {
		draw_if_visible(p_child.ptr());
		return false;
	});
}

void HelpersC::process_node(const IRef<Node> &p_node, float p_time, unsigned int p_flags) {
	if (p_node.is_null()) {
		return;
	}
	IRef<Node> root = p_node;
	root->process_signal.call(p_flags, p_time);
	walk_below(root, [&](const IRef<Node> &p_child) {
		p_child->process_signal.call(p_flags, p_time);
		return false;
	});
}

IRef<Node> HelpersC::get_child_type(const IRef<Node> &p_node, const String &p_type, bool p_recursive) {
	if (p_node.is_null()) {
		return IRef<Node>();
	}
	IRef<Node> found = first_child_of_type(p_node, p_type);
	if (found || !p_recursive) {
		return found;
	}
	// Entering a node looks at all of its children before going deeper.
	walk_below(p_node, [&](const IRef<Node> &p_child) {
		found = first_child_of_type(p_child, p_type);
		return !found.is_null();
	});
	return found;
}

IRef<Quorvel::Map> HelpersC::get_map() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (!loop) {
		return IRef<Quorvel::Map>();
	}
	IRef<Node> root = loop->get_scene_tree();
	IRef<Node> found = get_child_type(root, "MapRender", true);
	if (found.is_null()) {
		return IRef<Quorvel::Map>();
	}
	// A script class may answer "MapRender" without being one: the checked
	// conversion reports it and gives null.
	IRef<Quorvel::MapRender> render = found;
	if (render.is_null()) {
		return IRef<Quorvel::Map>();
	}
	return render->get_map();
}

bool HelpersC::is_debug() {
	return false;
}

void HelpersC::encrypt_db() {
}
