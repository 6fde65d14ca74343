// Skeleton_GL: sizing the bone array, the bone accessors, the bone properties and the factory.
#include "drivers/opengl/skeleton_gl.h"

#include "os/memory.h"

namespace {

const char *const BONE_PREFIX = "bone[";
const int BONE_PREFIX_LENGTH = 5;

bool is_bone_name(const String &p_path) {
	return p_path.substr(0, BONE_PREFIX_LENGTH) == BONE_PREFIX;
}

// The index in "bone[N]": the digits after the prefix, other characters skipped.
int bone_index(const String &p_path) {
	return p_path.substr(BONE_PREFIX_LENGTH, p_path.length() - BONE_PREFIX_LENGTH).to_int();
}

} // namespace

void Skeleton_GL::release_bones() {
	if (bones) {
		memdelete_arr(bones);
		bones = nullptr;
	}
	bone_count = 0;
}

void Skeleton_GL::create(int p_bone_count) {
	ERR_FAIL_COND(p_bone_count<=0 || p_bone_count >0xFFF);
	release_bones();
	// Every element is constructed as the identity; on failure the pool has
	// reported and the skeleton stays without bones.
	bones = memnew_arr(Matrix4, (uint32_t)p_bone_count);
	if (bones) {
		bone_count = p_bone_count;
	}
}

void Skeleton_GL::set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix) {
	ERR_FAIL_INDEX(p_bone_idx, bone_count);
	bones[p_bone_idx] = p_matrix;
}

Matrix4 Skeleton_GL::get_bone_matrix(int p_bone_idx) const {
	ERR_FAIL_INDEX_V(p_bone_idx, bone_count, Matrix4());
	return bones[p_bone_idx];
}

int Skeleton_GL::get_bone_count() const {
	return bone_count;
}

void Skeleton_GL::set(String p_path, const Variant &p_value) {
	if (!is_bone_name(p_path)) {
		return;
	}
	// The bone count is a creation parameter: a stored bone past it, or one
	// the name does not number as "bone[N]" does, does not fit.
	int length = p_path.length();
	bool closed = length > BONE_PREFIX_LENGTH && p_path[length - 1] == ']';
	check_stored_index(closed ? p_path.substr(BONE_PREFIX_LENGTH, length - BONE_PREFIX_LENGTH - 1) : String(), bone_count);
	// Through the virtual operation, so that a script subclass sees the write.
	set_bone_matrix(bone_index(p_path), p_value.get_matrix4());
}

Variant Skeleton_GL::get(String p_path) const {
	if (is_bone_name(p_path)) {
		int idx = bone_index(p_path);
		ERR_FAIL_INDEX_V(idx, bone_count, Variant());
		return bones[idx];
	}
	if (p_path == "bone_count") {
		return bone_count;
	}
	return Variant();
}

void Skeleton_GL::get_property_list(List<IAPI::PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "bone_count", PropertyInfo::USAGE_CREATION_PARAM));
	for (int i = 0; i < bone_count; i++) {
		p_list->push_back(PropertyInfo(Variant::MATRIX4, String(BONE_PREFIX) + String::num(i, -1) + "]"));
	}
}

IAPIRef Skeleton_GL::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	ERR_FAIL_COND_V(!p_params.has("bone_count"), IRef<IAPI>());
	const Variant &count = p_params.get("bone_count");
	if (count.get_type() != Variant::INT) {
		// The report has always read so, though the test is simply "not an INT".
		ERR_PRINT("Condition ' !p_params[\"bone_count\"].get_type()!=Variant::INT ' failed. returned: IRef<IAPI>()");
		return IRef<IAPI>();
	}
	Skeleton_GL *skeleton = memnew(Skeleton_GL);
	if (skeleton) {
		skeleton->create(count.get_int());
	}
	return iref_from_new<IAPI>(skeleton);
}

Skeleton_GL::~Skeleton_GL() {
	release_bones();
}
