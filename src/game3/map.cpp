// Quorvel::Map: construction and size, clearing, cells through the floors, the editor state and the gameplay script.
#include "game3/map.h"

#include <cmath>
#include <vector>

#include "scene/main/scene_main_loop.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_db.h"
#include "types/iapi/iapi_persist.h"
#include "types/no_raise_scope.h"
#include "types/typedefs.h"

namespace Quorvel {

namespace {

// Takes the scene out of the item parent, where it is that parent's child.
// Run while a Lua error unwinds the caller, the scripts its leaving runs are
// called protected, and their errors wait for the running script.
void leave_item_parent(const IRef<Node> &p_parent, const IRef<MapItemScene> &p_node) {
	if (p_parent.is_null() || p_node.is_null() || p_node->get_parent() != p_parent) {
		return;
	}
	NoRaiseScope no_raise;
	p_parent->remove_child(IRef<Node>(p_node));
}

// The id a database gave the scene, which its get_ID answers unless it is an instance.
int stored_id(const IRef<MapItemScene> &p_node) {
	return p_node->IAPI::get_ID();
}

// Whether each axis of a place fits the 8 bits an item key gives it.
bool fits_item_key(int p_floor, int p_column, int p_row) {
	return p_floor >= 0 && p_floor <= 0xFF && p_column >= 0 && p_column <= 0xFF && p_row >= 0 && p_row <= 0xFF;
}

// Whether the scene is the one the map stores at the place the scene holds:
// a script that its leaving ran may have put it back.
bool is_stored(const Map &p_map, const IRef<MapItemScene> &p_node) {
	Vector3 at = p_node->get_position();
	int floor = (int)at.y, column = (int)at.x, row = (int)at.z;
	if (!fits_item_key(floor, column, row)) {
		return false;
	}
	const std::map<ItemMapPosition, Item> &items = p_map.get_item_map();
	std::map<ItemMapPosition, Item>::const_iterator it = items.find(Map::item_pos(floor, column, row));
	return it != items.end() && it->second.node == p_node;
}

// An item's scene being placed for the map. The map stores the item only
// once it is placed whole; should a Lua error (raised by a script that the
// scene's events run: entering the item parent, its matrix set) unwind the
// placing first, or a script that they run overtake it (see Map::add_item),
// the scene is left as it was: out of the item parent it joined, with no map
// and no place; unless the map stores it (that script placed it), where it
// then stays, at the place it is stored at.
class ItemPlacing {
	const Map &map;
	IRef<MapItemScene> node;
	IRef<Node> joined; // the item parent it joined here (null: none)
	bool placed = false;

	// Puts the scene back at a place where the map stores it; false when
	// the map stores it nowhere. (A walk of the items, on this rare path only.)
	bool back_where_stored() {
		if (is_stored(map, node)) {
			return true;
		}
		for (const auto &entry : map.get_item_map()) {
			if (entry.second.node == node) {
				int floor, column, row;
				Map::get_location(entry.first, floor, column, row);
				uint32_t orientation = entry.second.orientation;
				node->set_position(floor, column, row, (int)orientation);
				node->set_local_matrix(map.get_position_for_item(floor, column, row, orientation));
				return true;
			}
		}
		return false;
	}

public:
	ItemPlacing(const Map &p_map, const IRef<MapItemScene> &p_node) :
			map(p_map), node(p_node) {}
	void joining(const IRef<Node> &p_parent) { joined = p_parent; }
	void finish() { placed = true; }
	~ItemPlacing() {
		if (placed) {
			return;
		}
		// Script code that these run is called protected: this may run while
		// a Lua error unwinds the add.
		NoRaiseScope no_raise;
		if (back_where_stored()) {
			return;
		}
		node->set_position(-1, -1, -1, 0);
		node->set_map(IRef<Map>());
		leave_item_parent(joined, node);
	}
	ItemPlacing(const ItemPlacing &) = delete;
	ItemPlacing &operator=(const ItemPlacing &) = delete;
};

// A scene out of the map's table is at no place and of no map, unless a
// script has put it back meanwhile or placed it in another map.
void unplace(const Map &p_map, const IRef<MapItemScene> &p_node) {
	if (is_stored(p_map, p_node)) {
		return;
	}
	IRef<Map> of = p_node->get_map();
	if (!of.is_null() && of.ptr() != &p_map) {
		return;
	}
	p_node->set_position(-1, -1, -1, 0);
	p_node->set_map(IRef<Map>());
}

// An item out of the map, whose scene then leaves its parent and is
// unplaced: also when a Lua error unwinds the clearing of its script before.
class ItemLeaving {
	const Map &map;
	IRef<MapItemScene> node;
	bool left = false;

public:
	ItemLeaving(const Map &p_map, const IRef<MapItemScene> &p_node) :
			map(p_map), node(p_node) {}
	void leave() {
		left = true;
		if (is_stored(map, node)) {
			return; // the script that its script's detaching ran put it back
		}
		IRef<Node> parent = node->get_parent();
		if (!parent.is_null()) {
			parent->remove_child(IRef<Node>(node));
		}
	}
	~ItemLeaving() {
		if (!left) {
			leave_item_parent(node->get_parent(), node);
		}
		unplace(map, node);
	}
	ItemLeaving(const ItemLeaving &) = delete;
	ItemLeaving &operator=(const ItemLeaving &) = delete;
};

// What clear takes out: the items of the table, and every child of the item
// parent, from the last to the first. Each leaves its parent, then its script
// is detached; the items' scenes leave their parents wherever they hang
// (under an earlier item parent, or one they had when added), and are
// unplaced. Should a Lua error (raised by a script that a leaving or a
// detaching runs) unwind the clearing, the rest is taken out all the same,
// with the scripts it runs called protected and their errors waiting for the
// running script: no item is left half out. A scene that a script has put
// back in the map meanwhile stays where it was put.
class ItemsClearing {
	const Map &map;
	std::map<ItemMapPosition, Item> taken;
	IRef<Node> parent;
	int next_child = -1; // the index of the item parent's child that leaves next
	std::map<ItemMapPosition, Item>::iterator next_item;
	bool finished = false;

	bool stays(const IRef<Node> &p_child) const {
		MapItemScene *scene = dynamic_cast<MapItemScene *>(p_child.ptr());
		return scene && is_stored(map, IRef<MapItemScene>(scene));
	}
	// Takes out what is left, each child and scene before its script is detached.
	void take_out() {
		while (!parent.is_null() && next_child >= 0) {
			int i = next_child--;
			if (i >= parent->get_child_count()) {
				continue; // a removed child's script took others with it
			}
			IRef<Node> child = parent->get_child_by_index(i);
			if (child.is_null() || stays(child)) {
				continue;
			}
			parent->remove_child(child);
			// Detaches a script attached to the scene.
			child->set("script", Variant());
		}
		while (next_item != taken.end()) {
			IRef<MapItemScene> node = next_item->second.node;
			++next_item;
			if (node.is_null() || is_stored(map, node)) {
				continue;
			}
			IRef<Node> hung = node->get_parent();
			if (hung.is_null()) {
				continue;
			}
			hung->remove_child(IRef<Node>(node));
			node->set("script", Variant());
		}
	}

public:
	// Takes the items out of p_items, which is left empty.
	ItemsClearing(const Map &p_map, std::map<ItemMapPosition, Item> &p_items, const IRef<Node> &p_parent) :
			map(p_map), parent(p_parent) {
		taken.swap(p_items);
		next_item = taken.begin();
		if (!parent.is_null()) {
			next_child = parent->get_child_count() - 1;
		}
	}
	void run() {
		take_out();
		finished = true;
	}
	~ItemsClearing() {
		if (!finished) {
			NoRaiseScope no_raise;
			take_out();
		}
		for (const auto &entry : taken) {
			if (!entry.second.node.is_null()) {
				unplace(map, entry.second.node);
			}
		}
	}
	ItemsClearing(const ItemsClearing &) = delete;
	ItemsClearing &operator=(const ItemsClearing &) = delete;
};

// A length that positions are divided by and multiplied with: finite and positive.
float checked_length(float p_length) {
	ERR_FAIL_COND_V(!std::isfinite(p_length) || p_length <= 0, (float)Map::DEFAULT_CELL_SIZE);
	return p_length;
}

bool has_dot_dot_element(const String &p_name) {
	int start = 0;
	int length = p_name.length();
	for (int i = 0; i <= length; i++) {
		if (i == length || p_name[i] == '/' || p_name[i] == '\\') {
			if (i - start == 2 && p_name[start] == '.' && p_name[start + 1] == '.') {
				return true;
			}
			start = i + 1;
		}
	}
	return false;
}

// The gameplay script's name comes with stored and downloaded maps: it must
// name one of the game's own scripts, never a file elsewhere.
bool is_game_script_name(const String &p_name) {
	if (p_name.length() > 0 && (p_name[0] == '/' || p_name[0] == '\\')) {
		return false;
	}
	if (p_name.length() > 1 && p_name[1] == ':') {
		return false; // a drive letter
	}
	String rest = p_name.left(6) == "res://" ? p_name.right(5) : p_name;
	if (rest.find("://") >= 0) {
		return false;
	}
	if (rest.length() > 0 && (rest[0] == '/' || rest[0] == '\\')) {
		return false;
	}
	if (has_dot_dot_element(rest)) {
		return false;
	}
	return GlobalVars::is_path_confined(p_name);
}

// Reads whether an object has a slot, without giving it one.
class SlotProbe : public IRefBase {
public:
	IObjShared *get_ishared() const override { return nullptr; }
	bool has_slot(const IObj *p_object) const { return get_iobjshared(p_object) != nullptr; }
};

} // namespace

/* Construction and size */

void Map::set_map_data(MapData *p_map_data) {
	// The registry keeps the slots that a map's cells show (MapData::release_abandoned_entries).
	if (MapData::is_alive(map_data)) {
		map_data->detach_map(this);
	}
	map_data = p_map_data;
	if (MapData::is_alive(map_data)) {
		map_data->attach_map(this);
	}
}

bool Map::holds_theme_in(int p_first, int p_last) const {
	for (int f = 0; f < floor_count; f++) {
		Floor *floor = floors[f];
		for (int r = 0; floor && r < floor->get_row_count(); r++) {
			const Row *row = floor->get_row(r);
			for (int c = 0; row && c < row->size(); c++) {
				int theme = row->get(c).floor_theme;
				if (theme >= p_first && theme <= p_last) {
					return true;
				}
			}
		}
	}
	return false;
}

Map::Map(float p_floor_height, float p_cell_size, int p_floors, int p_columns, int p_rows) {
	set_map_data(MapData::get_singleton());
	floor_height = checked_length(p_floor_height);
	cell_size = checked_length(p_cell_size);
	ERR_FAIL_COND(p_floors <1 || p_floors>0xFF);
	set_map_size(p_floors, p_columns, p_rows);
}

Map::~Map() {
	set_map_data(nullptr);
	// Item scenes stay under the item parent and the script instance gets no
	// "unload": both belong to the scene and the scripts that outlive the map.
	delete_floors();
	for (int i = 0; i < floors_made; i++) {
		memdelete(floors[i]);
	}
	if (floors) {
		memdelete_arr(floors);
	}
}

void Map::set_map_size(int p_floors, int p_columns, int p_rows) {
	// Item keys hold 8 bits per axis and a floor refuses larger sizes: a
	// refused size keeps the map as it was rather than leaving empty floors.
	ERR_FAIL_COND(p_floors <1 || p_floors>0xFF);
	ERR_FAIL_COND(p_columns <1 || p_columns>0xFF);
	ERR_FAIL_COND(p_rows <1 || p_rows>0xFF);
	if (!floors) {
		floors = memnew_arr(Floor *, Floor::MAX_SIZE);
		if (!floors) {
			return; // the allocator has reported
		}
		for (int i = 0; i < Floor::MAX_SIZE; i++) {
			floors[i] = nullptr;
		}
	}
	delete_floors();
	for (int i = 0; i < p_floors; i++) {
		if (i < floors_made) {
			floors[i]->reset(p_columns, p_rows);
			continue;
		}
		floors[i] = memnew(Floor(p_columns, p_rows));
		if (!floors[i]) {
			floor_count = i; // the allocator has reported
			floors_changed();
			return;
		}
		floors_made++;
	}
	floor_count = p_floors;
	floors_changed();
}

void Map::remove_every_floor() {
	delete_floors();
	floors_changed();
}

void Map::floors_changed() {
	bundles.clear();
	size_changed_signal.call();
}

void Map::delete_floors() {
	for (int i = 0; i < floor_count; i++) {
		floors[i]->detach();
	}
	floor_count = 0;
}

void Map::clear() {
	// A script that the clearing runs may let go of the map: it ends after.
	const IRef<Map> keep = self_ref();
	clears++;
	set_script("");
	for (int i = 0; i < floor_count; i++) {
		if (floors[i]) {
			floors[i]->clear();
		}
	}
	// Everything but the items' leaving first: that runs script code, which
	// may add items again (counted from an empty budget) or raise.
	id = -1;
	edit.total_used_points = 0;
	description = "";
	name = "";
	song = "";
	bundles.clear();
	// The table is emptied before any script code runs on the scenes, and
	// its items are released after they left.
	items_by_id.clear();
	items_by_id_valid = false;
	ItemsClearing clearing(*this, item_map, item_parent);
	clearing.run();
}

/* Floors and cells */

Floor *Map::get_floor(int p_floor) {
	ERR_FAIL_INDEX_V(p_floor, floor_count, nullptr);
	return floors[p_floor];
}

int Map::get_column_count() const {
	ERR_FAIL_COND_V(floor_count<=0, 0);
	return floors[0] ? floors[0]->get_column_count() : 0;
}

int Map::get_row_count() const {
	ERR_FAIL_COND_V(floor_count<=0, 0);
	return floors[0] ? floors[0]->get_row_count() : 0;
}

Cell Map::get_cell(int p_floor, int p_column, int p_row) const {
	ERR_FAIL_INDEX_V(p_floor, floor_count, Cell());
	const Floor *floor = floors[p_floor];
	if (!floor) {
		return Cell();
	}
	return floor->get_cell(p_column, p_row);
}

Cell Map::get_cell_or_empty(int p_floor, int p_column, int p_row) const {
	if (p_floor < 0 || p_floor >= floor_count || !floors[p_floor] || !floors[0]) {
		return Cell();
	}
	if (p_column < 0 || p_column >= floors[0]->get_column_count() || p_row < 0 || p_row >= floors[0]->get_row_count()) {
		return Cell();
	}
	return floors[p_floor]->get_cell(p_column, p_row);
}

void Map::set_cell(int p_floor, int p_column, int p_row, const Cell *p_cell) {
	ERR_FAIL_INDEX(p_floor, floor_count);
	Floor *floor = floors[p_floor];
	if (!floor) {
		return;
	}
	// The floor refuses, with its report, a column or row outside the map.
	floor->set_cell(p_column, p_row, p_cell);
	bool inside = p_column >= 0 && p_column < floor->get_column_count() && p_row >= 0 && p_row < floor->get_row_count();
	if (inside && bundles.size() > 0) {
		request_bundle_refresh_at(p_floor, p_row, p_column);
	}
}

/* Editor state */

void Map::set_edit_mode(bool p_mode) {
	if (p_mode != edit.edit_mode) {
		bundles.clear();
	}
	edit.edit_mode = p_mode;
	notify_items();
}

void Map::edit_set_current_cell(int p_floor, int p_column, int p_row, int p_cursor_width, int p_cursor_height) {
	edit.current_floor = p_floor;
	edit.current_col = p_column;
	edit.current_row = p_row;
	edit.cursor_width = p_cursor_width;
	edit.cursor_height = p_cursor_height;
}

void Map::edit_set_selection(int p_floor, int p_start_col, int p_start_row, int p_end_col, int p_end_row) {
	edit.selection_floor = p_floor;
	edit.selection_start_col = p_start_col;
	edit.selection_start_row = p_start_row;
	edit.selection_end_col = p_end_col;
	edit.selection_end_row = p_end_row;
}

void Map::edit_set_active_level(int p_level) {
	edit.active_level = p_level;
	notify_items();
}

void Map::edit_set_floors_visible(int p_below, int p_above) {
	edit.floors_below_count = p_below;
	edit.floors_above_count = p_above;
	notify_items();
}

void Map::edit_set_floor_materials(IRef<Material> p_below, IRef<Material> p_above) {
	edit.material_floor_below = p_below;
	edit.material_floor_above = p_above;
}

/* Skybox */

void Map::set_skybox(IRef<SceneNode> p_skybox) {
	if (!skybox.is_null()) {
		IRef<SceneNode> old = skybox;
		IRef<Node> parent = old->get_parent();
		if (!parent.is_null()) {
			parent->remove_child(old);
		}
	}
	skybox = p_skybox;
	if (p_skybox.is_null()) {
		return;
	}
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	IRef<SceneNode> root = loop ? loop->get_scene_tree() : IRef<SceneNode>();
	if (!root.is_null()) {
		root->add_child(p_skybox);
	}
}

/* Items */

bool Map::is_inside(int p_floor, int p_column, int p_row) const {
	if (p_floor < 0 || p_floor >= floor_count || !floors[0]) {
		return false;
	}
	return p_column >= 0 && p_column < floors[0]->get_column_count() && p_row >= 0 && p_row < floors[0]->get_row_count();
}

IRef<Map> Map::self_ref() {
	return SlotProbe().has_slot(this) ? IRef<Map>(this) : IRef<Map>();
}

ItemMapPosition Map::item_pos(int p_floor, int p_column, int p_row) {
	return ((uint32_t)p_floor & 0xFF) | ((uint32_t)p_column & 0xFF) << 8 | ((uint32_t)p_row & 0xFF) << 16;
}

void Map::get_location(ItemMapPosition p_key, int &r_floor, int &r_column, int &r_row) {
	r_floor = (int)(p_key & 0xFF);
	r_column = (int)((p_key >> 8) & 0xFF);
	r_row = (int)((p_key >> 16) & 0xFF);
}

void Map::add_item(int p_floor, int p_column, int p_row, Item &p_item, const Variant &p_param_names,
		const Variant &p_param_values) {
	// Keys hold 8 bits per axis: a place off the map would alias another.
	ERR_FAIL_COND(!is_inside(p_floor, p_column, p_row));
	// A script that the scenes' events run may let go of the map: it ends after.
	const IRef<Map> self = self_ref();
	ItemMapPosition key = item_pos(p_floor, p_column, p_row);
	if (item_map.count(key)) {
		remove_item(p_floor, p_column, p_row);
	}
	ERR_FAIL_COND(!p_item.node);
	// Held here: the scene's events below may run script code that changes p_item.
	Item item = p_item;
	IRef<MapItemScene> node = item.node;
	// Placed whole before it is stored: an item in the map always has its
	// place, and so its nodes, which every display change works on.
	ItemPlacing placing(*this, node);
	const IRef<Node> parent = item_parent;
	const uint64_t clears_before = clears;
	// Where the scene hangs once added: under the item parent, or under the
	// parent it already had (which keeps it).
	IRef<Node> hang = node->get_parent();
	if (!parent.is_null()) {
		if (hang.is_null()) {
			hang = parent;
			placing.joining(parent);
		}
		parent->add_child(node);
	}
	node->set_map(self);
	node->set_local_matrix(get_position_for_item(p_floor, p_column, p_row, item.orientation));
	node->set_position(p_floor, p_column, p_row, (int)item.orientation);
	// Its display, as the map's items are told it (the scene's own handler of
	// the call): a scene that was told another state (in another map, or in
	// this one before it left) shows this one's.
	if (!item_parent.is_null()) {
		node->edit_mode_changed();
	}
	// A script that the events above ran may have overtaken this add: by
	// clearing the map, giving it another item parent, taking the scene out
	// of where it hangs or placing it in another map, or by placing another
	// item here. The add then ends without the item, which is not stored and
	// leaves the scene absent (placing's end); what the script did stays.
	std::map<ItemMapPosition, Item>::iterator existing = item_map.find(key);
	bool overtaken = clears != clears_before || item_parent != parent || node->get_map() != self;
	overtaken = overtaken || (!parent.is_null() && node->get_parent() != hang);
	overtaken = overtaken || (existing != item_map.end() && existing->second.node != node);
	if (overtaken) {
		return;
	}
	if (existing != item_map.end()) {
		// A script stored this very scene here meanwhile: this add replaces its entry.
		edit.total_used_points -= existing->second.points;
		unindex_item(key, existing->second);
	}
	item_map[key] = item;
	index_item(key, item);
	// Counted with the storing, so removing the item always takes back what it added.
	edit.total_used_points += item.points;
	placing.finish();

	Variant::Type names_type = p_param_names.get_type();
	if (names_type != Variant::STRING_ARRAY && names_type != Variant::VARIANT_ARRAY) {
		return;
	}
	ERR_FAIL_COND(p_param_values.get_type() != Variant::VARIANT_ARRAY);
	ERR_FAIL_COND(p_param_values.size() != p_param_names.size());
	for (int i = 0; i < p_param_names.size(); i++) {
		node->set(p_param_names.array_get(i).get_string(), p_param_values.array_get(i));
	}
}

void Map::remove_item(int p_floor, int p_column, int p_row) {
	if (!fits_item_key(p_floor, p_column, p_row)) {
		return;
	}
	std::map<ItemMapPosition, Item>::iterator it = item_map.find(item_pos(p_floor, p_column, p_row));
	if (it == item_map.end()) {
		return;
	}
	// A script that the scene's leaving runs may let go of the map: it ends after.
	const IRef<Map> keep = self_ref();
	// Out of the table before any script code runs on the scene.
	Item item = it->second;
	item_map.erase(it);
	unindex_item(item_pos(p_floor, p_column, p_row), item);
	edit.total_used_points -= item.points;
	IRef<MapItemScene> node = item.node;
	if (node.is_null()) {
		return;
	}
	ItemLeaving leaving(*this, node);
	node->set("script", Variant(String()));
	leaving.leave();
}

bool Map::has_item(int p_floor, int p_column, int p_row) const {
	return fits_item_key(p_floor, p_column, p_row) && item_map.count(item_pos(p_floor, p_column, p_row)) != 0;
}

Item Map::get_item(int p_floor, int p_column, int p_row) const {
	if (!fits_item_key(p_floor, p_column, p_row)) {
		return Item();
	}
	std::map<ItemMapPosition, Item>::const_iterator it = item_map.find(item_pos(p_floor, p_column, p_row));
	return it == item_map.end() ? Item() : it->second;
}

void Map::index_item(ItemMapPosition p_key, const Item &p_item) {
	if (!items_by_id_valid || items_by_id_changes != IAPI_DB::get_ids_given()) {
		items_by_id_valid = false;
		return;
	}
	if (!p_item.node.is_null()) {
		items_by_id[stored_id(p_item.node)].insert(p_key);
	}
}

void Map::unindex_item(ItemMapPosition p_key, const Item &p_item) {
	if (!items_by_id_valid || items_by_id_changes != IAPI_DB::get_ids_given()) {
		items_by_id_valid = false;
		return;
	}
	if (p_item.node.is_null()) {
		return;
	}
	auto it = items_by_id.find(stored_id(p_item.node));
	if (it != items_by_id.end()) {
		it->second.erase(p_key);
		if (it->second.empty()) {
			items_by_id.erase(it);
		}
	}
}

void Map::find_item_type(int p_id, int &r_floor, int &r_column, int &r_row) const {
	r_floor = r_column = r_row = -1;
	ERR_FAIL_COND(p_id == -1);
	uint64_t changes = IAPI_DB::get_ids_given();
	if (!items_by_id_valid || items_by_id_changes != changes) {
		items_by_id.clear();
		for (const auto &entry : item_map) {
			if (!entry.second.node.is_null()) {
				items_by_id[stored_id(entry.second.node)].insert(entry.first);
			}
		}
		items_by_id_changes = changes;
		items_by_id_valid = true;
	}
	// The smallest key among the items that answer the id: the first met in
	// key order. An instance answers -1 whatever it stores.
	auto it = items_by_id.find(p_id);
	if (it == items_by_id.end()) {
		return;
	}
	for (ItemMapPosition key : it->second) {
		std::map<ItemMapPosition, Item>::const_iterator item = item_map.find(key);
		if (item != item_map.end() && !item->second.node.is_null() && item->second.node->get_ID() == p_id) {
			get_location(key, r_floor, r_column, r_row);
			return;
		}
	}
}

Vector3 Map::find_item_pos(int p_id) const {
	int floor, column, row;
	find_item_type(p_id, floor, column, row);
	if (floor == -1) {
		return Vector3();
	}
	std::map<ItemMapPosition, Item>::const_iterator it = item_map.find(item_pos(floor, column, row));
	IRef<MapItemScene> node = it->second.node;
	return node->get_global_matrix().get_translation();
}

Matrix4 Map::get_position_for_item(int p_floor, int p_column, int p_row, uint32_t p_orientation) const {
	Matrix4 m;
	m.set_translation(Vector3((real_t)p_column * cell_size + 0.5f * cell_size, (real_t)p_floor * floor_height,
			(real_t)p_row * cell_size + 0.5f * cell_size));
	m.rotate_y((real_t)((double)p_orientation * 1.5707963267948966));
	return m;
}

void Map::notify_items() {
	if (item_parent.is_null()) {
		return;
	}
	// Held first: an item's script may add or remove items while it is told.
	std::vector<IRef<MapItemScene> > nodes;
	nodes.reserve(item_map.size());
	for (const auto &entry : item_map) {
		if (!entry.second.node.is_null()) {
			nodes.push_back(entry.second.node);
		}
	}
	for (const IRef<MapItemScene> &node : nodes) {
		node->call("edit_mode_changed", List<Variant>());
	}
}

/* Gameplay script */

Error Map::set_script(const String &p_name) {
	// The old instance is detached before it hears "unload", and everything
	// is held in locals while script code runs: a script that changes the
	// map's script from "unload", from its file's code or from its
	// initialiser ends no loop and frees nothing that is still running.
	IRef<ScriptInstance> unloading = script_instance;
	script_instance.clear();
	script.clear();
	gameplay_script = "";
	if (!unloading.is_null()) {
		unloading->call("unload", List<Variant>());
	}
	if (p_name.empty()) {
		return OK;
	}
	if (!is_game_script_name(p_name)) {
		ERR_PRINT("Condition ' !is_game_script_name(p_name) ' failed.");
		return ERR_INVALID_PARAMETER;
	}

	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IAPIRef made = persist ? persist->instance_type("ScriptLua") : IAPIRef();
	if (made.is_null() || !made->is_type("Script")) {
		ERR_PRINT("Condition ' !script ' failed.");
		return FAILED;
	}
	IRef<Script> loaded = IRef<Script>::from_unchecked(made);
	Error err = loaded->load(p_name);
	if (err != OK) {
		ERR_PRINT("Condition ' script->load(p_script) != OK ' failed.");
		return err;
	}
	// Maps live in counted slots (scripts make them through IRef), so this
	// handle shares the map's slot.
	IRef<ScriptInstance> instance = loaded->instance(IAPIRef(this));
	if (instance.is_null()) {
		ERR_PRINT("Condition ' !script_api ' failed.");
		return FAILED;
	}
	script = loaded;
	script_instance = instance;
	instance->construct();
	if (script_instance == instance) {
		gameplay_script = p_name;
	}
	return OK;
}

IRef<IAPI> Map::get_game_iapi() const {
	if (script_instance.is_null()) {
		return IRef<IAPI>();
	}
	return IRef<IAPI>(script_instance);
}

/* Reflection */

// Each forward holds the instance while it runs: script code may replace the
// map's script (clear) from inside its own method.

Variant Map::call(String p_method, const List<Variant> &p_params) {
	IRef<ScriptInstance> instance = script_instance;
	return instance.is_null() ? Variant() : instance->call(p_method, p_params);
}

void Map::get_method_list(List<MethodInfo> *p_list) const {
	IRef<ScriptInstance> instance = script_instance;
	if (!instance.is_null()) {
		instance->get_method_list(p_list);
	}
}

} // namespace Quorvel
