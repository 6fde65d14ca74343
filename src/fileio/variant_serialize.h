// The limits of the Variant byte form and the writers' refusal count, shared with the property block.
#ifndef VARIANT_SERIALIZE_H
#define VARIANT_SERIALIZE_H

#include <stdint.h>

#include "types/reentry_guard.h"
#include "types/save_load_state.h"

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
		// The same levels of every save and load of the thread together, each
		// made by script code that the one around it called: a bound of the
		// native stack that stored data read by script code read by stored
		// data... would take, far above what one operation may nest.
		MAX_TOTAL_NESTING = 1024,
		// Elements an array is given room for before any has been read; it then
		// grows as they arrive, so a count that claims more than the data holds
		// costs no more memory than the elements actually read.
		FIRST_ROOM = 64,
	};

	// How many values the writers of the running save have refused so far
	// (nested too deep, or a value that holds itself), each written as an
	// empty value. A writer that must know whether its output is whole
	// compares the count before and after; a save that script code made
	// meanwhile counts its own (SaveLoadState). Kept in this header, not in
	// the writers' library: the property block of the basic types reads it,
	// and they link below it.
	static uint32_t get_write_refusals() { return SaveLoadState::current().write_refusals; }
	// Counts one more refused value of the running save.
	static void count_write_refusal() { SaveLoadState::current().write_refusals++; }

	// Enters an object as being written by the running save for the life of
	// the scope. A reference to it met meanwhile is written as a null
	// reference (and counted as refused) instead of the object again: an
	// object that holds itself would otherwise be written until the nesting
	// limit, each level perhaps more than once.
	class ObjectScope : public ReentryGuard<const void *> {
	public:
		explicit ObjectScope(const void *p_obj) :
				ReentryGuard<const void *>(SaveLoadState::current().objects, p_obj) {}
		static bool is_entered(const void *p_obj) { return SaveLoadState::current().objects.has(p_obj); }
	};
};

#endif
