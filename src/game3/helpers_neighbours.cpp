// The script helpers: the neighbour collector, the nodes nearest to a position in fixed slots.
#include "game3/helpers.h"

#include "scene/nodes/node.h"

namespace {

// The neighbour collector: nearest nodes in fixed slots, no allocation per call.
enum {
	NEIGHBOUR_SLOTS = 64,
};
struct NeighbourSlot {
	WeakRef<Node> node;
	float squared_distance = 0.0f;
};
NeighbourSlot neighbours[NEIGHBOUR_SLOTS];
int32_t neighbour_size = 12;
Vector3 neighbour_collector_position;

float squared_distance_to_collector(Node *p_node) {
	Vector3 d = p_node->get_global_matrix().get_translation() - neighbour_collector_position;
	return (d.x * d.x + d.y * d.y) + d.z * d.z;
}

// Free: never filled, its node deleted, or its node out of the scene tree.
bool neighbour_slot_free(const NeighbourSlot &p_slot) {
	Node *n = p_slot.node.ptr();
	return !n || !n->is_inside_scene_tree();
}

} // namespace

void HelpersC::set_neighbour_size(int p_size) {
	// Below one slot the collector keeps nothing: no slot is looked at, and no
	// node is stored in one that is not in use.
	neighbour_size = std::max(0, std::min(p_size, (int)NEIGHBOUR_SLOTS));
}

int HelpersC::get_neighbour_size() {
	return neighbour_size;
}

void HelpersC::set_neighbour_collector_position(const Vector3 &p_position) {
	neighbour_collector_position = p_position;
}

bool HelpersC::collect_neighbour(const IRef<Node> &p_node) {
	if (p_node.is_null() || neighbour_size < 1) {
		return false;
	}
	Node *node = p_node.ptr();
	if (!node->is_inside_scene_tree()) {
		return false;
	}
	float d = squared_distance_to_collector(node);
	int candidate = 0;
	for (int i = 0; i < neighbour_size; i++) {
		NeighbourSlot &slot = neighbours[i];
		if (slot.node.ptr() == node) {
			slot.squared_distance = d;
			return true;
		}
		if (neighbour_slot_free(slot)) {
			candidate = i;
		} else if (!neighbour_slot_free(neighbours[candidate]) && slot.squared_distance > neighbours[candidate].squared_distance) {
			candidate = i;
		}
	}
	NeighbourSlot &chosen = neighbours[candidate];
	if (!neighbour_slot_free(chosen) && !(d < chosen.squared_distance)) {
		return false;
	}
	chosen.node = p_node;
	chosen.squared_distance = d;
	return true;
}

bool HelpersC::is_neighbour(const IRef<Node> &p_node) {
	if (p_node.is_null()) {
		return false;
	}
	Node *node = p_node.ptr();
	for (int i = 0; i < neighbour_size; i++) {
		if (neighbours[i].node.ptr() == node) {
			return true;
		}
	}
	return false;
}

float HelpersC::get_neighbour_squared_distance(const IRef<Node> &p_node) {
	if (p_node.is_null()) {
		return 9999999.0f;
	}
	return squared_distance_to_collector(p_node.ptr());
}

void HelpersC::clear_neighbour_collector() {
	for (NeighbourSlot &slot : neighbours) {
		slot = NeighbourSlot();
	}
}
