// MapData: theme slots appended by content packs, and the floor LOD texture made at construction.
#include "game3/map_data.h"

#include <algorithm>

#include "game3/map.h"
#include "render/renderer.h"
#include "types/iapi/iapi_db.h"
#include "types/iapi/iapi_persist.h"
#include "types/running_operation.h"
#include "types/typedefs.h"

namespace Quorvel {

MapData *MapData::singleton = nullptr;
MapData *MapData::first_alive = nullptr;

namespace {

// What a lookup of a slot without a theme answers; kept to the end of the
// program. Not const storage: scripts only ever see it through a read-only view.
const FloorThemeModel &error_model() {
	static FloorThemeModel errmodel;
	return errmodel;
}

// The database the map code stores and looks up content in.
IAPI_DB *content_db() {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IAPI_DB *db = persist ? persist->get_db() : nullptr;
	return db ? db : IAPI_DB::get_singleton();
}

} // namespace

MapData *MapData::get_singleton() {
	return singleton;
}

bool MapData::is_alive(const MapData *p_data) {
	if (!p_data) {
		return false;
	}
	for (const MapData *d = first_alive; d; d = d->next_alive) {
		if (d == p_data) {
			return true;
		}
	}
	return false;
}

MapData::MapData() {
	next_alive = first_alive;
	first_alive = this;
	Renderer *renderer = Renderer::get_singleton();
	if (renderer) {
		floor_lod = renderer->create_texture();
		if (!floor_lod.is_null()) {
			// A missing image leaves the texture's placeholder; bundles still draw.
			floor_lod->load("res://textures/floor_lod.png", Texture::FLAGS_DEFAULT);
		}
	}
	last_floor = -1;
	if (singleton) {
		ERR_PRINT("Condition ' singleton != __null ' failed.");
		return;
	}
	singleton = this;
}

MapData::~MapData() {
	clear();
	// A destroyed registry is no longer answered to anyone asking for it.
	if (singleton == this) {
		singleton = nullptr;
	}
	for (MapData **link = &first_alive; *link; link = &(*link)->next_alive) {
		if (*link == this) {
			*link = next_alive;
			break;
		}
	}
}

int MapData::add_floor(FloorThemeModel p_model) {
	ERR_FAIL_COND_V(last_floor + 1 >= MAX_FLOORS - 1, -1);
	last_floor++;
	floors[last_floor] = p_model;
	return last_floor;
}

const FloorThemeModel &MapData::get_floor(int p_theme) const {
	ERR_FAIL_INDEX_V(p_theme, last_floor+1, error_model());
	return floors[p_theme];
}

void MapData::attach_map(const Map *p_map) {
	if (p_map) {
		maps.insert(p_map);
	}
}

void MapData::detach_map(const Map *p_map) {
	maps.erase(p_map);
}

void MapData::release_abandoned_entries() {
	while (packs.size() > 0) {
		int last = packs.size() - 1;
		const PackKey &key = keys[last];
		// A pack known only as its object, or whose database is open, may be
		// asked for again.
		if (key.db_serial == 0 || IAPI_DB::is_serial_live(key.db_serial)) {
			return;
		}
		int first = packs.get(last).floor_index;
		for (const Map *map : maps) {
			if (map->holds_theme_in(first, last_floor)) {
				return;
			}
		}
		for (int i = first; i <= last_floor; i++) {
			floors[i] = FloorThemeModel();
		}
		last_floor = first - 1;
		unindex_last_entry();
		keys.pop_back();
		packs.resize(last);
	}
}

void MapData::add_content_pack(IRef<IAPI> p_pack) {
	release_abandoned_entries();
	PackKey key;
	IAPI_DB *db = content_db();
	if (!p_pack.is_null() && db && p_pack->get_ID() != OBJ_INVALID_ID) {
		// The database may be script code: the registry is not deleted meanwhile,
		// and the entry is made after, where the floors start then.
		RunningOperation running(this);
		key.path = db->get_path(p_pack->get_ID());
		if (!key.path.empty()) {
			key.store = db->get_store_identity();
			key.db_serial = db->get_serial();
			key.id = p_pack->get_ID();
		}
	}
	ContentPack entry;
	entry.pack = p_pack;
	entry.floor_index = last_floor + 1;
	int index = packs.size();
	if (packs.push_back(entry)) {
		return;
	}
	keys.push_back(key);
	entries_by_slot[p_pack.get_ishared()].push_back(index);
	if (key.id != OBJ_INVALID_ID) {
		entries_by_id[key.id].push_back(index);
	}
}

void MapData::unindex_last_entry() {
	int last = packs.size() - 1;
	auto slot = entries_by_slot.find(packs.get(last).pack.get_ishared());
	if (slot != entries_by_slot.end()) {
		if (!slot->second.empty() && slot->second.back() == last) {
			slot->second.pop_back();
		}
		if (slot->second.empty()) {
			entries_by_slot.erase(slot);
		}
	}
	set_also(last, IRef<IAPI>());
	forget_entry(last);
}

void MapData::set_also(int p_entry, const IRef<IAPI> &p_also) const {
	PackKey &key = keys[p_entry];
	if (!key.also.is_null()) {
		auto it = entries_by_also.find(key.also.get_ishared());
		if (it != entries_by_also.end()) {
			it->second.erase(p_entry);
			if (it->second.empty()) {
				entries_by_also.erase(it);
			}
		}
	}
	key.also = p_also;
	if (!p_also.is_null()) {
		entries_by_also[p_also.get_ishared()].insert(p_entry);
	}
}

void MapData::forget_entry(int p_entry) const {
	PackKey &key = keys[p_entry];
	auto it = key.forgotten ? entries_by_id.end() : entries_by_id.find(key.id);
	if (it != entries_by_id.end()) {
		std::vector<int> &entries = it->second;
		entries.erase(std::remove(entries.begin(), entries.end(), p_entry), entries.end());
		if (entries.empty()) {
			entries_by_id.erase(it);
		}
	}
	key.forgotten = true;
}

int MapData::find_entry(const IRef<IAPI> &p_pack) const {
	int count = packs.size();
	// The same object slot; two null references match too.
	auto slot = entries_by_slot.find(p_pack.get_ishared());
	if (slot != entries_by_slot.end() && !slot->second.empty()) {
		return slot->second.front();
	}
	if (p_pack.is_null() || p_pack->get_ID() == OBJ_INVALID_ID) {
		return -1;
	}
	auto also = entries_by_also.find(p_pack.get_ishared());
	if (also != entries_by_also.end() && !also->second.empty()) {
		return *also->second.begin();
	}
	IAPI_DB *db = content_db();
	if (!db) {
		return -1;
	}
	int id = p_pack->get_ID();
	auto by_id = entries_by_id.find(id);
	if (by_id == entries_by_id.end()) {
		return -1;
	}
	// A copy: asking the database may run a script, which may change the table.
	const std::vector<int> candidates = by_id->second;
	String store = db->get_store_identity();
	unsigned long long serial = db->get_serial();
	RunningOperation running(this);
	// Entries are only ever appended: a script that the database runs may add
	// some, which this walk does not need to see.
	for (int i : candidates) {
		if (i >= count || i >= (int)keys.size()) {
			break;
		}
		if (keys[i].forgotten || keys[i].id != id || !keys[i].in_store(store, serial)) {
			continue;
		}
		String path = db->get_path(id);
		if (i >= (int)keys.size()) {
			break;
		}
		if (path == keys[i].path) {
			set_also(i, p_pack);
			return i;
		}
		if (path.empty() && db->get_lookup_error() != ERR_DOES_NOT_EXIST) {
			return i; // the database could not answer: nothing tells of another pack
		}
		set_also(i, IRef<IAPI>());
		forget_entry(i);
	}
	return -1;
}

bool MapData::same_entry(int p_a, int p_b) const {
	if (p_a == p_b) {
		return true;
	}
	if (p_b < 0 || p_b >= packs.size()) {
		return false;
	}
	if (packs.get(p_a).pack.get_ishared() == packs.get(p_b).pack.get_ishared()) {
		return true;
	}
	const PackKey &a = keys[p_a], &b = keys[p_b];
	return a.db_serial != 0 && !a.forgotten && !b.forgotten && b.in_store(a.store, a.db_serial) && a.id == b.id && a.path == b.path;
}

int MapData::get_pack_index(IRef<IAPI> p_pack) const {
	int entry = find_entry(p_pack);
	return entry < 0 ? -1 : packs.get(entry).floor_index;
}

IRef<IAPI> MapData::get_content_pack(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, packs.size(), IRef<IAPI>());
	return packs.get(p_which).pack;
}

IRef<IAPI> MapData::find_content_pack(int p_which) const {
	if (p_which < 0 || p_which >= packs.size()) {
		return IRef<IAPI>();
	}
	return packs.get(p_which).pack;
}

int MapData::get_floor_index(int p_pack, int p_floor) const {
	ERR_FAIL_INDEX_V(p_pack, packs.size(), -1);
	return packs.get(p_pack).floor_index + p_floor;
}

int MapData::get_pack_floor_count(IRef<IAPI> p_pack) const {
	int entry = p_pack.is_null() ? -1 : find_entry(p_pack);
	if (entry < 0) {
		return 0;
	}
	int first = packs.get(entry).floor_index;
	int count = 0;
	// A pack registered twice has two entries; its themes may name either.
	while (first + count <= last_floor && same_entry(entry, floors[first + count].content_pack)) {
		count++;
	}
	return count;
}

void MapData::clear() {
	for (int i = 0; i <= last_floor; i++) {
		floors[i] = FloorThemeModel();
	}
	last_floor = -1;
}

} // namespace Quorvel
