// AnimationNode: plays the animations of a set on four channels onto node matrices, bone poses and properties, with queues and cross-fades.
#ifndef ANIMATION_NODE_H
#define ANIMATION_NODE_H

#include <memory>

#include "animation/animation_set.h"
#include "scene/nodes/node.h"
#include "scene/nodes/skeleton_node.h"

// Track names address targets relative to the node's parent ("path" or
// "path:property"); each name is resolved once and cached, and every channel
// and animation with that track name shares the one link and the transform it
// carries. Targets are held weakly. Of its own state only the set and the time
// scale are stored. Main thread only.
class AnimationNode : public Node {
	IOBJ_TYPE(AnimationNode, Node);

public:
	enum {
		MAX_CHANNELS = 4,
	};
	enum LinkKind {
		LINK_NONE = 0,
		LINK_NODE = 1, // the node's world matrix
		LINK_BONE = 2, // a bone's pose
		LINK_PROPERTY = 3, // a node property, written as a matrix
	};

	// One target and the transform last written to it. Its address stays the
	// same for the node's life: relinking rewrites it in place.
	struct TrackLink {
		Vector3 location;
		Quat rotation;
		Vector3 scale;
		int kind = LINK_NONE;
		WeakRef<Node> node;
		WeakRef<SkeletonNode> skeleton_node;
		String property;
		int bone_idx = -1;
	};
	// The links of one animation's tracks in track order; null for a track
	// that has no link.
	struct ChannelLink {
		Vector<TrackLink *> tracks;
	};
	struct NameRecord;
	struct QueueItem {
		// The cache's own object, so relinking also reaches queued items; it
		// lives on while an item uses it, even after the cache let go.
		std::shared_ptr<ChannelLink> chanlink;
		String name;
		IRef<Animation> animation;
		float start_delay = 0;
		float blend_time = 0;
		// The node's record that counts this item's name while it is queued.
		NameRecord *record = nullptr;
	};
	// What the node keeps of one animation name: its cached link (null once
	// the cache let go) and how many items of each channel's queue hold the
	// name, kept in step with every change of the queues, so that queuing
	// and asking for a name look up one record and walk no items. A record
	// stays, at its address, while an item holds its name.
	struct NameRecord {
		std::shared_ptr<ChannelLink> link;
		int queued[MAX_CHANNELS] = {};
		// What the set gave for the name when its names had this stamp (0:
		// never asked): the set's own handle, or null for none.
		uint64_t set_stamp = 0;
		const IRef<Animation> *animation = nullptr;
	};

private:
	struct Channel {
		List<QueueItem> queue;
		float pos = 0;
		float blend_countdown = -1;
		// Bumped by every change of the queue, so that a step notices when a
		// handler it ran changed the channel under it.
		uint32_t serial = 0;
	};

	IRef<AnimationSet> animation_set;
	Table<String, TrackLink *> track_links;
	Table<String, NameRecord> name_records;
	Channel channels[MAX_CHANNELS];
	float time_scale = 1.0f;
	String last_animation_name;

	// The track's blended components into its link, then the matrix to the target.
	void write_track(TrackLink *p_link, const Animation::TrackState &p_state, float p_weight);
	void deliver_value(TrackLink *p_link, const Animation::Value &p_value);
	// Drops the first item of a channel's queue.
	void pop_front(Channel &p_channel);
	// The queue's own changes, each keeping the counted names in step (an
	// item pushed holds the record of its name, or none without memory).
	void push_item(Channel &p_channel, QueueItem &p_item);
	void erase_item(Channel &p_channel, List<QueueItem>::Iterator *p_item);
	void clear_items(Channel &p_channel);
	// The set's animation of the name, as get_animation gives it, asked of
	// the set only when its names changed since the record last asked.
	IRef<Animation> animation_named(const String &p_name, NameRecord *p_record) const;
	// link_up_animation, also giving the name's record (null without memory).
	std::shared_ptr<ChannelLink> link_up_record(const String &p_name, const IRef<Animation> &p_animation, bool p_force, NameRecord **r_record);
	// The step of one channel; false when a handler changed the channel under it.
	void process_channel(Channel &p_channel, float p_step);

	void _iapi_set(const String &p_path, const Variant &p_value);
	void _iapi_get(const String &p_path, Variant &r_value);
	void _iapi_get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _iapi_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);
	void _iapi_call(const String &p_method, const List<Variant> &p_params, Variant &r_ret);
	void _iapi_get_method_list(List<IAPI::MethodInfo> *p_list);

public:
	// Emitted at the end of every step with the scaled step (also 0).
	Signal<Method1<float> > after_process_signal;

	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	void set_animation_set(IRef<AnimationSet> p_set);
	IRef<AnimationSet> get_animation_set() const;

	// Keeps only the playing item and queues the name behind it to blend in at
	// once; an empty channel simply plays it. On channel 0 the name becomes the
	// last animation name, also when queuing failed.
	void play(String p_name, int p_channel = 0);
	// A negative p_in_time starts the blend when the item before it ends.
	void queue(String p_name, float p_in_time = -1, int p_channel = 0);
	// Empties the channel, plays the name from 0 and writes every channel at once.
	void force_animation(String p_name, int p_channel = 0);
	void clear_queue(int p_channel = 0, bool p_keep_current = false);
	bool is_queued(String p_name, int p_channel = 0) const;
	bool is_active(int p_channel = 0) const;
	// -1 for an empty channel, 0 while more than one item is queued, -2 for a bad channel.
	float get_animation_pos(int p_channel = 0) const;
	// The name queued last; for an empty channel 0, the last animation name.
	String get_animation_name(int p_channel = 0) const;
	String get_last_animation_name() const;
	void set_time_scale(float p_scale);
	float get_time_scale() const;
	// Writes the playing item at p_time and moves there; no value keys, no signal.
	void set_current_animation_time(float p_time, int p_channel = 0);
	void redo_animation_link(String p_name);
	// Writes the current poses without advancing time.
	void process_apply();

	void process(float p_time);
	void process_callback(unsigned int p_kind, float p_time);
	void process_animation(const QueueItem &p_item, float p_time, float p_weight);
	void process_events(const QueueItem &p_item, float p_time, float p_step);
	// The cached link of a track name, resolved when missing or when forced;
	// null for an empty name.
	TrackLink *link_up_track_name(String p_name, bool p_force);
	std::shared_ptr<ChannelLink> link_up_animation(String p_name, const IRef<Animation> &p_animation, bool p_force);

	AnimationNode();
	~AnimationNode() override;
};

#endif
