// Animation: a keyframe resource of named tracks, each with location, rotation, scale and value keys, and the sampling of its tracks.
#ifndef ANIMATION_H
#define ANIMATION_H

#include <unordered_map>

#include "types/iapi/iapi.h"
#include "types/math/quat.h"
#include "types/math/vector3.h"
#include "types/vector.h"

// Tracks are named after their targets; players resolve the names, sample the
// transform keys every frame and fire the value keys a step crosses. The
// add operations keep every key list sorted by time; the stored form takes
// key arrays as they come.
class Animation : public IAPI {
	IOBJ_TYPE(Animation, IAPI);

public:
	template <class T>
	struct Key {
		float offset = 0; // seconds from the start
		T value = T();
	};
	// A property assignment fired when time passes its key.
	struct Value {
		String name;
		Variant value;
	};
	typedef Key<Vector3> LocationKey;
	typedef Key<Quat> RotationKey;
	typedef Key<Vector3> ScaleKey;
	typedef Key<Value> ValueKey;

	struct Track {
		String name;
		Vector<LocationKey> location_keys;
		Vector<RotationKey> rotation_keys;
		Vector<ScaleKey> scale_keys;
		Vector<ValueKey> value_keys;
		bool on = true;

		bool has_no_keys() const {
			return location_keys.size() == 0 && rotation_keys.size() == 0 && scale_keys.size() == 0 &&
					value_keys.size() == 0;
		}
	};

	// One track's sampled transform; a component is meaningful only while its
	// flag is true.
	struct TrackState {
		Vector3 location;
		Quat rotation;
		Vector3 scale;
		bool has_location = false;
		bool has_rotation = false;
		bool has_scale = false;
	};
	// The value keys one step crossed: fire start_frame up to end_frame - 1,
	// a negative index f standing for key f + the key count.
	struct ValueTrackState {
		bool has_frames = false;
		int start_frame = 0;
		int end_frame = 0;
	};

	// The result of the key search: the exact key, or the last key before the
	// time (-1 when the time lies before every key, or the list is empty).
	struct KeySearch {
		int index = -1;
		bool exact = false;
		bool empty = true;
	};
	// The binary search every lookup of a time uses; logarithmic, allocates nothing.
	template <class K>
	static KeySearch find_key(const Vector<K> &p_keys, float p_time);

private:
	bool loop = false;
	float length = 0;
	Vector<Track *> tracks;
	// The first track of each name by its index, built when first asked for
	// and kept up by add_track and by removals at the end; anything else that
	// moves or renames tracks lets it go.
	struct NameHash {
		size_t operator()(const String &p_name) const { return p_name.hash(); }
	};
	mutable std::unordered_map<String, int, NameHash> track_names;
	mutable bool track_names_valid = false;
	void forget_track_names() const;

	template <class K>
	static int insert_key(Vector<K> &p_keys, const K &p_key, bool p_replace);
	// Insert or replace; the time is checked before the track.
	template <class T>
	void add_transform_key(int p_track, float p_offset, Vector<Key<T> > Track::*p_keys, const T &p_value);
	Track *track_at(const String &p_path, String &r_sub) const;
	void copy_from(const Animation &p_other);

public:
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) const override;

	// Refused (and the old length kept) below 0 or when not a number.
	void set_length(float p_length);
	float get_length() const;
	void set_loop(bool p_loop);
	bool has_loop() const;

	int get_track_count() const;
	// The new track's index; -1, after a report, for an empty or taken name.
	int add_track(String p_name);
	bool has_track(String p_name) const;
	// -1 without a report when no track has the name.
	int get_track_index(String p_name) const;
	String get_track_name(int p_track) const;
	bool is_on(int p_track) const;
	void set_on(int p_track, bool p_on);
	void remove_track_by_index(int p_track);
	void remove_track(String p_name);
	void clear_track_keys_by_index(int p_track);
	void clear_track_keys(String p_name);

	// Insert, or replace the key at exactly that time.
	void add_location_key(int p_track, float p_offset, const Vector3 &p_location);
	void add_rotation_key(int p_track, float p_offset, const Quat &p_rotation);
	void add_scale_key(int p_track, float p_offset, const Vector3 &p_scale);
	// The new key's index, or -1. Without p_replace a key at the same time is
	// kept and the new one lands just after it.
	int add_value_key(int p_track, float p_offset, String p_name, const Variant &p_value, bool p_replace = false);
	void remove_value_key(int p_track, int p_key);
	int get_value_frames_count(int p_track) const;
	Animation::Value get_value_frame(int p_track, int p_frame) const;
	float get_value_offset(int p_track, int p_frame) const;

	// Samples the track's transform keys at p_time, clamping to the first and
	// last keys; writes only the components the track has keys for.
	Error get_track_state(int p_track, float p_time, Animation::TrackState &p_state) const;
	// The value keys crossed by the step that lasted p_delta and ended at p_time.
	Error get_value_track_state(int p_track, float p_time, float p_delta, Animation::ValueTrackState &p_state) const;

	// Replaces the whole animation by one the loader registry reads from the path.
	void import(String p_path);
	// No tracks, loop off, length 0.
	void clear();

	Animation();
	~Animation() override;
};

template <class K>
Animation::KeySearch Animation::find_key(const Vector<K> &p_keys, float p_time) {
	KeySearch r;
	int count = p_keys.size();
	if (count == 0) {
		return r;
	}
	r.empty = false;
	int low = 0;
	int high = count - 1;
	int middle = 0;
	while (low <= high) {
		middle = (low + high) / 2;
		float offset = p_keys[middle].offset;
		if (p_time == offset) {
			r.index = middle;
			r.exact = true;
			return r;
		}
		if (p_time > offset) {
			low = middle + 1;
		} else {
			high = middle - 1;
		}
	}
	r.index = p_time < p_keys[middle].offset ? middle - 1 : middle;
	return r;
}

#endif
