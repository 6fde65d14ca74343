// BroadPhaseBasic: pair search, sweep test and queries over the octree of body boxes.
#include "physics/broad_phase_basic.h"
#include "physics/narrow_pair.h"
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
	while (body_list.begin()) {
		remove_body(body_list.begin()->get()->body);
	}
}

List<BroadPhaseBasic::BodyData *>::Iterator *BroadPhaseBasic::find_record(const PhysicsBody *p_body) const {
	for (List<BodyData *>::Iterator *it = const_cast<List<BodyData *> &>(body_list).begin(); it; it = it->next()) {
		if (it->get()->body == p_body) {
			return it;
		}
	}
	return nullptr;
}

void BroadPhaseBasic::register_body(PhysicsBody *p_body) {
	ERR_FAIL_COND(!p_body);
	// A second record would outlive the body's removal.
	ERR_FAIL_COND(find_record(p_body) != nullptr);
	BodyOctree::Element *record = memnew(BodyOctree::Element);
	ERR_FAIL_COND(!record);
	record->body = p_body;
	record->aabb = p_body->get_aabb();
	octree.add_element(record);
	if (!body_list.push_back(record)) {
		octree.remove_element(record);
		memdelete(record);
		return;
	}
	record->connection = p_body->transform_changed.connect(Method(Method1<BodyData *>(this, &BroadPhaseBasic::body_transform_changed), record));
}

void BroadPhaseBasic::body_transform_changed(BodyData *p_record) {
	octree.move(p_record, p_record->body->get_aabb());
}

void BroadPhaseBasic::drop_pair(PairMap::iterator p_entry) {
	NarrowPair *pair = p_entry->second.pair;
	if (p_entry->second.list_entry) {
		narrow_pair_list.erase(p_entry->second.list_entry);
	}
	narrow_pair_map.erase(p_entry);
	if (pair && pair_destroyer) {
		pair_destroyer(pair);
	}
}

void BroadPhaseBasic::remove_body(PhysicsBody *p_body) {
	if (!p_body) {
		return;
	}
	for (PairMap::iterator it = narrow_pair_map.begin(); it != narrow_pair_map.end();) {
		PairMap::iterator current = it++;
		if (current->first.first == p_body || current->first.second == p_body) {
			drop_pair(current);
		}
	}
	List<BodyData *>::Iterator *entry = find_record(p_body);
	if (!entry) {
		return;
	}
	BodyData *record = entry->get();
	// Only this broad phase's own connection: other listeners of the body keep theirs.
	if (record->connection >= 0) {
		p_body->transform_changed.disconnect(record->connection);
	}
	BodyOctree::Element *element = static_cast<BodyOctree::Element *>(record);
	octree.remove_element(element);
	body_list.erase(entry);
	memdelete(element);
	forget_fetched(p_body);
}

void BroadPhaseBasic::clear_narrow_pair_list() {
	while (!narrow_pair_map.empty()) {
		drop_pair(narrow_pair_map.begin());
	}
}

void BroadPhaseBasic::process(float p_dt) {
	(void)p_dt;
	pass++;
	BodyData *found[MAX_CULL];
	for (List<BodyData *>::Iterator *it = body_list.begin(); it; it = it->next()) {
		PhysicsBody *body = it->get()->body;
		if (!searches(body)) {
			continue;
		}
		IRef<Volume> volume = body->get_volume();
		int count = octree.cull_AABB(body->get_aabb(), found, MAX_CULL);
		for (int i = 0; i < count; i++) {
			PhysicsBody *other = found[i]->body;
			if (other == body) {
				continue;
			}
			if (!other->is_pure_collision()) {
				IRef<Volume> other_volume = other->get_volume();
				if (volume.is_null() || other_volume.is_null() || !volume_separator_manager.find_separator(*volume.ptr(), *other_volume.ptr())) {
					continue;
				}
			}
			NarrowPairKey key(body, other);
			PairMap::iterator entry = narrow_pair_map.find(key);
			if (entry == narrow_pair_map.end()) {
				NarrowPair *pair = pair_maker ? pair_maker(body, other, &volume_separator_manager) : nullptr;
				PairData data;
				data.pair = pair;
				data.list_entry = narrow_pair_list.push_back(pair);
				entry = narrow_pair_map.insert(PairMap::value_type(key, data)).first;
				narrow_pair_created_signal.call(pair);
			}
			entry->second.pass = pass;
		}
	}
	for (PairMap::iterator it = narrow_pair_map.begin(); it != narrow_pair_map.end();) {
		PairMap::iterator current = it++;
		if (current->second.pass == pass) {
			continue;
		}
		if (current->first.first->get_aabb().intersects(current->first.second->get_aabb())) {
			drop_pair(current);
		}
	}
}

void BroadPhaseBasic::pre_process(float p_dt) {
	// The correction divides by the step: a step of no time has nothing to sweep.
	if (!(p_dt > 0)) {
		return;
	}
	for (List<BodyData *>::Iterator *it = body_list.begin(); it; it = it->next()) {
		PhysicsBody *body = it->get()->body;
		if (!searches(body)) {
			continue;
		}
		IRef<Volume> volume = body->get_volume();
		if (volume.is_null()) {
			continue;
		}
		Vector3 v = body->get_linear_velocity();
		real_t speed = v.length();
		if ((double)speed < 0.00001) {
			continue;
		}
		Vector3 dir = v / speed;
		Matrix4 transform = body->get_transform();
		float min = 0, max = 0;
		volume->project_range(dir, transform, min, max);
		float third = (float)((double)(max - min) * 0.3333333333333333);
		if (third > speed * p_dt) {
			continue;
		}
		Vector3 p;
		int supports = 0;
		volume->get_support(dir, transform, &p, supports, 1);
		if (supports < 1) {
			continue;
		}
		Vector3 to = p + v * p_dt;
		Vector3 from = p + dir * 0.01f;
		Vector3 hit, normal;
		PhysicsBody *res = intersect_segment(from, to, hit, normal, PhysicsBody::FLAGS_COLLIDEABLE);
		if (!res || dir.dot(normal) >= 0) {
			continue;
		}
		PhysicsBody *io = body;
		ERR_CONTINUE(res == io);
		Vector3 target = hit + dir * 0.001f;
		body->apply_impulse(Vector3(), (target - to) * (1.0f / p_dt) * (1.0f / body->get_inv_mass()));
	}
}

PhysicsBody *BroadPhaseBasic::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_pos, Vector3 &r_normal, unsigned int p_mask, IRef<IAPI> p_exclude_owner) {
	BodyData *found[MAX_CULL];
	int count = 0;
	if (octree.get_root()) {
		count = octree.cull_segment(p_from, p_to, found, MAX_CULL);
	}
	r_pos = p_to;
	PhysicsBody *result = nullptr;
	for (int i = 0; i < count; i++) {
		PhysicsBody *body = found[i]->body;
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
		result = body;
	}
	return result;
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
	bodies_fetch_i = 0;
	int written = 0;
	if (!p_volume.is_null()) {
		Rect3 box = p_volume->compute_AABB(p_transform);
		for (List<BodyData *>::Iterator *it = body_list.begin(); it; it = it->next()) {
			PhysicsBody *body = it->get()->body;
			if (body->get_volume() == p_volume) {
				continue;
			}
			if (!body->is_collidable() || !(body->get_flags() & p_mask) || !body->get_aabb().intersects(box)) {
				continue;
			}
			if (written == MAX_FETCH - 1) {
				break;
			}
			bodies_fetch[written++] = body;
		}
	}
	bodies_fetch[written++] = nullptr;
	return written;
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
	for (List<BodyData *>::Iterator *it = body_list.begin(); it; it = it->next()) {
		PhysicsBody *body = it->get()->body;
		IRef<Volume> body_volume = body->get_volume();
		if (body_volume == p_volume) {
			continue;
		}
		if (!body->is_collidable() || !(body->get_flags() & p_mask) || !body->get_aabb().intersects(box)) {
			continue;
		}
		handler.current = body;
		if (body->is_pure_collision()) {
			float friction = 1.0f;
			float extra = 0;
			body->collide_volume(*p_volume.ptr(), p_transform, &handler, friction, extra);
		} else if (!body_volume.is_null()) {
			volume_separator_manager.separate(*p_volume.ptr(), p_transform, *body_volume.ptr(), body->get_transform(), &handler);
		}
	}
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
