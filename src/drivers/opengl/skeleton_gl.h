// Skeleton_GL: the OpenGL renderer's skeleton, an array of bone matrices that the rasteriser reads when it skins a surface.
#ifndef SKELETON_GL_H
#define SKELETON_GL_H

#include "render/skeleton.h"

// Needs no GL context. Either it has no bones (bones null, bone_count 0) or
// bones holds exactly bone_count matrices, 1 to 4095. It is stored under its
// own class name (persist_as is not overridden); the OpenGL renderer registers
// the factory under "Skeleton" and under that stored name, so stored
// skeletons load back.
class Skeleton_GL : public Skeleton {
	IOBJ_TYPE(Skeleton_GL, Skeleton);

	Matrix4 *bones = nullptr; // from memnew_arr, which records the count
	int bone_count = 0;

	void release_bones();

public:
	enum {
		MAX_BONES = 0xFFF,
	};

	void set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix) override;
	Matrix4 get_bone_matrix(int p_bone_idx) const override;
	int get_bone_count() const override;
	// On success the old matrices are gone; when the array cannot be had the
	// skeleton is left without bones.
	void create(int p_bone_count) override;

	// All bone matrices at once, in bone order; null while there are none.
	const Matrix4 *get_bones_ptr() const { return bones; }

	// "bone[N]" writes bone N through set_bone_matrix; every other name,
	// "bone_count" included, is ignored.
	void set(String p_path, const Variant &p_value) override;
	// "bone[N]" gives the bone's matrix (NIL, after a report, for N outside
	// the bones); "bone_count" the count; other names NIL without a report.
	Variant get(String p_path) const override;
	// "bone_count" as the only creation parameter, then "bone[0]" and on, one
	// per bone.
	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override;

	// The factory of the stored skeleton types: needs an INT "bone_count" and
	// gives a skeleton of that many identity bones (none, after create's
	// report, for a count out of range); a null handle without it.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	Skeleton_GL() {}
	// A copy would share the bone array.
	Skeleton_GL(const Skeleton_GL &) = delete;
	Skeleton_GL &operator=(const Skeleton_GL &) = delete;
	~Skeleton_GL() override;
};

#endif
