// PillPillSeparator: the one contact between two pills, from the closest points of their core segments.
#ifndef PILL_PILL_SEPARATOR_H
#define PILL_PILL_SEPARATOR_H

#include "collision/volume_separator.h"

// Reads both pills' measures directly, so only real PillVolume objects are
// taken; a volume that only answers PILL goes to a later separator. Stateless.
class PillPillSeparator : public VolumeSeparator {
public:
	String get_name() const override;
	// Both volumes are PillVolume objects answering PILL.
	bool handles(const Volume &p_A, const Volume &p_B) const override;
	// At most one contact: the two spheres of the pills' radii around the
	// closest points of the core segments. Placements or measures that are not
	// numbers give no contact after a report.
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const override;
};

#endif
