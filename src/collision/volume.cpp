// Volume: the defaults that most volumes keep (convex, no faces to give by box).
#include "collision/volume.h"

bool Volume::is_concave() const {
	return false;
}

void Volume::intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, const Method2<const Face3 &, const Vector3 &> &p_callback) const {
	(void)p_transform;
	(void)p_box;
	(void)p_callback;
}

Volume::~Volume() {}
