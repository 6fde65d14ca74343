// Mesh: the abstract ordered list of surfaces drawn together, with the box and the triangles of all of them.
#ifndef MESH_H
#define MESH_H

#include "render/surface.h"
#include "types/dvector.h"
#include "types/iapi/iapi.h"
#include "types/math/face3.h"
#include "types/math/rect3.h"

// One surface per material or primitive type of a model. A slot may be empty
// (a null handle); the box and the faces pass over empty slots, as drawing
// does. Stored under the type name "Mesh". Main thread only.
class Mesh : public IAPI {
	IOBJ_TYPE(Mesh, IAPI);

public:
	// New slots are empty; slots beyond p_count are released.
	virtual void set_surface_count(int p_count) = 0;
	virtual int get_surface_count() const = 0;
	// Appends one slot; a surface the driver cannot draw leaves it empty.
	virtual void add_surface(IRef<Surface> p_surface) = 0;
	// Replaces slot p_index; a null handle empties it.
	virtual void set_surface(int p_index, IRef<Surface> p_surface) = 0;
	// Null for an empty slot, and after a report for an index outside the slots.
	virtual IRef<Surface> get_surface(int p_index) const = 0;
	// The smallest box holding the boxes of every surface; the zero box when
	// no slot holds one.
	virtual Rect3 get_AABB() const;

	// Every triangle of the PRIMITIVE_TRIANGLES surfaces, in slot order and
	// within a surface in array order; corners that complete no triangle are
	// dropped.
	DVector<Face3> get_faces() const;

	Mesh() {}
	~Mesh() override;
};

#endif
