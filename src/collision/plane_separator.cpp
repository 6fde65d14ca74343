// PlaneSeparator: the other volume's support towards the plane, each point on or behind it with its projection.
#include "collision/plane_separator.h"

#include "collision/plane_volume.h"
#include "collision/separator_checks.h"

using separator_checks::is_bad_count;

namespace {

const PlaneVolume *as_plane_volume(const Volume &p_volume) {
	return separator_checks::as_concrete<PlaneVolume>(p_volume, Volume::PLANE);
}

} // namespace

String PlaneSeparator::get_name() const {
	return "PlaneSeparator";
}

bool PlaneSeparator::handles(const Volume &p_A, const Volume &p_B) const {
	Volume::VolumeType type_A = p_A.get_volume_type();
	Volume::VolumeType type_B = p_B.get_volume_type();
	if (type_A == type_B) {
		return false;
	}
	return as_plane_volume(p_A) || as_plane_volume(p_B);
}

void PlaneSeparator::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	ERR_FAIL_COND(!(( p_A.get_volume_type()==Volume::PLANE || p_B.get_volume_type()==Volume::PLANE ) && p_A.get_volume_type()!=p_B.get_volume_type()));
	bool plane_is_A = p_A.get_volume_type() == Volume::PLANE;
	const PlaneVolume *plane_volume = as_plane_volume(plane_is_A ? p_A : p_B);
	ERR_FAIL_COND(!plane_volume);
	const Volume &other = plane_is_A ? p_B : p_A;
	const Matrix4 &other_transform = plane_is_A ? p_transform_B : p_transform_A;

	Plane plane = plane_volume->get_plane();
	(plane_is_A ? p_transform_A : p_transform_B).transform(plane);
	// A plane without a direction (a zero normal, or one that is not a number)
	// has no solid side; every point would count as behind it.
	ERR_FAIL_COND(!(plane.normal.squared_length() > 0));

	Vector3 supports[Volume::MAX_SUPPORTS];
	int count = 0;
	other.get_support(-plane.normal, other_transform, supports, count, Volume::MAX_SUPPORTS);
	ERR_FAIL_COND(is_bad_count(count, Volume::MAX_SUPPORTS));

	for (int i = 0; i < count; i++) {
		const Vector3 &p = supports[i];
		float dist = plane.normal.dot(p) - plane.d;
		// Skips points outside the solid, and any that is not a number.
		if (!(dist <= 0)) {
			continue;
		}
		VolumeContact contact;
		Vector3 q = p - plane.normal * dist;
		contact.point_A = plane_is_A ? q : p;
		contact.point_B = plane_is_A ? p : q;
		p_handler->add_contact(contact, true);
	}
}
