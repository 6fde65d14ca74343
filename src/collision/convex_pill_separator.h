// PillConvexSeparator: contacts between a pill and a convex polyhedron, in either order, by a separating-axis test.
#ifndef CONVEX_PILL_SEPARATOR_H
#define CONVEX_PILL_SEPARATOR_H

#include "collision/volume_separator.h"

// The pill is its core segment grown by its radius. The axes are the hull's
// face normals, for each hull edge the axis at right angles to it in the plane
// of the edge and the pill's axis, and for each cap centre the perpendiculars
// to the edges' lines and the directions from the vertices; then the hull's
// edges crossed with the pill's axis and the perpendiculars from the lines
// through the vertices along that axis, which make the test exact. Both volumes are
// read directly (the hull face by face, the pill's axis from its height), so
// only real ConvexPolygonVolume and PillVolume objects are taken. Stateless.
class PillConvexSeparator : public VolumeSeparator {
	struct Test;

public:
	String get_name() const override;
	// One volume is a PillVolume answering PILL and the other a ConvexPolygonVolume answering CONVEX_POLYGON.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	// Ranges that are not numbers (a placement or measure that is not one) give no contact after a report.
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
};

#endif
