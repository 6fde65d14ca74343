// RealArrayWriter: a real array sized once and filled through a locked pointer, then handed over as a Variant.
#ifndef REAL_ARRAY_WRITER_H
#define REAL_ARRAY_WRITER_H

#include "types/dvector.h"
#include "types/variant.h"

// For building vertex arrays without a lock per element. write is null when
// the array could not be made (the array has reported); the lock is released
// by variant(), unlock() or the destructor, whichever comes first.
struct RealArrayWriter {
	DVector<double> values;
	double *write = nullptr;

	explicit RealArrayWriter(int p_size) {
		if (p_size > 0 && values.resize(p_size) == OK) {
			values.write_lock();
			write = values.write();
			if (!write) {
				values.write_unlock();
			}
		}
	}
	~RealArrayWriter() { unlock(); }
	RealArrayWriter(const RealArrayWriter &) = delete;
	RealArrayWriter &operator=(const RealArrayWriter &) = delete;

	void unlock() {
		if (write) {
			values.write_unlock();
			write = nullptr;
		}
	}
	// The values as a REAL_ARRAY (sharing them); unlocks first.
	Variant variant() {
		unlock();
		Variant v;
		v.set_real_array(values);
		return v;
	}
};

#endif
