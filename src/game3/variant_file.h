// VariantFile: a file of named values, read on demand, so a few small values can be looked at without reading the large ones.
#ifndef VARIANT_FILE_H
#define VARIANT_FILE_H

#include <stdint.h>

#include <utility>
#include <vector>

#include "types/error_list.h"
#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

class FileAccess;

// The file holds a STRING_ARRAY of names, an INT_ARRAY of the absolute byte
// position of each name's value, then the values, all in the Variant file
// form with no header. Opening reads the two arrays only; a value is read at
// its first get and kept. Main thread only.
class VariantFile {
public:
	struct Node {
		int32_t offset = -1; // -1: in no file yet
		// Where the value's bytes end in the held file: the next value's
		// offset above this one's, or the file's end. A read that does not
		// end exactly there is damage.
		uint32_t end = 0;
		Variant value; // nil until loaded
		bool loaded = false;
		// False for a value read without some stored object it refers to
		// (gone, of a type this program lacks, or damaged): it holds null
		// there, and a save would write that null over the reference.
		bool whole = true;
	};

private:
	Table<String, Node> variables;
	FileAccess *file = nullptr; // owned; the file unloaded values are read from
	// The reads and saves of this object that run (they nest: a read that a
	// save or another read calls), a clear that code they called asked for,
	// and the sets made after that clear.
	int uses = 0;
	bool clear_pending = false;
	std::vector<std::pair<String, Variant> > sets_after_clear;

	class Use;
	class HeldPosition;

	void close_file();
	// The clear asked for while the object was in use, and then the sets
	// made after it, in their order.
	void run_pending_clear();
	// Loads every node not loaded yet; the first error met, OK when every
	// value is in memory. Reports when no file is held.
	Error load_pending_values();
	// False while a value read without some stored object it refers to is held.
	bool all_whole() const;
	// The names in the table's order.
	std::vector<String> names() const;
	// Gives every node in the file its end: the least of the file's offsets
	// p_offsets above its own, else p_file_len. Every offset bounds the
	// value before it, also that of a name a later duplicate replaced.
	void assign_ends(const std::vector<int32_t> &p_offsets, uint32_t p_file_len);
	// Writes names, offsets and values to the open file; the offsets written
	// in r_offsets. The error met, nothing else changed.
	Error write_all(FileAccess *p_file, const std::vector<String> &p_names, std::vector<int32_t> &r_offsets);

	VariantFile(const VariantFile &) = delete;
	VariantFile &operator=(const VariantFile &) = delete;

public:
	// Replaces the whole content by the names and positions of the file, which
	// stays open for the lazy reads. On failure the object is empty: the open
	// error, or ERR_FILE_CORRUPT when the two arrays are missing, do not
	// match, point outside the file or do not end where the first value
	// begins (the file's end when it holds none), or give two names one
	// position. Offsets may come in any order; each value ends where the
	// next value above it in the file begins, or at the file's end.
	Error load(String p_path);
	// Writes every name and value to the path. Every value is in memory and
	// has been written whole before the path is replaced (through a file
	// beside it that is then renamed), so a failure leaves an existing file
	// and the object as they were; script code that the save called (a
	// value's getter or creation) and that failed makes it fail with
	// ERR_FILE_CANT_WRITE. A value read without some stored object it refers
	// to (see load_var) makes it fail with ERR_INVALID_DATA until that name
	// is set again. Afterwards the object reads from the new file.
	// While a save or a read of a value runs, a load or save of this object
	// that it calls (through an object's getter or a type's creation
	// function) is refused with ERR_FILE_ALREADY_IN_USE, and a script cannot
	// delete the object; a clear it calls takes effect as soon as the running
	// read or save ends (see clear).
	Error save(String p_path);
	// Stores the value in memory under the name, replacing any node of that
	// name. One made after a clear that waits for the end of a read or save
	// is made again after that clear.
	void set(String p_name, const Variant &p_value);
	// The value of the name, read from the file first when not loaded; nil
	// after a report when the name is absent or its value cannot be read. A
	// value read without some stored object it refers to is given with null
	// in its place (load_var reported it).
	Variant get(String p_name) const;
	bool has_var(String p_name) const;
	// Removes every node and closes the held file. Called while a read or
	// save of this object runs (by code that it called), it does so when the
	// outermost one ends: the read stores its value and the save writes the
	// file it was asked for (and answers for it) first; then the object is
	// empty, as after a clear at any other time, but for the values set after
	// the clear, which are set again. Until then the object keeps its content.
	void clear();
	// False also when the name is absent.
	bool is_loaded(String p_name) const;
	// Reads the value of an existing node from the held file. On failure the
	// node stays as it was (not loaded) and the read's error is returned; a
	// read that does not end exactly where the value's bytes end (the next
	// value, or the file's end) is damage, ERR_FILE_CORRUPT after a report. A
	// value that refers to stored objects which cannot be loaded (the object
	// gone, of a type this program lacks, or damaged) is placed with null
	// where each of them was, and answers ERR_INVALID_DATA after one report.
	Error load_var(String p_name);
	// Loads every node that is not loaded; reports when no file is held.
	void load_all_values();
	// A STRING_ARRAY of all names, in the table's order; nil when there are
	// none (a Variant holds no empty array).
	Variant get_var_list() const;

	VariantFile();
	~VariantFile();
};

#endif
