// AnimationSet: naming, renaming and blend-time lookup, the stored form and the reflective methods.
#include "animation/animation_set.h"

#include <atomic>

namespace {

typedef IAPI::PropertyInfo PI;
typedef IAPI::MethodInfo MI;

} // namespace

namespace {

// (sets are made and changed on the main thread, but a stamp must never repeat)
std::atomic<uint64_t> last_names_stamp { 0 };

} // namespace

void AnimationSet::renew_names_stamp() {
	// Incrementing and reading the counter is one atomic step, so two sets renewing at the same
	// moment still get different stamps.
	names_stamp = ++last_names_stamp;
}

AnimationSet::AnimationSet() {
	renew_names_stamp();
}

AnimationSet::~AnimationSet() {
	clear();
}

IAPIRef AnimationSet::_iapi_default_instance_func(const String &, const Table<String, Variant> &) {
	return iref_from_new<IAPI>(memnew(AnimationSet));
}

// A "/" would break the stored paths, where set() and get() take the name as the second slice, and
// a ":" would break the blend keys, which are split there into source and target. An empty name
// passes, so callers test for it themselves.
bool AnimationSet::is_bad_name(const String &p_name) {
	return p_name.find(".") != -1 || p_name.find("/") != -1 || p_name.find(":") != -1;
}

void AnimationSet::add_animation(String p_name, IRef<Animation> p_animation) {
	ERR_FAIL_COND(p_name=="");
	if (is_bad_name(p_name)) {
		ERR_PRINT("Condition ' p_name!=\"\" && p_name.find(\".\")!=-1 || p_name.find(\"/\")!=-1 || p_name.find(\":\")!=-1 ' failed.");
		return;
	}
	ERR_FAIL_COND(p_animation.is_null());
	animation_set.set(p_name, p_animation);
	// Renewed before the signal, so a handler that compares stamps already sees the change.
	renew_names_stamp();
	property_changed_signal.call("");
}

void AnimationSet::remove_animation(String p_name) {
	ERR_FAIL_COND(!animation_set.has(p_name));
	animation_set.erase(p_name);
	renew_names_stamp();
}

void AnimationSet::delete_animation(String p_anim_name) {
	ERR_FAIL_COND(!animation_set.has(p_anim_name));
	animation_set.erase(p_anim_name);
	renew_names_stamp();
	property_changed_signal.call("");
}

IRef<Animation> AnimationSet::get_animation(String p_name) const {
	const IRef<Animation> *a = animation_set.getptr(p_name);
	return a ? *a : IRef<Animation>();
}

const IRef<Animation> *AnimationSet::find_animation(const String &p_name) const {
	return animation_set.getptr(p_name);
}

void AnimationSet::get_animation_list(List<String> *p_list) const {
	p_list->clear();
	for (const String *k = animation_set.next(nullptr); k; k = animation_set.next(k)) {
		p_list->push_back(*k);
	}
	p_list->sort();
}

void AnimationSet::rename_animation(String p_anim_old, String p_anim_new) {
	ERR_FAIL_COND(p_anim_old=="");
	ERR_FAIL_COND(p_anim_new=="");
	// Equal names must stop here: storing under the new name would change nothing and the erase
	// would then drop the animation.
	ERR_FAIL_COND(p_anim_old==p_anim_new);
	if (is_bad_name(p_anim_new)) {
		ERR_PRINT("Condition ' p_anim_new!=\"\" && p_anim_new.find(\".\")!=-1 || p_anim_new.find(\"/\")!=-1 || p_anim_new.find(\":\")!=-1 ' failed.");
		return;
	}
	ERR_FAIL_COND(!animation_set.has(p_anim_old));
	IRef<Animation> anim = animation_set[p_anim_old];
	animation_set.set(p_anim_new, anim);
	animation_set.erase(p_anim_old);
	renew_names_stamp();
	property_changed_signal.call("");
}

void AnimationSet::add_blend_time(String p_anim_from, String p_anim_to, float p_time) {
	// Written as a negation so that NaN is refused too, which a plain p_time < 0 would let
	// through.
	if (!(p_time >= 0)) {
		ERR_PRINT("Condition ' p_time<0 ' failed.");
		return;
	}
	// The wildcard needs no animation, but a real name must already be in the set, so animations
	// have to be added before the blend times that name them.
	ERR_FAIL_COND((p_anim_from != "*" && !animation_set.has(p_anim_from)) || (p_anim_to != "*" && !animation_set.has(p_anim_to)));
	blend_time.set(p_anim_from + ":" + p_anim_to, p_time);
}

float AnimationSet::get_blend_time(String p_anim_from, String p_anim_to) const {
	// (most sets hold no blend time: no key is built for them)
	if (blend_time.empty()) {
		return 0;
	}
	// Ordered from the most to the least specific. With "*:run" at 0.2 and "walk:*" at 0.5, going
	// from walk to run misses "walk:run" and returns 0.2, as the target's entry is tried before
	// the source's.
	const String keys[4] = { p_anim_from + ":" + p_anim_to, "*:" + p_anim_to, p_anim_from + ":*", "*:*" };
	for (const String &key : keys) {
		const float *t = blend_time.getptr(key);
		// Tests for presence, not for a non-zero time: an exact pair stored as 0 ends the search
		// and so overrides a longer wildcard time.
		if (t) {
			return *t;
		}
	}
	return 0;
}

// Removes just the entry stored under these two names; "*" here means the wildcard entry itself,
// and the pairs it would match stay.
void AnimationSet::clear_blend_time(String p_anim_from, String p_anim_to) {
	String key = p_anim_from + ":" + p_anim_to;
	ERR_FAIL_COND(!blend_time.has(key));
	blend_time.erase(key);
	property_changed_signal.call("");
}

void AnimationSet::clear() {
	animation_set.clear();
	renew_names_stamp();
	blend_time.clear();
}

// The stored form ---------------------------------------------------------------

void AnimationSet::set(String p_path, const Variant &p_value) {
	// "set/walk" stores the animation as walk; a null reference is refused by add_animation.
	if (p_path.find("set") == 0) {
		IRef<Animation> anim = p_value.get_IOBJ();
		add_animation(p_path.get_slice("/", 1), anim);
	} else if (p_path.find("blend") == 0) {
		// "blend/walk:run" gives the key "walk:run", which is split again into walk and run so
		// that add_blend_time can check both names.
		String key = p_path.get_slice("/", 1);
		ERR_FAIL_COND(p_value.get_type()!=Variant::REAL && p_value.get_type()!=Variant::INT);
		add_blend_time(key.get_slice(":", 0), key.get_slice(":", 1), (float)p_value.get_real());
	}
}

Variant AnimationSet::get(String p_path) const {
	if (p_path.find("set") == 0) {
		String anim = p_path.get_slice("/", 1);
		ERR_FAIL_COND_V(!animation_set.has(anim), Variant());
		return Variant(*animation_set.getptr(anim));
	}
	if (p_path.find("blend") == 0) {
		String str = p_path.get_slice("/", 1);
		ERR_FAIL_COND_V(!blend_time.has(str), Variant());
		return Variant(*blend_time.getptr(str));
	}
	return Variant();
}

// Appends without clearing the list. Animations come before blend times, which matters to whoever
// replays the list through set(), as add_blend_time refuses names the set does not hold yet.
void AnimationSet::get_property_list(List<PropertyInfo> *p_list) const {
	List<String> names;
	get_animation_list(&names);
	for (const List<String>::Iterator *it = names.begin(); it; it = it->next()) {
		p_list->push_back(PI(Variant::IOBJ, "set/" + it->get(), PI::USAGE_DEFAULT));
	}
	for (const String *k = blend_time.next(nullptr); k; k = blend_time.next(k)) {
		p_list->push_back(PI(Variant::REAL, "blend/" + *k, PI::USAGE_DEFAULT));
	}
}

IAPI::PropertyHint AnimationSet::get_property_hint(String p_path) const {
	if (p_path.find("set/") == 0) {
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Animation");
	}
	return PropertyHint();
}

// Unknown methods and calls with too few parameters do nothing and are not reported; the result is
// an empty Variant in every case.
Variant AnimationSet::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "add_animation" && p_params.size() >= 2) {
		IRef<Animation> anim = p_params[1].get_IOBJ();
		if (anim.is_null()) {
			// A call that brings no animation adds a new, empty one, where set() would refuse the
			// null reference.
			anim = iref_from_new<Animation>(memnew(Animation));
		}
		add_animation(p_params[0].get_string(), anim);
	} else if (p_method == "add_blend_time" && p_params.size() >= 3) {
		add_blend_time(p_params[0].get_string(), p_params[1].get_string(), (float)p_params[2].get_real());
	} else if (p_method == "rename_animation" && p_params.size() >= 2) {
		rename_animation(p_params[0].get_string(), p_params[1].get_string());
	} else if (p_method == "delete_animation" && p_params.size() >= 1) {
		delete_animation(p_params[0].get_string());
	}
	return Variant();
}

void AnimationSet::get_method_list(List<MethodInfo> *p_list) const {
	typedef PropertyHint PH;
	MI add("add_animation");
	add.parameters.push_back(MI::ParamInfo(Variant::STRING, "name"));
	add.parameters.push_back(MI::ParamInfo(Variant::IOBJ, "object", PH(PH::HINT_IOBJ_TYPE, "Animation")));
	p_list->push_back(add);
	MI blend("add_blend_time");
	blend.parameters.push_back(MI::ParamInfo(Variant::STRING, "anim_from"));
	blend.parameters.push_back(MI::ParamInfo(Variant::STRING, "anim_to"));
	// The range is only a hint: add_blend_time itself also takes times above 16.
	blend.parameters.push_back(MI::ParamInfo(Variant::REAL, "blend_time", PH(PH::HINT_RANGE, "0,16,0.01", Variant(0.0))));
	p_list->push_back(blend);
	MI rename("rename_animation");
	rename.parameters.push_back(MI::ParamInfo(Variant::STRING, "anim_old"));
	rename.parameters.push_back(MI::ParamInfo(Variant::STRING, "anim_new"));
	p_list->push_back(rename);
	MI del("delete_animation");
	del.parameters.push_back(MI::ParamInfo(Variant::STRING, "anim_name"));
	p_list->push_back(del);
}
