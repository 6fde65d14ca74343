// The limits of the Variant byte form and the writers' refusal count, shared with the property block.
#ifndef VARIANT_SERIALIZE_H
#define VARIANT_SERIALIZE_H

#include <stdint.h>

#include "types/reentry_guard.h"
#include "types/save_load_state.h"
#include "types/scoped_value.h"

// The object a database save writes while it has no id yet, and the id the
// save gives it, asked of the database the first time a reference back to
// the object needs it (VariantSerialize::SavedObject).
struct VariantSerialize_SavedObject {
	const void *object = nullptr;
	int id = -1;
	bool used = false; // a reference back to the object was written as the id
	// The id the save will give the object; -1 when the database can give none.
	int (*reserve)(void *p_context) = nullptr;
	void *context = nullptr;
};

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

	// Names the object that a database save writes, for the life of the
	// scope, when it has no id yet. A reference back to it met inside its
	// own block (a new quest held by a new giver that the quest holds) is
	// written as the id the save gives it, not refused, so that both are
	// stored, the giver inline in the quest, and come back linked. A save
	// that script code makes meanwhile has its own state and no such object.
	class SavedObject {
		VariantSerialize_SavedObject entry;
		ScopedValue<VariantSerialize_SavedObject *> set;

	public:
		// p_id is the id the save gives the object when the database knows
		// it already; else p_reserve gives it when first asked.
		SavedObject(const void *p_obj, int p_id, int (*p_reserve)(void *), void *p_context) :
				entry{ p_obj, p_id, false, p_reserve, p_context }, set(SaveLoadState::current().saved_object, &entry) {}
		SavedObject(const SavedObject &) = delete;
		SavedObject &operator=(const SavedObject &) = delete;
		// Whether a reference back to the object was written as its id.
		bool is_used() const { return entry.used; }
		// The id written for it (-1 while none was asked for).
		int get_id() const { return entry.id; }
		// The id to write for a reference back to p_obj, or -1 when p_obj is
		// not the saved object or no id can be given.
		static int id_for(const void *p_obj);
	};
};

#endif
