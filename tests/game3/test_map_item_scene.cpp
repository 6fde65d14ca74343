// Item scenes: an unplaced scene, collecting the subtree's visual and collision nodes, the editor's band display and its re-application, dead entries, the two object calls and the weak map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game3/map_item_test_support.h"
#include "scene/nodes/collision_node.h"
#include "support/test_support.h"

using map_item_test::CountingVisual;
using map_item_test::ItemSceneRef;
using map_item_test::make_item;
using map_item_test::make_item_scene;
using map_item_test::make_map;
using map_item_test::make_material;
using map_item_test::MapRef;
using map_item_test::TeleportProbe;
using Quorvel::Item;
using test_support::ReportCapture;

namespace {

typedef IRef<CountingVisual> VisualRef;

// An item scene holding, depth first: visual a, under it collision c1 and
// visual b, then a plain node with collision c2 and visual d under it.
struct Subtree {
	// The test holds its own references to the nodes, so a node dies only when it is taken from
	// its parent and its member here is cleared as well.
	ItemSceneRef item;
	VisualRef a, b, d;
	IRef<TeleportProbe> c1, c2;
	IRef<Node> plain;

	// The order of the add_child calls fixes the walk: a, c1, b, plain, c2, d.
	Subtree() {
		item = make_item_scene();
		a = scene_test::make_node<CountingVisual>("a");
		b = scene_test::make_node<CountingVisual>("b");
		d = scene_test::make_node<CountingVisual>("d");
		c1 = scene_test::make_node<TeleportProbe>("c1");
		c2 = scene_test::make_node<TeleportProbe>("c2");
		plain = scene_test::make_node<Node>("plain");
		item->add_child(a);
		a->add_child(c1);
		a->add_child(b);
		item->add_child(plain);
		plain->add_child(c2);
		plain->add_child(d);
	}
	// Depth-first order, the order in which display() prints them. The vector holds references
	// too, so it keeps the nodes alive while it exists.
	std::vector<VisualRef> visuals() const { return { a, b, d }; }
};

// Visibility and extra material of each visual node, as text.
std::string display(const std::vector<VisualRef> &p_nodes, const std::vector<IRef<Material> > &p_materials) {
	std::string out;
	for (const VisualRef &n : p_nodes) {
		out += n->is_visible() ? "shown" : "hidden";
		IRef<IAPI> extra = n->get_extra_material();
		// The index of the node's material in p_materials, or -1 if it is not there. A visible
		// node with the second material prints "shown+m1 ", one with an unlisted material "shown+?
		// ", and one without any just "shown ".
		int which = -1;
		for (size_t i = 0; i < p_materials.size(); i++) {
			if (!extra.is_null() && extra == p_materials[i]) {
				which = (int)i;
			}
		}
		out += extra.is_null() ? "" : which >= 0 ? "+m" + std::to_string(which) : "+?";
		out += " ";
	}
	return out;
}

class ItemScene : public map_item_test::ItemTest {};

TEST_F(ItemScene, ANewSceneIsUnplacedAndDoesNothing) {
	Subtree t;
	EXPECT_EQ(t.item->get_position(), Vector3(-1, -1, -1));
	EXPECT_EQ(t.item->get_orientation(), 0);
	EXPECT_TRUE(t.item->get_map().is_null());
	EXPECT_EQ(t.item->get_type(), "Quorvel::MapItemScene");
	for (const char *type : { "Quorvel::MapItemScene", "SceneNode", "Node", "IAPI_Layer", "IAPI" }) {
		EXPECT_TRUE(t.item->is_type(type)) << type;
	}
	// The scene collects its nodes when it is placed, so before that neither call has a node to
	// reach.
	t.item->set_nodes_state(false, make_material());
	t.item->set_teleport_mode(true);
	EXPECT_EQ(display(t.visuals(), {}), "shown shown shown ");
	EXPECT_TRUE(t.c1->teleports.empty());
}

TEST_F(ItemScene, PlacingCollectsTheSubtreeDepthFirst) {
	Subtree t;
	// Floor -1 counts as unplaced even with a good column and row, so nothing is collected and the
	// hiding that follows changes no node.
	t.item->set_position(-1, 5, 7, 1);
	t.item->set_nodes_state(false);
	EXPECT_EQ(display(t.visuals(), {}), "shown shown shown ");
	t.item->set_position(2, 5, 7, 1);
	// The arguments go floor, column, row, but the vector holds column, floor, row: floor 2,
	// column 5, row 7 gives (5, 2, 7).
	EXPECT_EQ(t.item->get_position(), Vector3(5, 2, 7));
	EXPECT_EQ(t.item->get_orientation(), 1);
	std::vector<IRef<Material> > m = { make_material() };
	t.item->set_nodes_state(false, m[0]);
	EXPECT_EQ(display(t.visuals(), m), "hidden+m0 hidden+m0 hidden+m0 ");
	// Leaving out the material takes the extra one off again; it does not keep the last one given.
	t.item->set_nodes_state(true);
	EXPECT_EQ(display(t.visuals(), m), "shown shown shown ");
	t.item->set_teleport_mode(true);
	t.item->set_teleport_mode(false);
	EXPECT_EQ(t.c1->teleports, std::vector<bool>({ true, false }));
	EXPECT_EQ(t.c2->teleports, std::vector<bool>({ true, false }));
	// Placing again rebuilds the lists rather than adding to them.
	t.item->set_position(2, 5, 7, 1);
	t.item->set_teleport_mode(true);
	// Two calls came before and one is new. Had the second placing added to the lists, c1 would be
	// listed twice and hold four.
	EXPECT_EQ(t.c1->teleports.size(), 3u);
}

struct BandCase {
	int floor;
	const char *want; // display of the three visual nodes
};

TEST_F(ItemScene, InDesignModeAnItemShowsByItsFloorsDistanceFromTheActiveLevel) {
	// Materials: 0 the active floor's, 1 below, 2 above.
	std::vector<IRef<Material> > m = { make_material(), make_material(), make_material() };
	// With level 10 active, 3 floors visible below and 2 above, floors 7 to 9 take material 1 and
	// floors 11 and 12 material 2. Floors 6 and 13 are the first ones outside the bands.
	BandCase cases[] = {
		{ 10, "shown+m0 shown+m0 shown+m0 " },
		{ 9, "shown+m1 shown+m1 shown+m1 " },
		{ 7, "shown+m1 shown+m1 shown+m1 " },
		{ 6, "hidden hidden hidden " },
		{ 11, "shown+m2 shown+m2 shown+m2 " },
		{ 12, "shown+m2 shown+m2 shown+m2 " },
		{ 13, "hidden hidden hidden " },
	};
	MapRef map = make_map(20, 4, 4);
	IRef<Node> parent = scene_test::make_node<Node>("items");
	map->set_item_parent(parent);
	map->edit_set_current_floor_material(m[0]);
	map->edit_set_floor_materials(m[1], m[2]);
	map->edit_set_floors_visible(3, 2);
	map->edit_set_active_level(10);
	std::vector<Subtree> trees(sizeof(cases) / sizeof(cases[0]));
	for (size_t i = 0; i < trees.size(); i++) {
		Item item = make_item(trees[i].item, 0, 0);
		// Spreads the trees over columns and rows as well: tree 5 goes to column 1, row 1.
		map->add_item(cases[i].floor, (int)i % 4, (int)i / 4, item);
	}
	// The items are added in play mode, so their design display comes from this change of mode.
	map->set_edit_mode(true);
	for (size_t i = 0; i < trees.size(); i++) {
		EXPECT_EQ(display(trees[i].visuals(), m), cases[i].want) << "floor " << cases[i].floor;
	}
	map->set_edit_mode(false);
	for (size_t i = 0; i < trees.size(); i++) {
		// Leaving design mode has to undo both halves of the display, the hiding and the extra
		// material.
		EXPECT_EQ(display(trees[i].visuals(), m), "shown shown shown ") << "play, floor " << cases[i].floor;
	}
}

TEST_F(ItemScene, AnUnchangedEditorStateIsAppliedOnce) {
	MapRef map = make_map(4, 4, 4);
	Subtree t;
	t.item->set_map(map);
	t.item->set_position(1, 0, 0, 0);
	// Set in the data directly, so that no notification comes from the map and each
	// edit_mode_changed call here is the test's own.
	map->get_edit_data()->edit_mode = true;
	t.item->edit_mode_changed();
	int writes = t.a->writes;
	// One application of the display costs node a two writes, the unit that the later checks count
	// in.
	EXPECT_EQ(writes, 2);
	t.item->edit_mode_changed();
	EXPECT_EQ(t.a->writes, writes);
	// The level is part of the state the item compares, so changing it alone makes the next call
	// write again.
	map->get_edit_data()->active_level = 3;
	t.item->edit_mode_changed();
	EXPECT_EQ(t.a->writes, writes + 2);
}

TEST_F(ItemScene, ReenteringDesignModeAppliesTheDisplayAgain) {
	MapRef map = make_map(10, 4, 4);
	IRef<Node> parent = scene_test::make_node<Node>("items");
	map->set_item_parent(parent);
	// One floor either way of level 5 shows floors 4 to 6, so the item on floor 8 is hidden.
	map->edit_set_floors_visible(1, 1);
	map->edit_set_active_level(5);
	Subtree far;
	Item item = make_item(far.item, 0, 0);
	map->add_item(8, 0, 0, item);
	// The design state is the same in every round. If leaving design mode did not drop the
	// remembered state, the second round would take it as unchanged and leave the item shown.
	for (int round = 0; round < 3; round++) {
		map->set_edit_mode(true);
		EXPECT_EQ(display(far.visuals(), {}), "hidden hidden hidden ") << "round " << round;
		map->set_edit_mode(false);
		EXPECT_EQ(display(far.visuals(), {}), "shown shown shown ") << "round " << round;
	}
}

TEST_F(ItemScene, LeavingDesignModeLeavesAnUndisplayedItemAlone) {
	MapRef map = make_map(4, 4, 4);
	Subtree t;
	t.item->set_map(map);
	t.item->set_position(1, 0, 0, 0);
	// Hidden by the test while the item has no design display applied. Play mode may only undo
	// what the item itself displayed, so the node has to stay hidden.
	t.a->set_visible(false);
	t.item->edit_mode_changed();
	EXPECT_EQ(display(t.visuals(), {}), "hidden shown shown ");
	// The test's own set_visible is not counted, so 0 means that the item wrote nothing.
	EXPECT_EQ(t.a->writes, 0);
}

TEST_F(ItemScene, ADeletedNodeIsReportedAndTheOthersStillChange) {
	Subtree t;
	t.item->set_position(0, 0, 0, 0);
	// Taking b from its parent and clearing the test's reference deletes it, while the item's list
	// still has an entry for it. c2 goes the same way below.
	t.a->remove_child(t.b);
	t.b.clear();
	t.plain->remove_child(t.c2);
	t.c2.clear();
	{
		ReportCapture reports;
		t.item->set_nodes_state(false);
		EXPECT_EQ(reports.single(), "Condition ' !vis ' failed.");
	}
	EXPECT_FALSE(t.a->is_visible());
	// d comes after the dead b in the list, so this shows that the walk goes on past a dead entry.
	EXPECT_FALSE(t.d->is_visible());
	{
		ReportCapture reports;
		t.item->set_teleport_mode(true);
		EXPECT_EQ(reports.single(), "Condition ' !col ' failed.");
	}
	EXPECT_EQ(t.c1->teleports, std::vector<bool>({ true }));
	// The dead entries are gone: the next walks are silent.
	ReportCapture reports;
	t.item->set_nodes_state(true);
	t.item->set_teleport_mode(false);
	EXPECT_TRUE(reports.texts().empty());
	EXPECT_TRUE(t.d->is_visible());
}

TEST_F(ItemScene, TheObjectCallsSetTheNodeStates) {
	Subtree t;
	t.item->set_position(0, 0, 0, 0);
	std::vector<IRef<Material> > m = { make_material() };
	struct Case {
		const char *name;
		std::vector<Variant> params;
		const char *report;
		const char *want;
	} cases[] = {
		{ "hide", { Variant(false) }, nullptr, "hidden hidden hidden " },
		{ "show tinted", { Variant(true), Variant(IObjRef(m[0])) }, nullptr, "shown+m0 shown+m0 shown+m0 " },
		{ "no parameters", {}, "Condition ' p_params.size() < 1 ' failed.", "shown+m0 shown+m0 shown+m0 " },
		{ "not a material", { Variant(false), Variant(IObjRef(t.plain)) }, "Invalid Type Assignment (safe cast failed)",
				"hidden hidden hidden " },
	};
	for (const Case &c : cases) {
		List<Variant> params;
		for (const Variant &v : c.params) {
			params.push_back(v);
		}
		ReportCapture reports;
		t.item->call("set_nodes_state", params);
		if (c.report) {
			EXPECT_EQ(reports.single(), c.report) << c.name;
		} else {
			EXPECT_TRUE(reports.texts().empty()) << c.name;
		}
		EXPECT_EQ(display(t.visuals(), m), c.want) << c.name;
	}
}

TEST_F(ItemScene, TeleportModeReachesRealCollisionNodes) {
	ItemSceneRef item = make_item_scene();
	IRef<CollisionNode> near = scene_test::make_node<CollisionNode>("near");
	IRef<CollisionNode> deep = scene_test::make_node<CollisionNode>("deep");
	IRef<Node> mid = scene_test::make_node<Node>("mid");
	// One node directly under the item and one a level deeper, behind a plain node that is not a
	// collision node itself.
	item->add_child(near);
	item->add_child(mid);
	mid->add_child(deep);
	item->set_position(0, 1, 1, 0);
	item->set_teleport_mode(true);
	EXPECT_TRUE(near->get_teleports());
	EXPECT_TRUE(deep->get_teleports());
	item->set_teleport_mode(false);
	EXPECT_FALSE(near->get_teleports());
	EXPECT_FALSE(deep->get_teleports());
}

TEST_F(ItemScene, TheMapIsHeldWeakly) {
	MapRef map = make_map(2, 2, 2);
	ItemSceneRef item = make_item_scene();
	item->set_map(map);
	EXPECT_TRUE(item->get_map() == map);
	// Drops the last strong reference; the item's own link must not keep the map alive.
	map.clear();
	EXPECT_TRUE(item->get_map().is_null());
	item->edit_mode_changed(); // a gone map is ignored
}

TEST_F(ItemScene, ConfiguringInDesignModeCollectsNewNodes) {
	MapRef map = make_map(4, 4, 4);
	Subtree t;
	t.item->set_map(map);
	t.item->set_position(1, 0, 0, 0);
	VisualRef late = scene_test::make_node<CountingVisual>("late");
	t.item->add_child(late);
	t.item->set_nodes_state(false);
	EXPECT_TRUE(late->is_visible()); // not collected yet
	map->get_edit_data()->edit_mode = true;
	// In design mode this event collects the subtree again, which is how a node added after
	// placing gets into the lists.
	t.item->event_signal.call(Node::EVENT_CONFIGURE);
	t.item->set_nodes_state(false);
	EXPECT_FALSE(late->is_visible());
}

} // namespace
