// MapData: theme slots appended by content packs, and the floor LOD texture made at construction.
#include "game3/map_data.h"

#include "render/renderer.h"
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

// A stored pack is known by its stored id: every load of it from the object
// database makes a new object, and a level read again must find the floors
// that the pack registered when it was first met. A pack that is not stored
// is known only as the same object; two null references match.
bool same_pack(const IRef<IAPI> &p_a, const IRef<IAPI> &p_b) {
	if (p_a == p_b) {
		return true;
	}
	if (p_a.is_null() || p_b.is_null()) {
		return false;
	}
	int id = p_a->get_ID();
	return id != OBJ_INVALID_ID && id == p_b->get_ID();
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

void MapData::add_content_pack(IRef<IAPI> p_pack) {
	ContentPack entry;
	entry.pack = p_pack;
	entry.floor_index = last_floor + 1;
	packs.push_back(entry);
}

int MapData::get_pack_index(IRef<IAPI> p_pack) const {
	int count = packs.size();
	for (int i = 0; i < count; i++) {
		ContentPack entry = packs.get(i);
		if (same_pack(entry.pack, p_pack)) {
			return entry.floor_index;
		}
	}
	return -1;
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
	int first = p_pack.is_null() ? -1 : get_pack_index(p_pack);
	if (first < 0) {
		return 0;
	}
	int count = 0;
	// A pack registered twice has two entries; its themes may name either.
	while (first + count <= last_floor && same_pack(find_content_pack(floors[first + count].content_pack), p_pack)) {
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
