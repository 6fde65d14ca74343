// PlaneSeparator: contacts between a half-space and any volume of another type.
#ifndef PLANE_SEPARATOR_H
#define PLANE_SEPARATOR_H

#include "collision/volume_separator.h"

// Reports its contacts directly, one per support point on or behind the plane.
// Only a real PlaneVolume has a plane to read: a volume that merely answers
// PLANE is left to the general separators. Stateless.
class PlaneSeparator : public VolumeSeparator {
public:
	String get_name() const override;
	// One volume is a PlaneVolume answering PLANE and the other answers another type.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
};

#endif
