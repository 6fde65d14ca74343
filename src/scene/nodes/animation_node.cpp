// AnimationNode: channel queues, the per-frame step with its cross-fades, track links to nodes, bones and properties, value keys, and the stored form.
#include "scene/nodes/animation_node.h"

#include <cmath>
#include <vector>

namespace {

typedef IAPI::PropertyInfo PI;

// Holds the node through a step: a handler run by a value key or a property
// write may drop the last handle to it.
class KeepNodeAlive : public IRefBase {
	IObjShared *slot;

public:
	// Takes its own reference at construction and gives it back in the destructor, so a stack
	// instance covers every return path of the method that declares it.
	explicit KeepNodeAlive(IObj *p_obj) :
			slot(get_iobjshared(p_obj)) { add_ref(slot); }
	~KeepNodeAlive() override { release(slot); }
	IObjShared *get_ishared() const override { return slot; }
};

} // namespace

// Hooks this class's property and method handlers into the layer signals and its step into
// process_signal. The mode flags ask for processing in the game and in the editor alike.
AnimationNode::AnimationNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &AnimationNode::_iapi_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &AnimationNode::_iapi_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &AnimationNode::_iapi_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &AnimationNode::_iapi_get_property_hint));
	layer_call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &AnimationNode::_iapi_call));
	layer_get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &AnimationNode::_iapi_get_method_list));
	process_signal.connect(Method2<unsigned int, float>(this, &AnimationNode::process_callback));
	set_process_flags(MODE_FLAG_GAME | MODE_FLAG_EDITOR | CALLBACK_FLAG_NORMAL);
}

// Queues go first, because erase_item still writes to the name records. The TrackLinks are held by
// raw pointer and owned by track_links, so each is deleted by hand before the table is cleared.
AnimationNode::~AnimationNode() {
	for (int c = 0; c < MAX_CHANNELS; c++) {
		clear_items(channels[c]);
	}
	name_records.clear();
	for (const String *k = track_links.next(nullptr); k; k = track_links.next(k)) {
		memdelete(track_links.get(*k));
	}
	track_links.clear();
	animation_set.clear();
}

IAPIRef AnimationNode::_iapi_default_instance_func(const String &, const Table<String, Variant> &) {
	return iref_from_new<IAPI>(memnew(AnimationNode));
}

// Queued items hold their own animation handle and go on playing; the new set matters from the
// next lookup by name or blend time.
void AnimationNode::set_animation_set(IRef<AnimationSet> p_set) {
	animation_set = p_set;
}

IRef<AnimationSet> AnimationNode::get_animation_set() const {
	return animation_set;
}

void AnimationNode::set_time_scale(float p_scale) {
	time_scale = p_scale;
}

float AnimationNode::get_time_scale() const {
	return time_scale;
}

String AnimationNode::get_last_animation_name() const {
	return last_animation_name;
}

// Queues ------------------------------------------------------------------------

void AnimationNode::push_item(Channel &p_channel, QueueItem &p_item) {
	// An item that arrives without a record gets one here, since is_queued answers from the
	// record's counts instead of walking the queue.
	if (!p_item.record) {
		NameRecord *record = name_records.getptr(p_item.name);
		if (!record) {
			name_records.set(p_item.name, NameRecord());
			record = name_records.getptr(p_item.name);
		}
		p_item.record = record;
	}
	// The count rises only after the push succeeded, so that erase_item's decrement matches it.
	// The pointer difference yields the channel's index, so p_channel must be an element of
	// channels.
	if (p_channel.queue.push_back(p_item) && p_item.record) {
		p_item.record->queued[&p_channel - channels]++;
	}
}

// The count is taken back before the erase, which destroys the item that names the record. Items
// point straight into name_records, so a record has to outlive every item that counts on it.
void AnimationNode::erase_item(Channel &p_channel, List<QueueItem>::Iterator *p_item) {
	NameRecord *record = p_item->get().record;
	if (record) {
		record->queued[&p_channel - channels]--;
	}
	p_channel.queue.erase(p_item);
}

void AnimationNode::clear_items(Channel &p_channel) {
	while (p_channel.queue.begin()) {
		erase_item(p_channel, p_channel.queue.begin());
	}
}

void AnimationNode::pop_front(Channel &p_channel) {
	if (p_channel.queue.begin()) {
		erase_item(p_channel, p_channel.queue.begin());
	}
	// Tells a step or seek running further up the stack that the queue it copied from has changed.
	p_channel.serial++;
}

// Leaves the current item at the front and queues the new one behind it with no delay, so the next
// step with a positive time starts the cross-fade. On an empty channel the new item becomes the
// front at once.
void AnimationNode::play(String p_name, int p_channel) {
	ERR_FAIL_INDEX(p_channel, MAX_CHANNELS);
	clear_queue(p_channel, true);
	queue(p_name, 0, p_channel);
	// Set after clear_queue, which blanks this name when channel 0 was empty.
	if (p_channel == 0) {
		last_animation_name = p_name;
	}
}

// Looks a name up in the set, remembering the result in the record together with the set's stamp.
// The remembered pointer is used only while the stamp is unchanged; a miss is remembered as null
// in the same way. The caller must have made sure that a set exists.
IRef<Animation> AnimationNode::animation_named(const String &p_name, NameRecord *p_record) const {
	const AnimationSet *set = animation_set.ptr();
	uint64_t stamp = set->get_names_stamp();
	if (p_record && p_record->set_stamp == stamp) {
		return p_record->animation ? *p_record->animation : IRef<Animation>();
	}
	const IRef<Animation> *found = set->find_animation(p_name);
	if (p_record) {
		p_record->set_stamp = stamp;
		p_record->animation = found;
	}
	return found ? *found : IRef<Animation>();
}

// Appends an animation to the channel. p_in_time is the delay before it starts to take over,
// counted once the item is second in the queue; a negative value means "when the item before it
// ends".
void AnimationNode::queue(String p_name, float p_in_time, int p_channel) {
	ERR_FAIL_INDEX(p_channel, MAX_CHANNELS);
	ERR_FAIL_COND(animation_set.is_null());
	NameRecord *record = name_records.getptr(p_name);
	IRef<Animation> anim = animation_named(p_name, record);
	ERR_FAIL_COND(anim.is_null());
	Channel &ch = channels[p_channel];
	int count = ch.queue.size();
	String previous = count ? ch.queue.back()->get().name : String();
	if (p_in_time < 0) {
		// A lone item is already playing, so what remains of it counts: length 2 at position 0.5
		// gives a delay of 1.5. Behind a longer queue the last item has yet to start, so its full
		// length is used.
		if (count == 1) {
			p_in_time = ch.queue.begin()->get().animation->get_length() - ch.pos;
		} else if (count > 1) {
			p_in_time = ch.queue.back()->get().animation->get_length();
		}
		if (count == 0) {
			p_in_time = 0;
			ch.pos = 0;
			ch.blend_countdown = -1;
		} else if (p_in_time < 0) {
			// The position can lie past the end after set_current_animation_time, which does not
			// clamp. A negative delay must not be stored, because process_channel reads it as
			// "already started".
			p_in_time = 0;
		}
	}
	// The blend time belongs to the pair of names, from the item now last to the new one. The
	// first item of an empty channel has nothing to fade from.
	float blend = previous.empty() ? 0 : animation_set->get_blend_time(previous, p_name);
	QueueItem qi;
	if (record && record->link) {
		// (link_up_animation's answer for a name linked before, found once)
		qi.chanlink = record->link;
		qi.record = record;
	} else {
		qi.chanlink = link_up_record(p_name, anim, false, &qi.record);
	}
	ERR_FAIL_COND(!qi.chanlink);
	qi.name = p_name;
	qi.animation = anim;
	qi.start_delay = p_in_time;
	qi.blend_time = blend;
	push_item(ch, qi);
	// Also ends a step of this channel that is under way, if a handler called queue from within
	// it.
	ch.serial++;
}

void AnimationNode::force_animation(String p_name, int p_channel) {
	ERR_FAIL_INDEX(p_channel, MAX_CHANNELS);
	// Without a set, the handle's own report.
	AnimationSet *set = animation_set.ptr();
	if (!set) {
		return;
	}
	IRef<Animation> anim = set->get_animation(p_name);
	// Checked before the queue is cleared, so an unknown name leaves the channel playing as it
	// was.
	ERR_FAIL_COND(anim.is_null());
	clear_queue(p_channel, false);
	QueueItem qi;
	qi.chanlink = link_up_record(p_name, anim, false, &qi.record);
	ERR_FAIL_COND(!qi.chanlink);
	qi.name = p_name;
	qi.animation = anim;
	push_item(channels[p_channel], qi);
	channels[p_channel].serial++;
	// Shows the first pose at once, since clear_queue put the position at 0. It steps every
	// channel by zero and emits after_process_signal, not just for this channel.
	process(0);
}

// With p_keep_current the front item stays and keeps its position, while everything behind it is
// dropped, including an item that was fading in. Without it, or on an empty channel, the channel
// returns to its idle state.
void AnimationNode::clear_queue(int p_channel, bool p_keep_current) {
	ERR_FAIL_INDEX(p_channel, MAX_CHANNELS);
	Channel &ch = channels[p_channel];
	if (!ch.queue.empty()) {
		ch.serial++;
		if (p_keep_current) {
			while (ch.queue.size() > 1) {
				erase_item(ch, ch.queue.back());
			}
			// Abandons a fade in progress; the next item to start sets its own countdown.
			ch.blend_countdown = 0;
			return;
		}
		clear_items(ch);
	}
	ch.pos = 0;
	ch.blend_countdown = -1;
	if (p_channel == 0) {
		last_animation_name = String();
	}
}

bool AnimationNode::is_queued(String p_name, int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, MAX_CHANNELS, false);
	ERR_FAIL_COND_V(animation_set.is_null(), false);
	const NameRecord *record = name_records.getptr(p_name);
	// The item now playing counts as queued too, and so does one that has reached its end but
	// still sits in the queue.
	return record && record->queued[p_channel] != 0;
}

bool AnimationNode::is_active(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, MAX_CHANNELS, false);
	const Channel &ch = channels[p_channel];
	int count = ch.queue.size();
	if (count == 0) {
		return false;
	}
	// Another item is still waiting or fading in, so there is more to play whatever the front
	// item's position.
	if (count > 1) {
		return true;
	}
	const IRef<Animation> &a = ch.queue.begin()->get().animation;
	// A finished item without a loop stays in the queue with its position held at the length, so
	// the queue alone does not tell whether anything moves.
	return a->has_loop() || ch.pos < a->get_length();
}

// Answers -2 for a bad channel, -1 for an empty one, and the position only while exactly one item
// is queued; with more items the answer is 0.
float AnimationNode::get_animation_pos(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, MAX_CHANNELS, -2);
	int count = channels[p_channel].queue.size();
	if (count == 0) {
		return -1;
	}
	return count == 1 ? channels[p_channel].pos : 0;
}

String AnimationNode::get_animation_name(int p_channel) const {
	ERR_FAIL_INDEX_V(p_channel, MAX_CHANNELS, String());
	const Channel &ch = channels[p_channel];
	if (!ch.queue.empty()) {
		// The name is that of the item queued last, which may still be waiting behind the one that
		// plays.
		return ch.queue.back()->get().name;
	}
	return p_channel == 0 ? last_animation_name : String();
}

// Writes the front item's pose for p_time at full weight, then moves the position there. Value
// keys between the old and new position are not delivered, because process_events is not run.
void AnimationNode::set_current_animation_time(float p_time, int p_channel) {
	ERR_FAIL_INDEX(p_channel, MAX_CHANNELS);
	Channel &ch = channels[p_channel];
	if (ch.queue.empty()) {
		return;
	}
	KeepNodeAlive keep(this);
	uint32_t serial = ch.serial;
	QueueItem cur = ch.queue.begin()->get();
	process_animation(cur, p_time, 1);
	// A handler that emptied or refilled the channel has the last word.
	if (ch.serial == serial) {
		ch.pos = p_time;
	}
}

// Stepping ----------------------------------------------------------------------

void AnimationNode::process_apply() {
	// A zero step writes the poses for the current positions again without advancing them.
	process(0);
}

void AnimationNode::process_callback(unsigned int, float p_time) {
	process(p_time);
}

// Steps all channels in index order, so where two channels drive the same target, the higher
// channel writes last. The signal afterwards carries the scaled step, not p_time.
void AnimationNode::process(float p_time) {
	KeepNodeAlive keep(this);
	float step = p_time * time_scale;
	for (int c = 0; c < MAX_CHANNELS; c++) {
		if (!channels[c].queue.empty()) {
			process_channel(channels[c], step);
		}
	}
	after_process_signal.call(step);
}

// One step of a channel: the front item's pose at the current position, its value keys for the
// coming step, then the item behind it, and last the advance of the position. Only the first two
// items take part; the delay of a third stands still until it moves up.
void AnimationNode::process_channel(Channel &p_channel, float p_step) {
	Channel &ch = p_channel;
	// The items are worked on through copies, and the channel is left for this
	// step as soon as a handler run by a write changed its queue: the copies
	// keep the animation and the links alive until the write returns.
	uint32_t serial = ch.serial;
	QueueItem cur = ch.queue.begin()->get();
	process_animation(cur, ch.pos, 1);
	if (ch.serial != serial) {
		return;
	}
	process_events(cur, ch.pos, p_step);
	if (ch.serial != serial) {
		return;
	}
	bool blending = false;
	List<QueueItem>::Iterator *second = ch.queue.begin()->next();
	if (second) {
		QueueItem &nxt = second->get();
		// A delay of zero or more means the item is still waiting; -1 marks it as started, so this
		// countdown is not run again for it.
		if (nxt.start_delay >= 0) {
			float d = nxt.start_delay - p_step;
			nxt.start_delay = d;
			if (d < 0) {
				// The part of the step beyond the delay already belongs to the fade. With delay
				// 0.25, step 0.5 and blend time 1, d is -0.25 and the countdown starts at 0.75, so
				// the item is shown at time 0.25 with weight 0.25 in this same step.
				ch.blend_countdown = nxt.blend_time - std::fabs(d);
				nxt.start_delay = -1;
			}
		}
		if (nxt.start_delay < 0) {
			QueueItem in = nxt;
			float h = in.blend_time;
			float c = ch.blend_countdown;
			// Testing h first keeps a zero blend time out of the division. When the overshoot
			// exceeds the blend time, c is negative, nothing is blended and the front item is
			// popped below.
			if (h > 0 && c >= 0 && 1 - c / h > 0) {
				// Must follow the front item's full-weight write above: write_track blends from
				// the values that write left in the shared TrackLinks.
				process_animation(in, h - c, 1 - c / h);
				if (ch.serial != serial) {
					return;
				}
				process_events(in, h - c, p_step);
				if (ch.serial != serial) {
					return;
				}
			}
			// For blend time 0.5 and step 0.125 from delay 0, the countdown is 0.375, 0.25, 0.125
			// and 0 at successive writes, with weights 0.25, 0.5, 0.75 and 1; it then falls below
			// zero and the incoming item becomes the front at position 0.5.
			c = c - p_step;
			ch.blend_countdown = c;
			blending = true;
			if (c < 0) {
				pop_front(ch);
				ch.blend_countdown = -1;
				// The incoming item has been running for the whole blend.
				ch.pos = in.blend_time;
				return;
			}
		}
	}
	// The outgoing item keeps moving while the other fades in.
	ch.pos += p_step;
	const Animation *a = cur.animation.ptr();
	if (ch.pos >= a->get_length()) {
		if (a->has_loop()) {
			// What lies past the end is dropped, not carried over.
			ch.pos = 0;
		} else if (ch.queue.size() == 1 || blending) {
			ch.pos = a->get_length();
		} else {
			// The next item is still waiting out its delay, but the front has ended, so it takes
			// over at once from its beginning, without a fade. With length 2 and a delay of 5, the
			// switch comes at 2.
			pop_front(ch);
			ch.pos = 0;
		}
	}
}

// Evaluates each linked track at p_time and writes it with the given weight. Callers pass a copy
// of the queue item, which keeps the animation and the channel link alive if a handler empties the
// queue.
void AnimationNode::process_animation(const QueueItem &p_item, float p_time, float p_weight) {
	const QueueItem *qi = &p_item;
	const Animation *a = qi->animation.is_null() ? nullptr : qi->animation.ptr();
	ERR_FAIL_COND(!a);
	// Links match tracks by index, so an animation whose track count changed is reported and
	// skipped until redo_animation_link refills its links.
	ERR_FAIL_COND(a->get_track_count()!=qi->chanlink->tracks.size());
	// Sizes are read again each round: a handler run by a write may relink the
	// animation or change its tracks.
	for (int i = 0; i < a->get_track_count() && i < qi->chanlink->tracks.size(); i++) {
		TrackLink *tl = qi->chanlink->tracks[i];
		if (!tl || tl->kind == LINK_NONE || !a->is_on(i)) {
			continue;
		}
		Animation::TrackState state;
		Error err = a->get_track_state(i, p_time, state);
		ERR_CONTINUE(err);
		if (!state.has_location && !state.has_rotation && !state.has_scale) {
			continue;
		}
		write_track(tl, state, p_weight);
	}
}

// Stores the new values in the link and sends them to its target. Links are shared by track name
// across animations, so at a weight below 1 the stored value is what the outgoing animation just
// wrote: from 10 towards 20 at weight 0.25 gives 12.5.
void AnimationNode::write_track(TrackLink *p_link, const Animation::TrackState &p_state, float p_weight) {
	TrackLink *tl = p_link;
	if (p_weight >= 1) {
		if (p_state.has_location) {
			tl->location = p_state.location;
		}
		if (p_state.has_rotation) {
			tl->rotation = p_state.rotation;
		}
		if (p_state.has_scale) {
			tl->scale = p_state.scale;
		}
	} else {
		if (p_state.has_location) {
			tl->location = tl->location + (p_state.location - tl->location) * p_weight;
		}
		if (p_state.has_rotation) {
			Quat q;
			q.slerp(tl->rotation, p_state.rotation, p_weight);
			q.normalize();
			tl->rotation = q;
		}
		if (p_state.has_scale) {
			tl->scale = tl->scale + (p_state.scale - tl->scale) * p_weight;
		}
	}
	// Built from the parts this state has; a location, rotation or scale remembered from an
	// earlier write is not filled in for a missing one.
	Matrix4 m;
	if (p_state.has_location) {
		m.set_translation(tl->location);
	}
	if (p_state.has_rotation) {
		m.rotate(tl->rotation);
	}
	if (p_state.has_scale) {
		m.scale(tl->scale);
	}
	switch (tl->kind) {
		case LINK_NODE:
			if (tl->node.is_null()) {
				ERR_PRINT("Condition ' tl->node.is_null() ' failed. Continuing..:");
				return;
			}
			tl->node.ptr()->set_global_matrix(m);
			break;
		case LINK_BONE:
			if (tl->skeleton_node.is_null()) {
				ERR_PRINT("Condition ' tl->skeleton_node.is_null() ' failed. Continuing..:");
				return;
			}
			tl->skeleton_node.ptr()->set_bone_pose(tl->bone_idx, m);
			break;
		case LINK_PROPERTY:
			if (tl->node.is_null()) {
				ERR_PRINT("Condition ' tl->node.is_null() ' failed. Continuing..:");
				return;
			}
			// The property receives the whole matrix as one value, even when the track has just a
			// location.
			tl->node.ptr()->set(tl->property, Variant(m));
			break;
		default:
			break;
	}
}

// Links and value keys ----------------------------------------------------------

AnimationNode::TrackLink *AnimationNode::link_up_track_name(String p_name, bool p_force) {
	ERR_FAIL_COND_V(p_name=="", __null);
	if (!p_force) {
		TrackLink **cached = track_links.getptr(p_name);
		if (cached) {
			return *cached;
		}
	}
	// "path", "path:property"; what follows a second ":" is ignored.
	String path = p_name;
	String sub;
	// "Arm/Hand:opacity:x" gives the path "Arm/Hand" and the sub-name "opacity".
	int colon = p_name.find(":");
	if (colon != -1) {
		path = p_name.substr(0, colon);
		String rest = p_name.substr(colon + 1, p_name.length());
		int second = rest.find(":");
		sub = second == -1 ? rest : rest.substr(0, second);
	}
	// Paths start at this node's parent, so without a parent no track finds a target.
	IRef<Node> parent = get_parent();
	IRef<Node> target = parent.is_null() ? IRef<Node>() : parent->get_node(path);

	TrackLink fresh;
	if (target.is_null()) {
		fresh.kind = LINK_NONE;
	} else if (target->is_type("SkeletonNode") && !sub.empty()) {
		IRef<SkeletonNode> skel = IRef<SkeletonNode>::from_unchecked(target);
		int b = skel->get_bone_id(sub);
		if (b != -1) {
			fresh.kind = LINK_BONE;
			fresh.skeleton_node = skel;
			fresh.bone_idx = b;
		}
	} else if (!sub.empty()) {
		fresh.kind = LINK_PROPERTY;
		fresh.node = target;
		fresh.property = sub;
	} else {
		fresh.kind = LINK_NODE;
		fresh.node = target;
	}

	TrackLink **entry = track_links.getptr(p_name);
	if (!entry) {
		TrackLink *made = memnew(TrackLink);
		if (made) {
			track_links.set(p_name, made);
		}
		entry = track_links.getptr(p_name);
		// If the table could not take the entry, nothing owns the new link, so it is deleted here
		// and the failure reported below.
		if (!entry && made) {
			memdelete(made);
		}
	}
	TrackLink *tlret = entry ? *entry : nullptr;
	ERR_FAIL_COND_V(!tlret, __null);
	// Rewritten in place: the channel links that point at it follow.
	*tlret = fresh;
	return tlret;
}

std::shared_ptr<AnimationNode::ChannelLink> AnimationNode::link_up_animation(String p_name, const IRef<Animation> &p_animation, bool p_force) {
	NameRecord *record;
	return link_up_record(p_name, p_animation, p_force, &record);
}

// Returns the name's channel link, building it on first use or refilling it when forced. The same
// ChannelLink object is refilled, so queued items that share it see the new tracks. r_record
// receives the name's record so that the caller need not look it up again.
std::shared_ptr<AnimationNode::ChannelLink> AnimationNode::link_up_record(const String &p_name, const IRef<Animation> &p_animation, bool p_force, NameRecord **r_record) {
	NameRecord *record = name_records.getptr(p_name);
	*r_record = record;
	if (record && record->link && !p_force) {
		return record->link;
	}
	if (!record) {
		name_records.set(p_name, NameRecord());
		record = name_records.getptr(p_name);
		*r_record = record;
	}
	if (record && !record->link) {
		record->link = std::make_shared<ChannelLink>();
	}
	std::shared_ptr<ChannelLink> *cached = record ? &record->link : nullptr;
	ERR_FAIL_COND_V(!cached, std::shared_ptr<ChannelLink>());
	std::shared_ptr<ChannelLink> link = *cached;
	// Without an animation the link is kept but has no tracks.
	if (p_animation.is_null()) {
		link->tracks.resize(0);
		return link;
	}
	int count = p_animation->get_track_count();
	if (link->tracks.resize(count) != OK) {
		return link;
	}
	for (int i = 0; i < count; i++) {
		// Passing p_force on makes each track name resolve again as well; otherwise names already
		// known from other animations reuse their TrackLink.
		link->tracks[i] = link_up_track_name(p_animation->get_track_name(i), p_force);
	}
	return link;
}

void AnimationNode::redo_animation_link(String p_name) {
	// Without a set, the handle's own report.
	AnimationSet *set = animation_set.ptr();
	if (!set) {
		return;
	}
	IRef<Animation> anim = set->get_animation(p_name);
	ERR_FAIL_COND(!anim);
	// Resolves the tracks again after nodes, bones or the animation's tracks have changed.
	link_up_animation(p_name, anim, true);
}

// Delivers the value keys that fall within the step ending at p_time + p_step. Unlike poses they
// are set outright, with no weight, even while the item is fading in.
void AnimationNode::process_events(const QueueItem &p_item, float p_time, float p_step) {
	const QueueItem *qi = &p_item;
	const Animation *a = qi->animation.is_null() ? nullptr : qi->animation.ptr();
	ERR_FAIL_COND(!a);
	ERR_FAIL_COND(a->get_track_count()!=qi->chanlink->tracks.size());
	for (int i = 0; i < a->get_track_count() && i < qi->chanlink->tracks.size(); i++) {
		TrackLink *tl = qi->chanlink->tracks[i];
		// A track switched off still delivers its value keys.
		if (!tl || tl->kind == LINK_NONE) {
			continue;
		}
		Animation::ValueTrackState state;
		state.has_frames = false;
		Error err = a->get_value_track_state(i, p_time + p_step, p_step, state);
		ERR_CONTINUE(err);
		if (!state.has_frames) {
			continue;
		}
		int count = a->get_value_frames_count(i);
		for (int j = state.start_frame; j < state.end_frame; j++) {
			// A negative frame counts back from the end: with 5 keys, frames -1 to 1 are the keys
			// 4, 0 and 1.
			int index = j >= 0 ? j : count + j;
			// A handler run by an earlier key may have removed keys.
			if (index < 0 || index >= a->get_value_frames_count(i)) {
				break;
			}
			Animation::Value v = a->get_value_frame(i, index);
			if (tl->kind == LINK_NODE) {
				ERR_CONTINUE(tl->node.is_null());
				// On a plain node link each key names the property it sets; on a property link the
				// track's own property is used and the key's name is ignored.
				tl->node.ptr()->set(v.name, v.value);
			} else if (tl->kind == LINK_PROPERTY) {
				ERR_CONTINUE(tl->node.is_null());
				tl->node.ptr()->set(tl->property, v.value);
			} else {
				// Bones take poses only, so a value key on a bone track is reported and passed
				// over.
				ERR_CONTINUE(true);
			}
		}
	}
}

// Stored form and reflective methods ----------------------------------------------

void AnimationNode::_iapi_set(const String &p_path, const Variant &p_value) {
	if (p_path == "animation_set") {
		// A value without an object clears the set; an object of another kind
		// is reported by the checked conversion and the set is kept.
		animation_set = p_value.get_IOBJ();
	} else if (p_path == "time_scale") {
		time_scale = (float)p_value.get_real();
	}
}

// A path that is not one of this class's properties leaves r_value untouched.
void AnimationNode::_iapi_get(const String &p_path, Variant &r_value) {
	if (p_path == "animation_set") {
		r_value = Variant(IObjRef(animation_set));
	} else if (p_path == "time_scale") {
		r_value = Variant((double)time_scale);
	}
}

// The names must match those in _iapi_set and _iapi_get. Queues and positions are not listed as
// properties.
void AnimationNode::_iapi_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::IOBJ, "animation_set", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::REAL, "time_scale", PI::USAGE_DEFAULT));
}

void AnimationNode::_iapi_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (p_path == "animation_set") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "AnimationSet");
	} else if (p_path == "time_scale") {
		// A hint for editing and nothing more: neither set_time_scale nor _iapi_set clamps to this
		// range.
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_RANGE, "0.01,16,0.01");
	}
}

// "play" takes name, delay and channel and appends through queue, so what is playing is not cut
// short. "play:walk" carries the name in the method itself and calls play for "walk" on channel 0.
void AnimationNode::_iapi_call(const String &p_method, const List<Variant> &p_params, Variant &) {
	if (p_method == "play") {
		ERR_FAIL_COND(p_params.size()<3);
		queue(p_params[0].get_string(), (float)p_params[1].get_real(), p_params[2].get_int());
		return;
	}
	if (p_method.find("play:") == 0) {
		play(p_method.substr(5, p_method.length()), 0);
		return;
	}
	if (p_method == "clear_link_cache") {
		// Queued items keep the links they hold; a record stays only for the
		// counts of the names they hold.
		std::vector<String> unqueued;
		for (const String *k = name_records.next(nullptr); k; k = name_records.next(k)) {
			NameRecord &record = name_records.get(*k);
			// The next queue call for this name builds a new channel link. The TrackLinks stay in
			// their table, because links held by queued items point to them.
			record.link.reset();
			bool held = false;
			for (int c = 0; c < MAX_CHANNELS; c++) {
				held = held || record.queued[c] != 0;
			}
			if (!held) {
				unqueued.push_back(*k);
			}
		}
		// Erased in a second pass, since the walk above finds each next key from the current one,
		// which must still be in the table.
		for (const String &name : unqueued) {
			name_records.erase(name);
		}
	}
}

// The parameters are listed in the order in which _iapi_call reads them.
void AnimationNode::_iapi_get_method_list(List<IAPI::MethodInfo> *p_list) {
	p_list->push_back(IAPI::MethodInfo("clear_link_cache"));
	IAPI::MethodInfo play_info("play");
	play_info.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::STRING, "name"));
	play_info.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::REAL, "in_time"));
	play_info.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::INT, "channel"));
	p_list->push_back(play_info);
}
