// PointBox: the world box around a few placed points, as the volumes build it from their corners.
#ifndef POINT_BOX_H
#define POINT_BOX_H

#include <algorithm>

#include "types/math/rect3.h"

// Its size is exactly the largest minus the smallest coordinate (Rect3's own
// merge goes through pos + size, which rounds).
class PointBox {
	Vector3 low;
	Vector3 high;
	bool empty = true;

public:
	void add(const Vector3 &p_point) {
		if (empty) {
			low = high = p_point;
			empty = false;
			return;
		}
		low = Vector3(std::min(low.x, p_point.x), std::min(low.y, p_point.y), std::min(low.z, p_point.z));
		high = Vector3(std::max(high.x, p_point.x), std::max(high.y, p_point.y), std::max(high.z, p_point.z));
	}
	// The empty box at the origin when no point was added.
	Rect3 get() const { return Rect3(low, high - low); }
};

#endif
