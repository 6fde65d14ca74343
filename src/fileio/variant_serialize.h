// The limits of the Variant byte form and the writers' refusal count, shared with the property block.
#ifndef VARIANT_SERIALIZE_H
#define VARIANT_SERIALIZE_H

#include <stdint.h>

#include "types/reentry_guard.h"

// Variant::serialize and Variant::deserialize nest: a VARIANT_ARRAY holds
// Variants, an inline object holds a property block of Variants, and a
// reference by id loads an object whose block is read in turn.
class VariantSerialize {
	static uint32_t &write_refusals() {
		static thread_local uint32_t refusals = 0;
		return refusals;
	}

public:
	enum {
		// Values nested deeper than this (arrays, inline objects and the loads
		// they start, counted together) are refused: stored data is read with
		// the program's own stack.
		MAX_NESTING = 128,
		// Elements an array is given room for before any has been read; it then
		// grows as they arrive, so a count that claims more than the data holds
		// costs no more memory than the elements actually read.
		FIRST_ROOM = 64,
	};

	// How many values the writers on this thread have refused so far (nested
	// too deep, or a value that holds itself), each written as an empty value.
	// A writer that must know whether its output is whole compares the count
	// before and after. Counted in this header, not in the writers' library: the
	// property block of the basic types reads it, and they link below it.
	static uint32_t get_write_refusals() { return write_refusals(); }
	// Counts one more refused value on this thread.
	static void count_write_refusal() { write_refusals()++; }

	// Enters an object as being written on this thread for the life of the
	// scope. A reference to it met meanwhile is written as a null reference
	// (and counted as refused) instead of the object again: an object that
	// holds itself would otherwise be written until the nesting limit, each
	// level perhaps more than once.
	class ObjectScope : public ReentryGuard<const void *> {
		// One stack per thread, shared by every writer of objects.
		static ReentryStack<const void *> &written() {
			static thread_local ReentryStack<const void *> objects;
			return objects;
		}

	public:
		explicit ObjectScope(const void *p_obj) :
				ReentryGuard<const void *>(written(), p_obj) {}
		static bool is_entered(const void *p_obj) { return written().has(p_obj); }
	};
};

#endif
