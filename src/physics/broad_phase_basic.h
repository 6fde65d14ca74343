// BroadPhaseBasic: the broad phase over an octree of body boxes, owning the separators every pair uses.
#ifndef BROAD_PHASE_BASIC_H
#define BROAD_PHASE_BASIC_H
#include "collision/concave_separator.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_separator.h"
#include "collision/gjk_separator.h"
#include "collision/pill_pill_separator.h"
#include "collision/plane_separator.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_separator.h"
#include "collision/volume_separator_manager.h"
#include "physics/broad_phase.h"
#include "physics/serial_pair_index.h"
#include "types/math/octree.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// A pair's two bodies, the earlier made first: keys order by creation, never by address,
// so that pairs are met in the same order on every run.
// The serials are kept in the key, so that ordering never reads a body (one may be gone).
struct NarrowPairKey {
	PhysicsBody *first = nullptr;
	PhysicsBody *second = nullptr;
	uint64_t first_serial = 0;
	uint64_t second_serial = 0;

	bool operator<(const NarrowPairKey &p_other) const {
		if (first_serial != p_other.first_serial) {
			return first_serial < p_other.first_serial;
		}
		return second_serial < p_other.second_serial;
	}
	NarrowPairKey() {}
	NarrowPairKey(PhysicsBody *p_a, PhysicsBody *p_b);
};

class BroadPhaseBasic : public BroadPhase {
public:
	struct PairData;

	// The record is the target of its own connection to the body, so that the
	// connection needs no bound value of its own and the broad phase no
	// registry entry per body: registering and removing touch the record alone.
	struct BodyData : public SignalTarget {
		// Null once the body left while walks were held: the record waits for their end.
		PhysicsBody *body = nullptr;
		BroadPhaseBasic *owner = nullptr;
		// This broad phase's own connection to the body's transform_changed.
		int connection = -1;
		// Its neighbours in registering order, the order of every walk over the bodies.
		BodyData *next_record = nullptr;
		BodyData *prev_record = nullptr;
		// The live map entries of its pairs (see PairData::links): a body's pairs
		// are found without a search of the map.
		PairData *pairs = nullptr;

		void transform_changed() { owner->body_transform_changed(this); }
	};

	struct PairData {
		int pass = 0;
		NarrowPair *pair = nullptr; // owned
		List<NarrowPair *>::Iterator *list_entry = nullptr;
		// Its pair went away while the map was being walked: the entry waits for the walk's end.
		bool released = false;
		// While the entry is live (not released): its key in the map, and its
		// place in the chain of each of its two bodies' records ([0] the first
		// body's, [1] the second's). Released entries are in no chain, so a
		// chain never outlives its record.
		const NarrowPairKey *key = nullptr;
		BodyData *records[2] = { nullptr, nullptr };
		PairData *next[2] = { nullptr, nullptr };
		PairData *prev[2] = { nullptr, nullptr };
	};

	typedef std::map<NarrowPairKey, PairData> PairMap;

	enum {
		MAX_CULL = 128,
		MAX_FETCH = 1024,
	};

	// How pairs are made and destroyed; NarrowPair unless replaced (the tests count them).
	typedef NarrowPair *(*PairMaker)(PhysicsBody *p_a, PhysicsBody *p_b, VolumeSeparatorManager *p_manager);
	typedef void (*PairDestroyer)(NarrowPair *p_pair);
	static PairMaker pair_maker;
	static PairDestroyer pair_destroyer;

private:
	typedef Octree<BodyData> BodyOctree;

	// The records, carved from blocks in registering order: the walks over
	// the bodies meet them one after another in memory, and a record costs no
	// allocation of its own.
	class RecordPool {
		union Slot {
			Slot *next_free;
			alignas(BodyOctree::Element) unsigned char bytes[sizeof(BodyOctree::Element)];
		};
		enum {
			PER_BLOCK = 64,
		};
		struct Block {
			Block *next;
			Slot slots[PER_BLOCK];
		};
		Block *blocks = nullptr;
		Slot *free_slots = nullptr;
		int used = 0;

		void release_blocks();

	public:
		// A new record, null when no block could be had.
		BodyOctree::Element *take();
		// Destroys the record; the blocks go once no record is left.
		void give_back(BodyOctree::Element *p_record);

		RecordPool() {}
		~RecordPool() { release_blocks(); }
		RecordPool(const RecordPool &) = delete;
		RecordPool &operator=(const RecordPool &) = delete;
	};

	BodyOctree octree;
	RecordPool record_pool;
	// Every record in registering order, held ones included (linked through the records).
	BodyData *first_record = nullptr;
	BodyData *last_record = nullptr;
	int record_count = 0;
	// A body's record is found through the body itself (broad_phase_record),
	// where the first broad phase that holds it keeps it; another broad phase
	// that holds the body too keeps its record here, by the body's address.
	// Records whose body left while walks were held are in neither.
	SerialPairIndex<BodyData *> records;
	static uint64_t record_key(const PhysicsBody *p_body) { return (uint64_t)(uintptr_t)p_body; }
	List<NarrowPair *> narrow_pair_list;
	PairMap narrow_pair_map;
	// Every entry of the map by its key's serials: lookups without a walk down the tree.
	SerialPairIndex<PairMap::iterator> pair_index;
	VolumeSeparatorManager volume_separator_manager;
	PillPillSeparator pill_pill_separator;
	SphereSeparator sphere_separator;
	PlaneSeparator plane_separator;
	ConvexSeparator convex_separator;
	SphereConvexSeparator sphere_convex_separator;
	PillConvexSeparator pill_convex_separator;
	ConcaveSeparator concave_separator;
	GJK_Separator gjk_separator;
	int pass = 0;
	// True while process or pre_process runs: a script they call that starts
	// either again is refused, as the world refuses a step inside its step
	// (each pass calls out once per body, so nested passes multiply).
	bool passing = false;
	struct Pass;

	// What left while walks were held (see BroadPhase::hold_walks).
	struct HeldPair {
		NarrowPair *pair;
		List<NarrowPair *>::Iterator *list_entry;
	};
	std::vector<HeldPair> held_pairs;
	std::vector<BodyData *> held_records; // their bodies left while walks were held
	int map_walks = 0; // walks of the pair map running now
	int released_entries = 0;
	// Grows with every record left behind; lets a query see that a body left during it.
	uint64_t records_left = 0;

	// The pair search's sweep over the boxes along X (see confirm_by_sweep);
	// kept from pass to pass, so that a steady scene sorts almost nothing and allocates nothing.
	struct SweepBody {
		BodyData *record = nullptr;
		// The record's body and its serial as the gathering found them: nothing runs
		// between the gathering and the lookups that could remove a body.
		PhysicsBody *body = nullptr;
		uint64_t serial = 0;
		IRef<Volume> volume;
		int overlaps = 0;
		bool searches = false;
		bool pure = false;
		bool flagged = false;
		bool skip = false;
	};
	struct SweepEdge {
		float min_x;
		float max_x;
		Rect3 box;
		int slot;
	};
	std::vector<SweepBody> sweep_bodies;
	std::vector<SweepEdge> sweep_edges;
	std::vector<std::pair<int, int> > sweep_pairs;
	// An overlap that a query would find, with its key's serials and its map entry once looked up.
	struct SweepMatch {
		int first;
		int second;
		bool first_finds;
		bool second_finds;
		uint64_t low;
		uint64_t high;
		PairMap::iterator entry;
	};
	std::vector<SweepMatch> sweep_matches;
	std::vector<std::pair<int, int> > sweep_unfound;
	// The map entries the sweep found overlapping but no search confirmed, dropped in key order.
	std::vector<PairMap::iterator> sweep_drops;
	// Every body's box of now is the one the octree holds: overlaps of boxes of now are the sweep's.
	bool sweep_boxes_current = false;
	// records_left when the sweep gathered: a body that left since makes the map walk drop.
	uint64_t records_left_in_sweep = 0;
	uint64_t layout_changes = 0;
	uint64_t sweep_layout = ~(uint64_t)0;

	BodyData *find_record(const PhysicsBody *p_body) const;
	void link_record(BodyData *p_record);
	void unlink_record(BodyData *p_record);
	// Releases every pair the body is in, in key order.
	void release_pairs_of(const PhysicsBody *p_body);
	void drop_pair(PairMap::iterator p_entry);
	// Puts a live entry into its bodies' chains, and takes it out.
	static void link_pair(PairMap::iterator p_entry, BodyData *p_first, BodyData *p_second);
	static void unlink_pair(PairData &p_data);
	PairMap::iterator find_pair(const NarrowPairKey &p_key);
	// Destroys the pair now, or cuts it off and keeps it until the walks end.
	void release_pair(PairMap::iterator p_entry);
	void erase_released_entries();
	void free_held();
	void forget_lost_contacts(ContactData *p_contacts, int *r_count, BodyData *const *p_records, const BodyData *p_last_before) const;
	// The record of each contact a volume query found, for forget_lost_contacts;
	// a query inside a query adds after the outer one's and takes its own away.
	std::vector<BodyData *> query_records;
	struct ContactRecords {
		BroadPhaseBasic *broad_phase;
		size_t base;
		explicit ContactRecords(BroadPhaseBasic *p_broad_phase) :
				broad_phase(p_broad_phase), base(p_broad_phase->query_records.size()) {}
		~ContactRecords() { broad_phase->query_records.resize(base); }
		ContactRecords(const ContactRecords &) = delete;
		ContactRecords &operator=(const ContactRecords &) = delete;
	};
	static void forget_fetched(const PhysicsBody *p_body);
	void confirm_pairs_of(BodyData *p_record, BodyData **p_found);
	bool gather_sweep();
	bool sweep_finds(const SweepBody &p_body, const SweepBody &p_other);
	bool confirm_by_sweep(BodyData **p_found);
	void match_sweep_pairs();
	void release_sweep_volumes();
	struct SweepVolumes;
	void drop_unconfirmed_by_sweep();
	void drop_unconfirmed_pairs();
	void drop_unconfirmed_in_walk();
	void sweep(BodyData *p_record, float p_dt);

	BroadPhaseBasic(const BroadPhaseBasic &) = delete;
	BroadPhaseBasic &operator=(const BroadPhaseBasic &) = delete;

protected:
	void release_held() override;

public:
	static void set_as_default();
	static BroadPhase *create_basic();

	VolumeSeparatorManager *get_volume_separator_manager() override { return &volume_separator_manager; }
	// A body already registered here is refused with a report.
	void register_body(PhysicsBody *p_body) override;
	void remove_body(PhysicsBody *p_body) override;
	List<NarrowPair *> *get_narrow_pair_list() override { return &narrow_pair_list; }
	// Only the body's own pairs, found through the keys.
	void drop_contacts_of(const PhysicsBody *p_body) override;
	void pre_process(float p_dt) override;
	void process(float p_dt) override;
	PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_pos, Vector3 &r_normal, unsigned int p_mask, IRef<IAPI> p_exclude_owner = IRef<IAPI>()) override;
	void intersect_volume_and_fetch_contacts(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, ContactData *p_contacts, int *r_count, int p_max, unsigned int p_mask = PhysicsBody::FLAGS_ALL) override;
	int intersect_volumes_fetch(const IRef<Volume> &p_volume, const Matrix4 &p_transform, unsigned int p_mask = PhysicsBody::FLAGS_ALL) override;
	void clear_narrow_pair_list() override;
	PhysicsBody *intersect_volumes_next() override;

	void body_transform_changed(BodyData *p_record);

	// The pairs known now, in key order.
	const PairMap &get_pair_map() const { return narrow_pair_map; }
	int get_body_count() const { return record_count; }
	int get_pass() const { return pass; }

	BroadPhaseBasic();
	// Lets go of the bodies still registered and destroys their pairs.
	~BroadPhaseBasic() override;
};

// The collector of a volume query's contacts.
class SimpleContactHandler : public VolumeContactHandler {
public:
	PhysicsBody *current = nullptr;
	BroadPhase::ContactData *contacts = nullptr;
	int *count = nullptr;
	int max = 0;

	void add_contact(const VolumeContact &p_contact, bool p_valid) override;
	SimpleContactHandler(BroadPhase::ContactData *p_contacts, int *p_count, int p_max) :
			contacts(p_contacts), count(p_count), max(p_max) {}
};

#endif
