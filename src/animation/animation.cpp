// Animation: tracks and keys, the stored form, the reflective methods, import and track sampling.
#include "animation/animation.h"

#include <cmath>

#include "fileio/animation_loader.h"

namespace {

// Keeps an animation as a list of tracks it owns, each with location, rotation, scale and named
// value keys, and samples them at a given time. Single keys go in through insert_key, which keeps
// them in time order; set replaces whole key lists in the order they were stored. Sampling relies
// on that order, since it finds neighbours with find_key. Track names are looked up through a
// cache that is rebuilt on demand, so code that renames or moves tracks must drop it. In the
// stored form, track_names creates the tracks and paths such as tracks/0/loc_keys fill them.
typedef IAPI::PropertyInfo PI;

// The smallest step that a value key at the same time is moved by; a time
// where adding it changes nothing (256 s and above) takes the next float.
float next_free_time(float p_time) {
	// At 256 neighbouring floats are about 0.00003 apart, so adding 0.00001 rounds back to 256 and
	// the branch below has to step instead.
	float next = (float)((double)p_time + 0.00001);
	if (!(next > p_time)) {
		next = std::nextafter(p_time, INFINITY);
	}
	return next;
}

// Index of the first key whose time is not below p_time (the count when none).
template <class K>
int first_at_or_after(const Vector<K> &p_keys, float p_time) {
	Animation::KeySearch s = Animation::find_key(p_keys, p_time);
	if (!s.exact) {
		// Without an exact hit the index is that of the last key before the time, or -1. With keys
		// at 1, 2 and 4, time 3 gives index 1 and so returns 2.
		return s.index + 1;
	}
	// Equal times come only from the stored form; the search may meet any of them.
	int i = s.index;
	// With keys at 1, 2, 2 and 3, a search for 2 may land on index 2; this walks back to index 1.
	while (i > 0 && p_keys[i - 1].offset == p_time) {
		i--;
	}
	return i;
}

// Index of the last key whose time is not above p_time (-1 when none).
template <class K>
int last_at_or_before(const Vector<K> &p_keys, float p_time) {
	Animation::KeySearch s = Animation::find_key(p_keys, p_time);
	if (!s.exact) {
		return s.index;
	}
	int i = s.index;
	// The mirror case: from any of several equal times, walk on to the last one.
	while (i + 1 < p_keys.size() && p_keys[i + 1].offset == p_time) {
		i++;
	}
	return i;
}

// p_t is not clamped; sample_keys passes values from 0 up to 1, as it handles times outside the
// keys itself.
Vector3 lerp(const Vector3 &p_a, const Vector3 &p_b, float p_t) {
	return Vector3(p_a.x + (p_b.x - p_a.x) * p_t, p_a.y + (p_b.y - p_a.y) * p_t, p_a.z + (p_b.z - p_a.z) * p_t);
}

// One component of a track at p_time; ERR_BUG for two neighbours with one time.
template <class T, class Interp>
Error sample_keys(const Vector<Animation::Key<T> > &p_keys, float p_time, T &r_value, bool &r_has, Interp p_interp) {
	if (p_keys.size() == 0) {
		// r_value is left as it was, so the caller must look at the flag before using it.
		r_has = false;
		return OK;
	}
	Animation::KeySearch s = Animation::find_key(p_keys, p_time);
	int last = p_keys.size() - 1;
	// Before the first key and from the last key on, the end values are held; nothing is
	// extrapolated. A single key therefore gives its value at every time.
	if (s.index < 0) {
		r_value = p_keys[0].value;
	} else if (s.index >= last) {
		r_value = p_keys[last].value;
	} else {
		const Animation::Key<T> &a = p_keys[s.index];
		const Animation::Key<T> &b = p_keys[s.index + 1];
		// Equal times would make the division below divide by zero.
		ERR_FAIL_COND_V(a.offset==b.offset, ERR_BUG);
		// With keys at 1 and 3, time 1.5 gives 0.25.
		float t = (p_time - a.offset) / (b.offset - a.offset);
		r_value = p_interp(a.value, b.value, t);
	}
	r_has = true;
	return OK;
}

// The vector keys of the stored form: offset and then the components, per key.
template <class K, class Fill>
void set_real_keys(Vector<K> &r_keys, const Variant &p_value, int p_stride, Fill p_fill) {
	// A value of another type leaves the present keys as they are.
	ERR_FAIL_COND(p_value.get_type()!=Variant::REAL_ARRAY);
	DVector<double> reals = p_value.get_real_array();
	// Reals that do not fill a whole key are dropped: 10 reals with a stride of 4 make 2 keys. The
	// keys keep the order of the array, which must be ascending for find_key to work.
	int count = reals.size() / p_stride;
	if (r_keys.resize(count) != OK) {
		return;
	}
	reals.read_lock();
	const double *r = reals.read();
	for (int k = 0; k < count; k++) {
		r_keys[k].offset = (float)r[k * p_stride];
		// The fill function gets a pointer just past the time, so its r[0] is the first component.
		p_fill(r_keys[k], r + k * p_stride + 1);
	}
	reals.read_unlock();
}

// Counterpart of set_real_keys with the same layout. An empty list gives an empty Variant, and
// get_property_list leaves such lists out. Floats widened to double come back unchanged when read
// again.
template <class K, class Put>
Variant get_real_keys(const Vector<K> &p_keys, int p_stride, Put p_put) {
	DVector<double> reals;
	if (p_keys.size() == 0 || reals.resize(p_keys.size() * p_stride) != OK) {
		return Variant();
	}
	// The pointer from write may be used only between the lock and the unlock.
	reals.write_lock();
	double *w = reals.write();
	for (int k = 0; k < p_keys.size(); k++) {
		w[k * p_stride] = p_keys[k].offset;
		p_put(p_keys[k], w + k * p_stride + 1);
	}
	reals.write_unlock();
	Variant v;
	v.set_real_array(reals);
	return v;
}

} // namespace

Animation::Animation() {}

Animation::~Animation() {
	clear();
}

// Creates an animation for the loader of stored objects. The tracks are added in the order of the
// names, because the stored paths that follow address them by index. Without the parameter the
// animation starts with no tracks.
IAPIRef Animation::_iapi_default_instance_func(const String &, const Table<String, Variant> &p_params) {
	const Variant *names = p_params.getptr("track_names");
	if (!names) {
		return iref_from_new<IAPI>(memnew(Animation));
	}
	const Variant &v = *names;
	ERR_FAIL_COND_V(v.get_type()!=Variant::STRING_ARRAY, IRef<IAPI>());
	Animation *anim = memnew(Animation);
	DVector<String> list = v.get_string_array();
	bool err = false;
	for (int i = 0; i < list.size() && !err; i++) {
		// An empty or repeated name makes add_track return -1, which ends the loop and refuses the
		// whole list.
		err = anim->add_track(list.get(i)) < 0;
	}
	if (err) {
		// Freed here because the check below returns at once and nothing else holds the animation
		// yet.
		memdelete(anim);
	}
	ERR_FAIL_COND_V(err, IRef<IAPI>());
	return iref_from_new<IAPI>(anim);
}

// Puts a key in its place by time and returns its index, or -1 on failure. A key already at that
// time is overwritten when p_replace is set; otherwise the new key moves to later times until one
// is free. With a key at 1.0, a second one goes to about 1.00001. It works on a copy because the
// time may change.
template <class K>
int Animation::insert_key(Vector<K> &p_keys, const K &p_key, bool p_replace) {
	K key = p_key;
	while (true) {
		if (p_keys.size() == 0) {
			// push_back returns true on failure, while insert returns OK on success, so the two
			// tests read in opposite ways.
			return p_keys.push_back(key) ? -1 : 0;
		}
		KeySearch s = find_key(p_keys, key.offset);
		if (!s.exact) {
			return p_keys.insert(s.index + 1, key) == OK ? s.index + 1 : -1;
		}
		if (p_replace) {
			p_keys[s.index] = key;
			return s.index;
		}
		float next = next_free_time(key.offset);
		// The largest float has no free time after it: the search must end.
		ERR_FAIL_COND_V(!std::isfinite(next), -1);
		// Each pass moves strictly later, so the loop ends at a free time or at the check above.
		key.offset = next;
	}
}

void Animation::set_length(float p_length) {
	// Written as a negated >= so that NaN is refused too; a plain p_length < 0 would let it
	// through. The time checks below use the same form.
	if (!(p_length >= 0)) {
		ERR_PRINT("Condition ' p_length<0 ' failed.");
		return;
	}
	length = p_length;
}

float Animation::get_length() const {
	return length;
}

void Animation::set_loop(bool p_loop) {
	loop = p_loop;
}

bool Animation::has_loop() const {
	return loop;
}

int Animation::get_track_count() const {
	return tracks.size();
}

// Returns the index of the new track, or -1 when the name is empty, already taken, or the list
// cannot grow.
int Animation::add_track(String p_name) {
	ERR_FAIL_COND_V(p_name=="", -1);
	int i = get_track_index(p_name);
	if (i >= 0) {
		ERR_FAIL_COND_V((tracks[i]->name==p_name), -1);
	}
	Track *t = memnew(Track);
	t->name = p_name;
	if (tracks.push_back(t)) {
		// The list did not take the pointer, so the track still belongs to this method.
		memdelete(t);
		return -1;
	}
	// A valid cache is extended in place; an invalid one is left for the next lookup to rebuild.
	if (track_names_valid) {
		track_names.emplace(p_name, tracks.size() - 1);
	}
	return tracks.size() - 1;
}

bool Animation::has_track(String p_name) const {
	return get_track_index(p_name) >= 0;
}

// Needed after any rename and any change that shifts track indices. It is const because the cache
// is not part of the animation's visible state, and get_track_index, also const, refills it.
void Animation::forget_track_names() const {
	track_names.clear();
	track_names_valid = false;
}

// Returns -1 for an unknown name. The first lookup after a change walks all tracks once; later
// ones only search the map.
int Animation::get_track_index(String p_name) const {
	if (!track_names_valid) {
		track_names.clear();
		// The first of equal names wins, as a search from the first track finds it.
		for (int i = 0; i < tracks.size(); i++) {
			track_names.emplace(tracks[i]->name, i);
		}
		track_names_valid = true;
	}
	auto found = track_names.find(p_name);
	return found != track_names.end() ? found->second : -1;
}

String Animation::get_track_name(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), String());
	return tracks[p_track]->name;
}

bool Animation::is_on(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), false);
	return tracks[p_track]->on;
}

void Animation::set_on(int p_track, bool p_on) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	tracks[p_track]->on = p_on;
}

void Animation::remove_track_by_index(int p_track) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	// The cache has to be dealt with before the track is deleted, because its name is read here.
	if (track_names_valid && p_track == tracks.size() - 1) {
		// The last track: no other index moves.
		auto found = track_names.find(tracks[p_track]->name);
		// The entry may belong to an earlier track of the same name. With names a, b, a the map
		// holds a at 0, and removing track 2 must keep that entry.
		if (found != track_names.end() && found->second == p_track) {
			track_names.erase(found);
		}
	} else {
		// Tracks after the removed one move down by one, which makes their cached indices wrong.
		forget_track_names();
	}
	memdelete(tracks[p_track]);
	tracks.remove(p_track);
}

void Animation::remove_track(String p_name) {
	int p_track = get_track_index(p_name);
	ERR_FAIL_COND(p_track < 0);
	remove_track_by_index(p_track);
}

// Empties the four key lists but keeps the track itself, with its name, index and on state.
void Animation::clear_track_keys_by_index(int p_track) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track &t = *tracks[p_track];
	t.location_keys.resize(0);
	t.rotation_keys.resize(0);
	t.scale_keys.resize(0);
	t.value_keys.resize(0);
}

void Animation::clear_track_keys(String p_name) {
	int p_track = get_track_index(p_name);
	ERR_FAIL_COND(p_track < 0);
	clear_track_keys_by_index(p_track);
}

// Shared by the three transform lists; p_keys is a member pointer that picks the list within the
// track. Replacing is always on, so adding at an existing time overwrites that key instead of
// moving the new one.
template <class T>
void Animation::add_transform_key(int p_track, float p_offset, Vector<Key<T> > Track::*p_keys, const T &p_value) {
	if (!(p_offset >= 0)) {
		ERR_PRINT("Condition ' p_offset<0 ' failed.");
		return;
	}
	ERR_FAIL_INDEX(p_track, tracks.size());
	Key<T> k;
	k.offset = p_offset;
	k.value = p_value;
	insert_key(tracks[p_track]->*p_keys, k, true);
}

void Animation::add_location_key(int p_track, float p_offset, const Vector3 &p_location) {
	add_transform_key(p_track, p_offset, &Track::location_keys, p_location);
}

void Animation::add_rotation_key(int p_track, float p_offset, const Quat &p_rotation) {
	add_transform_key(p_track, p_offset, &Track::rotation_keys, p_rotation);
}

void Animation::add_scale_key(int p_track, float p_offset, const Vector3 &p_scale) {
	add_transform_key(p_track, p_offset, &Track::scale_keys, p_scale);
}

// Returns the index of the key, or -1. Without p_replace, several values can be set at practically
// one moment: a second key at 2.0 lands at about 2.00001. The index holds only until another key
// is inserted before it or removed.
int Animation::add_value_key(int p_track, float p_offset, String p_name, const Variant &p_value, bool p_replace) {
	if (!(p_offset >= 0)) {
		ERR_PRINT("Condition ' p_offset < 0 ' failed. returned: -1");
		return -1;
	}
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	ValueKey k;
	k.offset = p_offset;
	k.value.name = p_name;
	k.value.value = p_value;
	return insert_key(tracks[p_track]->value_keys, k, p_replace);
}

// Later keys move down by one, so a caller removing several should go from the highest index to
// the lowest.
void Animation::remove_value_key(int p_track, int p_key) {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track &t = *tracks[p_track];
	ERR_FAIL_INDEX(p_key, t.value_keys.size());
	t.value_keys.remove(p_key);
}

int Animation::get_value_frames_count(int p_track) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	return tracks[p_track]->value_keys.size();
}

Animation::Value Animation::get_value_frame(int p_track, int p_frame) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), Value());
	const Track &t = *tracks[p_track];
	ERR_FAIL_INDEX_V(p_frame, t.value_keys.size(), Value());
	return t.value_keys[p_frame].value;
}

// Returns -1 for a bad index; add_value_key accepts no negative time, so keys added there cannot
// be mistaken for it.
float Animation::get_value_offset(int p_track, int p_frame) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	const Track &t = *tracks[p_track];
	ERR_FAIL_INDEX_V(p_frame, t.value_keys.size(), -1);
	return t.value_keys[p_frame].offset;
}

// Samples the three transform parts independently, each with its own flag, since a track may have
// keys for only some of them. A part without keys keeps whatever value p_state held. When one part
// fails, the parts before it have already been written.
Error Animation::get_track_state(int p_track, float p_time, Animation::TrackState &p_state) const {
	if (!(p_time >= 0)) {
		ERR_PRINT("Condition ' p_time<0 ' failed. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	ERR_FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	const Track &t = *tracks[p_track];
	if (t.has_no_keys()) {
		// Nothing to sample: the caller gets the neutral transform and no component.
		p_state = TrackState();
		p_state.scale = Vector3(1, 1, 1);
		// Printed as a notice only: the caller still gets OK.
		ERR_PRINT("Condition ' t.has_no_keys() ' failed. returned: OK");
		return OK;
	}
	Error err = sample_keys(t.location_keys, p_time, p_state.location, p_state.has_location, lerp);
	if (err) {
		return err;
	}
	err = sample_keys(t.rotation_keys, p_time, p_state.rotation, p_state.has_rotation,
			[](const Quat &p_a, const Quat &p_b, float p_t) {
				Quat q;
				// Spherical interpolation keeps the result a unit quaternion and the turn even,
				// which mixing the components one by one would not.
				q.slerp(p_a, p_b, p_t);
				return q;
			});
	if (err) {
		return err;
	}
	return sample_keys(t.scale_keys, p_time, p_state.scale, p_state.has_scale, lerp);
}

// Finds the value keys passed during the last step, as indices from start_frame up to but not
// including end_frame. With keys at 0.5, 0.75 and 1.0, time 1.0 and delta 0.25 give 1 to 2: the
// key at 0.75 is reported, and the one at 1.0 waits for the next step.
Error Animation::get_value_track_state(int p_track, float p_time, float p_delta, Animation::ValueTrackState &p_state) const {
	if (!(p_time >= 0)) {
		ERR_PRINT("Condition ' p_time<0 ' failed. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	ERR_FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	p_state.has_frames = false;
	const Vector<ValueKey> &keys = tracks[p_track]->value_keys;
	int count = keys.size();
	if (count == 0) {
		return OK;
	}
	float start = p_time - p_delta;
	// Slightly before p_time, so that a key exactly there is left to the step that starts at it.
	float end = (float)((double)p_time - 0.000001);
	int start_frame;
	if (start >= 0) {
		start_frame = first_at_or_after(keys, start);
	} else {
		// A step longer than the time reached: the window wraps around the end.
		start_frame = first_at_or_after(keys, length + start) - count;
	}
	int end_frame = last_at_or_before(keys, end) + 1;
	// When no key was passed, the two frame fields are not written; only has_frames tells.
	if (start_frame < end_frame) {
		p_state.has_frames = true;
		p_state.start_frame = start_frame;
		p_state.end_frame = end_frame;
	}
	return OK;
}

// Copies each track into a new object, so the two animations share none. p_other must be a
// different animation, because this one is cleared first. If the list cannot grow, the tracks
// copied so far stay.
void Animation::copy_from(const Animation &p_other) {
	clear();
	loop = p_other.loop;
	length = p_other.length;
	for (int i = 0; i < p_other.tracks.size(); i++) {
		Track *t = memnew(Track(*p_other.tracks[i]));
		forget_track_names();
		if (tracks.push_back(t)) {
			memdelete(t);
			return;
		}
	}
}

void Animation::import(String p_path) {
	IRef<Animation> anim = AnimationLoader::load_animation(p_path, nullptr);
	// A failed load returns before copy_from, so the present tracks survive.
	ERR_FAIL_COND(anim.is_null());
	copy_from(*anim.ptr());
	property_changed_signal.call("");
}

void Animation::clear() {
	for (int i = 0; i < tracks.size(); i++) {
		// The list holds plain pointers, so shrinking it would not free the tracks.
		memdelete(tracks[i]);
	}
	tracks.resize(0);
	forget_track_names();
	loop = false;
	length = 0;
}

// The stored form ---------------------------------------------------------------

Animation::Track *Animation::track_at(const String &p_path, String &r_sub) const {
	// For tracks/3/loc_keys the index is 3 and r_sub becomes loc_keys. A null return means there
	// is no such track, and both callers test for it.
	int idx = p_path.get_slice("/", 1).to_int();
	ERR_FAIL_INDEX_V(idx, tracks.size(), nullptr);
	r_sub = p_path.get_slice("/", 2);
	return tracks[idx];
}

// Takes one stored property; paths it does not know are ignored. That includes track_names, which
// only the creation function reads.
void Animation::set(String p_path, const Variant &p_value) {
	if (p_path == "length") {
		set_length((float)p_value.get_real());
		return;
	}
	if (p_path == "loops") {
		loop = p_value.get_bool();
		return;
	}
	if (p_path.find("tracks/") != 0) {
		return;
	}
	// A stored track comes after the creation parameter that made it: one
	// the animation lacks means the block does not fit the animation.
	check_stored_index(p_path.get_slice("/", 1), tracks.size());
	String sub;
	Track *t = track_at(p_path, sub);
	if (!t) {
		return;
	}
	if (sub == "name") {
		// Unlike add_track, this does not check for a name already in use, so two tracks can share
		// one.
		t->name = p_value.get_string();
		forget_track_names();
	} else if (sub == "on") {
		t->on = p_value.get_bool();
	} else if (sub == "loc_keys") {
		// Four reals per key: time, x, y, z. Rotations below take five, for the four parts of the
		// quaternion.
		set_real_keys(t->location_keys, p_value, 4, [](LocationKey &k, const double *r) { k.value = Vector3((float)r[0], (float)r[1], (float)r[2]); });
	} else if (sub == "scale_keys") {
		set_real_keys(t->scale_keys, p_value, 4, [](ScaleKey &k, const double *r) { k.value = Vector3((float)r[0], (float)r[1], (float)r[2]); });
	} else if (sub == "rot_keys") {
		set_real_keys(t->rotation_keys, p_value, 5, [](RotationKey &k, const double *r) { k.value = Quat((float)r[0], (float)r[1], (float)r[2], (float)r[3]); });
	} else if (sub == "value_keys") {
		ERR_FAIL_COND(p_value.get_type()!=Variant::VARIANT_ARRAY);
		DVector<Variant> values = p_value.get_variant_array();
		// Each key takes three entries: time, name, value. Seven entries make 2 keys and the last
		// is dropped.
		int count = values.size() / 3;
		if (t->value_keys.resize(count) != OK) {
			return;
		}
		for (int k = 0; k < count; k++) {
			ValueKey &key = t->value_keys[k];
			key.offset = (float)values.get(k * 3).get_real();
			key.value.name = values.get(k * 3 + 1).get_string();
			key.value.value = values.get(k * 3 + 2);
		}
	}
}

// Gives back the forms that set reads, plus track_names for the creation function. Unknown paths,
// missing tracks and empty key lists all give an empty Variant.
Variant Animation::get(String p_path) const {
	if (p_path == "track_names") {
		DVector<String> names;
		for (int i = 0; i < tracks.size(); i++) {
			names.push_back(tracks[i]->name);
		}
		Variant v;
		v.set_string_array(names);
		return v;
	}
	if (p_path == "length") {
		return length;
	}
	if (p_path == "loops") {
		return loop;
	}
	if (p_path.find("tracks/") != 0) {
		return Variant();
	}
	String sub;
	const Track *t = track_at(p_path, sub);
	if (!t) {
		return Variant();
	}
	if (sub == "name") {
		return t->name;
	}
	if (sub == "on") {
		return t->on;
	}
	if (sub == "loc_keys") {
		return get_real_keys(t->location_keys, 4, [](const LocationKey &k, double *w) { w[0] = k.value.x; w[1] = k.value.y; w[2] = k.value.z; });
	}
	if (sub == "scale_keys") {
		return get_real_keys(t->scale_keys, 4, [](const ScaleKey &k, double *w) { w[0] = k.value.x; w[1] = k.value.y; w[2] = k.value.z; });
	}
	if (sub == "rot_keys") {
		return get_real_keys(t->rotation_keys, 5, [](const RotationKey &k, double *w) { w[0] = k.value.x; w[1] = k.value.y; w[2] = k.value.z; w[3] = k.value.w; });
	}
	if (sub == "value_keys") {
		DVector<Variant> values;
		if (t->value_keys.size() == 0 || values.resize(t->value_keys.size() * 3) != OK) {
			return Variant();
		}
		for (int k = 0; k < t->value_keys.size(); k++) {
			const ValueKey &key = t->value_keys[k];
			values.set(k * 3, Variant((double)key.offset));
			values.set(k * 3 + 1, Variant(key.value.name));
			values.set(k * 3 + 2, key.value.value);
		}
		Variant v;
		v.set_variant_array(values);
		return v;
	}
	return Variant();
}

// Lists what is to be stored. The names come first as a creation parameter, because the tracks
// must exist before their paths can be set. Empty key lists are left out, so a new kind of key
// needs an entry here as well as in set and get.
void Animation::get_property_list(List<PropertyInfo> *p_list) const {
	if (tracks.size() > 0) {
		p_list->push_back(PI(Variant::STRING_ARRAY, "track_names", PI::USAGE_CREATION_PARAM));
	}
	p_list->push_back(PI(Variant::REAL, "length", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::BOOL, "loops", PI::USAGE_DEFAULT));
	for (int i = 0; i < tracks.size(); i++) {
		const Track &t = *tracks[i];
		String base = "tracks/" + String::num(i) + "/";
		p_list->push_back(PI(Variant::STRING, base + "name", PI::USAGE_DEFAULT));
		if (t.location_keys.size()) {
			p_list->push_back(PI(Variant::REAL_ARRAY, base + "loc_keys", PI::USAGE_DEFAULT));
		}
		if (t.rotation_keys.size()) {
			p_list->push_back(PI(Variant::REAL_ARRAY, base + "rot_keys", PI::USAGE_DEFAULT));
		}
		if (t.scale_keys.size()) {
			p_list->push_back(PI(Variant::REAL_ARRAY, base + "scale_keys", PI::USAGE_DEFAULT));
		}
		if (t.value_keys.size()) {
			p_list->push_back(PI(Variant::VARIANT_ARRAY, base + "value_keys", PI::USAGE_DEFAULT));
		}
		p_list->push_back(PI(Variant::BOOL, base + "on", PI::USAGE_DEFAULT));
	}
}

IAPI::PropertyHint Animation::get_property_hint(String p_path) const {
	if (p_path == "length") {
		// The default is the description text, as stored editors expect it.
		return PropertyHint(PropertyHint::HINT_RANGE, "0,36000,0.001", Variant("Total time of animtion"));
	}
	return PropertyHint();
}

// Runs a method by name; the names and parameters must match get_method_list. The result is always
// an empty Variant, so a caller does not learn the new track's index or whether the name was
// refused.
Variant Animation::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "add_track") {
		ERR_FAIL_COND_V(p_params.size()<1, Variant());
		add_track(p_params[0].get_string());
		property_changed_signal.call("");
	} else if (p_method == "import") {
		ERR_FAIL_COND_V(p_params.size()<1, Variant());
		import(p_params[0].get_string());
	} else if (p_method == "clear") {
		clear();
	}
	return Variant();
}

void Animation::get_method_list(List<MethodInfo> *p_list) const {
	MethodInfo add("add_track");
	add.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "name"));
	p_list->push_back(add);
	MethodInfo imp("import");
	imp.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "path", PropertyHint(PropertyHint::HINT_FILE, "*.dae")));
	p_list->push_back(imp);
	p_list->push_back(MethodInfo("clear"));
}
