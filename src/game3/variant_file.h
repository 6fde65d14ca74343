// VariantFile: a file of named values, read on demand, so a few small values can be looked at without reading the large ones.
#ifndef VARIANT_FILE_H
#define VARIANT_FILE_H

#include <stdint.h>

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
		Variant value; // nil until loaded
		bool loaded = false;
	};

private:
	Table<String, Node> variables;
	FileAccess *file = nullptr; // owned; the file unloaded values are read from

	void close_file();
	// Loads every node not loaded yet; the first error met, OK when every
	// value is in memory. Reports when no file is held.
	Error load_pending_values();
	// The names in the table's order.
	std::vector<String> names() const;
	// Writes names, offsets and values to the open file; the offsets written
	// in r_offsets. The error met, nothing else changed.
	Error write_all(FileAccess *p_file, const std::vector<String> &p_names, std::vector<int32_t> &r_offsets);

	VariantFile(const VariantFile &) = delete;
	VariantFile &operator=(const VariantFile &) = delete;

public:
	// Replaces the whole content by the names and positions of the file, which
	// stays open for the lazy reads. On failure the object is empty: the open
	// error, or ERR_FILE_CORRUPT when the two arrays are missing, do not
	// match or point outside the file.
	Error load(String p_path);
	// Writes every name and value to the path. Every value is in memory and
	// has been written whole before the path is replaced (through a file
	// beside it that is then renamed), so a failure leaves an existing file
	// and the object as they were; script code that the save called (a
	// value's getter or creation) and that failed makes it fail with
	// ERR_FILE_CANT_WRITE. Afterwards the object reads from the new file.
	// While a save or a read of a value runs, a load, save or clear of this
	// object that it calls (through an object's getter or a type's creation
	// function) is refused: ERR_FILE_ALREADY_IN_USE, or a report for clear;
	// a script cannot delete the object then.
	Error save(String p_path);
	// Stores the value in memory under the name, replacing any node of that name.
	void set(String p_name, const Variant &p_value);
	// The value of the name, read from the file first when not loaded; nil
	// after a report when the name is absent or its value cannot be read.
	Variant get(String p_name) const;
	bool has_var(String p_name) const;
	// Removes every node and closes the held file.
	void clear();
	// False also when the name is absent.
	bool is_loaded(String p_name) const;
	// Reads the value of an existing node from the held file. On failure the
	// node stays as it was (not loaded) and the read's error is returned.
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
