// IAPI_DB_File: the directory of scrambled "CXID" object files: opening, saving through a temporary file, and reading on demand.
// Sections, in order:
//   Object file helpers
//   Opening
//   Saving
//   Reading
//   Paths, creation parameters, the listing and the store's identity
#include "fileio/iapi_db_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <typeinfo>

#include "fileio/deserializer_file.h"
#include "fileio/file_replacement.h"
#include "fileio/serializer_file.h"
#include "fileio/variant_serialize.h"
#include "os/access_owner.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/resource_path.h"
#include "types/iapi/iapi_persist.h"
#include "types/running_operation.h"
#include "types/script_errors.h"
#include "types/vector.h"

/* Object file helpers */

namespace {

// The limits the reader puts on the header's fields; a writer that went past
// them would leave a file that no reader accepts.
const uint32_t MAX_NAME_BYTES = 0xFFFF; // path and type, their zero included
const uint32_t MAX_DEPENDENCIES = 0xFFFF;
const uint32_t MAX_CREATION_PARAM_BYTES = 0xFFFFFF;

// A write-only stream into memory, so that an object file is complete (its
// lengths filled in, every byte scrambled) before any of it reaches the disk.
class ObjectFileBuffer : public FileAccess {
	uint8_t *data = nullptr;
	uint32_t len = 0;
	uint32_t capacity = 0;
	uint32_t pos = 0;
	bool out_of_memory = false;

	bool reserve(uint32_t p_bytes) {
		if (p_bytes <= capacity) {
			return true;
		}
		uint32_t room = capacity ? capacity : 4096;
		while (room < p_bytes) {
			if (room > 0x7FFFFFFF) {
				return false;
			}
			room *= 2;
		}
		void *grown = data ? Memory::realloc_static(data, room) : Memory::alloc_static(room, "ObjectFileBuffer");
		if (!grown) {
			return false;
		}
		data = (uint8_t *)grown;
		capacity = room;
		return true;
	}

public:
	Error open(String p_path, int p_mode_flags) override {
		(void)p_path;
		(void)p_mode_flags;
		return ERR_UNAVAILABLE;
	}
	void close() override {}
	bool is_open() const override { return true; }

	void seek(uint32_t p_position) override { pos = p_position < len ? p_position : len; }
	void seek_end(int32_t p_position = 0) override {
		int64_t target = (int64_t)len + p_position;
		pos = target < 0 ? 0 : (target > len ? len : (uint32_t)target);
	}
	uint32_t get_pos() override { return pos; }
	uint32_t get_len() override { return len; }
	bool eof_reached() const override { return false; }
	uint8_t get_8() override { return 0; }
	Error get_error() const override { return out_of_memory ? ERR_OUT_OF_MEMORY : OK; }

	void store_8(uint8_t p_byte) override { store_buffer(&p_byte, 1); }
	void store_buffer(const uint8_t *p_src, int32_t p_length) override {
		if (p_length <= 0 || out_of_memory) {
			return;
		}
		uint64_t end = (uint64_t)pos + (uint32_t)p_length;
		if (end > 0xFFFFFFFFu || !reserve((uint32_t)end)) {
			out_of_memory = true;
			return;
		}
		memcpy(data + pos, p_src, (size_t)p_length);
		pos = (uint32_t)end;
		if (pos > len) {
			len = pos;
		}
	}
	bool file_exists(String p_path) override {
		(void)p_path;
		return false;
	}

	// Fills in a length written earlier as 0: the bytes from behind the field to the end.
	void patch_length(uint32_t p_field_pos) {
		uint32_t end = len;
		seek(p_field_pos);
		store_32(end - p_field_pos - 4);
		seek(end);
	}
	// Every byte as it is stored on disk: the key follows the byte's offset.
	void scramble() {
		for (uint32_t i = 0; i < len; i++) {
			data[i] = (uint8_t)FileAccess::unencrypt(data[i], (int)(i % SCRAMBLE_KEY_LENGTH));
		}
	}
	const uint8_t *bytes() const { return data; }

	~ObjectFileBuffer() override {
		if (data) {
			Memory::free_static(data);
		}
	}
};

// Only the decimal text of a non-negative integer, as String::num writes it,
// names an object file: "17", but not "017", "17.bak" or "17.tmp". Gives the id.
bool parse_object_file_name(const String &p_name, int &r_id) {
	if (p_name.length() > 1 && p_name[0] == '0') {
		return false;
	}
	return p_name.to_plain_int(r_id);
}

void store_name(FileAccess *p_file, const CharString &p_utf8) {
	p_file->store_32((uint32_t)p_utf8.length() + 1);
	p_file->store_buffer((const uint8_t *)p_utf8.get_data(), p_utf8.length());
	p_file->store_8(0);
}

// The path or type name of an object file's head: its counted bytes end in
// its one 0 byte, and the text before it decodes. False for a 0 before the
// last byte (the name would end there, the rest of it unread), a last byte
// that is not 0, or bytes that are no UTF-8.
bool decode_name(const Vector<uint8_t> &p_bytes, uint32_t p_len, String &r_name) {
	const uint8_t *bytes = &p_bytes[0];
	if (p_len == 0 || memchr(bytes, 0, p_len) != bytes + p_len - 1) {
		return false;
	}
	return !r_name.parse_utf8((const char *)bytes);
}

// Opens the id's file for descrambled reading and checks its magic and path
// length, leaving the position behind the path.
Error open_object_file(FileAccess *f, const String &p_file) {
	f->set_encrypt(true);
	Error err = f->open(p_file, FileAccess::READ);
	ERR_FAIL_COND_V(err, err);
	char hdr[5] = { 0, 0, 0, 0, 0 };
	f->get_buffer((uint8_t *)hdr, 4);
	ERR_FAIL_COND_V(String(hdr)!="CXID", ERR_FILE_UNRECOGNIZED);
	uint32_t len = f->get_32();
	ERR_FAIL_COND_V(len==0 || len>0xFFFF, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	f->seek(f->get_pos() + len);
	return OK;
}

// Opens the id's file as open_object_file does and skips the type and the
// dependency ids, leaving the position at the creation parameters.
Error open_at_creation_params(FileAccess *f, const String &p_file) {
	Error err = open_object_file(f, p_file);
	if (err != OK) {
		return err;
	}
	uint32_t len = f->get_32();
	ERR_FAIL_COND_V(len==0 || len>0xFFFF, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	f->seek(f->get_pos() + len);
	len = f->get_32();
	ERR_FAIL_COND_V(len>0xFFFF, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	f->seek(f->get_pos() + len * 4);
	return OK;
}

// The object's whole file in memory, every byte as it goes to disk: a
// failure while the object writes itself must not reach the disk at all.
Error build_object_file(const IRef<IAPI> &p_object, const String &p_path, ObjectFileBuffer &buf) {
	List<int> dependencies;
	p_object->get_dependency_list(&dependencies);
	CharString path_utf8 = p_path.utf8();
	CharString type_utf8 = p_object->persist_as().utf8();
	ERR_FAIL_COND_V((uint32_t)path_utf8.length() + 1 > MAX_NAME_BYTES, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V((uint32_t)type_utf8.length() + 1 > MAX_NAME_BYTES, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V((uint32_t)dependencies.size() > MAX_DEPENDENCIES, ERR_INVALID_PARAMETER);

	buf.store_buffer((const uint8_t *)"CXID", 4);
	store_name(&buf, path_utf8);
	store_name(&buf, type_utf8);
	buf.store_32((uint32_t)dependencies.size());
	for (const List<int>::Iterator *it = dependencies.begin(); it; it = it->next()) {
		buf.store_32((uint32_t)it->get());
	}

	uint32_t params_field = buf.get_pos();
	buf.store_32(0);
	Error err;
	{
		Serializer_File params_writer(&buf);
		err = p_object->serialize_creation_params(&params_writer);
	}
	ERR_FAIL_COND_V(err != OK, err);
	buf.patch_length(params_field);
	ERR_FAIL_COND_V(buf.get_len() - params_field - 4 > MAX_CREATION_PARAM_BYTES, ERR_INVALID_PARAMETER);

	uint32_t data_field = buf.get_pos();
	buf.store_32(0);
	{
		Serializer_File data_writer(&buf);
		err = p_object->serialize(&data_writer, IAPI::PropertyInfo::USAGE_SERIALIZE);
	}
	ERR_FAIL_COND_V(err != OK, err);
	buf.patch_length(data_field);
	err = buf.get_error();
	ERR_FAIL_COND_V(err != OK, err);
	buf.scramble();
	return OK;
}

// Written beside the old file and renamed over it only once it is whole
// on disk, so a full or failing disk never leaves a broken object file. The
// length on disk is compared as well: a driver that loses bytes without a
// word shows it as a short file.
Error replace_file(const String &p_final_name, ObjectFileBuffer &buf, ScriptErrors::Watch p_since) {
	FileReplacement replacement;
	Error err = replacement.open(p_final_name, p_since);
	ERR_FAIL_COND_V(err, err);
	replacement.get_file()->store_buffer(buf.bytes(), (int32_t)buf.get_len());
	err = replacement.commit(buf.get_len());
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

} // namespace

/* Opening */

// One folder as this program knows it: the tables that every database of the
// program open on it shares, and the lock that keeps other programs' saves
// out while any of them is open. The lock is an flock on the directory
// itself, so that nothing is added to the folder; a killed program's lock
// goes with it. Close-on-exec: a program this one starts does not hold it.
struct IAPI_DB_File::Folder {
	dev_t device = 0;
	ino_t inode = 0;
	int descriptor = -1; // the directory, open for the lock
	bool refused = false; // another program holds the folder
	int users = 0;
	Folder *next = nullptr;
	Table<String, int> path_to_id;
	Table<int, String> id_to_path;
	int largest_id = -1;

	// Records that the id's file names the path now. The path it named before
	// goes to the largest other id whose file still names it, as reading the
	// folder anew would give it, or to none: a moved object is not found
	// under its old path, in this run or a later one.
	void record_path(int p_id, const String &p_path) {
		const String *before = id_to_path.getptr(p_id);
		if (before && *before != p_path) {
			String old_path = *before;
			id_to_path.set(p_id, p_path);
			const int *holder = path_to_id.getptr(old_path);
			if (holder && *holder == p_id) {
				path_to_id.erase(old_path);
				int claimant = -1;
				for (const int *id = id_to_path.next(nullptr); id; id = id_to_path.next(id)) {
					if (*id > claimant && id_to_path.get(*id) == old_path) {
						claimant = *id;
					}
				}
				if (claimant >= 0) {
					path_to_id.set(old_path, claimant);
				}
			}
		}
		path_to_id.set(p_path, p_id);
		id_to_path.set(p_id, p_path);
	}

	// Asks for the lock; false while another program holds it. A file system
	// that cannot lock at all is used as it is, unlocked.
	bool take() {
		if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
			refused = false;
			return true;
		}
		refused = true;
		return false;
	}
};

IAPI_DB_File::Folder *IAPI_DB_File::open_folders = nullptr;

IAPI_DB_File::IAPI_DB_File(String p_directory) :
		directory(p_directory) {
	if (!attach()) {
		// Tables of its own, unshared and unlocked, until the directory can be entered.
		folder = memnew(Folder);
		folder->users = 1;
		scan_directory(); // reports why the directory cannot be entered
	}
}

IAPI_DB_File::~IAPI_DB_File() {
	if (folder->descriptor < 0) {
		memdelete(folder);
		return;
	}
	if (--folder->users > 0) {
		return;
	}
	for (Folder **link = &open_folders; *link; link = &(*link)->next) {
		if (*link == folder) {
			*link = folder->next;
			break;
		}
	}
	close(folder->descriptor); // and with it the lock
	memdelete(folder);
}

String IAPI_DB_File::object_file(int p_id) const {
	return directory + "/" + String::num(p_id, 0);
}

bool IAPI_DB_File::attach() {
	folder = nullptr;
	DirAccessRef d(DirAccess::create());
	if (!d || d->change_dir(directory)) {
		return false;
	}
	int descriptor = open(d->get_current_dir().utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (descriptor < 0) {
		return false;
	}
	struct stat st;
	if (fstat(descriptor, &st) != 0) {
		close(descriptor);
		return false;
	}
	// Another name of a folder already open ("res://objects" and the path it stands for) is the same folder.
	for (Folder *f = open_folders; f; f = f->next) {
		if (f->device == st.st_dev && f->inode == st.st_ino) {
			folder = f;
			break;
		}
	}
	// Writes go by the path, so the path is what must stay the folder held.
	at_path = resource_path_fix(directory).utf8();
	// What the file system knows the folder held by: every name of it (a
	// link, another mount of it) gives this, and the object files that saves
	// put in it anew leave it as it is. Its birth tells it from a folder made
	// later at its inode, once it was deleted: a backup put back in its place.
	// The descriptor held keeps the inode, so the one at the path now is the
	// one held when the device and inode agree; else none is told.
	uint64_t device, inode;
	String birth;
	bool born = FileAccess::identify(directory, device, inode, birth) && device == (uint64_t)st.st_dev &&
			inode == (uint64_t)st.st_ino && !birth.empty();
	char identity[64];
	snprintf(identity, sizeof(identity), "folder:%llu:%llu", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
	store_identity = born ? String(identity) + ":" + birth : String(identity);
	replaced = false;
	if (folder) {
		close(descriptor);
	} else {
		folder = memnew(Folder);
		folder->device = st.st_dev;
		folder->inode = st.st_ino;
		folder->descriptor = descriptor;
		folder->next = open_folders;
		open_folders = folder;
		if (!folder->take()) {
			ERR_PRINT("Another program holds the folder of this object database: it answers ERR_ALREADY_IN_USE until that program lets go.");
		}
	}
	folder->users++;
	if (!folder->refused) {
		// Opening reads the directory, also when another database of this
		// program has the folder open: files put there meanwhile count.
		scan_directory();
	}
	return true;
}

Error IAPI_DB_File::check_writer(bool p_goes_by_path) {
	if (folder->descriptor < 0) {
		// A directory that could not be entered at first may be there now:
		// it is then read as at opening, the ids given meanwhile kept.
		Folder *own = folder;
		folder = nullptr;
		if (!attach()) {
			folder = own;
			return OK;
		}
		if (own->largest_id > folder->largest_id) {
			folder->largest_id = own->largest_id;
		}
		memdelete(own);
	}
	if (!folder->refused) {
		return p_goes_by_path && another_folder_at_path() ? ERR_ALREADY_IN_USE : OK;
	}
	if (another_folder_at_path()) {
		return ERR_ALREADY_IN_USE; // (taken, it would be read anew by the path)
	}
	if (!folder->take()) {
		return ERR_ALREADY_IN_USE;
	}
	// The program that held the folder let go: what it saved counts now.
	scan_directory();
	return OK;
}

bool IAPI_DB_File::another_folder_at_path() {
	struct stat st;
	// Nothing there at all: the writes and reads fail by themselves, as they would have.
	bool another = stat(at_path.get_data(), &st) == 0 && (st.st_dev != folder->device || st.st_ino != folder->inode);
	if (another != replaced) {
		replaced = another;
		if (replaced) {
			ERR_PRINT("The folder of this object database was replaced by another: it answers ERR_ALREADY_IN_USE until the folder it opened is back at its path.");
		}
	}
	return another;
}

bool IAPI_DB_File::file_in_the_way(int p_id) const {
	struct stat st;
	if (lstat((String(at_path.get_data()) + "/" + String::num(p_id, 0)).utf8().get_data(), &st) != 0) {
		return false; // (nothing there, or nothing to read: the write reports its own failure)
	}
	// Anything else there is never replaced: the save fails on it as it is.
	return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

void IAPI_DB_File::scan_directory() {
	DirAccessRef d(DirAccess::create());
	ERR_FAIL_COND(!d);
	bool err = d->change_dir(directory);
	ERR_FAIL_COND(err);
	// Read anew; ids once known stay counted (a save that runs may hold one
	// whose file is not there yet).
	folder->path_to_id.clear();
	folder->id_to_path.clear();
	int &largest_id = folder->largest_id;
	ERR_FAIL_COND(d->list_dir_begin());
	const String dir_prefix = d->get_current_dir() + "/";
	// One file access and one name buffer serve every entry in turn.
	FileAccessRef f(FileAccess::create());
	Vector<uint8_t> tmpbuf;

	while (true) {
		bool is_dir = false;
		String name = d->get_next(&is_dir);
		if (name.empty()) {
			break;
		}
		int id;
		if (is_dir || !parse_object_file_name(name, id)) {
			continue;
		}
		// Counted before the file is read: a new id must never be the name of
		// a file that is already there, readable or not.
		if (id > largest_id) {
			largest_id = id;
		}

		ERR_CONTINUE(!f);
		f->close();
		f->set_encrypt(true);
		Error err_open = f->open(dir_prefix + name, FileAccess::READ);
		ERR_CONTINUE(err_open);
		char hdr[5] = { 0, 0, 0, 0, 0 };
		f->get_buffer((uint8_t *)hdr, 4);
		ERR_CONTINUE(String(hdr)!="CXID");
		uint32_t len = f->get_32();
		ERR_CONTINUE(len==0 || len>0xFFFF);
		ERR_CONTINUE(tmpbuf.resize((int)len) != OK);
		f->get_buffer(&tmpbuf[0], (int32_t)len);
		// A cut file reads as zeros, which would pass for a terminated path.
		ERR_CONTINUE(f->eof_reached());
		String path;
		ERR_CONTINUE(!decode_name(tmpbuf, len, path));

		folder->id_to_path.set(id, path);
		// Two files claiming one path: the larger id holds it, whatever order
		// the directory lists them in.
		int *holder = folder->path_to_id.getptr(path);
		if (!holder || *holder < id) {
			folder->path_to_id.set(path, id);
		}
	}
	if (f) {
		f->close();
	}
	d->list_dir_end();
}

int IAPI_DB_File::get_new_id() {
	ERR_FAIL_COND_V(folder->largest_id>=0x7FFFFFFF, -1);
	folder->largest_id++;
	return folder->largest_id;
}

/* Saving */

Error IAPI_DB_File::write_object_file(IRef<IAPI> p_object, int p_id, bool p_new_id, const String &p_path, ScriptErrors::Watch p_since) {
	// A reference back to a new object met inside its own block is the id
	// it is given here; a block that would load a scene inside itself is
	// refused before anything is written.
	VariantSerialize::SavedObject saved(p_object.ptr(), p_id, nullptr, nullptr);
	IAPI_InstancingCheck instancing;
	ObjectFileBuffer buf;
	Error err = build_object_file(p_object, p_path, buf);
	if (err != OK) {
		return err;
	}
	err = instancing.check(p_id, this);
	if (err != OK) {
		return err;
	}
	// No file was there for an id new to the folder: one there now was
	// written by someone else, and stays. Asked last, for the script code
	// that ran meanwhile.
	ERR_FAIL_COND_V(p_new_id && folder->descriptor >= 0 && file_in_the_way(p_id), ERR_ALREADY_IN_USE);
	return replace_file(object_file(p_id), buf, p_since);
}

Error IAPI_DB_File::save(IRef<IAPI> p_object, String p_path) {
	ERR_FAIL_COND_V(p_path=="", ERR_BUG);
	ERR_FAIL_COND_V(p_object.is_null(), ERR_INVALID_PARAMETER);
	// The object writes itself, through a script's getters perhaps: none may
	// delete the database under the save, and one that fails fails the save.
	RunningOperation running(this);
	ScriptErrors::Save script_errors;
	// Another program's saves would take the same ids and files.
	ERR_FAIL_COND_V(check_writer() != OK, ERR_ALREADY_IN_USE);
	// An object that no load could make again is not stored.
	Error stored_form = IAPI_Persist::check_stored_object(p_object.ptr());
	if (stored_form != OK) {
		return stored_form;
	}
	int id = p_object->get_ID();
	bool new_id = id == OBJ_INVALID_ID || id > folder->largest_id;
	if (id == OBJ_INVALID_ID) {
		id = get_new_id();
		if (id < 0) {
			return ERR_OUT_OF_MEMORY; // the ids have run out; get_new_id reported it
		}
	} else if (id > folder->largest_id) {
		// An id given elsewhere (another database): new ids must pass it by.
		folder->largest_id = id;
	}
	ERR_FAIL_COND_V(id < 0, ERR_INVALID_PARAMETER);

	Error err = write_object_file(p_object, id, new_id, p_path, script_errors);
	if (err != OK) {
		return err;
	}
	folder->record_path(id, p_path);
	IAPI_DB::iapi_set_objid(p_object, id);
	return script_errors.answer(OK);
}

/* Reading */

Error IAPI_DB_File::load(IRef<IAPI> p_object, int p_id) {
	ERR_FAIL_COND_V(p_object.is_null(), ERR_INVALID_PARAMETER);
	RunningOperation running(this); // as in save, for the setters
	ScriptErrors::Load script_errors;
	Error writer = check_writer();
	if (writer != OK) {
		return writer;
	}
	FileAccessRef f(FileAccess::create());
	ERR_FAIL_COND_V(!f, ERR_BUG);
	Error err = open_at_creation_params(f.get(), object_file(p_id));
	if (err != OK) {
		return err;
	}
	uint32_t len = f->get_32();
	ERR_FAIL_COND_V(len==0 || len>0xFFFFFF, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	f->seek(f->get_pos() + len);
	f->get_32(); // the data length: the block ends the file
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);

	Deserializer_File reader(f.get());
	reader.expect_block_end();
	err = p_object->deserialize(&reader);
	ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
	IAPI_DB::iapi_set_objid(p_object, p_id);
	return script_errors.answer(OK);
}

Error IAPI_DB_File::get_type(int p_id, String &r_type) {
	Error writer = check_writer();
	if (writer != OK) {
		return writer;
	}
	FileAccessRef f(FileAccess::create());
	ERR_FAIL_COND_V(!f, ERR_BUG);
	// An id without a file answers the open's error, as load does;
	// get_path and get_lookup_error tell an absence.
	Error err = open_object_file(f.get(), object_file(p_id));
	if (err != OK) {
		return err;
	}
	uint32_t len = f->get_32();
	ERR_FAIL_COND_V(len==0 || len>0xFFFF, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	Vector<uint8_t> tmpbuf;
	ERR_FAIL_COND_V(tmpbuf.resize((int)len) != OK, ERR_OUT_OF_MEMORY);
	f->get_buffer(&tmpbuf[0], (int32_t)len);
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	String type;
	ERR_FAIL_COND_V(!decode_name(tmpbuf, len, type), ERR_FILE_CORRUPT);
	r_type = type;
	return OK;
}

/* Paths, creation parameters, the listing and the store's identity */

int IAPI_DB_File::get_ID(String p_path) {
	lookup_error = check_writer(false);
	if (lookup_error != OK) {
		return OBJ_INVALID_ID; // the tables may miss what the other program saved
	}
	const int *id = folder->path_to_id.getptr(p_path);
	lookup_error = id ? OK : ERR_DOES_NOT_EXIST;
	return id ? *id : OBJ_INVALID_ID;
}

String IAPI_DB_File::get_path(int p_id) {
	lookup_error = check_writer(false);
	if (lookup_error != OK) {
		return String();
	}
	const String *path = folder->id_to_path.getptr(p_id);
	lookup_error = path ? OK : ERR_DOES_NOT_EXIST;
	return path ? *path : String();
}

Error IAPI_DB_File::set_path(int p_id, String p_path) {
	(void)p_id;
	(void)p_path;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

Error IAPI_DB_File::get_creation_params(int p_id, Table<String, Variant> &r_params) {
	Error writer = check_writer();
	if (writer != OK) {
		return writer;
	}
	FileAccessRef f(FileAccess::create());
	ERR_FAIL_COND_V(!f, ERR_BUG);
	Error err = open_at_creation_params(f.get(), object_file(p_id));
	if (err != OK) {
		return err;
	}
	// The pairs end with an empty name, and the parameters' length where the
	// data length begins.
	uint32_t len = f->get_32();
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
	Deserializer_File reader(f.get());
	reader.end_at((uint64_t)f->get_pos() + len);
	reader.expect_block_end();
	err = IAPI::deserialize_creation_params(&reader, r_params);
	if (err == OK) {
		// A cut stream reads as an empty name, which would end the pairs quietly.
		err = reader.get_error();
	}
	ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
	return OK;
}

Error IAPI_DB_File::get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) {
	(void)p_list;
	(void)p_mode;
	(void)p_filter;
	(void)p_exact;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

String IAPI_DB_File::get_store_identity() const {
	// A subclass's overrides may answer from anywhere: only this class vouches
	// that its ids are the folder's.
	if (typeid(*this) != typeid(IAPI_DB_File)) {
		return String();
	}
	return store_identity;
}
