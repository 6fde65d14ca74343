// Quorvel::MapItemScene: the scene of one item placed on a map, which shows, hides and tints itself by its floor while the map is edited.
#ifndef MAP_ITEM_SCENE_H
#define MAP_ITEM_SCENE_H

#include <vector>

#include "render/material.h"
#include "scene/nodes/scene_node.h"
#include "types/list.h"
#include "types/math/vector3.h"

namespace Quorvel {

class Map;

// The item's stored scene is loaded into this node, which the map hangs under
// its item parent at the item's cell. It keeps weak lists of the visual and
// the collision nodes of its subtree, collected when it is placed (and, in
// design mode, when it is configured or enters the scene); the map tells it
// of editor changes through the call "edit_mode_changed".
class MapItemScene : public SceneNode {
	IOBJ_TYPE_NAMED("Quorvel::MapItemScene", MapItemScene, SceneNode);

	WeakRef<Map> map;
	int floor = -1;
	int column = -1;
	int row = -1;
	int orientation = 0;
	List<WeakRef<Node> > visual_nodes;
	List<WeakRef<Node> > collision_nodes;
	// The editor state the design display was last applied for.
	int last_level_offset = 0;
	int last_floors_above = -1;
	int last_floors_below = -1;
	bool edit_state_shown = false;
	// True when a Lua error raised in a node's setter cut the last display
	// short: the nodes show part of it, which no editor state matches.
	bool edit_state_cut_short = false;

	class DisplayChange;

	// Collects p_node's subtree (depth first, parents first) into p_list;
	// p_node being this item empties the list first.
	void collect(Node *p_node, const char *p_type, List<WeakRef<Node> > &p_list);
	// Drops the entries whose node is gone.
	static void forget_dead(List<WeakRef<Node> > &p_list);
	static std::vector<IRef<Node> > take_live(List<WeakRef<Node> > &p_list, const char *p_report);

	void _event(Node::EventType p_event);
	void _iapi_call(const String &p_method, const List<Variant> &p_params, Variant &r_result);

public:
	// Remembered weakly: the item never keeps its map alive.
	void set_map(IRef<Map> p_map);
	// The map while it exists, else null.
	IRef<Map> get_map() const;
	// Stores the place; a floor of 0 or more also collects the node lists.
	void set_position(int p_floor, int p_column, int p_row, int p_orientation);
	// (column, floor, row).
	Vector3 get_position() const;
	int get_orientation() const { return orientation; }

	// Sets "visible" and "extra_material" (a null material clears it) on every
	// collected visual node; a node deleted since it was collected is reported
	// and skipped.
	void set_nodes_state(bool p_visible, IRef<Material> p_material = IRef<Material>());
	// Sets "teleports" on every collected collision node, skipping (with a
	// report) the ones deleted since.
	void set_teleport_mode(bool p_teleport);

	void add_visual_nodes(WeakRef<Node> p_node);
	void add_collision_nodes(WeakRef<Node> p_node);
	// The design display: in design mode the item shows, tinted by its band's
	// material, only while its floor lies within the floors shown around the
	// active level; leaving design mode shows it plainly again. Entering
	// design mode always applies the display anew.
	void edit_mode_changed();

	MapItemScene();
	~MapItemScene() override;
};

} // namespace Quorvel

#endif
