// Fuzz target: stored animations, animation sets, skeleton nodes and animation players (creation parameters and property block, memory form), loaded and then sampled, played, stepped and processed.
#include <limits.h>

#include "animation/animation_set.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "main/register_types.h"
#include "os/memory.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/skeleton_node.h"

namespace {

// The values are stored as the first byte of each seed, so reordering them changes what saved
// inputs mean. KIND_COUNT must stay last, since it is the modulus that maps an arbitrary byte to a
// kind: 6 % 4 gives KIND_SKELETON.
enum Kind {
	KIND_ANIMATION,
	KIND_SET,
	KIND_SKELETON,
	KIND_PLAYER,
	KIND_COUNT,
};

// A selector byte, then what a database stores for the object.
fuzz::Bytes stored_form(Kind p_kind, IAPIRef p_object) {
	SerializerArray out;
	// Creation parameters go before the property block because LLVMFuzzerTestOneInput reads them
	// in that order from a single stream.
	p_object->serialize_creation_params(&out);
	p_object->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
	fuzz::Bytes bytes = fuzz::bytes_of(out.get_array());
	bytes.insert(bytes.begin(), (uint8_t)p_kind);
	return bytes;
}

// Covers location, rotation, scale and value keys. The track names match the nodes "hips" and
// "prop" that play_through_player builds, so the names have something to resolve to.
IRef<Animation> sample_animation() {
	IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
	a->set_length(2);
	int t = a->add_track("hips");
	a->add_location_key(t, 0, Vector3(0, 0, 0));
	a->add_location_key(t, 1, Vector3(1, 2, 3));
	a->add_rotation_key(t, 0.5f, Quat(0, 0, 0.7071f, 0.7071f));
	a->add_scale_key(t, 0, Vector3(1, 1, 1));
	int v = a->add_track("prop");
	a->add_value_key(v, 0.25f, "visible", true);
	a->add_value_key(v, 1.5f, "frame", 3);
	return a;
}

// Declared early because the IRef overload of exercise calls it before its body appears. The
// default argument belongs here and may not be repeated at the definition.
void play_through_player(const IRef<Animation> &p_anim, AnimationNode *p_player = nullptr);

// Every reading a player makes of an animation.
void exercise(Animation *p_anim) {
	// For a length of 2, as in the sample, the first five times fall inside the animation and the
	// last three far or slightly past its end.
	const float times[] = { 0, 0.1f, 0.5f, 1, 1.7f, 3, 300, 1e30f };
	for (int t = 0; t < p_anim->get_track_count(); t++) {
		for (float time : times) {
			Animation::TrackState state;
			p_anim->get_track_state(t, time, state);
			Animation::ValueTrackState values;
			if (p_anim->get_value_track_state(t, time, 0.4f, values) == OK && values.has_frames) {
				int count = p_anim->get_value_frames_count(t);
				for (int f = values.start_frame; f < values.end_frame; f++) {
					// A range can start below zero, and adding the frame count turns that into an
					// index from the end: with 5 frames, -1 reads frame 4.
					p_anim->get_value_frame(t, f < 0 ? f + count : f);
				}
			}
		}
		// Keys are added only after the track has been sampled as stored. The property list below,
		// and any playback that follows, then work on the edited animation.
		p_anim->add_value_key(t, 0.5f, "x", 1);
		p_anim->add_location_key(t, 0.75f, Vector3());
	}
	List<IAPI::PropertyInfo> list;
	p_anim->get_property_list(&list);
	for (int i = 0; i < list.size(); i++) {
		p_anim->get(list[i].path);
	}
}

void exercise(const IRef<Animation> &p_anim) {
	// Runs first, so the player receives the animation with the extra keys already in it.
	exercise(p_anim.ptr());
	play_through_player(p_anim);
}

// The stored track names resolved against a small tree (a node, a property and
// bones), and the animation played, queued and cross-faded on two channels.
void play_through_player(const IRef<Animation> &p_anim, AnimationNode *p_player) {
	IRef<Node> parent = iref_from_new<Node>(memnew(Node));
	IRef<Node> hips = iref_from_new<Node>(memnew(Node));
	hips->set_name("hips");
	parent->add_child(hips);
	IRef<SkeletonNode> skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	skel->set_name("prop");
	skel->set_bone_count(2);
	// The bones carry the same names as the value keys in sample_animation, so "visible" and
	// "frame" can each name a bone as well as a property.
	skel->add_bone(0, "visible", Matrix4());
	skel->add_bone(1, "frame", Matrix4(), 0);
	parent->add_child(skel);
	// A player passed in stays referenced by the fuzz entry's own variable for the whole call;
	// without one, a fresh player is made.
	IRef<AnimationNode> player = p_player ? IRef<AnimationNode>(p_player) : iref_from_new<AnimationNode>(memnew(AnimationNode));
	parent->add_child(player);
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	set->add_animation("a", p_anim);
	// The same animation under two names lets a blend from "a" to "b" run with only one input
	// animation.
	set->add_animation("b", p_anim);
	set->add_blend_time("a", "b", 0.3f);
	player->set_animation_set(set);
	player->play("a");
	player->play("b", 1);
	player->queue("a", -1, 1);
	// Fractions, a zero step and a step far beyond the length, each followed by a new play request
	// so that playback is interrupted in different states.
	const float steps[] = { 0.1f, 0.25f, 1, 0, 7, 1e30f };
	for (float step : steps) {
		player->process(step);
		player->play("b");
	}
	player->set_current_animation_time(-0.5f);
	player->process(0.2f);
	player->redo_animation_link("a");
	player->force_animation("b", 1);
	// The player may outlive this function when the caller supplied it, so it is taken out of the
	// local tree before that tree is released.
	parent->remove_child(player);
}

// Supplies a simple one-key animation, so what varies between inputs is the state the player
// itself was loaded with.
void exercise(AnimationNode *p_player) {
	IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
	a->set_length(1);
	a->add_location_key(a->add_track("hips"), 0, Vector3(1, 0, 0));
	play_through_player(a, p_player);
}

void exercise(AnimationSet *p_set) {
	List<String> names;
	p_set->get_animation_list(&names);
	for (int i = 0; i < names.size(); i++) {
		IRef<Animation> a = p_set->get_animation(names[i]);
		// A listed name may have no animation behind it. Those found go to the pointer overload,
		// which samples and edits them but does not play them.
		if (!a.is_null()) {
			exercise(a.ptr());
		}
		p_set->get_blend_time(names[i], "*");
	}
	List<IAPI::PropertyInfo> list;
	p_set->get_property_list(&list);
	for (int i = 0; i < list.size(); i++) {
		p_set->get(list[i].path);
	}
}

void exercise(SkeletonNode *p_skel) {
	p_skel->process(true);
	// The bone count comes from the loaded data. Each final transform is read straight after its
	// pose changes, before the closing process call.
	for (int b = 0; b < p_skel->get_bone_count(); b++) {
		p_skel->set_bone_pose(b, Matrix4());
		p_skel->get_bone_final(b);
	}
	p_skel->process(false);
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	register_engine_types();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	IRef<Animation> walk = sample_animation();
	p_writer.seed("animation", stored_form(KIND_ANIMATION, walk));
	// Covers a property block without tracks.
	p_writer.seed("empty_animation", stored_form(KIND_ANIMATION, iref_from_new<IAPI>(memnew(Animation))));
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	set->add_animation("walk", walk);
	set->add_animation("idle", iref_from_new<Animation>(memnew(Animation)));
	set->add_blend_time("walk", "idle", 0.3f);
	set->add_blend_time("*", "*", 1);
	p_writer.seed("set", stored_form(KIND_SET, set));
	IRef<SkeletonNode> skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	skel->set_bone_count(3);
	Matrix4 up;
	up.set_translation(Vector3(0, 1, 0));
	skel->add_bone(0, "root", Matrix4());
	skel->add_bone(1, "spine", up, 0);
	skel->add_bone(2, "head", up, 1);
	p_writer.seed("skeleton", stored_form(KIND_SKELETON, skel));
	IRef<AnimationNode> player = iref_from_new<AnimationNode>(memnew(AnimationNode));
	player->set_time_scale(1.5f);
	p_writer.seed("player", stored_form(KIND_PLAYER, player));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 1) {
		return 0;
	}
	Kind kind = (Kind)(p_data[0] % KIND_COUNT);
	// The buffer takes an int length, so larger inputs are clamped. The size check above keeps
	// p_size - 1 from wrapping.
	int len = p_size - 1 > (size_t)INT_MAX ? INT_MAX : (int)(p_size - 1);
	DeserializerBuffer in(p_data + 1, len);
	Table<String, Variant> params;
	// Leaves the stream at the start of the property block, which deserialize continues from
	// below.
	if (IAPI::deserialize_creation_params(&in, params) != OK) {
		return 0;
	}
	IAPIRef made;
	switch (kind) {
		case KIND_ANIMATION:
			made = Animation::_iapi_default_instance_func("Animation", params);
			break;
		case KIND_SET:
			made = AnimationSet::_iapi_default_instance_func("AnimationSet", params);
			break;
		case KIND_PLAYER:
			made = AnimationNode::_iapi_default_instance_func("AnimationNode", params);
			break;
		// Only KIND_SKELETON gets here, as the modulus rules out KIND_COUNT.
		default:
			made = SkeletonNode::_iapi_default_instance_func("SkeletonNode", params);
			break;
	}
	if (made.is_null()) {
		return 0;
	}
	// The outcome is not examined: an object whose property block broke off halfway must still
	// withstand being used.
	made->deserialize(&in);
	// The real type of the object picks the overload. Only an animation passes as a reference,
	// which adds playback to the sampling; the others pass as raw pointers that "made" keeps
	// alive.
	if (dynamic_cast<Animation *>(made.ptr())) {
		exercise(IRef<Animation>(made));
	} else if (AnimationNode *p = dynamic_cast<AnimationNode *>(made.ptr())) {
		exercise(p);
	} else if (AnimationSet *s = dynamic_cast<AnimationSet *>(made.ptr())) {
		exercise(s);
	} else if (SkeletonNode *k = dynamic_cast<SkeletonNode *>(made.ptr())) {
		exercise(k);
	}
	return 0;
}
