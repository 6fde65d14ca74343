// Quorvel::Map: the block-built level: floors of cells, render bundles, the editor's state and the gameplay script.
#ifndef MAP_H
#define MAP_H

#include "game3/map_data.h"
#include "game3/map_floor.h"
#include "game3/map_item.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/node.h"
#include "types/color.h"
#include "types/dvector.h"
#include "types/iapi/iapi.h"
#include "types/iapi/script.h"
#include "types/iapi/script_instance.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"

#include <map>
#include <set>
#include <unordered_map>

namespace Quorvel {

// Scripts make maps, fill them in the editor or load them, and hand them to a
// renderer node. No engine code names the class; it is not made by type name.
// Cell operations take (floor, column, row); bundle operations (floor, row, column).
// A stored or downloaded map loads the content packs, item scenes and sky it
// names only when the object database stores them as scene nodes; script
// objects and other types are never made from a map.
class Map : public IAPI {
	IOBJ_TYPE_NAMED("Quorvel::Map", Map, IAPI);

public:
	enum {
		DEFAULT_FLOORS = 100,
		DEFAULT_FLOOR_HEIGHT = 2,
		DEFAULT_CELL_SIZE = 2,
		BUNDLE_SIZE_CR_PLAY_MODE = 10,
		BUNDLE_SIZE_CR_DESIGN_MODE = 10,
		BUNDLE_SIZE_FLOOR_PLAY_MODE = 10,
		BUNDLE_SIZE_FLOOR_DESIGN_MODE = 1,
	};

	// One far-view mesh covering a block of cells.
	struct BundleBlock {
		IRef<Mesh> mesh;
		int last_pass = 0; // the renderer's pass that last drew it
		Rect3 aabb;
		bool needs_refresh = false;
	};

	// Records of the stored form's name lists.
	struct CPIndex {
		String path; // object-database path of the content pack
		IRef<IAPI> content_pack;
	};
	struct FloorIndex {
		IRef<IAPI> content_pack;
		String name; // object-database path of the floor scene
	};
	struct ItemIndex {
		IRef<IAPI> content_pack;
		String name; // object-database path of the item scene
	};

	// The editor's state; scripts read and write it in place (get_edit_data).
	struct Edit {
		bool edit_mode = false;
		int current_floor = -1;
		int current_row = -1;
		int current_col = -1;
		int active_level = 0;
		int floors_below_count = 30;
		int floors_above_count = 30;
		int cursor_width = 0;
		int cursor_height = 0;
		Color grid_color;
		Color cursor_color;
		Color selection_color;
		int selection_floor = 0;
		int selection_start_col = 0;
		int selection_start_row = 0;
		int selection_end_col = 0;
		int selection_end_row = 0;
		IRef<Material> material_floor_below;
		IRef<Material> material_floor_above;
		IRef<Material> current_floor_material;
		IRef<Material> current_cell_material;
		IRef<Material> grid_material;
		IRef<Texture> grid_texture;
		bool grid_visible = true;
		bool path_visible = true;
		IRef<Material> cursor_material;
		int total_used_points = 0;
	};

private:
	int floor_count = 0;
	// The stored form names packs, floors and items by object-database path;
	// these lists (rebuilt by every get of "cp_index", filled by reading)
	// give each name its position in the block.
	DVector<CPIndex> cp_list;
	Table<String, int> cp_lookup;
	DVector<FloorIndex> floor_list;
	Table<String, int> floor_lookup;
	DVector<ItemIndex> item_list;
	Table<String, int> item_lookup;
	// What the last listing of the names met that has none: a cell whose floor,
	// or an item whose scene, no stored content pack names. The block of such a
	// map is refused, as the map read back would lack them.
	struct Unnamed {
		int cells = 0;
		int items = 0;
		String first_cell; // the first of each and why, for the report
		String first_item;
	};
	Unnamed unnamed;
	// Room for 255 floors, made with the first size. A floor once made stays at
	// its address until the map goes (a later size reuses it), so a floor that
	// a script holds never points at freed memory; floors_made of them exist.
	Floor **floors = nullptr;
	int floors_made = 0;
	float floor_height = DEFAULT_FLOOR_HEIGHT;
	float cell_size = DEFAULT_CELL_SIZE;
	std::map<ItemMapPosition, Item> item_map;
	// The items' keys by their scenes' stored ids (the id a database gave,
	// which get_ID answers unless the scene is an instance), each id's in key
	// order, for find_item_type: kept in step with the table while no
	// database has given an id since it was built (IAPI_DB::get_ids_given),
	// and built again by the next find once one has.
	mutable std::unordered_map<int, std::set<ItemMapPosition> > items_by_id;
	mutable uint64_t items_by_id_changes = 0;
	mutable bool items_by_id_valid = false;
	// What the table's changes tell the index; a stale index is only dropped.
	void index_item(ItemMapPosition p_key, const Item &p_item);
	void unindex_item(ItemMapPosition p_key, const Item &p_item);
	DVector<BundleBlock> bundles;
	// Set by every full bundle build; the play-mode sizes until then, so the
	// bundle index never divides by zero.
	int bundle_size_cr = BUNDLE_SIZE_CR_PLAY_MODE;
	int bundle_size_floor = BUNDLE_SIZE_FLOOR_PLAY_MODE;
	int id = -1;
	int next_level_id = 0;
	String description;
	String name;
	Edit edit;
	IRef<Node> item_parent;
	// Counts the clears begun, so that an add overtaken by one ends without its item.
	uint64_t clears = 0;
	IRef<Script> script;
	IRef<ScriptInstance> script_instance;
	String gameplay_script;
	MapData *map_data = nullptr; // not owned: read it through get_map_data()
	IRef<SceneNode> skybox;
	String song;

	// Where a bundle pass writes: locked element pointers and their room in
	// vertices; null pointers only count.
	struct BundleArrays {
		double *vertices = nullptr;
		double *uvs = nullptr;
		double *normals = nullptr;
		int capacity = 0;
	};
	// The registry the bundles read themes from: the map's own, else the singleton.
	const MapData *get_bundle_map_data() const;
	int add_bundle_cell_faces(const MapData *p_data, int p_column, int p_floor, int p_row, int p_ofs,
			const BundleArrays &p_arrays) const;
	int bundle_pass(const MapData *p_data, int p_column, int p_floor, int p_row, const BundleArrays &p_arrays) const;
	IRef<Material> make_bundle_material() const;
	// Whether the place lies on the map's floors, columns and rows.
	bool is_inside(int p_floor, int p_column, int p_row) const;
	// After the floors changed: the bundles go, then the new size is announced.
	void floors_changed();
	// Leaves the map without floors, as the stored size (0, 0, 0) has it.
	void remove_every_floor();
	// A handle sharing the map's slot; null for a map that no handle holds
	// (one made on the stack), which must never get a slot of its own.
	IRef<Map> self_ref();

public:
	// Shared by every bundle surface.
	IRef<Material> bundle_material;
	// Emitted after every accepted set_map_size, so that what announces the
	// map's extent (its collision body, its renderer) can follow the new size.
	Signal<Method> size_changed_signal;

	/* Construction and size */

	// Each size axis must be 1..255 and both lengths finite and positive; a
	// refused length keeps its default of 2, a refused size leaves a map
	// without floors. Takes MapData's singleton (null when none exists yet).
	Map(float p_floor_height = DEFAULT_FLOOR_HEIGHT, float p_cell_size = DEFAULT_CELL_SIZE, int p_floors = DEFAULT_FLOORS,
			int p_columns = Floor::DEFAULT_COLUMNS, int p_rows = Floor::DEFAULT_ROWS);
	~Map() override;

	// Replaces every floor by an empty one of the new size and empties the
	// bundle list; a size with an axis outside 1..255 is refused and nothing
	// changes. Everything else stays, items off the new size too; those are
	// not stored, since a stored map could not name their places.
	void set_map_size(int p_floors, int p_columns, int p_rows);
	// Leaves the map without floors (their storage is kept for reuse).
	void delete_floors();
	// Empties the map for another to be loaded into it: no script, no cells,
	// no items (their scenes out of whatever parent they hang under, at no
	// place and of no map), no other children of the item parent, no
	// bundles, id -1, no name, description or song, budget 0. The size,
	// skybox, next level id, registry and the rest of the editor state stay.
	// A script error that a scene's leaving raises ends no part of it early.
	void clear();
	float get_floor_height() const { return floor_height; }
	float get_cell_size() const { return cell_size; }

	/* Identity */

	// The class's own name for scripts; a script subclass may answer another.
	virtual String get_name() const { return "Map"; }
	void set_id(int p_id) { id = p_id; }
	int get_id() const { return id; }
	void set_next_level_id(int p_id) { next_level_id = p_id; }
	int get_next_level_id() const { return next_level_id; }
	// The registry the cells' theme slots index; not owned, changes nothing else.
	void set_map_data(MapData *p_map_data);
	// Whether a cell of the map shows a theme of a slot from p_first to p_last.
	bool holds_theme_in(int p_first, int p_last) const;
	// The registry, or null when there is none or it has been destroyed since.
	MapData *get_map_data() const { return MapData::is_alive(map_data) ? map_data : nullptr; }
	void set_map_name(const String &p_name) { name = p_name; }
	String get_map_name() const { return name; }
	void set_description(const String &p_description) { description = p_description; }
	String get_description() const { return description; }
	void set_song(const String &p_song) { song = p_song; }
	String get_song() const { return song; }

	/* Floors and cells */

	int get_floor_count() const { return floor_count; }
	// The floor, or null after a report for a floor outside the map.
	Floor *get_floor(int p_floor);
	// Floor 0's counts; 0 after a report for a map without floors.
	int get_column_count() const;
	int get_row_count() const;
	// The stored cell, or Cell() (after a report) for a place outside the map.
	Cell get_cell(int p_floor, int p_column, int p_row) const;
	// Cell() without any report for a place outside the map: for looking at
	// neighbours beyond the edges.
	Cell get_cell_or_empty(int p_floor, int p_column, int p_row) const;
	// Stores a copy (a null or empty cell empties the place) and marks the
	// bundle holding the place for rebuilding. A place outside the map is
	// refused with a report and changes nothing.
	void set_cell(int p_floor, int p_column, int p_row, const Cell *p_cell);

	/* Bundles: far-view meshes of blocks of cells (map_bundle.cpp) */

	DVector<BundleBlock> get_bundles() const { return bundles; }
	int get_bundle_size_cr() const { return bundle_size_cr; }
	int get_bundle_size_floor() const { return bundle_size_floor; }
	// The index of the bundle that holds the cell; -1 for a map without floors.
	int get_bundle_idx(int p_floor, int p_row, int p_column) const;
	// The first floor, row and column that bundle p_idx covers.
	void get_bundle_pos(int p_idx, int &r_floor, int &r_row, int &r_column) const;
	// Marks the bundle for the next refresh; nothing for an index outside the list.
	void request_bundle_refresh(int p_idx);
	void request_bundle_refresh_at(int p_floor, int p_row, int p_column);
	// Builds the whole list anew for the current mode's sizes (one floor per
	// bundle in design mode, ten in play mode), with a new shared material.
	void generate_bundles();
	// Rebuilds one bundle from its cells now and clears its mark; a bundle
	// that shows no face is left without a mesh. An index outside the list is
	// ignored.
	void generate_bundle(int p_idx);
	void generate_bundle_at(int p_floor, int p_row, int p_column);
	// Rebuilds only the marked bundles, or builds the whole list when it is
	// empty. Allocates nothing when no bundle is marked.
	void refresh_bundles();
	enum BundleClaim {
		BUNDLE_UNAVAILABLE, // outside the list, or without a mesh
		BUNDLE_ALREADY_DRAWN, // its last pass is p_pass already
		BUNDLE_CLAIMED, // its last pass is now p_pass; r_mesh is its mesh
	};
	// For a renderer's draw pass: records that pass p_pass draws bundle p_idx,
	// unless that pass has already drawn it or it has nothing to draw.
	BundleClaim claim_bundle(int p_idx, int p_pass, IRef<Mesh> &r_mesh);
	// The number of vertices (six per shown face) of one cell's block. With
	// p_ofs >= 0 and real arrays long enough for six more vertices per face,
	// the faces are also written from vertex p_ofs on; arrays too short for a
	// face are reported and that face is only counted.
	int add_bundle_cell(int p_column, int p_floor, int p_row, int p_ofs, Variant &r_vertices, Variant &r_uvs,
			Variant &r_normals);
	// One pass over the cells of the bundle that starts at the place: counts
	// the vertices while r_vertices is nil, otherwise also writes them in
	// order (column offset, then floor, then row varying fastest).
	int generate_bundle_internal(int p_column, int p_floor, int p_row, Variant &r_vertices, Variant &r_uvs,
			Variant &r_normals);

	/* Editor state */

	// The state itself, for reading and writing in place; lives as long as the map.
	Edit *get_edit_data() { return &edit; }
	// A change of mode empties the bundle list (they are rebuilt for the
	// mode's sizes); the items are told also when the mode stays.
	void set_edit_mode(bool p_mode);
	bool is_edit_mode() const { return edit.edit_mode; }
	void edit_set_current_cell(int p_floor, int p_column, int p_row, int p_cursor_width, int p_cursor_height);
	void edit_set_selection(int p_floor, int p_start_col, int p_start_row, int p_end_col, int p_end_row);
	// These two tell the items after storing.
	void edit_set_active_level(int p_level);
	void edit_set_floors_visible(int p_below, int p_above);
	void edit_set_grid_visible(bool p_visible) { edit.grid_visible = p_visible; }
	bool edit_is_grid_visible() const { return edit.grid_visible; }
	void edit_set_path_visible(bool p_visible) { edit.path_visible = p_visible; }
	void edit_set_grid_color(const Color &p_color) { edit.grid_color = p_color; }
	void edit_set_cursor_color(const Color &p_color) { edit.cursor_color = p_color; }
	void edit_set_selection_color(const Color &p_color) { edit.selection_color = p_color; }
	void edit_set_grid_material(IRef<Material> p_material) { edit.grid_material = p_material; }
	void edit_set_cursor_material(IRef<Material> p_material) { edit.cursor_material = p_material; }
	void edit_set_current_cell_material(IRef<Material> p_material) { edit.current_cell_material = p_material; }
	void edit_set_current_floor_material(IRef<Material> p_material) { edit.current_floor_material = p_material; }
	void edit_set_grid_texture(IRef<Texture> p_texture) { edit.grid_texture = p_texture; }
	void edit_set_floor_materials(IRef<Material> p_below, IRef<Material> p_above);
	int edit_get_total_used_points() const { return edit.total_used_points; }

	/* Skybox */

	// Takes the previous sky scene out of its parent and hangs the new one
	// (null allowed) directly under the scene tree's root, when there is one.
	void set_skybox(IRef<SceneNode> p_skybox);
	IRef<SceneNode> get_skybox() const { return skybox; }

	/* Items */

	static ItemMapPosition item_pos(int p_floor, int p_column, int p_row);
	static void get_location(ItemMapPosition p_key, int &r_floor, int &r_column, int &r_row);
	// Places the item's scene under the item parent at the cell, turned by the
	// item's orientation, replacing the item there, and sets the scene's
	// properties p_param_names (a string or variant array) to p_param_values
	// (a variant array of the same size). Refused, with a report, for a place
	// outside the map or an item without a scene. The budget counts the item's
	// points exactly while it is in the table, also when its parameters are
	// refused. Without an item parent the item is kept but hangs nowhere. A
	// script that the scene's events run while it is placed may overtake the
	// add (clear the map, change the item parent, take the scene out of it,
	// place it in another map, or place another item at the cell): the add
	// then ends without storing the item, its scene out of the parent it
	// joined, at no place and of no map, and what the script did stays.
	void add_item(int p_floor, int p_column, int p_row, Item &p_item, const Variant &p_param_names = Variant(),
			const Variant &p_param_values = Variant());
	// Detaches the item's script and its scene, which is then at no place
	// and of no map; nothing without an item.
	void remove_item(int p_floor, int p_column, int p_row);
	// Places beyond 0..255 on an axis hold no item (they would alias another key).
	bool has_item(int p_floor, int p_column, int p_row) const;
	// A copy of the stored item, or Item() when there is none.
	Item get_item(int p_floor, int p_column, int p_row) const;
	const std::map<ItemMapPosition, Item> &get_item_map() const { return item_map; }
	// The place of the first item (in key order) whose scene has the stored
	// id p_id; -1, -1, -1 when none (reported for an id of -1).
	void find_item_type(int p_id, int &r_floor, int &r_column, int &r_row) const;
	// That item's world position, or the zero vector.
	Vector3 find_item_pos(int p_id) const;
	// The local matrix of an item at the cell: its floor square's centre at
	// the floor's base height, turned by quarter turns about the vertical axis.
	// The orientation is a CellOrientation; any count of quarter turns serves.
	Matrix4 get_position_for_item(int p_floor, int p_column, int p_row, uint32_t p_orientation) const;
	// Where item scenes hang; null until a script sets it. Items already
	// placed stay where they are.
	void set_item_parent(IRef<Node> p_parent) { item_parent = p_parent; }
	IRef<Node> get_item_parent() const { return item_parent; }
	// Sends "edit_mode_changed" to every item scene; nothing without an item parent.
	void notify_items();

	/* Gameplay script */

	// Unloads the current script instance ("unload"), then instances the named
	// script on the map. An empty name leaves none; so does a name that would
	// reach outside the game's own scripts (absolute, a drive letter, another
	// scheme than a leading "res://", a ".." element), which is refused
	// (ERR_INVALID_PARAMETER). OK when the named script was instanced (its
	// constructor's errors go where every script error goes), else the error
	// of its load or FAILED; the map is then left without a script.
	Error set_script(const String &p_name);
	String get_script_name() const { return gameplay_script; }
	// The script instance, null without one.
	IRef<IAPI> get_game_iapi() const;

	/* Stored form (map_store.cpp) */

	// The block names floors and items by the stored paths of their content
	// packs and scenes. A block being written of a map with a cell or an item
	// that has no such name is refused (ERR_INVALID_DATA from every store that
	// writes it, with one report naming the first), and the store keeps what
	// it held.

	// Writes the property block, whoever writes it: within one write each
	// content pack is asked for the scene of each of its floors once, and
	// every cell of that floor is named by that one answer.
	Error serialize(Serializer *p_serializer, unsigned int p_usage) const override;
	// Appends what an item's editable values and the script's properties
	// reference: nothing else the map holds is an object. The floors' names
	// are not asked for here, so a save into an object database asks each
	// content pack for each floor's scene once, in its write.
	void get_dependency_list(List<int> *p_list) override;
	// Writes the property block to the file; the path keeps its old file when
	// the write fails, and when script code that the writing called failed
	// (ERR_FILE_CANT_WRITE).
	Error serialize_to_file(String p_path);
	// Reads a property block from the file into the map, then builds the bundles.
	// While either runs, a script cannot delete the map (RunningOperation).
	// ERR_INVALID_DATA when the block was not read whole (read_whole).
	Error load_from_file(String p_path);
	// Reads a property block into the map. A cell or an item is placed only
	// on what the content pack that the map names answers as one of its own
	// floors or items; any other is left out, and so is whatever the map
	// cannot take (a cell or an item off its floors, a size it refuses, a
	// floor grid that is damaged, a pack, item scene or sky the object
	// database does not hold as a scene node, a gameplay script that does not
	// load), with one report for the block naming the first and counting them.
	// The stream's error, else OK: a store that reads the map as one of its
	// objects still gets the map with what could be placed.
	Error deserialize(Deserializer *p_deserializer) override;
	// As deserialize, but ERR_INVALID_DATA when anything was left out or
	// script code that the reading called failed: what the map's own loads
	// (its file, the map service's readers) answer. What could be placed
	// stays, and the map then holds less than the block: saved over its
	// source, it would replace the block with that less.
	Error read_whole(Deserializer *p_deserializer);
	void index_packs();
	void index_floors();
	void index_items();
	uint32_t pack_cell(const Cell &p_cell) const;
	void save_grid_array(int p_floor, Variant &r_out) const;
	void unpack_cell(Cell &r_cell, uint32_t p_word);
	void load_grid_array(int p_floor, const Variant &p_value);

	/* Reflection: what the map does not answer goes to the script instance. */

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) const override;

private:
	// The item key that the text of an "item/" name gives, checked against the
	// map's floors, columns and rows; false after a report.
	bool item_key(const String &p_text, ItemMapPosition &r_key) const;

	/* Stored form, written (map_store.cpp). */

	// The floor names that content packs answered, each (pack, floor) asked
	// once while it lives: a pack's script may load an object at every ask.
	class FloorNames;
	// Those of the write running, which the listing and the grids share;
	// null outside a write.
	mutable FloorNames *write_floor_names = nullptr;

	// The packed cell, and whether its floor's name is among the listed ones;
	// names asked of the packs go into p_names.
	uint32_t pack_cell_named(const Cell &p_cell, FloorNames &p_names, bool &r_named) const;
	// Refuse the block being written (the writer's count of refused values),
	// with the report of what the listing of the names found unnamed, or of
	// what p_what names having changed since the listing.
	void refuse_unnamed() const;
	void refuse_changed(const String &p_what) const;

	/* Stored form, read: one setter per property name or prefix (map_store.cpp). */

	// What one read has left out, defined with the reader; null while none runs.
	struct ReadLosses;
	ReadLosses *read_losses = nullptr;
	// Reads the block, with its losses counted and reported; r_whole is false
	// when something was left out or script code that the reading called failed.
	Error read_block(Deserializer *p_deserializer, bool &r_whole);
	// A property of the read that runs (read_losses is set), and the stored
	// objects its value lost; set_stored_value sets it.
	void set_stored(const String &p_path, const Variant &p_value);
	void set_stored_value(const String &p_path, const Variant &p_value);
	// unpack_cell for the cell at the floor and row that a grid gives (-1:
	// unknown); false, with the loss counted, when its floor is not placed.
	bool unpack_cell_at(Cell &r_cell, uint32_t p_word, int p_floor, int p_row);

	struct StoredSetter {
		const char *name;
		bool prefix; // the name begins the paths it takes
		void (Map::*set)(const String &p_path, const Variant &p_value);
	};
	static const StoredSetter stored_setters[];
	void set_stored_size(const String &p_path, const Variant &p_value);
	void set_stored_cp_index(const String &p_path, const Variant &p_value);
	void set_stored_floor_packs(const String &p_path, const Variant &p_value);
	void set_stored_floor_names(const String &p_path, const Variant &p_value);
	void set_stored_item_packs(const String &p_path, const Variant &p_value);
	void set_stored_item_names(const String &p_path, const Variant &p_value);
	void set_stored_floor(const String &p_path, const Variant &p_value);
	void set_stored_item(const String &p_path, const Variant &p_value);
	void set_stored_description(const String &p_path, const Variant &p_value);
	void set_stored_name(const String &p_path, const Variant &p_value);
	void set_stored_song(const String &p_path, const Variant &p_value);
	void set_stored_skybox(const String &p_path, const Variant &p_value);
	void set_stored_gameplay_script(const String &p_path, const Variant &p_value);
	template <class T>
	void read_stored_packs(const Variant &p_value, DVector<T> &r_list, Table<String, int> &r_lookup);
	template <class T>
	void read_stored_names(const Variant &p_value, DVector<T> &r_list, Table<String, int> &r_lookup);
	void place_stored_item(ItemMapPosition p_key, const Variant &p_value);
	void set_stored_item_properties(ItemMapPosition p_key, const String &p_part, const Variant &p_value);
};

} // namespace Quorvel

#endif
