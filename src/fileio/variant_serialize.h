// The limits of the Variant byte form and the writers' refusal count, shared with the property block.
#ifndef VARIANT_SERIALIZE_H
#define VARIANT_SERIALIZE_H

#include <stdint.h>

// Variant::serialize and Variant::deserialize nest: a VARIANT_ARRAY holds
// Variants, an inline object holds a property block of Variants, and a
// reference by id loads an object whose block is read in turn.
class VariantSerialize {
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
	// before and after.
	static uint32_t get_write_refusals();
};

#endif
