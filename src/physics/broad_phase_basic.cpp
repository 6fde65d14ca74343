// BroadPhaseBasic: pair search, sweep test and queries over the octree of body boxes.
#include "physics/broad_phase_basic.h"
#include "physics/narrow_pair.h"
#include "types/no_raise_scope.h"
#include "types/scoped_value.h"
#include <algorithm>
#include <cmath>

namespace {

// The result buffer of intersect_volumes_fetch, shared by every broad phase.
PhysicsBody *bodies_fetch[BroadPhaseBasic::MAX_FETCH];
int bodies_fetch_i = 0;

bool has_inv_mass(const PhysicsBody *p_body) {
	float inv_mass = p_body->get_inv_mass();
	// A NaN counts as no inverse mass.
	return inv_mass == inv_mass && inv_mass != 0;
}

bool searches(const PhysicsBody *p_body) {
	return has_inv_mass(p_body) && !p_body->is_pure_collision();
}

NarrowPair *make_narrow_pair(PhysicsBody *p_a, PhysicsBody *p_b, VolumeSeparatorManager *p_manager) {
	return memnew(NarrowPair(p_a, p_b, p_manager));
}

void destroy_narrow_pair(NarrowPair *p_pair) {
	memdelete(p_pair);
}

} // namespace

BroadPhaseBasic::PairMaker BroadPhaseBasic::pair_maker = make_narrow_pair;
BroadPhaseBasic::PairDestroyer BroadPhaseBasic::pair_destroyer = destroy_narrow_pair;

NarrowPairKey::NarrowPairKey(PhysicsBody *p_a, PhysicsBody *p_b) {
	if (p_b->get_serial() < p_a->get_serial()) {
		first = p_b;
		second = p_a;
	} else {
		first = p_a;
		second = p_b;
	}
	first_serial = first->get_serial();
	second_serial = second->get_serial();
}

void BroadPhaseBasic::set_as_default() {
	create_func = create_basic;
}

BroadPhase *BroadPhaseBasic::create_basic() {
	return memnew(BroadPhaseBasic);
}

BroadPhaseBasic::BroadPhaseBasic() {
	// The first separator that handles a pair of volumes collides it: this order decides.
	volume_separator_manager.register_volume_separator(&pill_pill_separator);
	volume_separator_manager.register_volume_separator(&plane_separator);
	volume_separator_manager.register_volume_separator(&pill_convex_separator);
	volume_separator_manager.register_volume_separator(&convex_separator);
	volume_separator_manager.register_volume_separator(&sphere_separator);
	volume_separator_manager.register_volume_separator(&sphere_convex_separator);
	volume_separator_manager.register_volume_separator(&gjk_separator);
	volume_separator_manager.register_volume_separator(&concave_separator);
}

BroadPhaseBasic::~BroadPhaseBasic() {
	// Bodies left registered would keep a connection and octree entries pointing here.
	clear_narrow_pair_list();
	for (BodyData *it = first_record; it;) {
		PhysicsBody *body = it->body;
		it = it->next_record;
		if (body) {
			remove_body(body);
		}
	}
	// Only a broad phase destroyed inside one of its own walks still holds anything here.
	free_held();
}

BroadPhaseBasic::BodyOctree::Element *BroadPhaseBasic::RecordPool::take() {
	if (!free_slots) {
		Block *block = (Block *)Memory::alloc_static(sizeof(Block), "");
		if (!block) {
			return nullptr;
		}
		block->next = blocks;
		blocks = block;
		// Handed out from the block's start on, neighbours in memory.
		for (int i = PER_BLOCK - 1; i >= 0; i--) {
			block->slots[i].next_free = free_slots;
			free_slots = &block->slots[i];
		}
	}
	Slot *slot = free_slots;
	free_slots = slot->next_free;
	used++;
	return new (slot->bytes) BodyOctree::Element;
}

void BroadPhaseBasic::RecordPool::give_back(BodyOctree::Element *p_record) {
	p_record->~Element();
	Slot *slot = reinterpret_cast<Slot *>(p_record);
	slot->next_free = free_slots;
	free_slots = slot;
	used--;
	if (used == 0) {
		release_blocks();
	}
}

void BroadPhaseBasic::RecordPool::release_blocks() {
	while (blocks) {
		Block *next = blocks->next;
		Memory::free_static(blocks);
		blocks = next;
	}
	free_slots = nullptr;
}

BroadPhaseBasic::BodyData *BroadPhaseBasic::find_record(const PhysicsBody *p_body) const {
	BodyData *own = static_cast<BodyData *>(p_body->broad_phase_record);
	if (own && own->owner == this) {
		return own;
	}
	BodyData *const *found = records.find(record_key(p_body), 0);
	return found ? *found : nullptr;
}

void BroadPhaseBasic::link_record(BodyData *p_record) {
	p_record->prev_record = last_record;
	p_record->next_record = nullptr;
	if (last_record) {
		last_record->next_record = p_record;
	} else {
		first_record = p_record;
	}
	last_record = p_record;
	record_count++;
}

void BroadPhaseBasic::unlink_record(BodyData *p_record) {
	if (p_record->prev_record) {
		p_record->prev_record->next_record = p_record->next_record;
	} else {
		first_record = p_record->next_record;
	}
	if (p_record->next_record) {
		p_record->next_record->prev_record = p_record->prev_record;
	} else {
		last_record = p_record->prev_record;
	}
	p_record->prev_record = nullptr;
	p_record->next_record = nullptr;
	record_count--;
}

void BroadPhaseBasic::register_body(PhysicsBody *p_body) {
	ERR_FAIL_COND(!p_body);
	// A second record would outlive the body's removal.
	ERR_FAIL_COND(find_record(p_body) != nullptr);
	// The box may come from a script, which may register the body itself meanwhile.
	WalkHold hold(this);
	Rect3 box = p_body->get_aabb();
	ERR_FAIL_COND(find_record(p_body) != nullptr);
	BodyOctree::Element *record = record_pool.take();
	ERR_FAIL_COND(!record);
	record->body = p_body;
	record->owner = this;
	record->aabb = box;
	octree.add_element(record);
	link_record(record);
	if (!p_body->broad_phase_record) {
		p_body->broad_phase_record = static_cast<BodyData *>(record);
	} else {
		records.set(record_key(p_body), 0, record);
	}
	layout_changes++;
	record->connection = p_body->transform_changed.connect(Method(static_cast<BodyData *>(record), &BodyData::transform_changed));
}

void BroadPhaseBasic::body_transform_changed(BodyData *p_record) {
	// The box may come from a script that removes the body: its record then
	// waits for the hold's end, out of the octree, and is not moved.
	WalkHold hold(this);
	PhysicsBody *body = p_record->body;
	if (!body) {
		return;
	}
	Rect3 box = body->get_aabb();
	if (p_record->body == body) {
		octree.move(p_record, box);
	}
}

BroadPhaseBasic::PairMap::iterator BroadPhaseBasic::find_pair(const NarrowPairKey &p_key) {
	PairMap::iterator *found = pair_index.find(p_key.first_serial, p_key.second_serial);
	return found ? *found : narrow_pair_map.end();
}

void BroadPhaseBasic::link_pair(PairMap::iterator p_entry, BodyData *p_first, BodyData *p_second) {
	PairData &data = p_entry->second;
	data.key = &p_entry->first;
	BodyData *records[2] = { p_first, p_second };
	for (int side = 0; side < 2; side++) {
		BodyData *record = records[side];
		data.records[side] = record;
		data.prev[side] = nullptr;
		data.next[side] = record->pairs;
		if (record->pairs) {
			PairData *head = record->pairs;
			head->prev[head->records[0] == record ? 0 : 1] = &data;
		}
		record->pairs = &data;
	}
}

void BroadPhaseBasic::unlink_pair(PairData &p_data) {
	for (int side = 0; side < 2; side++) {
		BodyData *record = p_data.records[side];
		if (!record) {
			continue;
		}
		PairData *prev = p_data.prev[side];
		PairData *next = p_data.next[side];
		if (prev) {
			prev->next[prev->records[0] == record ? 0 : 1] = next;
		} else {
			record->pairs = next;
		}
		if (next) {
			next->prev[next->records[0] == record ? 0 : 1] = prev;
		}
		p_data.records[side] = nullptr;
		p_data.prev[side] = nullptr;
		p_data.next[side] = nullptr;
	}
}

void BroadPhaseBasic::drop_pair(PairMap::iterator p_entry) {
	pair_index.erase(p_entry->first.first_serial, p_entry->first.second_serial);
	unlink_pair(p_entry->second);
	NarrowPair *pair = p_entry->second.pair;
	if (p_entry->second.list_entry) {
		narrow_pair_list.erase(p_entry->second.list_entry);
	}
	narrow_pair_map.erase(p_entry);
	if (pair && pair_destroyer) {
		pair_destroyer(pair);
	}
}

void BroadPhaseBasic::release_pair(PairMap::iterator p_entry) {
	PairData &data = p_entry->second;
	if (data.released) {
		return;
	}
	unlink_pair(data);
	if (walks_held()) {
		if (data.pair) {
			data.pair->detach();
		}
		HeldPair held = { data.pair, data.list_entry };
		held_pairs.push_back(held);
		data.pair = nullptr;
		data.list_entry = nullptr;
	}
	if (map_walks > 0) {
		data.released = true;
		released_entries++;
		return;
	}
	drop_pair(p_entry);
}

void BroadPhaseBasic::erase_released_entries() {
	for (PairMap::iterator it = narrow_pair_map.begin(); released_entries > 0 && it != narrow_pair_map.end();) {
		PairMap::iterator current = it++;
		if (current->second.released) {
			released_entries--;
			drop_pair(current);
		}
	}
}

void BroadPhaseBasic::release_held() {
	if (!walks_held()) {
		free_held();
	}
}

void BroadPhaseBasic::free_held() {
	for (size_t i = 0; i < held_pairs.size(); i++) {
		if (held_pairs[i].list_entry) {
			narrow_pair_list.erase(held_pairs[i].list_entry);
		}
		if (held_pairs[i].pair && pair_destroyer) {
			pair_destroyer(held_pairs[i].pair);
		}
	}
	held_pairs.clear();
	// Each record is unlinked where it stands: no walk of the others.
	for (size_t i = 0; i < held_records.size(); i++) {
		BodyData *record = held_records[i];
		layout_changes++;
		unlink_record(record);
		record_pool.give_back(static_cast<BodyOctree::Element *>(record));
	}
	held_records.clear();
}

void BroadPhaseBasic::release_pairs_of(const PhysicsBody *p_body) {
	// In key order, as a walk of the map meets them: first the pairs in which
	// the body is the later one (their first serials are all below its own),
	// then those in which it is the earlier one.
	const BodyData *record = find_record(p_body);
	if (!record || !record->pairs) {
		return;
	}
	// (A list of its own: what a release runs may remove another body.) Most
	// bodies are in a few pairs: those keys stay on the stack.
	enum {
		FEW_KEYS = 16,
	};
	std::pair<uint64_t, uint64_t> few[FEW_KEYS];
	std::vector<std::pair<uint64_t, uint64_t> > many;
	size_t count = 0;
	for (const PairData *it = record->pairs; it; it = it->next[it->records[0] == record ? 0 : 1]) {
		std::pair<uint64_t, uint64_t> key(it->key->first_serial, it->key->second_serial);
		if (count < FEW_KEYS) {
			few[count] = key;
		} else {
			if (count == FEW_KEYS) {
				many.assign(few, few + FEW_KEYS);
			}
			many.push_back(key);
		}
		count++;
	}
	std::pair<uint64_t, uint64_t> *keys = count > FEW_KEYS ? many.data() : few;
	// Key order is the order of the serials, first then second.
	std::sort(keys, keys + count);
	for (size_t i = 0; i < count; i++) {
		PairMap::iterator *entry = pair_index.find(keys[i].first, keys[i].second);
		if (!entry) {
			continue;
		}
		PairMap::iterator current = *entry;
		if (!current->second.released && (current->first.first == p_body || current->first.second == p_body)) {
			release_pair(current);
		}
	}
}

void BroadPhaseBasic::drop_contacts_of(const PhysicsBody *p_body) {
	if (!p_body) {
		return;
	}
	// Emptying contacts runs nothing, so the body's chain can be walked in place.
	const BodyData *record = find_record(p_body);
	for (const PairData *it = record ? record->pairs : nullptr; it; it = it->next[it->records[0] == record ? 0 : 1]) {
		NarrowPair *pair = it->pair;
		if (pair && (pair->get_A() == p_body || pair->get_B() == p_body)) {
			pair->drop_contacts();
		}
	}
}

void BroadPhaseBasic::remove_body(PhysicsBody *p_body) {
	if (!p_body) {
		return;
	}
	release_pairs_of(p_body);
	BodyData *record = find_record(p_body);
	if (!record) {
		return;
	}
	// Only this broad phase's own connection: other listeners of the body keep theirs.
	if (record->connection >= 0) {
		p_body->transform_changed.disconnect(record->connection);
	}
	BodyOctree::Element *element = static_cast<BodyOctree::Element *>(record);
	octree.remove_element(element);
	forget_fetched(p_body);
	if (p_body->broad_phase_record == record) {
		p_body->broad_phase_record = nullptr;
	} else {
		records.erase(record_key(p_body), 0);
	}
	if (walks_held()) {
		// A walk may stand on this record or hold it among its search results.
		record->body = nullptr;
		record->connection = -1;
		held_records.push_back(record);
		records_left++;
		return;
	}
	unlink_record(record);
	layout_changes++;
	record_pool.give_back(element);
}

void BroadPhaseBasic::clear_narrow_pair_list() {
	for (PairMap::iterator it = narrow_pair_map.begin(); it != narrow_pair_map.end();) {
		PairMap::iterator current = it++;
		release_pair(current);
	}
}

// The bodies' own operations and the signal's slots may run scripts that remove
// bodies: every step below checks that its bodies are still there after them.
void BroadPhaseBasic::confirm_pairs_of(BodyData *p_record, BodyData **p_found) {
	PhysicsBody *body = p_record->body;
	IRef<Volume> volume = body->get_volume();
	if (p_record->body != body) {
		return;
	}
	Rect3 box = body->get_aabb();
	if (p_record->body != body) {
		return;
	}
	int count = octree.cull_AABB(box, p_found, MAX_CULL);
	for (int i = 0; i < count && p_record->body == body; i++) {
		BodyData *found = p_found[i];
		PhysicsBody *other = found->body;
		if (!other || other == body) {
			continue;
		}
		if (!other->is_pure_collision()) {
			IRef<Volume> other_volume = other->get_volume();
			if (volume.is_null() || other_volume.is_null() || !volume_separator_manager.find_separator(*volume.ptr(), *other_volume.ptr())) {
				continue;
			}
		}
		if (p_record->body != body || found->body != other) {
			continue;
		}
		NarrowPairKey key(body, other);
		PairMap::iterator entry = find_pair(key);
		if (entry != narrow_pair_map.end() && !entry->second.released) {
			entry->second.pass = pass;
			continue;
		}
		NarrowPair *pair = pair_maker ? pair_maker(body, other, &volume_separator_manager) : nullptr;
		PairData data;
		data.pair = pair;
		data.pass = pass;
		data.list_entry = narrow_pair_list.push_back(pair);
		BodyData *first_record = key.first == body ? p_record : found;
		BodyData *second_record = key.first == body ? found : p_record;
		if (entry == narrow_pair_map.end()) {
			PairMap::iterator made = narrow_pair_map.insert(PairMap::value_type(key, data)).first;
			pair_index.set(key.first_serial, key.second_serial, made);
			link_pair(made, first_record, second_record);
		} else {
			// A key whose pair went away earlier in this walk takes the new pair.
			entry->second = data;
			released_entries--;
			link_pair(entry, first_record, second_record);
		}
		// Last: a slot may remove either body, and with it this very entry.
		narrow_pair_created_signal.call(pair);
	}
}

// Counts a walk of the pair map for its life.
// The volumes the sweep gathered, let go when the pass ends however it ends.
struct BroadPhaseBasic::SweepVolumes {
	BroadPhaseBasic *broad_phase;
	explicit SweepVolumes(BroadPhaseBasic *p_broad_phase) :
			broad_phase(p_broad_phase) {}
	~SweepVolumes() {
		// A volume let go here may be a script's, and its end call the script.
		NoRaiseScope no_raise;
		broad_phase->release_sweep_volumes();
	}
	SweepVolumes(const SweepVolumes &) = delete;
	SweepVolumes &operator=(const SweepVolumes &) = delete;
};

void BroadPhaseBasic::drop_unconfirmed_pairs() {
	{
		// The boxes may come from scripts: however the walk ends, it ends its count.
		ScopedValue<int> walk(map_walks, map_walks + 1);
		drop_unconfirmed_in_walk();
	}
	// Entries released during the walk stay marked where an error cut it off;
	// the next walk that ends erases them (a released entry is skipped meanwhile).
	if (map_walks == 0) {
		erase_released_entries();
	}
}

void BroadPhaseBasic::drop_unconfirmed_in_walk() {
	for (PairMap::iterator it = narrow_pair_map.begin(); it != narrow_pair_map.end();) {
		PairMap::iterator current = it++;
		if (current->second.pass == pass || current->second.released) {
			continue;
		}
		Rect3 first_box = current->first.first->get_aabb();
		if (current->second.released) {
			continue;
		}
		Rect3 second_box = current->first.second->get_aabb();
		if (!current->second.released && first_box.intersects(second_box)) {
			release_pair(current);
		}
	}
}

// The boxes the octree holds, in the order of their lowest X. False where the
// octree's queries could answer otherwise: a box it does not store, a body that
// would search with a box other than the one it is filed with, a body that left.
bool BroadPhaseBasic::gather_sweep() {
	if (sweep_layout != layout_changes) {
		sweep_bodies.clear();
		sweep_edges.clear();
		for (BodyData *it = first_record; it; it = it->next_record) {
			SweepBody body;
			body.record = it;
			sweep_bodies.push_back(body);
			SweepEdge edge;
			edge.slot = (int)sweep_edges.size();
			sweep_edges.push_back(edge);
		}
		sweep_layout = layout_changes;
	}
	uint64_t left_before = records_left;
	records_left_in_sweep = records_left;
	sweep_boxes_current = true;
	for (size_t i = 0; i < sweep_edges.size(); i++) {
		SweepEdge &edge = sweep_edges[i];
		SweepBody &entry = sweep_bodies[edge.slot];
		PhysicsBody *body = entry.record->body;
		// A record left behind in this step is in the octree no more.
		entry.skip = !body;
		edge.min_x = 0;
		edge.max_x = -1;
		if (entry.skip) {
			continue;
		}
		BodyOctree::Element *element = static_cast<BodyOctree::Element *>(entry.record);
		if (element->octant_owners.empty()) {
			return false;
		}
		edge.box = element->aabb;
		edge.min_x = edge.box.pos.x;
		edge.max_x = edge.box.pos.x + edge.box.size.x;
		entry.body = body;
		entry.serial = body->get_serial();
		entry.searches = searches(body);
		entry.pure = body->is_pure_collision();
		entry.volume = body->get_volume();
		entry.overlaps = 1; // its own query finds the body itself
		entry.flagged = false;
		bool current = body->get_aabb() == edge.box;
		if (entry.searches && !current) {
			return false;
		}
		sweep_boxes_current = sweep_boxes_current && current;
	}
	if (records_left != left_before) {
		return false;
	}
	// The order of the last pass is nearly right: an insertion sort.
	for (size_t i = 1; i < sweep_edges.size(); i++) {
		SweepEdge moving = sweep_edges[i];
		size_t j = i;
		while (j > 0 && sweep_edges[j - 1].min_x > moving.min_x) {
			sweep_edges[j] = sweep_edges[j - 1];
			j--;
		}
		sweep_edges[j] = moving;
	}
	return true;
}

// What one body's query does with the other when it finds it (confirm_pairs_of).
bool BroadPhaseBasic::sweep_finds(const SweepBody &p_body, const SweepBody &p_other) {
	if (!p_body.searches) {
		return false;
	}
	if (p_other.pure) {
		return true;
	}
	return !p_body.volume.is_null() && !p_other.volume.is_null() && volume_separator_manager.find_separator(*p_body.volume.ptr(), *p_other.volume.ptr());
}

// The octree's overlap test: touching boxes overlap.
static bool boxes_touch(const Rect3 &p_a, const Rect3 &p_b) {
	return p_b.pos.x <= p_a.pos.x + p_a.size.x && p_a.pos.x <= p_b.pos.x + p_b.size.x &&
			p_b.pos.y <= p_a.pos.y + p_a.size.y && p_a.pos.y <= p_b.pos.y + p_b.size.y &&
			p_b.pos.z <= p_a.pos.z + p_a.size.z && p_a.pos.z <= p_b.pos.z + p_b.size.z;
}

// The pass as the queries of every searching body would make it, without them:
// the sweep finds the same overlapping boxes. Confirming is the same in any
// order; only where a pair is new does the order of the queries decide, so the
// body that would make it (the first in list order whose query finds it) runs
// its own query. False, with nothing changed, where the sweep cannot stand in
// for the queries (see gather_sweep, and a query's limit of MAX_CULL results).
bool BroadPhaseBasic::confirm_by_sweep(BodyData **p_found) {
	if (!gather_sweep()) {
		return false;
	}
	sweep_pairs.clear();
	sweep_unfound.clear();
	const int count = (int)sweep_edges.size();
	for (int i = 0; i < count; i++) {
		const SweepEdge &a = sweep_edges[i];
		SweepBody &body_a = sweep_bodies[a.slot];
		if (body_a.skip) {
			continue;
		}
		for (int j = i + 1; j < count && sweep_edges[j].min_x <= a.max_x; j++) {
			const SweepEdge &b = sweep_edges[j];
			// The boxes first: they lie in the edge itself, the body's entry elsewhere.
			if (!boxes_touch(b.box, a.box)) {
				continue;
			}
			SweepBody &body_b = sweep_bodies[b.slot];
			if (body_b.skip) {
				continue;
			}
			// Kept for the drops even where neither searches: an older pair of the two may remain.
			if (body_a.searches || body_b.searches) {
				body_a.overlaps++;
				body_b.overlaps++;
			}
			sweep_pairs.push_back(std::make_pair(a.slot, b.slot));
		}
	}
	for (int i = 0; i < count; i++) {
		if (sweep_bodies[i].searches && !sweep_bodies[i].skip && sweep_bodies[i].overlaps > MAX_CULL) {
			return false;
		}
	}
	match_sweep_pairs();
	for (int i = 0; i < count; i++) {
		BodyData *record = sweep_bodies[i].record;
		if (sweep_bodies[i].flagged && record->body) {
			confirm_pairs_of(record, p_found);
		}
	}
	return true;
}

// Confirms the known pairs among the overlaps and flags the body whose query
// makes each new one. The entries lie scattered in memory: each stage asks
// for what the next reads before any of it is read.
void BroadPhaseBasic::match_sweep_pairs() {
	sweep_matches.clear();
	for (size_t i = 0; i < sweep_pairs.size(); i++) {
		SweepBody &a = sweep_bodies[sweep_pairs[i].first];
		SweepBody &b = sweep_bodies[sweep_pairs[i].second];
		bool a_finds = sweep_finds(a, b);
		bool b_finds = sweep_finds(b, a);
		if (!a_finds && !b_finds) {
			// Only such an overlap can leave an older entry unconfirmed: one with a finder is confirmed or made now.
			sweep_unfound.push_back(sweep_pairs[i]);
			continue;
		}
		SweepMatch match = { sweep_pairs[i].first, sweep_pairs[i].second, a_finds, b_finds, a.serial, b.serial, narrow_pair_map.end() };
		if (b.serial < a.serial) {
			match.low = b.serial;
			match.high = a.serial;
		}
		pair_index.prefetch(match.low, match.high);
		sweep_matches.push_back(match);
	}
	for (SweepMatch &match : sweep_matches) {
		PairMap::iterator *found = pair_index.find(match.low, match.high);
		if (found) {
			match.entry = *found;
			__builtin_prefetch(&match.entry->second);
		}
	}
	for (const SweepMatch &match : sweep_matches) {
		PairMap::iterator entry = match.entry;
		if (entry != narrow_pair_map.end() && !entry->second.released) {
			entry->second.pass = pass;
			continue;
		}
		// Slots are in list order.
		bool a_first = match.first_finds && (!match.second_finds || match.first < match.second);
		sweep_bodies[a_first ? match.first : match.second].flagged = true;
	}
}

// The map walk's drops without the walk: an unconfirmed entry is dropped where
// its bodies' boxes of now overlap, and with every box current those are the
// overlaps the sweep found. Dropped in the walk's order, the order of the keys.
void BroadPhaseBasic::drop_unconfirmed_by_sweep() {
	sweep_drops.clear();
	for (size_t i = 0; i < sweep_unfound.size(); i++) {
		BodyData *a = sweep_bodies[sweep_unfound[i].first].record;
		BodyData *b = sweep_bodies[sweep_unfound[i].second].record;
		if (!a->body || !b->body) {
			continue;
		}
		PairMap::iterator entry = find_pair(NarrowPairKey(a->body, b->body));
		if (entry != narrow_pair_map.end() && entry->second.pass != pass && !entry->second.released) {
			sweep_drops.push_back(entry);
		}
	}
	if (sweep_drops.empty()) {
		return;
	}
	std::sort(sweep_drops.begin(), sweep_drops.end(), [](const PairMap::iterator &p_a, const PairMap::iterator &p_b) { return p_a->first < p_b->first; });
	// Not a walk of the map: releasing one entry runs nothing that could erase
	// another (the pass holds the walks, so pairs wait in the held list), so each
	// goes at once, without a walk of the whole map to erase the released ones.
	for (size_t i = 0; i < sweep_drops.size(); i++) {
		release_pair(sweep_drops[i]);
	}
}

void BroadPhaseBasic::release_sweep_volumes() {
	for (size_t i = 0; i < sweep_bodies.size(); i++) {
		sweep_bodies[i].volume = IRef<Volume>();
	}
}

// Marks a pass of the broad phase for its life.
struct BroadPhaseBasic::Pass {
	bool &flag;
	explicit Pass(bool &p_flag) :
			flag(p_flag) { flag = true; }
	~Pass() { flag = false; }
	Pass(const Pass &) = delete;
	Pass &operator=(const Pass &) = delete;
};

void BroadPhaseBasic::process(float p_dt) {
	(void)p_dt;
	// Reached again from a script inside a pass: one pass at a time.
	ERR_FAIL_COND(passing);
	Pass marked(passing);
	WalkHold hold(this);
	pass++;
	BodyData *found[MAX_CULL];
	bool swept;
	{
		// The sweep holds the volumes only for this pass: between steps a volume
		// lives as long as its body keeps it, as without the sweep.
		SweepVolumes volumes(this);
		swept = confirm_by_sweep(found);
	}
	if (swept) {
		if (sweep_boxes_current && records_left_in_sweep == records_left) {
			drop_unconfirmed_by_sweep();
			return;
		}
	} else {
		for (BodyData *it = first_record; it; it = it->next_record) {
			BodyData *record = it;
			if (record->body && searches(record->body) && record->body) {
				confirm_pairs_of(record, found);
			}
		}
	}
	drop_unconfirmed_pairs();
}

void BroadPhaseBasic::pre_process(float p_dt) {
	// The correction divides by the step: a step of no time has nothing to sweep.
	if (!(p_dt > 0)) {
		return;
	}
	ERR_FAIL_COND(passing);
	Pass marked(passing);
	WalkHold hold(this);
	for (BodyData *it = first_record; it; it = it->next_record) {
		BodyData *record = it;
		if (record->body && searches(record->body) && record->body) {
			sweep(record, p_dt);
		}
	}
}

// The body's operations may run scripts: the body is looked at again after each that could remove it.
void BroadPhaseBasic::sweep(BodyData *p_record, float p_dt) {
	PhysicsBody *body = p_record->body;
	IRef<Volume> volume = body->get_volume();
	if (volume.is_null() || p_record->body != body) {
		return;
	}
	Vector3 v = body->get_linear_velocity();
	real_t speed = v.length();
	if ((double)speed < 0.00001) {
		return;
	}
	Vector3 dir = v / speed;
	Matrix4 transform = body->get_transform();
	float min = 0, max = 0;
	volume->project_range(dir, transform, min, max);
	float third = (float)((double)(max - min) * 0.3333333333333333);
	if (third > speed * p_dt) {
		return;
	}
	Vector3 p;
	int supports = 0;
	volume->get_support(dir, transform, &p, supports, 1);
	if (supports < 1 || p_record->body != body) {
		return;
	}
	Vector3 to = p + v * p_dt;
	Vector3 from = p + dir * 0.01f;
	Vector3 hit, normal;
	PhysicsBody *res = intersect_segment(from, to, hit, normal, PhysicsBody::FLAGS_COLLIDEABLE);
	if (!res || dir.dot(normal) >= 0 || p_record->body != body) {
		return;
	}
	if (res == body) {
		// The walk over the bodies goes on with the next one.
		ERR_REPORT("Condition ' res == io ' failed. Continuing..:");
		return;
	}
	Vector3 target = hit + dir * 0.001f;
	float inv_mass = body->get_inv_mass();
	if (p_record->body == body) {
		body->apply_impulse(Vector3(), (target - to) * (1.0f / p_dt) * (1.0f / inv_mass));
	}
}

PhysicsBody *BroadPhaseBasic::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_pos, Vector3 &r_normal, unsigned int p_mask, IRef<IAPI> p_exclude_owner) {
	WalkHold hold(this);
	BodyData *found[MAX_CULL];
	int count = 0;
	if (octree.get_root()) {
		count = octree.cull_segment(p_from, p_to, found, MAX_CULL);
	}
	r_pos = p_to;
	BodyData *result = nullptr;
	for (int i = 0; i < count; i++) {
		PhysicsBody *body = found[i]->body;
		if (!body) {
			continue;
		}
		if (!p_exclude_owner.is_null()) {
			IRef<IAPI> owner = body->get_owner();
			if (!owner.is_null() && owner == p_exclude_owner) {
				continue;
			}
		}
		if (!body->is_collidable() || !(body->get_flags() & p_mask)) {
			continue;
		}
		Vector3 point, normal;
		if (!body->intersect_segment(p_from, p_to, point, normal)) {
			continue;
		}
		if (!((point - p_from).squared_length() < (r_pos - p_from).squared_length())) {
			continue;
		}
		r_pos = point;
		r_normal = normal;
		result = found[i];
	}
	// A body the bodies' own operations removed meanwhile is no answer.
	if (result && !result->body) {
		r_pos = p_to;
		return nullptr;
	}
	return result ? result->body : nullptr;
}

// A body that leaves must not be answered by a later intersect_volumes_next:
// it may be freed by then. The rest keep their order and the walk its place.
void BroadPhaseBasic::forget_fetched(const PhysicsBody *p_body) {
	int kept = 0;
	int walked = bodies_fetch_i;
	for (int i = 0; i < MAX_FETCH; i++) {
		PhysicsBody *body = bodies_fetch[i];
		if (body == p_body) {
			if (i < walked) {
				bodies_fetch_i--;
			}
			continue;
		}
		bodies_fetch[kept++] = body;
		if (!body) {
			break;
		}
	}
}

int BroadPhaseBasic::intersect_volumes_fetch(const IRef<Volume> &p_volume, const Matrix4 &p_transform, unsigned int p_mask) {
	WalkHold hold(this);
	bodies_fetch_i = 0;
	int written = 0;
	// Kept closed by a null all along: a body leaving during the search is taken out of it (forget_fetched).
	bodies_fetch[0] = nullptr;
	if (!p_volume.is_null()) {
		Rect3 box = p_volume->compute_AABB(p_transform);
		for (BodyData *it = first_record; it; it = it->next_record) {
			PhysicsBody *body = it->body;
			if (!body || body->get_volume() == p_volume) {
				continue;
			}
			if (!body->is_collidable() || !(body->get_flags() & p_mask) || !body->get_aabb().intersects(box)) {
				continue;
			}
			if (written == MAX_FETCH - 1) {
				break;
			}
			if (it->body != body) {
				continue;
			}
			bodies_fetch[written++] = body;
			bodies_fetch[written] = nullptr;
		}
	}
	written = 0;
	while (bodies_fetch[written]) {
		written++;
	}
	return written + 1;
}

PhysicsBody *BroadPhaseBasic::intersect_volumes_next() {
	if (bodies_fetch_i > MAX_FETCH - 1) {
		bodies_fetch_i = MAX_FETCH - 1;
		return nullptr;
	}
	PhysicsBody *body = bodies_fetch[bodies_fetch_i];
	// Stays on the closing null: past it lie bodies of an earlier fetch, perhaps freed since.
	if (body) {
		bodies_fetch_i++;
	}
	return body;
}

void BroadPhaseBasic::intersect_volume_and_fetch_contacts(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, ContactData *p_contacts, int *r_count, int p_max, unsigned int p_mask) {
	(void)p_motion;
	if (!r_count) {
		return;
	}
	*r_count = 0;
	if (p_volume.is_null() || !p_contacts) {
		return;
	}
	Rect3 box = p_volume->compute_AABB(p_transform);
	SimpleContactHandler handler(p_contacts, r_count, p_max);
	WalkHold hold(this);
	uint64_t left_before = records_left;
	// The record of each contact's body, and the last record before the query:
	// those after it were registered during the query (see forget_lost_contacts).
	ContactRecords contact_records(this);
	BodyData *last_before = last_record;
	for (BodyData *it = first_record; it; it = it->next_record) {
		PhysicsBody *body = it->body;
		if (!body) {
			continue;
		}
		IRef<Volume> body_volume = body->get_volume();
		if (body_volume == p_volume) {
			continue;
		}
		if (!body->is_collidable() || !(body->get_flags() & p_mask) || !body->get_aabb().intersects(box)) {
			continue;
		}
		handler.current = body;
		int before = *r_count;
		if (body->is_pure_collision()) {
			float friction = 1.0f;
			float extra = 0;
			body->collide_volume(*p_volume.ptr(), p_transform, &handler, friction, extra);
		} else if (!body_volume.is_null()) {
			volume_separator_manager.separate(*p_volume.ptr(), p_transform, *body_volume.ptr(), body->get_transform(), &handler);
		}
		for (int i = before; i < *r_count; i++) {
			query_records.push_back(it);
		}
	}
	if (records_left != left_before) {
		forget_lost_contacts(p_contacts, r_count, query_records.data() + contact_records.base, last_before);
	}
}

// Contacts against bodies that left during the query go: the caller would read
// freed bodies. A body is still registered where the record its contact came
// from still holds it, or else where it came back during the query: then one
// of the records made since holds it. Neither asks anything of the body itself,
// which may be gone.
void BroadPhaseBasic::forget_lost_contacts(ContactData *p_contacts, int *r_count, BodyData *const *p_records, const BodyData *p_last_before) const {
	int kept = 0;
	for (int i = 0; i < *r_count; i++) {
		bool registered = p_records[i]->body == p_contacts[i].against;
		for (const BodyData *it = p_last_before ? p_last_before->next_record : first_record; it && !registered; it = it->next_record) {
			registered = it->body == p_contacts[i].against;
		}
		if (registered) {
			p_contacts[kept++] = p_contacts[i];
		}
	}
	*r_count = kept;
}

void SimpleContactHandler::add_contact(const VolumeContact &p_contact, bool p_valid) {
	if (!p_valid || !count || *count >= max) {
		return;
	}
	BroadPhase::ContactData &contact = contacts[*count];
	contact.against = current;
	// The point on the query volume minus the point on the body, whichever reported first.
	if (current && current->is_pure_collision()) {
		contact.dir = p_contact.point_B - p_contact.point_A;
	} else {
		contact.dir = p_contact.point_A - p_contact.point_B;
	}
	(*count)++;
}
