// GJK_Separator: the general separator of any two volumes that are not concave, through the portal-refinement overlap test and one projection axis.
#ifndef GJK_SEPARATOR_H
#define GJK_SEPARATOR_H

#include "collision/volume_separator.h"

// Needs nothing of a volume but its centre, its support points and its
// projection on an axis, so it takes every convex pair no specialised
// separator claims. Keeps nothing in members: calls may nest.
class GJK_Separator : public VolumeSeparator {
public:
	String get_name() const override;
	// Neither volume is concave.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	// When the volumes overlap, the contacts of their support features along the
	// one axis the overlap test ends with (or its reverse, whichever way out is
	// shorter). A null handler runs the test and reports nothing.
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
};

#endif
