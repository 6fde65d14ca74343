// Skeleton: the abstract set of bone matrices that skins an animated figure's surfaces.
#ifndef SKELETON_H
#define SKELETON_H

#include "types/iapi/iapi.h"
#include "types/math/matrix4.h"

// Each bone matrix carries a stored vertex position to its posed position in
// the space of the mesh's surfaces. The animation sizes a skeleton with
// create and writes its bones every time it computes a pose.
class Skeleton : public IAPI {
	IOBJ_TYPE(Skeleton, IAPI);

public:
	// Copies the matrix into the bone; an index outside the bones is reported
	// and changes nothing.
	virtual void set_bone_matrix(int p_bone, const Matrix4 &p_matrix) = 0;
	// A copy of the bone's matrix; the identity, after a report, for an index
	// outside the bones.
	virtual Matrix4 get_bone_matrix(int p_bone) const = 0;
	virtual int get_bone_count() const = 0;
	// Replaces every bone by p_bone_count identities (1 to 4095); a count
	// outside that range is reported and keeps the bones as they were.
	virtual void create(int p_bone_count) = 0;

	Skeleton() {}
	~Skeleton() override;
};

#endif
