// GeometryTools: triangle-soup processing: splitting into closed objects and wrapping into a voxel hull.
#ifndef GEOMETRY_TOOLS_H
#define GEOMETRY_TOOLS_H

#include <stdint.h>

#include "types/dvector.h"
#include "types/math/face3.h"

class GeometryTools {
public:
	// The working record of one input triangle while objects are separated.
	struct _FaceClassify {
		struct _Link {
			int face = -1; // the neighbour across this edge, -1 for none
			int edge = -1; // the shared edge within the neighbour, -1 for none
		};

		bool valid = false; // all three edges linked
		int group = -1;
		_Link links[3]; // edge k runs from vertex[k] to vertex[(k + 1) mod 3]
		Face3 triangle;
	};

	// The closed connected pieces of a triangle soup, in the order of their
	// lowest-indexed triangle, each keeping the input order. Triangles are linked
	// through edges that coincide with opposite directions (within 0.00001);
	// triangles with an unlinked edge are left out. An edge shared by three or
	// more triangles is reported and gives no objects at all. Quadratic in the
	// number of triangles.
	static DVector<DVector<Face3> > separate_objects(DVector<Face3> p_array);

	// A closed, blocky hull of the triangles: the cells of a grid of at most 50
	// per axis over their grown bounding box that the triangles touch, or that
	// space reached from the grid's boundary cannot enter, wrapped on every side
	// that faces such space. The hull faces run clockwise seen from outside.
	// Prints the box and the voxel size; empty when the grid cannot be had.
	static DVector<Face3> wrap_geometry(DVector<Face3> p_array);

	// Internal steps, public so that they can be checked on their own.

	// Floods one group through the links, from a triangle along its links in
	// order 0, 1, 2 up to its first unlinked edge (reported). Keeps its own
	// stack of p_len frames, however long the chain. False when the triangle
	// already had a group.
	struct _GroupFrame {
		int face;
		int link;
	};
	static bool _group_face(_FaceClassify *p_faces, int len, int p_index, int p_group, _GroupFrame *p_stack);

	// Cell bytes: bits 0-1 state (0 empty, 1 solid, 2 outside), bits 2-4 the
	// flood's step, bits 5-7 the flood's way back.
	enum {
		CELL_EMPTY = 0,
		CELL_SOLID = 1,
		CELL_OUTSIDE = 2,
		CELL_STATE_MASK = 3,
	};

	// Marks solid the cells of the region at (x, y, z) of len cells per axis
	// whose box the face touches; the face is in grid space scaled by voxel size.
	static void _plot_face(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, const Vector3 &p_voxelsize, const Face3 &p_face);
	// Floods the outside state from one cell through 6-connected empty cells,
	// keeping the whole state in the cell bytes: no stack or queue.
	static void _mark_outside(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z);
	// Adds the hull triangles of one cell, in grid units, to r_count, and writes
	// them at p_faces + r_count when p_faces is not null.
	static void _build_faces(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, Face3 *p_faces, int &r_count);
};

#endif
