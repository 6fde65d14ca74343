// Volume: the collision shape interface (queries take the placing transform), and the contact record and receiver that separators report to.
#ifndef VOLUME_H
#define VOLUME_H

#include "types/iapi/iapi.h"
#include "types/math/face3.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"
#include "types/signals/method.h"

// A volume is described in its own local space and never stores where it is:
// every query receives the rigid transform that places it, and answers in world
// space. So one volume can be shared by any number of bodies through IRef<Volume>.
class Volume : public IAPI {
	IOBJ_TYPE(Volume, IAPI);

public:
	enum {
		// The largest support set any caller asks for; callers size their arrays with it.
		MAX_SUPPORTS = 32,
		// Reserved for a circular support set; no volume answers it.
		SUPPORT_TYPE_CIRCLE = -1,
	};

	// Values 0 to 6 are seen by scripts as numbers and must not move.
	enum VolumeType : unsigned int {
		SPHERE = 0,
		CONVEX_POLYGON = 1,
		PLANE = 2,
		TRIANGLE = 3,
		PILL = 4,
		ELLIPSOID = 5,
		TRIANGLE_MESH = 6,
	};

	// True only for volumes whose faces enclose no convex solid (the triangle mesh).
	virtual bool is_concave() const;
	virtual VolumeType get_volume_type() const = 0;
	// The smallest and largest axis . p over the placed volume; the axis is a unit world direction.
	virtual void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, float &r_min, float &r_max) const = 0;
	// Writes the placed volume's points farthest along the unit world direction:
	// 1 for a point, 2 for an edge, 3 or more for a face in its outward clockwise
	// order, 0 when the volume has none. Never more than p_max points.
	virtual void get_support(const Vector3 &p_direction, const Matrix4 &p_transform, Vector3 *p_supports, int &r_count, int p_max) const = 0;
	// On a hit, the first point where the world segment meets the placed volume and the unit surface normal there.
	virtual bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const = 0;
	// The principal moments of inertia about the local axes for the given mass.
	virtual Vector3 get_local_inertia(float p_mass) const = 0;
	// A world box that encloses the placed volume.
	virtual Rect3 compute_AABB(const Matrix4 &p_transform) const = 0;
	virtual Vector3 get_center(const Matrix4 &p_transform) const = 0;
	// Calls back once per face (world face and its unit normal) that may touch the
	// world box. Only concave volumes have faces to give; the default gives none.
	virtual void intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, const Method2<const Face3 &, const Vector3 &> &p_callback) const;

	Volume() {}
	~Volume() override;
};

// One contact point between the first volume given to a separator (A) and the
// second (B). point_A - point_B is the way B must move to end the contact, and
// its length the depth there; the points coincide when the volumes just touch.
struct VolumeContact {
	Vector3 point_A;
	Vector3 point_B;
};

// Receives contacts from separators and the contact solver. Every producer
// passes true; a receiver ignores a contact whose flag is false.
class VolumeContactHandler {
public:
	virtual void add_contact(const VolumeContact &p_contact, bool p_flag) = 0;
	virtual ~VolumeContactHandler() {}
};

#endif
