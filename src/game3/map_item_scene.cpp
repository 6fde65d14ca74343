// Quorvel::MapItemScene: placing, collecting the subtree's visual and collision nodes, and the editor's display of the item.
#include "game3/map_item_scene.h"

#include <vector>

#include "game3/map.h"
#include "types/typedefs.h"

namespace Quorvel {

MapItemScene::MapItemScene() :
		SceneNode(false) {
	set_position(-1, -1, -1, 0);
	event_signal.connect(Method1<Node::EventType>(this, &MapItemScene::_event));
	layer_call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &MapItemScene::_iapi_call));
}

MapItemScene::~MapItemScene() {
	collision_nodes.clear();
	visual_nodes.clear();
}

void MapItemScene::set_map(IRef<Map> p_map) {
	map = p_map;
}

IRef<Map> MapItemScene::get_map() const {
	// A live weak handle means the map still has its slot: this shares it.
	Map *m = map.ptr();
	return m ? IRef<Map>(m) : IRef<Map>();
}

void MapItemScene::set_position(int p_floor, int p_column, int p_row, int p_orientation) {
	floor = p_floor;
	column = p_column;
	row = p_row;
	orientation = p_orientation;
	if (floor >= 0) {
		collect(this, "VisualNode", visual_nodes);
		collect(this, "CollisionNode", collision_nodes);
	}
}

Vector3 MapItemScene::get_position() const {
	return Vector3((real_t)column, (real_t)floor, (real_t)row);
}

/* Collection */

void MapItemScene::collect(Node *p_node, const char *p_type, List<WeakRef<Node> > &p_list) {
	if (p_node == this) {
		p_list.clear();
	} else if (p_node->is_type(p_type)) {
		// A child is held by its parent, so it has a slot for the weak entry.
		WeakRef<Node> entry;
		entry = IRef<Node>(p_node);
		p_list.push_back(entry);
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		IRef<Node> child = p_node->get_child_by_index(i);
		if (!child.is_null()) {
			collect(child.ptr(), p_type, p_list);
		}
	}
}

void MapItemScene::add_visual_nodes(WeakRef<Node> p_node) {
	Node *n = p_node.ptr();
	if (n) {
		collect(n, "VisualNode", visual_nodes);
	}
}

void MapItemScene::add_collision_nodes(WeakRef<Node> p_node) {
	Node *n = p_node.ptr();
	if (n) {
		collect(n, "CollisionNode", collision_nodes);
	}
}

void MapItemScene::forget_dead(List<WeakRef<Node> > &p_list) {
	const List<WeakRef<Node> >::Iterator *it = p_list.begin();
	while (it) {
		const List<WeakRef<Node> >::Iterator *next = it->next();
		if (it->get().is_null()) {
			p_list.erase(it);
		}
		it = next;
	}
}

/* Node states */

// The live nodes of a list, held while their setters run: a node's script may
// change the item's lists or delete nodes meanwhile. A dead entry is reported
// with p_report, skipped and dropped from the list.
std::vector<IRef<Node> > MapItemScene::take_live(List<WeakRef<Node> > &p_list, const char *p_report) {
	std::vector<IRef<Node> > nodes;
	bool dead = false;
	for (const List<WeakRef<Node> >::Iterator *it = p_list.begin(); it; it = it->next()) {
		Node *n = it->get().ptr();
		if (!n) {
			ERR_PRINT(p_report);
			dead = true;
			continue;
		}
		nodes.push_back(IRef<Node>(n));
	}
	if (dead) {
		forget_dead(p_list);
	}
	return nodes;
}

void MapItemScene::set_nodes_state(bool p_visible, IRef<Material> p_material) {
	for (const IRef<Node> &n : take_live(visual_nodes, "Condition ' !vis ' failed.")) {
		n->set("visible", Variant(p_visible));
		n->set("extra_material", Variant(IObjRef(p_material)));
	}
}

void MapItemScene::set_teleport_mode(bool p_teleport) {
	for (const IRef<Node> &n : take_live(collision_nodes, "Condition ' !col ' failed.")) {
		n->set("teleports", Variant(p_teleport));
	}
}

/* The editor's display */

// A display being applied to the nodes. The state it is for is recorded
// before the setters run, so that a setter's script telling the item again
// meets the display under way and leaves it be. A Lua error raised in a
// setter unwinds the display part-way: the item is then taken as showing a
// display cut short, which the next call replaces whole, in either mode.
class MapItemScene::DisplayChange {
	MapItemScene &item;
	bool done = false;

public:
	explicit DisplayChange(MapItemScene &p_item) :
			item(p_item) { item.edit_state_cut_short = false; }
	void finish() { done = true; }
	~DisplayChange() {
		if (!done) {
			item.edit_state_shown = true;
			item.edit_state_cut_short = true;
		}
	}
	DisplayChange(const DisplayChange &) = delete;
	DisplayChange &operator=(const DisplayChange &) = delete;
};

void MapItemScene::edit_mode_changed() {
	IRef<Map> m = get_map();
	if (m.is_null()) {
		return;
	}
	const Map::Edit *edit = m->get_edit_data();
	if (!edit->edit_mode) {
		if (edit_state_shown) {
			edit_state_shown = false;
			DisplayChange change(*this);
			set_nodes_state(true);
			change.finish();
		}
		return;
	}
	// Only a display already applied whole in this stay in design mode may be
	// skipped: one applied in an earlier stay was undone on leaving.
	bool was_shown = edit_state_shown && !edit_state_cut_short;
	edit_state_shown = true;
	int d = floor - edit->active_level;
	if (was_shown && d == last_level_offset && edit->floors_above_count == last_floors_above &&
			edit->floors_below_count == last_floors_below) {
		return;
	}
	last_level_offset = d;
	last_floors_above = edit->floors_above_count;
	last_floors_below = edit->floors_below_count;
	DisplayChange change(*this);
	// The materials are read before any setter runs script code.
	IRef<Material> current = edit->current_floor_material;
	IRef<Material> below = edit->material_floor_below;
	IRef<Material> above = edit->material_floor_above;
	if (d == 0) {
		set_nodes_state(true, current);
	} else if (d < 0) {
		if (d < -last_floors_below) {
			set_nodes_state(false);
		} else {
			set_nodes_state(true, below);
		}
	} else if (d > last_floors_above) {
		set_nodes_state(false);
	} else {
		set_nodes_state(true, above);
	}
	change.finish();
}

/* Signal handlers */

void MapItemScene::_event(Node::EventType p_event) {
	if (p_event != EVENT_CONFIGURE && p_event != EVENT_ENTER_SCENE) {
		return;
	}
	IRef<Map> m = get_map();
	if (m.is_null() || floor == -1 || !m->is_edit_mode()) {
		return;
	}
	collect(this, "VisualNode", visual_nodes);
	collect(this, "CollisionNode", collision_nodes);
}

void MapItemScene::_iapi_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	(void)r_result;
	if (p_method == "set_nodes_state") {
		ERR_FAIL_COND(p_params.size() < 1);
		bool visible = p_params.begin()->get().get_bool();
		IRef<Material> material;
		if (p_params.size() > 1) {
			// A value that is not a material is reported by the conversion.
			material = p_params.begin()->next()->get().get_IOBJ();
		}
		set_nodes_state(visible, material);
		return;
	}
	if (p_method == "edit_mode_changed") {
		edit_mode_changed();
	}
}

} // namespace Quorvel
