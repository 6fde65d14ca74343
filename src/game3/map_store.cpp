// Quorvel::Map's stored form: the property block that map files, uploads and the object database hold, written and read.
#include "game3/map.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fileio/deserializer_file.h"
#include "fileio/file_replacement.h"
#include "fileio/serializer_file.h"
#include "fileio/variant_serialize.h"
#include "game3/map_item_scene.h"
#include "os/access_owner.h"
#include "os/file_access.h"
#include "types/iapi/dependency_walk.h"
#include "types/iapi/iapi_db.h"
#include "types/iapi/iapi_persist.h"
#include "types/lock_wait.h"
#include "types/running_operation.h"
#include "types/scoped_value.h"
#include "types/script_errors.h"
#include "types/typedefs.h"

namespace Quorvel {

namespace {

// The block's properties all carry the default usage.
const unsigned int STORED_USAGE = IAPI::PropertyInfo::USAGE_DEFAULT;
// The mask of map files, uploads and the local map store.
const unsigned int FILE_USAGE = IAPI::PropertyInfo::USAGE_SERIALIZE;

IAPI_DB *object_db() {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IAPI_DB *db = persist ? persist->get_db() : nullptr;
	return db ? db : IAPI_DB::get_singleton();
}

// What the running save or read of a map met of an object database that
// could not answer because another program holds it (locked past the
// operation's wait, or its folder held): a name it could not look up then
// tells nothing of the map, so the operation answers the lock's error, as
// the object saves do, and not the ERR_INVALID_DATA of a map that lost what
// it held. Any other failure of a lookup (an object file gone or damaged, a
// query the database cannot run) is a loss like an absent name, and leaves
// the operation its own answer. Each save or read has its own; one nested in
// it (a pack's script reading a map) answers alone.
class UnansweredLookups {
	static thread_local UnansweredLookups *running;
	UnansweredLookups *outer;
	Error first = OK;

	UnansweredLookups(const UnansweredLookups &) = delete;
	UnansweredLookups &operator=(const UnansweredLookups &) = delete;

	// SQLite answers ERROR_QUERY_FAILED for every failed statement: only
	// one that gave up waiting on the lock during the lookup is a lock.
	static bool is_held_elsewhere(Error p_error, unsigned long p_gave_up_before) {
		return p_error == ERR_ALREADY_IN_USE ||
				(p_error == ERROR_QUERY_FAILED && LockWait::gave_up_count() != p_gave_up_before);
	}

public:
	UnansweredLookups() :
			outer(running) { running = this; }
	~UnansweredLookups() { running = outer; }

	// The error of a lookup or a query that began when LockWait's count of
	// statements that gave up stood at p_gave_up_before.
	static void note(Error p_error, unsigned long p_gave_up_before) {
		if (running && running->first == OK && is_held_elsewhere(p_error, p_gave_up_before)) {
			running->first = p_error;
		}
	}
	// The lock's error when the operation met one, else OK.
	Error refusal() const { return first; }
};

thread_local UnansweredLookups *UnansweredLookups::running = nullptr;

String object_path(const IRef<IAPI> &p_object) {
	IAPI_DB *db = object_db();
	if (p_object.is_null() || !db || p_object->get_ID() == OBJ_INVALID_ID) {
		return "";
	}
	unsigned long gave_up = LockWait::gave_up_count();
	String path = db->get_path(p_object->get_ID());
	if (path.empty()) {
		UnansweredLookups::note(db->get_lookup_error(), gave_up);
	}
	return path;
}

// A stored name is only ever a database key: it is looked up, never opened.
int object_id(const String &p_path) {
	IAPI_DB *db = object_db();
	if (!db || p_path.empty()) {
		return -1;
	}
	unsigned long gave_up = LockWait::gave_up_count();
	int id = db->get_ID(p_path);
	if (id == OBJ_INVALID_ID) {
		UnansweredLookups::note(db->get_lookup_error(), gave_up);
	}
	return id;
}

// Element p_index of any array kind; nil for other kinds or past the end.
Variant element(const Variant &p_array, int p_index) {
	if (p_index < 0 || p_index >= p_array.size()) {
		ERR_PRINT("Index p_index out of size (size()).");
		return Variant();
	}
	switch (p_array.get_type()) {
		case Variant::INT_ARRAY:
			return Variant(p_array.get_int_array().get(p_index));
		case Variant::REAL_ARRAY:
			return Variant(p_array.get_real_array().get(p_index));
		case Variant::STRING_ARRAY:
			return Variant(p_array.get_string_array().get(p_index));
		case Variant::VARIANT_ARRAY:
			return p_array.get_variant_array().get(p_index);
		default:
			return Variant();
	}
}

// The decimal digits of a stored name's number; false for anything else.
bool plain_number(const String &p_text, int &r_value) {
	return p_text.to_plain_int(r_value);
}

// A stored map names content packs, item scenes and its sky by path, and the
// map may come from anyone: the object there is loaded only when the database
// stores it as a scene node, the kind all three are (a pack answers through
// its scene script). Script objects and any other type are never made from a map.
// The type the database stores the object as ("" where it gives none); a
// lookup that another program's hold kept from an answer is noted for the
// operation's answer.
String stored_type(int p_id) {
	IAPI_DB *db = object_db();
	String type;
	unsigned long gave_up = LockWait::gave_up_count();
	Error err = db ? db->get_type(p_id, type) : ERR_UNCONFIGURED;
	UnansweredLookups::note(err, gave_up);
	return err == OK ? type : String();
}

bool is_map_content(int p_id) {
	return stored_type(p_id) == "SceneNode";
}

// An item's scene is loaded into a new item scene, so one stored as an item
// scene (saved from an editor) is map content there too: nothing else is made.
bool is_item_content(int p_id) {
	String type = stored_type(p_id);
	return type == "SceneNode" || type == MapItemScene::get_type_static();
}

String string_of(const Variant &p_value) {
	return p_value.get_type() == Variant::STRING ? p_value.get_string() : String();
}

// Whether each content pack that one listing of the names meets has a stored
// path, asked of the database once per pack: the cells of a map share a few.
// Each pack is held while listed: a script cannot free it and leave its
// answer to another object at the same place.
class StoredPacks {
	std::vector<IRef<IAPI> > held;
	// By object, so that a listing of many packs asks no walk per cell.
	std::unordered_map<const IAPI *, bool> known;

public:
	bool has(const IRef<IAPI> &p_pack) {
		const IAPI *key = p_pack.is_null() ? nullptr : p_pack.ptr();
		auto it = known.find(key);
		if (it != known.end()) {
			return it->second;
		}
		bool stored = !object_path(p_pack).empty();
		held.push_back(p_pack);
		known[key] = stored;
		return stored;
	}
};

// "1 cell", "2 cells".
String count_text(int p_count, const char *p_thing) {
	return String::num(p_count, 0) + " " + p_thing + (p_count == 1 ? "" : "s");
}

String place_text(int p_floor, int p_column, int p_row) {
	return "floor " + String::num(p_floor, 0) + ", column " + String::num(p_column, 0) + ", row " + String::num(p_row, 0);
}

} // namespace

/* Floor names */

// The names content packs give their floors: the stored path of the scene
// that a pack holds under "floors/" and the floor's number. Each (pack,
// floor) is asked once while this lives, and the pack is held meanwhile: a
// script cannot free it and leave its answers to another object at the same
// place.
class Map::FloorNames {
	enum Lack {
		NAMED,
		NO_SCENE,
		SCENE_NOT_STORED,
	};
	struct Answer {
		IRef<IAPI> pack;
		int floor_index = 0;
		String name; // empty when there is none
		Lack lack = NAMED;
	};
	struct Key {
		const IAPI *pack;
		int floor_index;
		bool operator==(const Key &p_other) const { return pack == p_other.pack && floor_index == p_other.floor_index; }
	};
	struct KeyHash {
		size_t operator()(const Key &p_key) const {
			return std::hash<const void *>()(p_key.pack) ^ (std::hash<int>()(p_key.floor_index) * 31);
		}
	};
	std::vector<Answer> answers;
	std::unordered_map<Key, size_t, KeyHash> positions;
	size_t last = 0; // neighbouring cells mostly share a floor

	// The answer's position. The pack's script may run here, and may list
	// this map's names itself (with this same record) before it answers.
	size_t ask(const IRef<IAPI> &p_pack, int p_floor_index) {
		if (last < answers.size() && answers[last].pack.ptr() == p_pack.ptr() &&
				answers[last].floor_index == p_floor_index) {
			return last;
		}
		auto found = positions.find(Key{ p_pack.ptr(), p_floor_index });
		if (found != positions.end()) {
			last = found->second;
			return last;
		}
		Answer answer;
		answer.pack = p_pack;
		answer.floor_index = p_floor_index;
		Variant scene = p_pack->get(scene_property(p_floor_index));
		if (scene.get_type() != Variant::IOBJ) {
			answer.lack = NO_SCENE;
		} else {
			answer.name = object_path(IRef<IAPI>(scene.get_IOBJ()));
			answer.lack = answer.name.empty() ? SCENE_NOT_STORED : NAMED;
		}
		answers.push_back(answer);
		last = answers.size() - 1;
		positions.emplace(Key{ p_pack.ptr(), p_floor_index }, last);
		return last;
	}

	static String scene_property(int p_floor_index) { return "floors/" + String::num(p_floor_index, 0) + "/scene"; }

public:
	// The name of a cell's floor, with the pack of the cell's floor theme in
	// r_pack. Empty when the floor has none; r_why, when given, then says
	// what is missing.
	String name_of(const MapData *p_data, const Cell &p_cell, IRef<IAPI> &r_pack, String *r_why = nullptr) {
		auto theme_text = [&p_cell]() { return "floor theme " + String::num(p_cell.floor_theme, 0); };
		if (!p_data || p_cell.floor_theme >= p_data->get_floor_count()) {
			if (r_why) {
				*r_why = theme_text() + ", which is not registered";
			}
			return String();
		}
		const FloorThemeModel &theme = p_data->get_floor(p_cell.floor_theme);
		int floor_index = theme.floor_index;
		// A theme made in script code names no pack, or one that is not there.
		r_pack = p_data->find_content_pack(theme.content_pack);
		if (r_pack.is_null()) {
			if (r_why) {
				*r_why = theme_text() + ", which belongs to no content pack";
			}
			return String();
		}
		const Answer &answer = answers[ask(r_pack, floor_index)];
		if (r_why && answer.lack == NO_SCENE) {
			*r_why = theme_text() + ", whose content pack holds no scene under \"" + scene_property(floor_index) + "\"";
		} else if (r_why && answer.lack == SCENE_NOT_STORED) {
			*r_why = theme_text() + ", whose floor scene is not stored in the object database";
		}
		return answer.name;
	}
};

/* Item keys */

bool Map::item_key(const String &p_text, ItemMapPosition &r_key) const {
	int key = 0;
	if (!plain_number(p_text, key)) {
		ERR_PRINT("Index floor out of size (floor_count).");
		return false;
	}
	int floor = key & 0xFF;
	int col = (key >> 8) & 0xFF;
	int row = (key >> 16) & 0xFF;
	ERR_FAIL_INDEX_V(floor, floor_count, false);
	ERR_FAIL_INDEX_V(col, get_column_count(), false);
	ERR_FAIL_INDEX_V(row, get_row_count(), false);
	r_key = item_pos(floor, col, row);
	return true;
}

/* Names */

void Map::index_floors() {
	floor_lookup.clear();
	floor_list.clear();
	unnamed.cells = 0;
	unnamed.first_cell = String();
	const MapData *data = get_map_data();
	StoredPacks stored_packs;
	FloorNames listing;
	FloorNames &names = write_floor_names ? *write_floor_names : listing;
	for (int f = 0; f < floor_count; f++) {
		Floor *floor = floors[f];
		for (int r = 0; r < floor->get_row_count(); r++) {
			Row *row = floor->get_row(r);
			for (int c = 0; row && c < row->size(); c++) {
				Cell cell = row->get(c);
				IRef<IAPI> pack;
				String why; // said of the first cell without a name only
				String name = names.name_of(data, cell, pack, unnamed.cells ? nullptr : &why);
				// Asked also of a pack that named no floor: its script's own
				// loads fail unseen on a database that cannot answer, and
				// this lookup then tells the save so.
				bool pack_stored = pack.is_null() || stored_packs.has(pack);
				if (name.empty() || !pack_stored) {
					if (unnamed.cells++ == 0) {
						// A floor without a name says why already.
						if (!name.empty()) {
							why = "floor theme " + String::num(cell.floor_theme, 0) +
									", whose content pack is not stored in the object database";
						}
						unnamed.first_cell = "the cell at " + place_text(f, cell.col, r) + " has " + why;
					}
					continue;
				}
				if (!floor_lookup.has(name)) {
					FloorIndex record;
					record.content_pack = pack;
					record.name = name;
					floor_list.push_back(record);
					floor_lookup.set(name, floor_list.size() - 1);
				}
			}
		}
	}
}

void Map::index_items() {
	item_lookup.clear();
	item_list.clear();
	unnamed.items = 0;
	unnamed.first_item = String();
	StoredPacks stored_packs;
	for (const auto &entry : item_map) {
		String name = object_path(IRef<IAPI>(entry.second.node));
		const char *why = nullptr;
		if (name.empty()) {
			why = "a scene that is not stored in the object database";
		} else if (entry.second.content_pack.is_null()) {
			why = "no content pack";
		} else if (!stored_packs.has(entry.second.content_pack)) {
			why = "a content pack that is not stored in the object database";
		}
		if (why) {
			if (unnamed.items++ == 0) {
				int floor = 0, column = 0, row = 0;
				get_location(entry.first, floor, column, row);
				unnamed.first_item = "the item at " + place_text(floor, column, row) + " has " + why;
			}
			continue;
		}
		if (!item_lookup.has(name)) {
			ItemIndex record;
			record.content_pack = entry.second.content_pack;
			record.name = name;
			item_list.push_back(record);
			item_lookup.set(name, item_list.size() - 1);
		}
	}
}

void Map::index_packs() {
	index_floors();
	index_items();
	cp_lookup.clear();
	cp_list.clear();
	auto add = [this](const IRef<IAPI> &p_pack) {
		String path = object_path(p_pack);
		if (!cp_lookup.has(path)) {
			CPIndex record;
			record.path = path;
			record.content_pack = p_pack;
			cp_list.push_back(record);
			cp_lookup.set(path, cp_list.size() - 1);
		}
	};
	for (int i = 0; i < item_list.size(); i++) {
		add(item_list.get(i).content_pack);
	}
	for (int i = 0; i < floor_list.size(); i++) {
		add(floor_list.get(i).content_pack);
	}
}

/* Writing */

void Map::refuse_unnamed() const {
	// Only a block being written is refused; any other walk of the
	// properties (the dependency list, a script's get) only looks.
	if (!VariantSerialize::ObjectScope::is_entered(static_cast<const IAPI *>(this))) {
		return;
	}
	VariantSerialize::count_write_refusal();
	String first = unnamed.cells ? unnamed.first_cell : unnamed.first_item;
	String text = "Map cannot be saved: " + first + ". A saved map names each floor and item by the stored paths of " +
			"its content pack and its scene; " + count_text(unnamed.cells, "cell") + " and " +
			count_text(unnamed.items, "item") + " of this map have none.";
	ERR_PRINT(text.utf8().get_data());
}

void Map::refuse_changed(const String &p_what) const {
	if (!VariantSerialize::ObjectScope::is_entered(static_cast<const IAPI *>(this))) {
		return;
	}
	VariantSerialize::count_write_refusal();
	// The listing of the names has reported what it found unnamed already.
	if (unnamed.cells == 0 && unnamed.items == 0) {
		ERR_PRINT(("Map cannot be saved: " + p_what + " changed after the map's names were listed.").utf8().get_data());
	}
}

Error Map::serialize(Serializer *p_serializer, unsigned int p_usage) const {
	// The lookups of every name wait for another program's lock once, together.
	LockWait wait;
	UnansweredLookups lookups;
	// A write nested in this one (a pack's script writing the map) asks anew.
	FloorNames names;
	Error err;
	{
		ScopedValue<FloorNames *> naming(write_floor_names, &names);
		err = IAPI::serialize(p_serializer, p_usage);
	}
	Error refused = err != OK ? lookups.refusal() : OK;
	return refused != OK ? refused : err;
}

namespace {

// Whether a property of the map can hold an object. Of the map's own only an
// item's editable values can: the others are sizes, names, numbers and texts,
// and the names' lists and the grids ask every content pack for its floors'
// scenes. What the map does not answer itself is the script's, and may hold
// anything.
bool may_hold_objects(const IAPI::PropertyInfo &p_property) {
	const String &path = p_property.path;
	if (path.left(5) == "item/") {
		int slash = path.find("/", 5);
		return slash >= 0 && path.right(slash) == "properties";
	}
	if (path.left(6) == "floor/") {
		return false;
	}
	static const char *const OWN[] = { "size", "cp_index", "floor_cp_index", "floor_name_index", "item_cp_index",
		"item_name_index", "name", "description", "skybox", "song", "gameplay_script" };
	for (const char *own : OWN) {
		if (path == own) {
			return false;
		}
	}
	return true;
}

} // namespace

void Map::get_dependency_list(List<int> *p_list) {
	walk_dependencies(this, p_list, may_hold_objects);
}

uint32_t Map::pack_cell(const Cell &p_cell) const {
	bool named = false;
	FloorNames asked;
	return pack_cell_named(p_cell, write_floor_names ? *write_floor_names : asked, named);
}

uint32_t Map::pack_cell_named(const Cell &p_cell, FloorNames &p_names, bool &r_named) const {
	uint32_t position = 0;
	IRef<IAPI> pack;
	String name = p_names.name_of(get_map_data(), p_cell, pack);
	const int *found = name.empty() ? nullptr : floor_lookup.getptr(name);
	r_named = found != nullptr;
	if (found) {
		position = (uint32_t)*found;
	}
	return position << 8 | (uint32_t)p_cell.col << 24 | (uint32_t)(p_cell.floor_flags & 0x3F) << 2 |
			(uint32_t)(p_cell.floor_orientation & 3);
}

void Map::save_grid_array(int p_floor, Variant &r_out) const {
	ERR_FAIL_INDEX(p_floor, floor_count);
	Floor *floor = floors[p_floor];
	int rows = floor->get_row_count();
	int total = 0;
	for (int r = 0; r < rows; r++) {
		Row *row = floor->get_row(r);
		if (row && row->size() > 0) {
			total += row->size() + 2;
		}
	}
	if (total == 0) {
		return;
	}
	DVector<int> out;
	out.resize(total);
	int curr = 0;
	bool refused = false;
	// Outside a write, each floor of a pack is asked once per grid.
	FloorNames grid;
	FloorNames &names = write_floor_names ? *write_floor_names : grid;
	for (int r = 0; r < rows && curr < total; r++) {
		Row *row = floor->get_row(r);
		if (!row || row->size() == 0) {
			continue;
		}
		out.set(curr++, r);
		out.set(curr++, row->size());
		for (int c = 0; c < row->size() && curr < total; c++) {
			Cell cell = row->get(c);
			bool named = false;
			out.set(curr++, (int)pack_cell_named(cell, names, named));
			// A cell the block cannot name would read back as no cell at all.
			if (!named && !refused) {
				refuse_changed("the cell at " + place_text(p_floor, cell.col, r));
				refused = true;
			}
		}
	}
	if (curr != total) {
		ERR_PRINT("Condition ' curr != total ' failed.");
	}
	r_out.set_int_array(out);
}

void Map::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::VECTOR3, "size", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "cp_index", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "floor_cp_index", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "floor_name_index", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "item_cp_index", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "item_name_index", STORED_USAGE));
	for (int f = 0; f < floor_count; f++) {
		if (!floors[f]->is_empty()) {
			p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "floor/" + String::num(f, 0), STORED_USAGE));
		}
	}
	for (const auto &entry : item_map) {
		// An item that a resize left off the floors has no place a stored map
		// could name: it stays in the table but is not stored.
		int floor = 0, column = 0, row = 0;
		get_location(entry.first, floor, column, row);
		if (!is_inside(floor, column, row)) {
			continue;
		}
		String name = "item/" + String::num((double)entry.first, 0);
		p_list->push_back(PropertyInfo(Variant::VARIANT_ARRAY, name, STORED_USAGE));
		p_list->push_back(PropertyInfo(Variant::VARIANT_ARRAY, name + "/properties", STORED_USAGE));
	}
	p_list->push_back(PropertyInfo(Variant::STRING, "name", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::STRING, "description", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::STRING, "skybox", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::STRING, "song", STORED_USAGE));
	p_list->push_back(PropertyInfo(Variant::STRING, "gameplay_script", STORED_USAGE));
	IRef<ScriptInstance> instance = script_instance;
	if (!instance.is_null()) {
		instance->get_property_list(p_list);
	}
}

Variant Map::get(String p_path) const {
	// The writer asks for "cp_index" first in every pass; the lists it
	// rebuilds are caches of the map, not part of its state.
	Map *self = const_cast<Map *>(this);
	if (p_path == "size") {
		return Variant(Vector3((float)get_column_count(), (float)floor_count, (float)get_row_count()));
	}
	auto pack_positions = [this](const auto &p_list) {
		DVector<int> out;
		for (int i = 0; i < p_list.size(); i++) {
			const int *found = cp_lookup.getptr(object_path(p_list.get(i).content_pack));
			if (!found) {
				refuse_changed("the content pack of \"" + p_list.get(i).name + "\"");
			}
			out.push_back(found ? *found : -1);
		}
		Variant v;
		v.set_int_array(out);
		return v;
	};
	auto names = [](const auto &p_list) {
		DVector<String> out;
		for (int i = 0; i < p_list.size(); i++) {
			out.push_back(p_list.get(i).name);
		}
		Variant v;
		v.set_string_array(out);
		return v;
	};
	if (p_path == "cp_index") {
		self->index_packs();
		// Left out, a floor or an item would read back as nothing; the whole
		// block is refused instead (it stays well formed).
		if (unnamed.cells || unnamed.items) {
			refuse_unnamed();
		}
		DVector<String> out;
		for (int i = 0; i < cp_list.size(); i++) {
			out.push_back(cp_list.get(i).path);
		}
		Variant v;
		v.set_string_array(out);
		return v;
	}
	if (p_path == "floor_cp_index") {
		return pack_positions(floor_list);
	}
	if (p_path == "floor_name_index") {
		return names(floor_list);
	}
	if (p_path == "item_cp_index") {
		return pack_positions(item_list);
	}
	if (p_path == "item_name_index") {
		return names(item_list);
	}
	if (p_path.left(6) == "floor/") {
		int n = -1;
		// right(p) keeps what follows position p: here, what follows "floor/".
		if (!plain_number(p_path.right(5), n) || n >= floor_count) {
			ERR_PRINT("Index floor_num out of size (floor_count).");
			return Variant();
		}
		Variant out;
		save_grid_array(n, out);
		return out;
	}
	if (p_path.left(5) == "item/") {
		String rest = p_path.right(4);
		int slash = rest.find("/");
		ItemMapPosition key = 0;
		if (!item_key(slash < 0 ? rest : rest.left(slash), key)) {
			return Variant();
		}
		auto it = item_map.find(key);
		if (it == item_map.end()) {
			ERR_PRINT("Condition ' it == item_map.end() ' failed. returned: Variant()");
			return Variant();
		}
		const Item &item = it->second;
		if (slash < 0) {
			const int *found = item_lookup.getptr(object_path(IRef<IAPI>(item.node)));
			if (!found) {
				int floor = 0, column = 0, row = 0;
				get_location(key, floor, column, row);
				refuse_changed("the item at " + place_text(floor, column, row));
			}
			DVector<Variant> out;
			out.push_back(Variant(found ? *found : -1));
			out.push_back(Variant((int)item.orientation));
			Variant v;
			v.set_variant_array(out);
			return v;
		}
		if (rest.right(slash) != "properties" || item.node.is_null()) {
			return Variant();
		}
		Variant editable = item.node->get("editable_values");
		if (editable.get_type() != Variant::STRING_ARRAY && editable.get_type() != Variant::VARIANT_ARRAY) {
			return Variant();
		}
		DVector<Variant> out;
		for (int k = 0; k < editable.size(); k++) {
			Variant property = element(editable, k);
			out.push_back(property);
			out.push_back(item.node->get(property.get_string()));
		}
		Variant v;
		v.set_variant_array(out);
		return v;
	}
	if (p_path == "description") {
		return Variant(description);
	}
	if (p_path == "name") {
		return Variant(name);
	}
	if (p_path == "song") {
		return Variant(song);
	}
	if (p_path == "skybox") {
		return Variant(object_path(IRef<IAPI>(skybox)));
	}
	if (p_path == "gameplay_script") {
		return Variant(gameplay_script);
	}
	IRef<ScriptInstance> instance = script_instance;
	return instance.is_null() ? Variant() : instance->get(p_path);
}

IAPI::PropertyHint Map::get_property_hint(String p_path) const {
	IRef<ScriptInstance> instance = script_instance;
	return instance.is_null() ? PropertyHint() : instance->get_property_hint(p_path);
}

Error Map::serialize_to_file(String p_path) {
	// The content packs, items and scripts the block asks may be scripts:
	// none may delete the map under its save or its load.
	RunningOperation running(this);
	ScriptErrors::Save script_errors;
	// Written beside the path and moved onto it whole: a failed write never
	// leaves a half-written map in its place.
	FileReplacement replacement;
	Error err = replacement.open(p_path, script_errors);
	ERR_FAIL_COND_V(err != OK, err);
	{
		Serializer_File writer(replacement.get_file());
		err = serialize(&writer, FILE_USAGE);
	}
	if (err != OK) {
		return err; // the temporary goes with the replacement
	}
	return script_errors.answer(replacement.commit());
}

/* Reading */

namespace {

// A content pack's answer as one of its own numbers: of a number type (a
// numeric text is not one, as the engine's Variant reads no text as a
// number), whole (a fraction names no floor, and rounding would guess), 0 or
// more, and below p_count when that is 0 or more.
bool own_number(const Variant &p_answer, int p_count, int &r_number) {
	double value = 0;
	switch (p_answer.get_type()) {
		case Variant::INT:
			value = p_answer.get_int();
			break;
		case Variant::REAL:
			value = p_answer.get_real();
			break;
		default:
			return false;
	}
	// NaN fails the first test; the bounds are tested before the conversion.
	if (!(value >= 0) || value != std::floor(value) || value > 2147483647.0 || (p_count >= 0 && value >= p_count)) {
		return false;
	}
	r_number = (int)value;
	return true;
}

// A pack's answer as the report shows it, on one line.
String answer_text(const Variant &p_answer) {
	switch (p_answer.get_type()) {
		case Variant::NIL:
			return "nothing";
		case Variant::BOOL:
			return p_answer.get_bool() ? "true" : "false";
		case Variant::INT:
		case Variant::REAL: {
			char text[32];
			snprintf(text, sizeof(text), "%.15g", p_answer.get_real());
			return String(text);
		}
		case Variant::STRING: {
			String text = p_answer.get_string();
			bool shown = text.length() <= 32;
			for (int i = 0; shown && i < text.length(); i++) {
				shown = text[i] >= 32;
			}
			return shown ? "the text \"" + text + "\"" : String("a text");
		}
		default:
			return "a value that is not a number";
	}
}

} // namespace

// What one read left out: the cells, items and content packs it could not
// place, the floor grids it could not read at all and the parts a map holds
// once; the first of them and why, and whether script code that the read
// called failed meanwhile.
struct Map::ReadLosses {
	enum Kind {
		CELL,
		ITEM,
		PACK,
		GRID,
		OBJECT, // stored objects that the map's values refer to
		KINDS,
	};
	// The parts a map holds once, in the order the report names them.
	enum Part {
		SIZE,
		SKYBOX,
		GAMEPLAY_SCRIPT,
		PART_COUNT,
	};
	static constexpr const char *PART_NAMES[PART_COUNT] = { "size", "skybox", "gameplay script" };
	int counts[KINDS] = {};
	unsigned parts = 0; // a bit per part name
	String first;
	ScriptErrors::Watch script_errors;
	// The stored references that had read as null when the last property was
	// set: the ones counted since belong to the value being set.
	int lost_seen = IAPI_LoadSession::get_lost_count();

	bool any() const {
		return counts[CELL] || counts[ITEM] || counts[PACK] || counts[GRID] || counts[OBJECT] || parts;
	}
	// p_what makes the text that names the loss: it is asked for the first
	// loss only, as a map whose pack is gone loses every cell of it.
	template <class What>
	void add(Kind p_kind, What p_what, int p_count = 1) {
		if (!any()) {
			first = p_what();
		}
		counts[p_kind] += p_count;
	}
	template <class What>
	void add_part(Part p_part, What p_what) {
		if (!any()) {
			first = p_what();
		}
		parts |= 1u << p_part;
	}
	// The same for the read that runs, if one does (a cell unpacked outside a
	// read is counted nowhere).
	template <class What>
	static void add_to(ReadLosses *p_losses, Kind p_kind, What p_what, int p_count = 1) {
		if (p_losses) {
			p_losses->add(p_kind, p_what, p_count);
		}
	}
	template <class What>
	static void add_part_to(ReadLosses *p_losses, Part p_part, What p_what) {
		if (p_losses) {
			p_losses->add_part(p_part, p_what);
		}
	}
	// Reports the losses once; whether the read was whole.
	bool finish() const {
		if (any()) {
			ERR_PRINT(text().utf8().get_data());
		}
		return !any() && !script_errors.seen();
	}

private:
	String text() const {
		std::vector<String> also;
		if (counts[PACK]) {
			also.push_back(count_text(counts[PACK], "content pack"));
		}
		if (counts[GRID]) {
			also.push_back(count_text(counts[GRID], "floor grid"));
		}
		if (counts[OBJECT]) {
			also.push_back(count_text(counts[OBJECT], "stored object") + " that its values refer to");
		}
		for (int i = 0; i < PART_COUNT; i++) {
			if (parts & (1u << i)) {
				also.push_back(String("its ") + PART_NAMES[i]);
			}
		}
		String text = "Map cannot be loaded whole: " + first + ". " + count_text(counts[CELL], "cell") + " and " +
				count_text(counts[ITEM], "item") + " of this map were left out";
		for (size_t i = 0; i < also.size(); i++) {
			text += (i == 0 ? ", along with " : i + 1 == also.size() ? " and " : ", ") + also[i];
		}
		return text + ".";
	}
};

Error Map::read_block(Deserializer *p_deserializer, bool &r_whole) {
	LockWait wait; // the lookups and loads of every name, as in serialize
	UnansweredLookups lookups;
	// What the block's values lost is the map's to answer for.
	IAPI_LostCountScope own_losses;
	// A pack's script may read another map, or this one, meanwhile: each read
	// counts its own losses.
	ReadLosses losses;
	Error err;
	{
		// Given back when a Lua error unwinds this frame too.
		ScopedValue<ReadLosses *> reading(read_losses, &losses);
		err = IAPI::deserialize(p_deserializer);
	}
	r_whole = losses.finish();
	// What was left out may only be out of the database's reach for now.
	Error refused = err != OK || !r_whole ? lookups.refusal() : OK;
	return refused != OK ? refused : err;
}

Error Map::deserialize(Deserializer *p_deserializer) {
	bool whole = true;
	return read_block(p_deserializer, whole);
}

Error Map::read_whole(Deserializer *p_deserializer) {
	bool whole = true;
	Error err = read_block(p_deserializer, whole);
	// A block damaged in a file (cut, a name that does not decode, its end
	// marker before the file's end) left out what followed the damage: it is
	// answered as the memory form's damage and every other loss are.
	if (err == ERR_FILE_CORRUPT) {
		return ERR_INVALID_DATA;
	}
	return err == OK && !whole ? ERR_INVALID_DATA : err;
}

void Map::unpack_cell(Cell &r_cell, uint32_t p_word) {
	unpack_cell_at(r_cell, p_word, -1, -1);
}

// The word's column, flags and orientation come first: a cell whose floor
// cannot be placed then empties its own place, never that of column 0.
bool Map::unpack_cell_at(Cell &r_cell, uint32_t p_word, int p_floor, int p_row) {
	r_cell.col = (uint8_t)(p_word >> 24);
	r_cell.floor_flags = (p_word >> 2) & 0x3F;
	r_cell.floor_orientation = p_word & 3;
	auto place = [&]() {
		return "the cell at " + (p_floor < 0 ? "column " + String::num(r_cell.col, 0) : place_text(p_floor, r_cell.col, p_row));
	};
	int position = (int)((p_word >> 8) & 0xFFFF);
	if (position >= floor_list.size()) {
		ERR_PRINT("Index position out of size (floor_list.size()).");
		ReadLosses::add_to(read_losses, ReadLosses::CELL, [&]() {
			return place() + " names position " + String::num(position, 0) + " of a floor list of " +
					String::num(floor_list.size(), 0);
		});
		return false;
	}
	FloorIndex record = floor_list.get(position);
	IRef<IAPI> cp = record.content_pack;
	if (cp.is_null()) {
		ERR_PRINT("Condition ' cp.is_null() ' failed.");
		ReadLosses::add_to(read_losses, ReadLosses::CELL, [&]() {
			return place() + " names the floor \"" + record.name + "\", for which the map names no content pack that loaded";
		});
		return false;
	}
	List<Variant> args;
	// Asked by the name the record holds: the stored path as the object
	// database gave it to the writer, which is also what its get_path answers.
	args.push_back(Variant(record.name));
	Variant answer = cp->call("get_floor_index", args);
	// Asked after the pack answered: its script may register it meanwhile.
	MapData *data = get_map_data();
	int first = data ? data->get_pack_index(cp) : -1;
	int count = data ? data->get_pack_floor_count(cp) : 0;
	int index = 0;
	if (!own_number(answer, count, index)) {
		ReadLosses::add_to(read_losses, ReadLosses::CELL, [&]() {
			String owned = count ? "and it has " + count_text(count, "floor") : String("and it has no floor registered");
			return place() + " names the floor \"" + record.name + "\", to which its content pack answers " +
					answer_text(answer) + ", " + owned;
		});
		return false;
	}
	r_cell.floor_theme = (uint16_t)(first + index);
	return true;
}

void Map::load_grid_array(int p_floor, const Variant &p_value) {
	if (p_value.get_type() != Variant::INT_ARRAY) {
		ERR_PRINT("Condition ' p_value.get_type() != Variant::INT_ARRAY ' failed.");
		ReadLosses::add_to(read_losses, ReadLosses::GRID, [&]() { return "the grid of floor " + String::num(p_floor, 0) + " is not a list of numbers"; });
		return;
	}
	// The cells of a grid for a floor the map lacks are counted, not asked for.
	bool on_map = p_floor >= 0 && p_floor < floor_count;
	if (!on_map) {
		ERR_PRINT("Index floor_num out of size (get_floor_count()).");
	}
	DVector<int> grid = p_value.get_int_array();
	int len = grid.size();
	int i = 0;
	while (i < len) {
		int row = i + 1 < len ? grid.get(i) : 0;
		int count = i + 1 < len ? grid.get(i + 1) : 0;
		if (i + 2 > len || count < 0 || (int64_t)i + 2 + count > len) {
			ERR_PRINT(i + 2 > len ? "Index curr+2 out of size (p_value.size()+1)." : "Index curr + col_count out of size (p_value.size()+1).");
			// What remains of the grid are the cells of the damaged entry.
			int remain = len - i - 2 > 0 ? len - i - 2 : 1;
			ReadLosses::add_to(read_losses, ReadLosses::CELL, [&]() {
				if (i + 2 > len) {
					return "the grid of floor " + String::num(p_floor, 0) + " ends inside the entry of its element " + String::num(i, 0);
				}
				return "the grid of floor " + String::num(p_floor, 0) + " breaks off at row " + String::num(row, 0) +
						", whose entry claims " + count_text(count, "cell") + " where " + String::num(remain, 0) +
						(remain == 1 ? " remains" : " remain");
			}, remain);
			return;
		}
		i += 2;
		if (!on_map) {
			if (count > 0) {
				ReadLosses::add_to(read_losses, ReadLosses::CELL, [&]() {
					return p_floor < 0 ? String("a floor grid names no floor")
									   : "the grid of floor " + String::num(p_floor, 0) + " lies beyond the map's " +
									count_text(floor_count, "floor");
				}, count);
			}
			i += count;
			continue;
		}
		for (int c = 0; c < count; c++, i++) {
			Cell cell;
			bool placed = unpack_cell_at(cell, (uint32_t)grid.get(i), p_floor, row);
			bool inside = is_inside(p_floor, cell.col, row);
			set_cell(p_floor, cell.col, row, &cell);
			if (placed && !inside) {
				ReadLosses::add_to(read_losses, ReadLosses::CELL, [&]() {
					bool column_off = cell.col >= get_column_count();
					return "the cell at " + place_text(p_floor, cell.col, row) + " lies beyond the map's " +
							(column_off ? count_text(get_column_count(), "column") : count_text(get_row_count(), "row"));
				});
			}
		}
	}
}

// Each stored property's setter, in the order a path is matched against them:
// an entry ending in "/" matches every path it begins, any other one path.
const Map::StoredSetter Map::stored_setters[] = {
	{ "size", false, &Map::set_stored_size },
	{ "cp_index", false, &Map::set_stored_cp_index },
	{ "floor_cp_index", false, &Map::set_stored_floor_packs },
	{ "floor_name_index", false, &Map::set_stored_floor_names },
	{ "item_cp_index", false, &Map::set_stored_item_packs },
	{ "item_name_index", false, &Map::set_stored_item_names },
	{ "floor/", true, &Map::set_stored_floor },
	{ "item/", true, &Map::set_stored_item },
	{ "description", false, &Map::set_stored_description },
	{ "name", false, &Map::set_stored_name },
	{ "song", false, &Map::set_stored_song },
	{ "skybox", false, &Map::set_stored_skybox },
	{ "gameplay_script", false, &Map::set_stored_gameplay_script },
};

void Map::set(String p_path, const Variant &p_value) {
	if (read_losses) {
		set_stored(p_path, p_value);
		return;
	}
	// A set outside a read is a read of one property: its losses are reported.
	ReadLosses losses;
	{
		ScopedValue<ReadLosses *> reading(read_losses, &losses);
		set_stored(p_path, p_value);
	}
	losses.finish();
}

void Map::set_stored(const String &p_path, const Variant &p_value) {
	// The value was read just before it is set: the stored objects it lost
	// are counted as this property's. What the setter loads itself (an
	// item's scene, the sky) it counts as its own losses.
	int lost = IAPI_LoadSession::get_lost_count();
	if (lost > read_losses->lost_seen) {
		int count = lost - read_losses->lost_seen;
		ReadLosses::add_to(read_losses, ReadLosses::OBJECT, [&]() {
			return "the value \"" + p_path + "\" refers to " + count_text(count, "stored object") + " that could not be loaded";
		}, count);
	}
	{
		// The setter's own loads count theirs, given back however it ends.
		IAPI_LostCountScope setter_losses;
		set_stored_value(p_path, p_value);
	}
	read_losses->lost_seen = lost;
}

void Map::set_stored_value(const String &p_path, const Variant &p_value) {
	for (const StoredSetter &s : stored_setters) {
		bool match = s.prefix ? p_path.left((int)strlen(s.name)) == s.name : p_path == s.name;
		if (match) {
			(this->*s.set)(p_path, p_value);
			return;
		}
	}
	IRef<ScriptInstance> instance = script_instance;
	if (!instance.is_null()) {
		instance->set(p_path, p_value);
	}
}

void Map::set_stored_size(const String &, const Variant &p_value) {
	Vector3 size = p_value.get_vector3();
	// The size the writer gives a map without floors.
	if (p_value.get_type() == Variant::VECTOR3 && size.x == 0 && size.y == 0 && size.z == 0) {
		remove_every_floor();
		return;
	}
	bool applied = false;
	// Each check ends the lambda with its report; only a size that passes them all is applied.
	[&]() {
		// Outside input: every axis finite and 1..255 before it becomes a size.
		ERR_FAIL_COND(p_value.get_type() != Variant::VECTOR3);
		ERR_FAIL_COND(!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z));
		ERR_FAIL_COND(size.x < 1 || size.x >= 256 || size.y < 1 || size.y >= 256 || size.z < 1 || size.z >= 256);
		set_map_size((int)size.y, (int)size.x, (int)size.z);
		applied = true;
	}();
	if (!applied) {
		ReadLosses::add_part_to(read_losses, ReadLosses::SIZE, [&]() {
			if (p_value.get_type() != Variant::VECTOR3) {
				return String("the size is not a vector");
			}
			char text[128];
			snprintf(text, sizeof(text), "the size (%.9g, %.9g, %.9g) is refused: each axis holds 1 to 255", size.x, size.y, size.z);
			return String(text);
		});
	}
}

void Map::set_stored_cp_index(const String &, const Variant &p_value) {
	cp_lookup.clear();
	int count = p_value.size();
	if (cp_list.resize(count) != OK) {
		ReadLosses::add_to(read_losses, ReadLosses::PACK, []() { return String("the list of content packs does not fit in memory"); }, count);
		return;
	}
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	for (int j = 0; j < count; j++) {
		String path = element(p_value, j).get_string();
		// Why the pack at j, and with it every later one, is left out.
		const char *lack = nullptr;
		int cpid = object_id(path);
		CPIndex ci;
		if (cpid == -1) {
			ERR_PRINT("Condition ' cpid == -1 ' failed.");
			lack = "is not stored in the object database";
		} else if (!is_map_content(cpid)) {
			ERR_PRINT("Condition ' !is_map_content(cpid) ' failed.");
			lack = "is not a scene node";
		} else {
			ci.path = path;
			ci.content_pack = persist ? IRef<IAPI>(persist->load(cpid)) : IRef<IAPI>();
			if (ci.content_pack.is_null()) {
				ERR_PRINT("Condition ' !ci.content_pack ' failed.");
				lack = "did not load";
			}
		}
		if (lack) {
			ReadLosses::add_to(read_losses, ReadLosses::PACK, [&]() { return "the content pack \"" + path + "\" " + lack; }, count - j);
			return;
		}
		MapData *data = MapData::get_singleton();
		if (data && data->get_pack_index(ci.content_pack) == -1) {
			ci.content_pack->call("load_map_data", List<Variant>());
		}
		cp_list.set(j, ci);
		cp_lookup.set(path, j);
	}
}

template <class T>
void Map::read_stored_packs(const Variant &p_value, DVector<T> &r_list, Table<String, int> &r_lookup) {
	int count = p_value.size();
	if (r_list.resize(count) != OK) {
		return;
	}
	r_lookup.clear();
	for (int i = 0; i < count; i++) {
		int cpid = element(p_value, i).get_int();
		ERR_FAIL_INDEX(cpid, cp_list.size());
		auto record = r_list.get(i);
		record.content_pack = cp_list.get(cpid).content_pack;
		r_list.set(i, record);
	}
}

template <class T>
void Map::read_stored_names(const Variant &p_value, DVector<T> &r_list, Table<String, int> &r_lookup) {
	for (int j = 0; j < r_list.size(); j++) {
		auto record = r_list.get(j);
		record.name = element(p_value, j).get_string();
		r_list.set(j, record);
		r_lookup.set(record.name, j);
	}
}

void Map::set_stored_floor_packs(const String &, const Variant &p_value) {
	read_stored_packs(p_value, floor_list, floor_lookup);
}

void Map::set_stored_floor_names(const String &, const Variant &p_value) {
	read_stored_names(p_value, floor_list, floor_lookup);
}

void Map::set_stored_item_packs(const String &, const Variant &p_value) {
	read_stored_packs(p_value, item_list, item_lookup);
}

void Map::set_stored_item_names(const String &, const Variant &p_value) {
	read_stored_names(p_value, item_list, item_lookup);
}

void Map::set_stored_floor(const String &p_path, const Variant &p_value) {
	if (p_value.is_nil()) {
		return;
	}
	int n = -1;
	if (!plain_number(p_path.right(5), n)) {
		n = -1; // a name that numbers no floor: its cells are counted as lost
	}
	if (n < 0 || n >= floor_count) {
		refuse_stored(); // "size" comes first: the block names a floor the map lacks
	}
	load_grid_array(n, p_value);
}

// "item/<key>" places an item; "item/<key>/properties" sets what it declares editable.
void Map::set_stored_item(const String &p_path, const Variant &p_value) {
	String rest = p_path.right(4);
	int slash = rest.find("/");
	String key_text = slash < 0 ? rest : rest.left(slash);
	// Nil, as for a floor's grid, is nothing stored: the value an earlier
	// writer gave an item that a resize had left off the floors.
	if (p_value.is_nil()) {
		return;
	}
	ItemMapPosition key = 0;
	if (!item_key(key_text, key)) {
		refuse_stored(); // the block names a place the map lacks
		// The item's properties go with it: only its own entry is counted.
		if (slash < 0) {
			ReadLosses::add_to(read_losses, ReadLosses::ITEM, [&]() {
				return "the item \"" + p_path + "\" names no place on the map's " + count_text(floor_count, "floor") + " of " +
						count_text(floor_count ? get_column_count() : 0, "column") + " and " +
						count_text(floor_count ? get_row_count() : 0, "row");
			});
		}
		return;
	}
	if (slash < 0) {
		place_stored_item(key, p_value);
	} else {
		set_stored_item_properties(key, rest.right(slash), p_value);
	}
}

void Map::place_stored_item(ItemMapPosition p_key, const Variant &p_value) {
	int floor = 0, column = 0, row = 0;
	get_location(p_key, floor, column, row);
	int ilid = element(p_value, 0).get_int();
	ItemIndex record = ilid >= 0 && ilid < item_list.size() ? item_list.get(ilid) : ItemIndex();
	// p_why says why, after the item's place; asked for the read's first loss only.
	auto lose = [&](auto p_why) {
		ReadLosses::add_to(read_losses, ReadLosses::ITEM, [&]() { return "the item at " + place_text(floor, column, row) + " " + p_why(); });
	};
	auto named = [&](const char *p_rest) { return "names the item \"" + record.name + "\", " + p_rest; };
	if (record.content_pack.is_null()) {
		ERR_PRINT("Condition ' record.content_pack.is_null() ' failed.");
		if (ilid < 0 || ilid >= item_list.size()) {
			lose([&]() { return "names position " + String::num(ilid, 0) + " of an item list of " + String::num(item_list.size(), 0); });
		} else {
			lose([&]() { return named("for which the map names no content pack that loaded"); });
		}
		return;
	}
	List<Variant> args;
	// Asked by the name the record holds: the stored path as the object
	// database gave it to the writer, which is also what its get_path answers.
	args.push_back(Variant(record.name));
	Variant answer = record.content_pack->call("get_item_index", args);
	int item_index = 0;
	if (!own_number(answer, -1, item_index)) {
		// -1 is the pack's own word for an item it does not hold.
		bool number = answer.get_type() == Variant::INT || answer.get_type() == Variant::REAL;
		if (number && answer.get_real() == -1) {
			ERR_PRINT("Condition ' item_index == -1 ' failed.");
		}
		lose([&]() { return named("to which its content pack answers ") + answer_text(answer) + ", not one of its items"; });
		return;
	}
	// The item's scene is the stored object of that name, loaded
	// into a scene of the item kind: no other type is made.
	int id = object_id(record.name);
	if (id == -1) {
		ERR_PRINT("Condition ' id == -1 ' failed.");
		lose([&]() { return named("which is not stored in the object database"); });
		return;
	}
	if (!is_item_content(id)) {
		ERR_PRINT("Condition ' !is_map_content(id) ' failed.");
		lose([&]() { return named("whose stored object is not a scene node"); });
		return;
	}
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IRef<MapItemScene> node = iref_from_new<MapItemScene>(memnew(MapItemScene));
	IAPIRef loaded = persist ? persist->load(id, IAPIRef(node)) : IAPIRef();
	if (loaded.is_null()) {
		ERR_PRINT(persist ? "Condition ' loaded.is_null() ' failed." : "Condition ' !persist ' failed.");
		lose([&]() { return named("whose scene did not load"); });
		return;
	}
	Item item;
	item.node = node;
	// A quarter-turn count, kept in the two bits a cell's turn has.
	item.orientation = (uint32_t)element(p_value, 1).get_int() & 3;
	item.content_pack = record.content_pack;
	item.points = record.content_pack->get("items/" + String::num(item_index, 0) + "/points").get_int();
	add_item(floor, column, row, item);
}

void Map::set_stored_item_properties(ItemMapPosition p_key, const String &p_part, const Variant &p_value) {
	auto it = item_map.find(p_key);
	if (it == item_map.end()) {
		ERR_PRINT("Condition ' it == item_map.end() ' failed.");
		return;
	}
	if (p_part != "properties") {
		return;
	}
	IRef<MapItemScene> node = it->second.node;
	if (node.is_null()) {
		return;
	}
	// Only the properties the item itself declares editable are set.
	Variant editable = node->get("editable_values");
	if (editable.get_type() != Variant::STRING_ARRAY && editable.get_type() != Variant::VARIANT_ARRAY) {
		return;
	}
	for (int k = 0; k < p_value.size(); k += 2) {
		String property = element(p_value, k).get_string();
		bool declared = false;
		for (int e = 0; e < editable.size() && !declared; e++) {
			declared = element(editable, e).get_string() == property;
		}
		if (declared) {
			node->set(property, element(p_value, k + 1));
		}
	}
}

void Map::set_stored_description(const String &, const Variant &p_value) {
	description = string_of(p_value);
}

void Map::set_stored_name(const String &, const Variant &p_value) {
	name = string_of(p_value);
}

void Map::set_stored_song(const String &, const Variant &p_value) {
	song = string_of(p_value);
}

void Map::set_stored_skybox(const String &, const Variant &p_value) {
	String path = string_of(p_value);
	auto lose = [&](const char *p_why) {
		ReadLosses::add_part_to(read_losses, ReadLosses::SKYBOX, [&]() { return "the skybox \"" + path + "\" " + p_why; });
	};
	// Nil, like the empty path, is a map without a sky.
	if (p_value.get_type() != Variant::STRING && !p_value.is_nil()) {
		ReadLosses::add_part_to(read_losses, ReadLosses::SKYBOX, []() { return String("the skybox is not a path"); });
	}
	int sbid = object_id(path);
	if (sbid == -1) {
		ERR_PRINT("Condition ' sbid == -1 ' failed.");
		// The path of a map without a sky is empty: nothing of it is lost.
		if (!path.empty()) {
			lose("is not stored in the object database");
		}
		return;
	}
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IAPIRef loaded;
	if (is_map_content(sbid)) {
		loaded = persist ? persist->load(sbid) : IAPIRef();
		if (loaded.is_null()) {
			lose("did not load");
		}
	} else {
		ERR_PRINT("Invalid Type Assignment (safe cast failed)");
		lose("is not a scene node");
	}
	IRef<SceneNode> scene;
	if (!loaded.is_null()) {
		if (loaded->is_type("SceneNode")) {
			scene = IRef<SceneNode>::from_unchecked(loaded);
		} else {
			ERR_PRINT("Invalid Type Assignment (safe cast failed)");
			lose("is not a scene node");
		}
	}
	set_skybox(scene);
}

void Map::set_stored_gameplay_script(const String &, const Variant &p_value) {
	String script_name = string_of(p_value);
	// Refused in set_script when it names anything but one of the game's scripts.
	Error err = set_script(script_name);
	// Nil, like the empty name, is a map without a gameplay script.
	bool named = p_value.get_type() == Variant::STRING || p_value.is_nil();
	if (err != OK || !named) {
		ReadLosses::add_part_to(read_losses, ReadLosses::GAMEPLAY_SCRIPT, [&]() {
			if (!named) {
				return String("the gameplay script is not a name");
			}
			return "the gameplay script \"" + script_name + "\" " +
					(err == ERR_INVALID_PARAMETER ? "names no script of the game's own" : "did not load");
		});
	}
}

Error Map::load_from_file(String p_path) {
	RunningOperation running(this);
	ScriptErrors::Load script_errors;
	FileAccessRef f(FileAccess::create());
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}
	Error err = f->open(p_path, FileAccess::READ);
	if (err != OK) {
		f.reset();
	}
	ERR_FAIL_COND_V(err != OK, err);
	Deserializer_File reader(f.get());
	reader.expect_block_end(); // a map file holds its block alone
	err = read_whole(&reader);
	f.reset();
	generate_bundles();
	return script_errors.answer(err);
}

} // namespace Quorvel
