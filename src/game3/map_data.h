// MapData: the process-wide table of floor themes, the content packs that fill it, and the floor LOD texture.
#ifndef MAP_DATA_H
#define MAP_DATA_H

#include "collision/volume.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "types/color.h"
#include "types/dvector.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iref.h"
#include "types/string/rstring.h"

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quorvel {

class Map;

// One kind of block a cell can show.
struct FloorThemeModel {
	int content_pack = 0; // entry number of the theme's pack in MapData
	int floor_index = 0; // the floor's number within its pack
	int floor_type = 0; // a FloorType: the block shape in bundles
	int lod_texture_index = 0; // tile in the 16 x 16 floor LOD texture
	IRef<Mesh> model; // drawn for a cell near the camera
	IRef<Mesh> lod; // for scripts only
	IRef<Mesh> editor_model; // drawn instead of model while editing, when set
	IRef<Volume> volume; // the collision volume of one cell, in the cell's frame
	Color color; // for scripts only; opaque black by default
};

// One registered content pack and the first theme slot of its floors.
struct ContentPack {
	IRef<IAPI> pack;
	int floor_index = 0;
};

// Maps, renderers and collision bodies hold plain pointers to it and do not
// own it: it must outlive them. Themes are only ever appended, or forgotten
// all at once, so a slot keeps its meaning while maps use it.
class MapData {
public:
	enum {
		MAX_FLOORS = 16384,
		FLOOR_LOD_DIVISOR = 16, // the LOD texture is a grid of 16 x 16 tiles
	};

private:
	static MapData *singleton;
	// Every registry alive, linked through their own fields (no allocation).
	static MapData *first_alive;
	MapData *next_alive = nullptr;

	// A fixed table inside the object: a cell's theme is one bounds check and
	// one index away, without allocation or reference counting.
	FloorThemeModel floors[MAX_FLOORS];
	DVector<ContentPack> packs;

	// What an entry's pack is known by besides its object: the store that
	// holds it, with its id and path there. Every load of a stored pack makes
	// a new object, also through another database opened on the same store,
	// and a level read again must find the entry of the one registered first;
	// a stored id alone names different packs in two stores, and in one whose
	// object under that id was deleted and another saved.
	struct PackKey {
		// The store's identity (IAPI_DB::get_store_identity); "" for a database
		// that names none, whose pack only that database itself finds again.
		String store;
		unsigned long long db_serial = 0; // the registering database's; 0: known only as its object
		int id = OBJ_INVALID_ID;
		String path;
		// The last other object found to be this stored pack: held, so that
		// no other object takes its place while it is asked for again.
		IRef<IAPI> also;
		// Its database no longer stores it under that id and path: the entry
		// stays (themes name it by number) but matches only its own objects.
		bool forgotten = false;

		// Whether the pack is stored where the database with this identity and serial keeps its objects.
		bool in_store(const String &p_store, unsigned long long p_serial) const {
			return (!store.empty() && store == p_store) || db_serial == p_serial;
		}
	};
	// keys[i] belongs to packs[i]; changed by lookups, which learn.
	mutable std::vector<PackKey> keys;
	// The entries by what find_entry matches them by, kept in step with the
	// appends, the releases of the table's end and what lookups learn, so
	// that a lookup walks only the entries it may match: by the pack's
	// object slot (in entry order), by the slot of the object last found to
	// be the stored pack, and by the stored id of the entries not forgotten
	// (in entry order).
	std::unordered_map<const IObjShared *, std::vector<int> > entries_by_slot;
	mutable std::unordered_map<const IObjShared *, std::set<int> > entries_by_also;
	mutable std::unordered_map<int, std::vector<int> > entries_by_id;
	int last_floor = -1; // slots 0..last_floor are the registered themes
	IRef<Texture> floor_lod;
	// The maps whose cells index this registry (Map attaches and detaches itself).
	std::unordered_set<const Map *> maps;

public:
	// The first MapData built and not yet destroyed, or null.
	static MapData *get_singleton();
	// True while the registry exists: holders of a plain pointer ask before
	// using it, since scripts may delete a registry that maps still name.
	static bool is_alive(const MapData *p_data);

	// Appends a theme; its slot, or -1 (nothing changes) when the table is full.
	// Slot 16383 is never filled, so no slot equals a cell's FLOOR_EMPTY.
	int add_floor(FloorThemeModel p_model);
	// The slot itself; for a slot that holds no theme, after a report, one
	// shared theme without meshes or volume.
	const FloorThemeModel &get_floor(int p_theme) const;
	int get_floor_count() const { return last_floor + 1; }

	// Registers a pack whose floors start at the next free slot. A pack given
	// twice gets a second entry; lookups find the first.
	void add_content_pack(IRef<IAPI> p_pack);
	// The first theme slot of the pack's first entry, or -1. A stored pack is
	// known by its store and its stored id and path, so the object that a
	// later load of it makes, through any database open on that store, finds
	// the entry of the one registered first. An entry whose store no longer
	// holds that object there (gone, or another saved under its id) is
	// forgotten for every object but its own.
	// May ask the database, which may run script code.
	int get_pack_index(IRef<IAPI> p_pack) const;
	// The pack of entry p_which, or null after a report.
	IRef<IAPI> get_content_pack(int p_which) const;
	// The same, but null without a report: for asking about a theme that may
	// have been made without a pack.
	IRef<IAPI> find_content_pack(int p_which) const;
	int get_content_pack_count() const { return packs.size(); }
	// The theme slot of floor p_floor of entry p_pack (p_floor is not checked);
	// -1 after a report for an unknown entry.
	int get_floor_index(int p_pack, int p_floor) const;
	// How many floors the pack has: the slots from its first one on whose themes
	// name an entry of that pack (known as get_pack_index knows it), up to the
	// first that does not. 0 for a pack that is not registered.
	int get_pack_floor_count(IRef<IAPI> p_pack) const;

	// The texture every bundle takes its distant colours from; null when no
	// renderer could make it.
	IRef<Texture> get_floor_lod() const { return floor_lod; }

	// Forgets every theme (releasing their meshes and volumes); the packs and
	// the LOD texture stay.
	void clear();

	// For Map only: the maps whose cells index the registry's slots.
	void attach_map(const Map *p_map);
	void detach_map(const Map *p_map);

private:
	// Lets go of the last entries while the database each was registered
	// through is gone and no attached map holds a cell on its themes: what
	// packs of databases loaded and let go one after another leave behind,
	// which would fill the table. Only the table's end is given back, so
	// every other slot and entry keeps its number.
	void release_abandoned_entries();
	// The first entry of the pack, or -1.
	int find_entry(const IRef<IAPI> &p_pack) const;
	// Entry p_entry's last other object found to be its pack (null: none).
	void set_also(int p_entry, const IRef<IAPI> &p_also) const;
	void forget_entry(int p_entry) const;
	// Takes the last entry out of the indexes, before it is dropped.
	void unindex_last_entry();
	// Whether entries a and b (a valid) name the same pack, as far as is known
	// without asking the database.
	bool same_entry(int p_a, int p_b) const;

public:
	MapData();
	~MapData();
	MapData(const MapData &) = delete;
	MapData &operator=(const MapData &) = delete;
};

} // namespace Quorvel

#endif
