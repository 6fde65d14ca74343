// ConvexSeparator: contacts between two convex polyhedra by a separating-axis test over face normals and edge pairs.
#ifndef CONVEX_SEPARATOR_H
#define CONVEX_SEPARATOR_H

#include "collision/volume_separator.h"

class ConvexPolygonVolume;

// Handles a pair only when both volumes really are ConvexPolygonVolume objects:
// a script volume that merely answers CONVEX_POLYGON has no faces to read and
// is left to the general separators after this one. Keeps nothing between calls.
class ConvexSeparator : public VolumeSeparator {
public:
	String get_name() const override { return "ConvexSeparator"; }
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	// Two boxes under rigid placements are decided by their closed-form ranges
	// (BoxPairScreen) with the contacts separate_in_full gives them.
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
	// Every face and edge-pair axis projected in full, whatever the hulls:
	// what separate answers for a pair that is not two such boxes.
	void separate_in_full(const ConvexPolygonVolume &p_A, const Matrix4 &p_transform_A, const ConvexPolygonVolume &p_B, const Matrix4 &p_transform_B,
			VolumeContactHandler *p_handler) const;
};

#endif
