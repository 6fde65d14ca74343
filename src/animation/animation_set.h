// AnimationSet: animations gathered under names, with the blend times players cross-fade by.
#ifndef ANIMATION_SET_H
#define ANIMATION_SET_H

#include "animation/animation.h"

// Names are never empty and hold none of ".", "/" and ":". A blend time is kept
// for a pair "from:to", either of which may be the wildcard "*"; removing or
// renaming an animation leaves the blend times that name it.
class AnimationSet : public IAPI {
	IOBJ_TYPE(AnimationSet, IAPI);

	Table<String, IRef<Animation> > animation_set;
	Table<String, float> blend_time;
	uint64_t names_stamp;

	static bool is_bad_name(const String &p_name);
	// A stamp no set has had: taken by a new set and by every change of which
	// animation a name gives.
	void renew_names_stamp();

public:
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) const override;

	// Replaces an animation of the same name; announces the change.
	void add_animation(String p_name, IRef<Animation> p_animation);
	void remove_animation(String p_name);
	// As remove_animation, and announces the change.
	void delete_animation(String p_anim_name);
	// Null, without a report, when the set has no such name.
	IRef<Animation> get_animation(String p_name) const;
	// The set's own handle of the name's animation, or null: it stays where it
	// is, naming the same animation, while get_names_stamp() is unchanged.
	const IRef<Animation> *find_animation(const String &p_name) const;
	// Changes whenever a name comes to give another animation or none; no two
	// sets, nor two states of one set's names, share a stamp.
	uint64_t get_names_stamp() const { return names_stamp; }
	// Empties the list and fills it with the names, sorted.
	void get_animation_list(List<String> *p_list) const;
	void rename_animation(String p_anim_old, String p_anim_new);
	void add_blend_time(String p_anim_from, String p_anim_to, float p_time);
	// The exact pair, then any source to the target, this source to any
	// target, and any to any; 0 when none is stored.
	float get_blend_time(String p_anim_from, String p_anim_to) const;
	void clear_blend_time(String p_anim_from, String p_anim_to);
	void clear();

	AnimationSet();
	~AnimationSet() override;
};

#endif
