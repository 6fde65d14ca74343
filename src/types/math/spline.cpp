// Spline: the length cache and sampling by binary search over the point offsets.
#include "types/math/spline.h"

Spline::Spline() :
		cache_dirty(false), length(0) {}

int Spline::get_point_count() const {
	return points.size();
}

void Spline::set_point_count(int p_count) {
	points.resize(p_count);
	cache_dirty = true;
}

int Spline::add_point(const Vector3 &p_point) {
	points.push_back(p_point);
	cache_dirty = true;
	return points.size() - 1;
}

void Spline::set_point(int p_idx, const Vector3 &p_point) {
	ERR_FAIL_INDEX(p_idx, points.size());
	points.set(p_idx, p_point);
	cache_dirty = true;
}

Vector3 Spline::get_point(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, points.size(), Vector3());
	return points.get(p_idx);
}

void Spline::update_cache() const {
	int n = points.size();
	offset_cache.resize(n);
	length = 0;
	cache_dirty = false;
	if (n == 0) {
		return;
	}
	points.read_lock();
	offset_cache.write_lock();
	const Vector3 *p = points.read();
	float *offsets = offset_cache.write();
	if (!p || !offsets) {
		// The arrays have reported why; leave an empty length rather than write nowhere.
		offset_cache.write_unlock();
		points.read_unlock();
		return;
	}
	for (int i = 1; i < n; i++) {
		offsets[i] = p[i - 1].distance_to(p[i]);
		length += offsets[i];
	}
	offsets[0] = 0;
	for (int j = 1; j < n; j++) {
		// Coincident points give no length to spread; keep every offset at 0 rather than 0/0.
		offsets[j] = length > 0 ? offsets[j] / length + offsets[j - 1] : 0;
	}
	offset_cache.write_unlock();
	points.read_unlock();
}

real_t Spline::get_length() const {
	if (cache_dirty) {
		update_cache();
	}
	return length;
}

Vector3 Spline::interpolate(real_t p_t) const {
	if (cache_dirty) {
		update_cache();
	}
	// Written so that a NaN fails too; the report reads as the plain range check.
	if (!(p_t >= 0 && p_t <= 1)) {
		ERR_PRINT("Condition ' p_t < 0 || p_t > 1 ' failed. returned: Vector3()");
		return Vector3();
	}
	int n = points.size();
	if (p_t == 0) {
		return points.get(0);
	}
	if (p_t == 1) {
		return points.get(n - 1);
	}
	if (n == 0) {
		return Vector3();
	}
	if (n == 1 || length == 0) {
		return points.get(0);
	}

	offset_cache.read_lock();
	const float *offsets = offset_cache.read();
	if (!offsets) {
		offset_cache.read_unlock();
		return Vector3();
	}
	int lo = 0;
	int hi = n - 1;
	int mid = 0;
	while (lo <= hi) {
		mid = (lo + hi) / 2;
		if (p_t == offsets[mid]) {
			break;
		}
		if (p_t >= offsets[mid]) {
			lo = mid + 1;
		} else {
			hi = mid - 1;
		}
	}
	int i = p_t < offsets[mid] ? mid - 1 : mid;
	// The last offset can round just below 1; the segment must still have an end point.
	if (i > n - 2) {
		i = n - 2;
	}
	if (i < 0) {
		i = 0;
	}
	real_t span = offsets[i + 1] - offsets[i];
	// A zero-length segment (repeated point) is met only at its own offset.
	real_t s = span > 0 ? (p_t - offsets[i]) / span : 0;
	offset_cache.read_unlock();

	points.read_lock();
	const Vector3 *p = points.read();
	Vector3 result;
	if (p) {
		result = p[i] + (p[i + 1] - p[i]) * s;
	}
	points.read_unlock();
	return result;
}
