// Shared by the fuzz targets: the engine started as the program has it, a scratch folder, and the writing of seeds and reproducers.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fileio/iapi_db_file.h"
#include "types/dvector.h"
#include "types/variant.h"

namespace fuzz {

typedef std::vector<uint8_t> Bytes;

// Memory pools, silent reports, the thread, mutex, file and directory drivers,
// the PNG loader and the object store with "IAPIData" registered, as start-up
// installs them. Once per process; everything stays until the process ends.
void start_engine();
// A file object database in the scratch folder, installed in the store,
// holding one stored object (id 0, a bag of sample values) that references by
// id can load. After start_engine; once per process.
void start_file_db();
// The stored object's id.
enum { STORED_ID = 0 };

// The clock, the TCP driver and the name resolver, after start_engine.
void start_network();

// A folder of the process's own under the temporary folder, made on first use
// and removed with its contents when the process ends normally.
const std::string &scratch_dir();

Bytes read_file(const std::string &p_path);
// The bytes of a C string, without its terminating zero.
inline Bytes text(const char *p_text) {
	return Bytes(p_text, p_text + strlen(p_text));
}
// False when the file cannot be written whole.
bool write_file(const std::string &p_path, const uint8_t *p_data, size_t p_size);
inline bool write_file(const std::string &p_path, const Bytes &p_bytes) {
	return write_file(p_path, p_bytes.data(), p_bytes.size());
}

// A file object database over the folder, installed in the store for as long
// as this lives (a new one scans the folder, so each input's file is seen).
class FileDB {
	IAPI_DB_File *db;

public:
	explicit FileDB(const std::string &p_dir);
	~FileDB();
	IAPI_DB_File *operator->() const { return db; }
};

// Writes the input as the object file of the id in the folder, scrambled as
// the database keeps it; false when it cannot be written.
bool write_object_file(const std::string &p_dir, int p_id, const uint8_t *p_data, size_t p_size);

// The bytes of an object file as the file object database reads them: its
// scrambling undone, or done (it is its own inverse).
Bytes scrambled(const uint8_t *p_data, size_t p_size);
// Saves the object through the store into the file object database of the
// folder and gives its file descrambled; exits when it cannot be saved.
Bytes saved_object_file(IAPIRef p_object, const String &p_path, const std::string &p_dir);

Bytes bytes_of(const DVector<uint8_t> &p_array);
DVector<uint8_t> byte_array(const uint8_t *p_data, size_t p_size);
// The value in the memory form, as SerializerArray writes it.
Bytes memory_form(const Variant &p_value);
// The value in the file form, as Serializer_File writes it (through a real file).
Bytes file_form(const Variant &p_value);
// A property bag holding each of the values, under the names "v0", "v1", ...
IAPIRef bag_of(const std::vector<Variant> &p_values);
// A few values of every kind the byte form knows, nested ones among them.
std::vector<Variant> sample_values();

// The seeds shared by the targets that read values: every sample value, an
// array of them, an inline object, a reference by id to the stored object, and
// a property block, each written with p_form. Named with p_prefix.
class SeedWriter;
void write_value_seeds(SeedWriter &p_writer, Bytes (*p_form)(const Variant &));
// A value of p_count references by id to the stored object.
Variant stored_references(int p_count, int p_id = STORED_ID);
// The bytes p_form writes for stored_references(p_count, p_id): the array's
// head and its element as the writer writes them, the element repeated. The
// memory form's writer grows its block at every byte, which makes writing a
// long array whole take minutes under the sanitizers.
Bytes stored_references_form(Bytes (*p_form)(const Variant &), int p_count, int p_id = STORED_ID);
// p_bytes with the first occurrence of p_part replaced by p_with; unchanged without one.
Bytes splice(const Bytes &p_bytes, const Bytes &p_part, const Bytes &p_with);
// A name as the memory form (p_memory) or the file form writes it: its length
// (counting the memory form's closing 0), its letters and that 0.
Bytes name_field(const std::string &p_name, bool p_memory);
// The two damaged names of a stored block: p_bytes with the first name field
// of p_name given a second byte that is no UTF-8 (0xAA), or with its length
// set to 0, an end marker before the block's end.
Bytes undecodable_name(const Bytes &p_bytes, const std::string &p_name, bool p_memory);
Bytes early_end_marker(const Bytes &p_bytes, const std::string &p_name, bool p_memory);
// p_bytes with the last letter of the first name field of p_name set to 0,
// a text that would end before its counted end.
Bytes zero_in_name(const Bytes &p_bytes, const std::string &p_name, bool p_memory);
// A 2 x 2 RGBA image in the form, and the same with its width set to 1: a
// size that no longer fits the pixel block.
Bytes image_form(Bytes (*p_form)(const Variant &));
Bytes narrowed_image_form(Bytes (*p_form)(const Variant &), bool p_memory);

// The PNG with every chunk's checksum made right, so that the fuzzer's
// changes reach the chunk readers instead of stopping at libpng's CRC check.
// The bytes unchanged when they do not start with the PNG signature.
Bytes png_with_right_crcs(const uint8_t *p_data, size_t p_size);
// PNG seeds: images of every format PNG_MemCompress writes, and the PNG files
// of installed packages that the tests read (palette, interlaced, 2-bit), where present.
void write_png_seeds(SeedWriter &p_writer);

// Where a target's seeds and reproducers are written when the build runs it
// to make them (see fuzz/README.md).
class SeedWriter {
	std::string seed_dir;
	std::string repro_dir;

public:
	SeedWriter(const std::string &p_seed_dir, const std::string &p_repro_dir);
	// An input that the parser accepts or refuses as it should.
	void seed(const std::string &p_name, const Bytes &p_bytes);
	// An input that once broke the parser; replayed on every run.
	void repro(const std::string &p_name, const Bytes &p_bytes);
};

} // namespace fuzz

// Each target defines these two besides LLVMFuzzerTestOneInput.
// Once, before the first input: the services the target's parser needs.
void kestrin_fuzz_init();
// Writes the target's seeds (made with the engine's own writers) and reproducers.
void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer);

#endif
