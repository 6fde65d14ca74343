// SphereSeparator: contacts between two spheres, along the line of their centres.
#ifndef SPHERE_SEPARATOR_H
#define SPHERE_SEPARATOR_H

#include "collision/volume_separator.h"

// Works through the Volume operations alone, so any volume that answers SPHERE
// (a script one too) is read only through its own queries. Stateless.
class SphereSeparator : public VolumeSeparator {
public:
	String get_name() const override;
	// Both volumes answer SPHERE.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	// One contact when the centres are at most the sum of the radii apart: each
	// sphere's surface point towards the other.
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
};

#endif
