// VariantFile: named values in one file, the names and positions read at open and each value at its first use.
#include "game3/variant_file.h"

#include <algorithm>
#include <vector>

#include "fileio/deserializer_file.h"
#include "fileio/file_replacement.h"
#include "fileio/serializer_file.h"
#include "fileio/variant_serialize.h"
#include "os/access_owner.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"
#include "types/no_raise_scope.h"
#include "types/reentry_guard.h"
#include "types/running_operation.h"
#include "types/script_errors.h"
#include "types/typedefs.h"

namespace {

// The files whose save or read of a value runs on this thread. Either can
// call out (an object's getter, a type's creation function), and a load or
// save of the same object started there would replace the held file or the
// nodes under the running one (a clear waits for its end instead).
thread_local ReentryStack<const VariantFile *> files_in_use;

// The two arrays in front of the values are written and read element by
// element, in the Variant byte form of a STRING_ARRAY and an INT_ARRAY: that
// form holds empty arrays too, which a Variant cannot.
void write_names(Serializer &p_writer, const std::vector<String> &p_names) {
	p_writer.add_uint8(Variant::STRING_ARRAY);
	p_writer.add_uint32((uint32_t)p_names.size());
	for (const String &name : p_names) {
		p_writer.add_string(name);
	}
}

void write_offsets(Serializer &p_writer, const std::vector<int32_t> &p_offsets) {
	p_writer.add_uint8(Variant::INT_ARRAY);
	p_writer.add_uint32((uint32_t)p_offsets.size());
	for (int32_t offset : p_offsets) {
		p_writer.add_int32(offset);
	}
}

// The format carries no check of its own: a file is taken only when both
// arrays are there and whole, hold one entry per name, every position lies
// inside the file, and the arrays end exactly where the first value begins
// (where the file ends, for a file of no values): save writes the values
// right after them, so bytes between, or a position inside the arrays, are
// damage. The values may stand in any order, but no two at one position.
bool read_header(FileAccess *p_file, std::vector<String> &r_names, std::vector<int32_t> &r_offsets) {
	uint32_t length = p_file->get_len();
	Deserializer_File reader(p_file);
	if (reader.get_uint8() != Variant::STRING_ARRAY) {
		return false;
	}
	uint32_t count = reader.get_uint32();
	// Every name takes at least its 4-byte length.
	if (reader.get_error() != OK || count > reader.get_bytes_left() / 4) {
		return false;
	}
	for (uint32_t i = 0; i < count && reader.get_error() == OK; i++) {
		r_names.push_back(reader.get_string());
	}
	if (reader.get_uint8() != Variant::INT_ARRAY || reader.get_uint32() != count) {
		return false;
	}
	if (reader.get_error() != OK || count > reader.get_bytes_left() / 4) {
		return false;
	}
	for (uint32_t i = 0; i < count; i++) {
		int32_t pos = reader.get_int32();
		if (pos < 0 || (uint32_t)pos >= length) {
			return false;
		}
		r_offsets.push_back(pos);
	}
	// Every value save writes takes a byte at least: two names at one
	// position are a damaged position, not a shared value.
	std::vector<int32_t> starts(r_offsets);
	std::sort(starts.begin(), starts.end());
	if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) {
		return false;
	}
	uint32_t first = starts.empty() ? length : (uint32_t)starts.front();
	return reader.get_error() == OK && p_file->get_pos() == first;
}

} // namespace

// One read or save of the object, for its scope; made before the guards of
// the operation, so that it ends after them. The outermost one runs the clear
// that code the operation called asked for: the nodes and the held file that
// the operation works on stay until it is done with them.
class VariantFile::Use {
	VariantFile *owner; // (a Lua error that unwinds the use leaves the file out of use)

	Use(const Use &) = delete;
	Use &operator=(const Use &) = delete;

public:
	explicit Use(VariantFile *p_owner) :
			owner(p_owner) {
		owner->uses++;
	}
	~Use() {
		if (--owner->uses == 0 && owner->clear_pending) {
			owner->run_pending_clear();
		}
	}
};

// The held file at one value for a read of it. A read that another read of
// this file called (through a creation function) gives the position back
// however it ends, by a return or by a Lua error unwinding it that script
// code around it catches, so that the outer one reads on. The file may be a
// script's: the seek back lets no script error leave the destructor.
class VariantFile::HeldPosition {
	FileAccess *file;
	uint32_t resume;

public:
	HeldPosition(FileAccess *p_file, uint32_t p_at) :
			file(p_file), resume(p_file->get_pos()) {
		file->seek(p_at);
	}
	~HeldPosition() {
		NoRaiseScope no_raise;
		file->seek(resume);
	}
	HeldPosition(const HeldPosition &) = delete;
	HeldPosition &operator=(const HeldPosition &) = delete;
};

void VariantFile::close_file() {
	if (file) {
		file->close();
		memdelete(file);
		file = nullptr;
	}
}

void VariantFile::clear() {
	if (uses > 0) {
		// A read or save runs on the nodes and the held file: it ends first.
		clear_pending = true;
		sets_after_clear.clear();
		return;
	}
	variables.clear();
	close_file();
}

void VariantFile::run_pending_clear() {
	clear_pending = false;
	std::vector<std::pair<String, Variant> > sets;
	sets.swap(sets_after_clear);
	clear();
	for (const std::pair<String, Variant> &made : sets) {
		set(made.first, made.second);
	}
}

Error VariantFile::load(String p_path) {
	ERR_FAIL_COND_V(files_in_use.has(this), ERR_FILE_ALREADY_IN_USE);
	// The values it drops and the file access it opens may run script code.
	ScriptErrors::Load script_errors;
	clear();

	FileAccessRef f(FileAccess::create());
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}
	Error err = f->open(p_path, FileAccess::READ);
	if (err != OK) {
		f.reset();
	}
	ERR_FAIL_COND_V(err != OK, err);

	std::vector<String> names;
	std::vector<int32_t> offsets;
	bool whole = read_header(f.get(), names, offsets);
	ERR_FAIL_COND_V(!whole, ERR_FILE_CORRUPT);

	for (size_t i = 0; i < names.size(); i++) {
		Node node;
		node.offset = offsets[i];
		variables.set(names[i], node);
	}
	assign_ends(offsets, f->get_len());
	file = f.release();
	return script_errors.answer(OK);
}

Error VariantFile::load_var(String p_name) {
	Use use(this);
	Node *node = variables.getptr(p_name);
	ERR_FAIL_COND_V(!node, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!file, ERR_FILE_CANT_READ);
	ERR_FAIL_COND_V(node->offset < 0, ERR_FILE_CORRUPT);

	ReentryGuard<const VariantFile *> in_use(files_in_use, this);
	// Objects the value holds are made by creation functions and set by
	// setters, scripts among them: none may delete this file under the read.
	RunningOperation running(this);
	ScriptErrors::Load script_errors;
	Variant value;
	// The stored objects that the value refers to and that cannot be loaded,
	// counted as it is read: this read answers for them.
	Error err;
	int lost;
	bool ends_whole;
	{
		HeldPosition position(file, (uint32_t)node->offset);
		// The value's bytes run to the next value: a read may not pass that,
		// and one that stops short of it (a count or a length damaged into
		// another that still reads) has not read the value that is there.
		Deserializer_File reader(file);
		reader.end_at(node->end);
		IAPI_LostCountScope read_losses;
		err = value.deserialize(&reader);
		lost = read_losses.lost();
		ends_whole = file->get_pos() == node->end;
	}
	if (err != OK) {
		return err;
	}
	if (!ends_whole) {
		ERR_PRINT(("The value \"" + p_name + "\" does not end where its bytes in the file end: the file is damaged.").utf8().get_data());
		return ERR_FILE_CORRUPT;
	}
	node->value = value;
	node->loaded = true;
	node->whole = lost == 0;
	if (lost > 0) {
		// As a map read that leaves out a part: the rest is placed, and the
		// answer says the value is not what was stored.
		ERR_PRINT(("The value \"" + p_name + "\" cannot be loaded whole: " + String::num(lost, 0) +
				(lost == 1 ? " stored object" : " stored objects") +
				" that it refers to could not be loaded, and read as null.").utf8().get_data());
		return ERR_INVALID_DATA;
	}
	return script_errors.answer(OK);
}

Variant VariantFile::get(String p_name) const {
	ERR_FAIL_COND_V(!has_var(p_name), Variant());
	// A clear that the read calls waits until the value is given.
	Use use(const_cast<VariantFile *>(this));
	const Node *node = variables.getptr(p_name);
	if (!node->loaded) {
		// The lazy read fills the node in place: a read, seen from outside.
		// One that lost stored objects placed the rest, and reported it.
		Error err = ((VariantFile *)this)->load_var(p_name);
		if (err != OK && !node->loaded) {
			ERR_PRINT("Condition ' ((VariantFile*)this)->load_var(p_name) != OK ' failed. returned: Variant()");
			return Variant();
		}
	}
	return node->value;
}

void VariantFile::set(String p_name, const Variant &p_value) {
	if (clear_pending) {
		sets_after_clear.push_back(std::make_pair(p_name, p_value));
	}
	Node node;
	node.offset = -1;
	node.value = p_value;
	node.loaded = true;
	variables.set(p_name, node);
}

bool VariantFile::has_var(String p_name) const {
	return variables.has(p_name);
}

bool VariantFile::is_loaded(String p_name) const {
	const Node *node = variables.getptr(p_name);
	return node && node->loaded;
}

Error VariantFile::load_pending_values() {
	// A clear that one read calls waits for the walk over the names to end.
	Use use(this);
	if (!file) {
		ERR_PRINT("Condition ' !file ' failed.");
		return OK; // without a file every node was set in memory
	}
	Error first = OK;
	for (const String *k = variables.next(nullptr); k; k = variables.next(k)) {
		if (variables.get(*k).loaded) {
			continue;
		}
		Error err = load_var(*k);
		if (err != OK && first == OK) {
			first = err;
		}
	}
	return first;
}

void VariantFile::load_all_values() {
	load_pending_values();
}

bool VariantFile::all_whole() const {
	for (const String *k = variables.next(nullptr); k; k = variables.next(k)) {
		if (!variables.get(*k).whole) {
			return false;
		}
	}
	return true;
}

void VariantFile::assign_ends(const std::vector<int32_t> &p_offsets, uint32_t p_file_len) {
	std::vector<uint32_t> starts;
	for (int32_t offset : p_offsets) {
		if (offset >= 0) {
			starts.push_back((uint32_t)offset);
		}
	}
	std::sort(starts.begin(), starts.end());
	for (const String *k = variables.next(nullptr); k; k = variables.next(k)) {
		Node *node = variables.getptr(*k);
		if (node->offset < 0) {
			continue;
		}
		std::vector<uint32_t>::const_iterator above = std::upper_bound(starts.begin(), starts.end(), (uint32_t)node->offset);
		node->end = above == starts.end() ? p_file_len : *above;
	}
}

std::vector<String> VariantFile::names() const {
	std::vector<String> list;
	for (const String *k = variables.next(nullptr); k; k = variables.next(k)) {
		list.push_back(*k);
	}
	return list;
}

Variant VariantFile::get_var_list() const {
	Variant list;
	std::vector<String> all = names();
	if (all.empty()) {
		return list; // a Variant holds no empty array
	}
	list.create(Variant::STRING_ARRAY, (int)all.size());
	for (size_t i = 0; i < all.size(); i++) {
		list.array_set_string((int)i, all[i]);
	}
	return list;
}

Error VariantFile::write_all(FileAccess *p_file, const std::vector<String> &p_names, std::vector<int32_t> &r_offsets) {
	uint32_t refusals = VariantSerialize::get_write_refusals();
	Serializer_File writer(p_file);
	write_names(writer, p_names);

	// The offsets have a fixed size for a given count, so a placeholder is
	// written now and patched in place once every value's position is known.
	uint32_t offsets_pos = p_file->get_pos();
	r_offsets.assign(p_names.size(), 0);
	write_offsets(writer, r_offsets);
	for (size_t i = 0; i < p_names.size(); i++) {
		uint32_t pos = p_file->get_pos();
		ERR_FAIL_COND_V(pos > (uint32_t)INT32_MAX, ERR_FILE_CANT_WRITE);
		r_offsets[i] = (int32_t)pos;
		// A copy: a getter the write calls may set the name to another value.
		Variant value = variables.get(p_names[i]).value;
		writer.add_variant(value);
	}
	p_file->seek(offsets_pos);
	write_offsets(writer, r_offsets);

	ERR_FAIL_COND_V(p_file->get_error() != OK, ERR_FILE_CANT_WRITE);
	// A value the writer refused (nested too deep, or holding itself) went
	// out as an empty one: the file would not give it back.
	ERR_FAIL_COND_V(VariantSerialize::get_write_refusals() != refusals, ERR_INVALID_DATA);
	return OK;
}

Error VariantFile::save(String p_path) {
	ERR_FAIL_COND_V(files_in_use.has(this), ERR_FILE_ALREADY_IN_USE);
	Use use(this);
	ReentryGuard<const VariantFile *> in_use(files_in_use, this);
	// Nor may the getters of the objects it writes delete it under its save.
	RunningOperation running(this);
	// The reads of values that were not in memory yet are part of the save:
	// a script that failed in one gave the value less than the file holds.
	ScriptErrors::Save script_errors;
	// Every value must be in memory before anything is written: one that
	// cannot be read from the held file cannot be saved either.
	Error err = load_pending_values();
	ERR_FAIL_COND_V(err != OK, err);
	// The null of a lost stored object would replace its reference for good.
	ERR_FAIL_COND_V(!all_whole(), ERR_INVALID_DATA);

	// Written beside the path and moved onto it whole: a failed write never
	// leaves a half-written file in its place.
	FileReplacement replacement;
	err = replacement.open(p_path, script_errors);
	ERR_FAIL_COND_V(err != OK, err);

	std::vector<String> order = names();
	std::vector<int32_t> offsets;
	// A value holding a scene's instance whose stored scenes lead back into
	// themselves would not read again.
	IAPI_InstancingCheck instancing;
	err = write_all(replacement.get_file(), order, offsets);
	if (err != OK) {
		return err; // the temporary goes with the replacement
	}
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	err = instancing.check(OBJ_INVALID_ID, store ? store->get_db() : nullptr);
	if (err != OK) {
		return err;
	}
	err = replacement.commit();
	ERR_FAIL_COND_V(err != OK, ERR_FILE_CANT_WRITE);

	// The path now holds every value: the nodes move onto it.
	close_file();
	for (size_t i = 0; i < order.size(); i++) {
		Node *node = variables.getptr(order[i]);
		node->offset = offsets[i];
		node->loaded = true;
	}
	FileAccessRef reopened(FileAccess::create());
	if (reopened && reopened->open(p_path, FileAccess::READ) == OK) {
		assign_ends(offsets, reopened->get_len());
		file = reopened.release();
	}
	return script_errors.answer(OK);
}

VariantFile::VariantFile() {}

VariantFile::~VariantFile() {
	close_file();
}
