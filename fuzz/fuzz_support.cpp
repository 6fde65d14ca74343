// Shared by the fuzz targets: the engine started as the program has it, a scratch folder, and the writing of seeds and reproducers.
#include "fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>

#include <zlib.h>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "drivers/libc/print_error_libc.h"
#include "drivers/libc/tcp_client_posix.h"
#include "drivers/libc/time_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "drivers/sdl/semaphore_sdl.h"
#include "drivers/sdl/thread_sdl.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "fileio/png_mem_compress.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "fileio/serializer_array.h"
#include "fileio/serializer_file.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/resolver.h"
#include "types/color.h"
#include "types/iapi/iapi_persist.h"
#include "types/image/image.h"
#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"

namespace fuzz {

// Gives the fuzz targets their process-wide setup, their file helpers and the builders of seed
// bytes. The three start functions guard themselves with static flags, and start_file_db needs the
// store that start_engine creates. Values go from sample_values through a p_form function such as
// memory_form or file_form into Bytes, and a SeedWriter puts those on disk. The damaging helpers
// work on finished Bytes: they find a name field and splice in an altered copy.
// LLVMFuzzerInitialize runs the target's own setup first and then either writes the seeds and
// exits or lets fuzzing begin.
void start_engine() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	new MemoryPoolStaticMalloc;
	Memory::add_dynamic_pool(new MemoryPoolDynamicMalloc);
	// Hostile input is reported on every other read; the reports are not the finding.
	set_print_error_libc();
	Thread_SDL::set_as_default();
	Mutex_SDL::set_as_default();
	Semaphore_SDL::set_as_default();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	image_loader_png = memnew(ImageLoader_PNG);
	ImageLoader::add_image_format_loader(image_loader_png);
	// The store starts without a database; start_file_db or a FileDB installs one later. The
	// pointer is not kept here, as the other functions reach the store through get_singleton().
	IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
	store->register_type("IAPIData", IAPIData::instance_func, false, IAPI::MethodInfo(), "");
}

void start_network() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	memnew(TimePosix);
	TcpClientPosix::set_as_default();
	memnew(Resolver); // its lookup thread runs until the process ends
}

namespace {
// Empty until scratch_dir makes the folder, so emptiness serves as the "not made yet" flag. It
// sits outside the function because the exit handler needs the path too.
std::string scratch;

void remove_scratch() {
	// The error_code overload reports filesystem errors without throwing; an exception leaving an
	// exit handler would terminate the process.
	std::error_code ignored;
	std::filesystem::remove_all(scratch, ignored);
}
} // namespace

const std::string &scratch_dir() {
	if (scratch.empty()) {
		const char *tmp = getenv("TMPDIR");
		std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kestrin-fuzz-XXXXXX";
		// mkdtemp overwrites the six X's in place, so it needs a writable, zero-terminated copy of
		// the pattern.
		std::vector<char> name(pattern.begin(), pattern.end());
		name.push_back(0);
		if (!mkdtemp(name.data())) {
			perror("mkdtemp");
			abort();
		}
		scratch = name.data();
		// Exit handlers run in reverse order of registration, so this one runs before the scratch
		// string, constructed earlier, is destroyed. An abort or a crash skips it and leaves the
		// folder behind.
		atexit(remove_scratch);
	}
	return scratch;
}

// A file that cannot be opened gives the same empty result as an empty file; write_png_seeds
// relies on this to skip images that are not installed.
Bytes read_file(const std::string &p_path) {
	Bytes out;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return out;
	}
	uint8_t chunk[4096];
	size_t n;
	while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
		out.insert(out.end(), chunk, chunk + n);
	}
	fclose(f);
	return out;
}

bool write_file(const std::string &p_path, const uint8_t *p_data, size_t p_size) {
	FILE *f = fopen(p_path.c_str(), "wb");
	if (!f) {
		return false;
	}
	// Nothing is passed to fwrite for an empty input, whose data pointer may be null.
	bool whole = p_size == 0 || fwrite(p_data, 1, p_size, f) == p_size;
	// fclose stands first so that the file is closed even after a short write. Its result counts
	// because buffered bytes may fail to reach the disk only at that point.
	return fclose(f) == 0 && whole;
}

// Takes the place of whatever database the store had. That one is not put back on destruction: the
// store is then left with none, even if start_file_db had installed its own before.
FileDB::FileDB(const std::string &p_dir) :
		db(memnew(IAPI_DB_File(String::utf8(p_dir.c_str())))) {
	IAPI_Persist::get_singleton()->set_db(db);
}

FileDB::~FileDB() {
	// Detached before it is deleted, so that the store never points at a freed database.
	IAPI_Persist::get_singleton()->set_db(nullptr);
	memdelete(db);
}

bool write_object_file(const std::string &p_dir, int p_id, const uint8_t *p_data, size_t p_size) {
	// The file's name is the bare decimal id: id 7 goes to p_dir/7.
	return write_file(p_dir + "/" + std::to_string(p_id), scrambled(p_data, p_size));
}

Bytes scrambled(const uint8_t *p_data, size_t p_size) {
	Bytes out(p_data, p_data + p_size);
	for (size_t i = 0; i < out.size(); i++) {
		// The key position depends on the offset from the start of the file, so bytes 0 and
		// SCRAMBLE_KEY_LENGTH share one. A piece cut from the middle comes out right only if it
		// begins at a multiple of the key length.
		out[i] = (uint8_t)FileAccess::unencrypt(out[i], (int)(i % FileAccess::SCRAMBLE_KEY_LENGTH));
	}
	return out;
}

Bytes saved_object_file(IAPIRef p_object, const String &p_path, const std::string &p_dir) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (store->save(p_object, p_path) != OK) {
		fprintf(stderr, "cannot save the seed object\n");
		exit(1);
	}
	// p_dir has to be the folder of the database installed at this moment, since the file is
	// looked up there by the id the object has after the save.
	Bytes file = read_file(p_dir + "/" + std::to_string(p_object->get_ID()));
	return scrambled(file.data(), file.size());
}

Bytes bytes_of(const DVector<uint8_t> &p_array) {
	Bytes out((size_t)p_array.size());
	for (int i = 0; i < p_array.size(); i++) {
		out[(size_t)i] = p_array.get(i);
	}
	return out;
}

DVector<uint8_t> byte_array(const uint8_t *p_data, size_t p_size) {
	DVector<uint8_t> out;
	// Empty input and a failed resize both end in an empty array, before any lock is taken. The
	// size is narrowed to int, so it has to fit one.
	if (p_size == 0 || out.resize((int)p_size) != OK) {
		return out;
	}
	// The pointer from write() is used only between the lock and the unlock.
	out.write_lock();
	uint8_t *w = out.write();
	for (size_t i = 0; i < p_size; i++) {
		w[i] = p_data[i];
	}
	out.write_unlock();
	return out;
}

Bytes memory_form(const Variant &p_value) {
	SerializerArray out;
	out.add_variant(p_value);
	return bytes_of(out.get_array());
}

Bytes file_form(const Variant &p_value) {
	// Each call overwrites the same file, so the bytes are read back before returning and two
	// calls must not overlap.
	std::string path = scratch_dir() + "/file_form";
	{
		FileAccessPosix f;
		if (f.open(String::utf8(path.c_str()), FileAccess::WRITE) != OK) {
			return Bytes();
		}
		Serializer_File out(&f);
		out.add_variant(p_value);
		// Closed before read_file opens the path again, so that nothing the writer still holds is
		// missing from the result.
		f.close();
	}
	return read_file(path);
}

IAPIRef bag_of(const std::vector<Variant> &p_values) {
	IRef<IAPIData> bag(memnew(IAPIData));
	for (size_t i = 0; i < p_values.size(); i++) {
		bag->set(String("v") + String::num((double)i, 0), p_values[i]);
	}
	return IAPIRef(bag);
}

// The order matters: an index becomes a property name in bag_of and part of a seed's name in
// write_value_seeds. The value -7 is at index 2, so it is property "v2" and its seed begins with
// "value_2_"; an insertion before it renames everything after.
std::vector<Variant> sample_values() {
	std::vector<Variant> values;
	values.push_back(Variant());
	values.push_back(Variant(true));
	values.push_back(Variant(-7));
	values.push_back(Variant(2.5));
	values.push_back(Variant(String::utf8("t\xC3\xA9xt")));
	values.push_back(Variant(Vector3(1, 2, 3)));
	values.push_back(Variant(Matrix4()));
	values.push_back(Variant(Plane(0, 1, 0, 4)));
	values.push_back(Variant(Rect3(Vector3(1, 1, 1), Vector3(2, 2, 2))));
	values.push_back(Variant(Quat(0, 0, 0, 1)));
	values.push_back(Variant(Color(1, 2, 3, 4)));
	values.push_back(Variant(Image(2, 2, Image::FORMAT_RGBA)));
	// The id equals STORED_ID, so in the bag that start_file_db saves this value refers to the bag
	// itself.
	values.push_back(Variant(IObjOnDemand(0)));

	DVector<int> ints;
	ints.push_back(1);
	ints.push_back(-2);
	Variant int_array;
	int_array.set_int_array(ints);
	values.push_back(int_array);
	DVector<double> reals;
	reals.push_back(0.5);
	Variant real_array;
	real_array.set_real_array(reals);
	values.push_back(real_array);
	DVector<String> strings;
	strings.push_back("one");
	strings.push_back("");
	Variant string_array;
	string_array.set_string_array(strings);
	values.push_back(string_array);
	DVector<Uint8> bytes;
	bytes.push_back(9);
	Variant byte_array_value;
	byte_array_value.set_byte_array(bytes);
	values.push_back(byte_array_value);
	DVector<Variant> nested;
	nested.push_back(Variant(1));
	// Puts an array inside an array, next to a plain number.
	nested.push_back(string_array);
	Variant variant_array;
	variant_array.set_variant_array(nested);
	values.push_back(variant_array);
	return values;
}

void start_file_db() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	std::string dir = scratch_dir() + "/stored";
	std::filesystem::create_directories(dir);
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	store->set_db(memnew(IAPI_DB_File(String::utf8(dir.c_str()))));
	IAPIRef stored = bag_of(sample_values());
	// The id is checked as well as the save, because stored_references loads by STORED_ID unless
	// told otherwise; with another id the reference seeds would not mean this object.
	if (store->save(stored, "/stored") != OK || stored->get_ID() != STORED_ID) {
		fprintf(stderr, "cannot store the object that references load\n");
		abort();
	}
}

Variant stored_references(int p_count, int p_id) {
	// Loaded once and shared: every slot refers to the same object.
	IAPIRef stored = IAPI_Persist::get_singleton()->load(p_id);
	DVector<Variant> refs;
	refs.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		refs.set(i, Variant(stored));
	}
	Variant value;
	value.set_variant_array(refs);
	return value;
}

Bytes stored_references_form(Bytes (*p_form)(const Variant &), int p_count, int p_id) {
	Variant one = stored_references(1, p_id);
	Bytes element = p_form(one.array_get(0));
	Bytes head = p_form(one);
	// Relies on an array's form ending with its elements, each written just as it is alone. If the
	// one-element array takes H + E bytes and the element E, cutting E leaves the head of H bytes,
	// and the result is H + p_count * E long.
	head.resize(head.size() - element.size());
	// The head ends in the element count.
	size_t at = head.size() - 4;
	for (int i = 0; i < 4; i++) {
		// The count is stored lowest byte first: 1000 becomes E8 03 00 00.
		head[at + (size_t)i] = (uint8_t)((uint32_t)p_count >> (8 * i));
	}
	for (int i = 0; i < p_count; i++) {
		head.insert(head.end(), element.begin(), element.end());
	}
	return head;
}

Bytes splice(const Bytes &p_bytes, const Bytes &p_part, const Bytes &p_with) {
	Bytes::const_iterator at = std::search(p_bytes.begin(), p_bytes.end(), p_part.begin(), p_part.end());
	// A missing part is not reported, so the damaging helpers below return intact bytes when the
	// name does not occur.
	if (at == p_bytes.end()) {
		return p_bytes;
	}
	Bytes out(p_bytes.begin(), at);
	out.insert(out.end(), p_with.begin(), p_with.end());
	out.insert(out.end(), at + (long)p_part.size(), p_bytes.end());
	return out;
}

Bytes name_field(const std::string &p_name, bool p_memory) {
	// In the memory form "rgba" becomes 05 00 00 00, the four letters and a 0; in the file form it
	// becomes 04 00 00 00 and the letters.
	uint32_t len = (uint32_t)p_name.size() + (p_memory ? 1 : 0);
	Bytes out = { (uint8_t)len, (uint8_t)(len >> 8), (uint8_t)(len >> 16), (uint8_t)(len >> 24) };
	out.insert(out.end(), p_name.begin(), p_name.end());
	if (p_memory) {
		out.push_back(0);
	}
	return out;
}

Bytes undecodable_name(const Bytes &p_bytes, const std::string &p_name, bool p_memory) {
	Bytes field = name_field(p_name, p_memory);
	Bytes damaged = field;
	if (damaged.size() > 5) {
		// Byte 5 is the second letter, after four length bytes and the first letter. 0xAA is a
		// UTF-8 continuation byte, which cannot follow an ASCII letter. A one-letter name in the
		// file form has only 5 bytes and stays unchanged.
		damaged[5] = 0xAA;
	}
	return splice(p_bytes, field, damaged);
}

Bytes early_end_marker(const Bytes &p_bytes, const std::string &p_name, bool p_memory) {
	Bytes field = name_field(p_name, p_memory);
	Bytes damaged = field;
	// Only the length changes; the letters stay, so everything after them keeps its offset.
	damaged[0] = damaged[1] = damaged[2] = damaged[3] = 0;
	return splice(p_bytes, field, damaged);
}

Bytes zero_in_name(const Bytes &p_bytes, const std::string &p_name, bool p_memory) {
	Bytes field = name_field(p_name, p_memory);
	Bytes damaged = field;
	if (!p_name.empty()) {
		// For "rgba" this is byte 4 + 4 - 1 = 7, the final "a"; the length still counts it.
		damaged[4 + p_name.size() - 1] = 0;
	}
	return splice(p_bytes, field, damaged);
}

namespace {

Variant small_image() {
	DVector<uint8_t> pixels;
	// 2 x 2 pixels of 4 bytes make 16 bytes, with the distinct values 0, 16, ... 240.
	for (int i = 0; i < 16; i++) {
		pixels.push_back((uint8_t)(i * 16));
	}
	return Variant(Image(2, 2, Image::FORMAT_RGBA, pixels));
}

} // namespace

Bytes image_form(Bytes (*p_form)(const Variant &)) {
	return p_form(small_image());
}

Bytes narrowed_image_form(Bytes (*p_form)(const Variant &), bool p_memory) {
	Bytes field = name_field("rgba", p_memory);
	Bytes width = { 2, 0, 0, 0 };
	Bytes narrowed = { 1, 0, 0, 0 };
	// The width is searched for together with the format name before it, as the bytes 2, 0, 0, 0
	// alone could match elsewhere, such as at the height. With width 1 the size calls for 1 * 2 *
	// 4 = 8 bytes while the block still holds 16.
	field.insert(field.end(), width.begin(), width.end());
	Bytes damaged = name_field("rgba", p_memory);
	damaged.insert(damaged.end(), narrowed.begin(), narrowed.end());
	return splice(image_form(p_form), field, damaged);
}

void write_value_seeds(SeedWriter &p_writer, Bytes (*p_form)(const Variant &)) {
	std::vector<Variant> values = sample_values();
	for (size_t i = 0; i < values.size(); i++) {
		p_writer.seed("value_" + std::to_string(i) + "_" + Variant::get_type_string(values[i].get_type()).utf8().get_data(),
				p_form(values[i]));
	}
	DVector<Variant> all;
	for (const Variant &v : values) {
		all.push_back(v);
	}
	Variant array;
	array.set_variant_array(all);
	p_writer.seed("array_of_every_kind", p_form(array));
	// An object without an id is written inline, its property block within.
	p_writer.seed("inline_object", p_form(Variant(bag_of(values))));
	// Loads the stored object, so a target has to call start_file_db before it asks for these
	// seeds.
	p_writer.seed("reference_by_id", p_form(stored_references(2)));
	// Objects nested inline in objects.
	std::vector<Variant> outer;
	// Gives three bags in all: the outermost holds one as "v0", which holds the bag of sample
	// values as its own "v0".
	outer.push_back(Variant(bag_of(std::vector<Variant>(1, Variant(bag_of(values))))));
	p_writer.seed("nested_inline_objects", p_form(Variant(bag_of(outer))));
}

Bytes png_with_right_crcs(const uint8_t *p_data, size_t p_size) {
	static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
	Bytes out(p_data, p_data + p_size);
	if (p_size < 8 || memcmp(p_data, signature, 8) != 0) {
		return out;
	}
	// Each chunk: a big-endian length, a 4-byte type, the data, the CRC of type and data.
	size_t at = 8;
	// 12 bytes are the smallest chunk: length, type and CRC with no data.
	while (at + 12 <= out.size()) {
		uint32_t len = (uint32_t)out[at] << 24 | (uint32_t)out[at + 1] << 16 | (uint32_t)out[at + 2] << 8 | out[at + 3];
		// The subtraction cannot wrap, as the loop condition leaves at least 12 bytes. A chunk
		// that claims more than remains ends the walk, and it and the bytes after it stay as they
		// came.
		if (len > out.size() - at - 12) {
			break;
		}
		uLong crc = crc32(0L, out.data() + at + 4, (uInt)len + 4);
		uint8_t *field = out.data() + at + 8 + len;
		field[0] = (uint8_t)(crc >> 24);
		field[1] = (uint8_t)(crc >> 16);
		field[2] = (uint8_t)(crc >> 8);
		field[3] = (uint8_t)crc;
		at += 12 + len;
	}
	return out;
}

void write_png_seeds(SeedWriter &p_writer) {
	struct Made {
		const char *name;
		int width, height;
		Image::Format format;
	};
	const Made made[] = {
		{ "grayscale_1x1", 1, 1, Image::FORMAT_GRAYSCALE },
		{ "grayscale_alpha_3x2", 3, 2, Image::FORMAT_GRAYSCALE_ALPHA },
		{ "rgb_16x16", 16, 16, Image::FORMAT_RGB },
		{ "rgba_5x7", 5, 7, Image::FORMAT_RGBA },
	};
	for (const Made &m : made) {
		Image image(m.width, m.height, m.format);
		for (int y = 0; y < m.height; y++) {
			for (int x = 0; x < m.width; x++) {
				// The channels differ so that mixed-up ones show: in the 16 x 16 image, pixel (3,
				// 5) is 48, 80, 6, 252. No product wraps, the largest being 15 * 16 = 240.
				image.put_pixel(x, y, Color((uint8_t)(x * 16), (uint8_t)(y * 16), (uint8_t)(x ^ y), (uint8_t)(255 - x)));
			}
		}
		p_writer.seed(m.name, bytes_of(PNG_MemCompress::compress(image)));
	}
	const char *installed[] = {
		"/usr/share/doc/libpng-dev/examples/pngtest.png", // interlaced
		"/usr/share/doc/libogg-dev/html/white-xifish.png", // palette
		"/usr/share/cmake-3.25/Templates/Windows/SplashScreen.png", // 2-bit palette, refused
	};
	for (const char *path : installed) {
		Bytes bytes = read_file(path);
		if (!bytes.empty()) {
			p_writer.seed(std::string("installed_") + std::filesystem::path(path).filename().string(), bytes);
		}
	}
}

namespace {
// Starts the folder afresh, so that a seed dropped from the writers goes too.
void renew_dir(const std::string &p_dir) {
	std::error_code ignored;
	std::filesystem::remove_all(p_dir, ignored);
	// Unlike the removal, this uses the overload that throws, so a folder that cannot be made
	// stops the run.
	std::filesystem::create_directories(p_dir);
}
} // namespace

SeedWriter::SeedWriter(const std::string &p_seed_dir, const std::string &p_repro_dir) :
		seed_dir(p_seed_dir), repro_dir(p_repro_dir) {
	// Whatever the two folders held is deleted, so nothing kept by hand belongs there. The seed
	// folder must not lie inside the reproducer folder, whose renewal comes second and would
	// remove it.
	renew_dir(seed_dir);
	renew_dir(repro_dir);
}

// A name used twice overwrites the earlier seed without notice.
void SeedWriter::seed(const std::string &p_name, const Bytes &p_bytes) {
	if (!write_file(seed_dir + "/" + p_name, p_bytes)) {
		fprintf(stderr, "cannot write the seed %s/%s\n", seed_dir.c_str(), p_name.c_str());
		exit(1);
	}
}

void SeedWriter::repro(const std::string &p_name, const Bytes &p_bytes) {
	if (!write_file(repro_dir + "/" + p_name, p_bytes)) {
		fprintf(stderr, "cannot write the reproducer %s/%s\n", repro_dir.c_str(), p_name.c_str());
		exit(1);
	}
}

} // namespace fuzz

// libFuzzer calls this once before the first input. Started by the build with
// KESTRIN_FUZZ_SEEDS and KESTRIN_FUZZ_REPROS set, the target writes its seeds
// and reproducers there and ends.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	// Comes before the environment is looked at, because the seeds are made with the engine's own
	// writers.
	kestrin_fuzz_init();
	const char *seeds = getenv("KESTRIN_FUZZ_SEEDS");
	const char *repros = getenv("KESTRIN_FUZZ_REPROS");
	// Both variables are needed; with just one set, fuzzing starts as usual.
	if (seeds && repros) {
		fuzz::SeedWriter writer(seeds, repros);
		kestrin_fuzz_seeds(writer);
		exit(0);
	}
	return 0;
}
