// ConvexPolygonVolume's tolerances, shared by its builders and its queries.
#ifndef CONVEX_POLYGON_VOLUME_TOLERANCES_H
#define CONVEX_POLYGON_VOLUME_TOLERANCES_H

#include "types/typedefs.h"

// Tolerances of the builders (the segment query takes the plane one too);
// each comparison says whether it runs in single or double precision,
// because both occur and the results depend on it.
static const float PLANE_TOLERANCE = 0.00001f;
static const double MERGE_DISTANCE = 0.0001;
static const double PARALLEL_LIMIT = 0.999;
static const float SNAP_STEP = 0.0001f;
static const float DEGENERATE_NORMAL = 0.8f;

#endif
