// The file driver over the C library's buffered streams; it descrambles what it reads when asked.
#include "drivers/libc/file_access_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <typeinfo>

#include "drivers/libc/save_temporaries_posix.h"
#include "os/memory.h"

namespace {

const size_t READ_BUFFER_BYTES = 64 * 1024;

// True when the path names something that exists and is not a regular file.
bool names_non_regular(const char *p_path) {
	struct stat st;
	return stat(p_path, &st) == 0 && !S_ISREG(st.st_mode);
}

// What tells the file stat named at the path from another made later at its
// inode once it was deleted, as far as the file system keeps it: "h" and the
// handle it gives the file (ext4, XFS, btrfs and tmpfs write the inode's
// generation, new at every reuse, into it), "b" and its birth time; "" where
// it gives neither. Nothing is opened: closing a descriptor of a database
// file would drop the locks that SQLite holds on it in this process. Asked
// between two stats of the path, and kept only while they agree.
String birth_mark(const char *p_path, const struct stat &p_named) {
	String mark;
	alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ];
	struct file_handle *handle = (struct file_handle *)storage;
	const unsigned char *bytes = storage + offsetof(struct file_handle, f_handle);
	handle->handle_bytes = MAX_HANDLE_SZ;
	int mount_id = 0;
	if (name_to_handle_at(AT_FDCWD, p_path, handle, &mount_id, AT_SYMLINK_FOLLOW) == 0) {
		char text[16 + 2 * MAX_HANDLE_SZ];
		int at = snprintf(text, sizeof(text), "h%d.", handle->handle_type);
		for (unsigned i = 0; i < handle->handle_bytes && i < MAX_HANDLE_SZ; i++) {
			at += snprintf(text + at, sizeof(text) - (size_t)at, "%02x", bytes[i]);
		}
		mark = text;
	}
	struct statx stx;
	if (statx(AT_FDCWD, p_path, AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME) &&
			stx.stx_ino == (uint64_t)p_named.st_ino) {
		char text[48];
		snprintf(text, sizeof(text), "b%lld.%09u", (long long)stx.stx_btime.tv_sec, (unsigned)stx.stx_btime.tv_nsec);
		mark += (mark.empty() ? "" : ":") + String(text);
	}
	struct stat after;
	if (stat(p_path, &after) != 0 || after.st_dev != p_named.st_dev || after.st_ino != p_named.st_ino) {
		return String(); // replaced meanwhile: the marks may be another file's
	}
	return mark;
}

bool stream_is_regular(FILE *p_f) {
	struct stat st;
	return fstat(fileno(p_f), &st) == 0 && S_ISREG(st.st_mode);
}

// XORs the key into bytes read from file position p_pos on, a key period at a time.
void descramble(uint8_t *p_bytes, size_t p_count, uint32_t p_pos) {
	enum { PERIOD = FileAccess::SCRAMBLE_KEY_LENGTH };
	uint8_t key[PERIOD];
	for (int i = 0; i < PERIOD; i++) {
		key[i] = (uint8_t)FileAccess::unencrypt(0, (int)((p_pos + (uint32_t)i) % PERIOD));
	}
	size_t i = 0;
	for (; i + PERIOD <= p_count; i += PERIOD) {
		for (int k = 0; k < PERIOD; k++) {
			p_bytes[i + k] ^= key[k];
		}
	}
	for (int k = 0; i < p_count; i++, k++) {
		p_bytes[i] ^= key[k];
	}
}

// The mask a new file's mode is taken through. Read, not set: umask() sets
// the mask while it is read, and a file another thread made then would not
// get the mask it should.
mode_t process_umask() {
	FILE *status = fopen("/proc/self/status", "re");
	if (status) {
		char line[256];
		unsigned int mask = 0;
		while (fgets(line, sizeof(line), status)) {
			if (sscanf(line, "Umask: %o", &mask) == 1) {
				fclose(status);
				return (mode_t)mask;
			}
		}
		fclose(status);
	}
	mode_t mask = umask(022);
	umask(mask);
	return mask;
}

} // namespace

FileAccess *FileAccessPosix::create_libc() {
	return memnew(FileAccessPosix);
}

void FileAccessPosix::set_as_default() {
	create_func = create_libc;
}

void FileAccessPosix::turn_to(Direction p_direction) {
	if (direction != DIRECTION_NONE && direction != p_direction) {
		if (fseeko(f, 0, SEEK_CUR) != 0) {
			note_write_failure(); // leaving the writes flushes them
		}
	}
	direction = p_direction;
}

void FileAccessPosix::note_write_failure() {
	if ((flags & WRITE) && ferror(f)) {
		write_error = ERR_FILE_CANT_WRITE;
	}
}

// Opened without waiting (a FIFO would otherwise block until a writer came)
// and examined through the descriptor: one look at the entry, which must be a
// regular file. O_NONBLOCK changes nothing for the reads of a regular file.
FILE *FileAccessPosix::open_regular_for_reading(const char *p_path, Error &r_error) {
	int fd = ::open(p_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0) {
		r_error = ERR_FILE_CANT_OPEN;
		last_error = ERR_FILE_CANT_OPEN;
		write_error = OK;
		return nullptr;
	}
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		::close(fd);
		r_error = ERR_FILE_CANT_OPEN; // as a directory: refused, the last error kept
		return nullptr;
	}
	FILE *stream = fdopen(fd, "rb");
	if (!stream) {
		::close(fd);
		r_error = ERR_FILE_CANT_OPEN;
		last_error = ERR_FILE_CANT_OPEN;
		write_error = OK;
		return nullptr;
	}
	// Readers take small pieces (the digest 256 bytes, PNG rows, an object
	// file's header): a buffer as large as the file, up to a limit, makes one
	// system call of most reads. Given by us, the C library needs no look of
	// its own at the file to size one.
	size_t bytes = st.st_size >= (off_t)READ_BUFFER_BYTES ? READ_BUFFER_BYTES : (size_t)st.st_size + 1;
	read_buffer = (char *)malloc(bytes);
	if (read_buffer) {
		setvbuf(stream, read_buffer, _IOFBF, bytes);
	}
	r_error = OK;
	return stream;
}

Error FileAccessPosix::open(String p_path, int p_mode_flags) {
	String path = fix_path(p_path);
	ERR_FAIL_COND_V(f, ERR_ALREADY_IN_USE);

	const char *mode;
	switch (p_mode_flags) {
		case READ:
			mode = "rb";
			break;
		case WRITE:
			mode = "wb";
			break;
		case READ_WRITE:
			mode = "wb+"; // never an update in place of an existing file
			break;
		default:
			return ERR_INVALID_PARAMETER;
	}

	CharString utf8_path = path.utf8();
	if (p_mode_flags == READ) {
		Error err;
		f = open_regular_for_reading(utf8_path.get_data(), err);
		if (!f) {
			return err;
		}
	} else {
		// The C library opens a directory without complaint: look first.
		if (names_non_regular(utf8_path.get_data())) {
			return ERR_FILE_CANT_OPEN;
		}
		FILE *stream = fopen(utf8_path.get_data(), mode);
		if (stream && !stream_is_regular(stream)) {
			// Replaced by something else between the look and the open.
			fclose(stream);
			stream = nullptr;
		}
		return opened(stream, p_mode_flags);
	}
	return opened(f, p_mode_flags);
}

Error FileAccessPosix::opened(FILE *p_stream, int p_mode_flags) {
	f = p_stream;
	write_error = OK;
	if (!f) {
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	last_error = OK;
	flags = p_mode_flags;
	direction = DIRECTION_NONE;
	known_position = 0;
	streams_opened++;
	return OK;
}

Error FileAccessPosix::open_replacement(String p_path) {
	String path = fix_path(p_path);
	ERR_FAIL_COND_V(f, ERR_ALREADY_IN_USE);
	if (temporary_lock >= 0) {
		end_replacement(false); // its stream was closed: that save ended unfinished
	}
	std::string replaced = path.utf8().get_data();
	// Only a regular file is replaced, or a link to one (the link itself then,
	// as before), or nothing: a directory, a device or a FIFO stays, refused
	// as an open for writing refuses it. Looked at, never opened: a FIFO's
	// open would wait for a writer.
	struct stat st;
	bool exists = stat(replaced.c_str(), &st) == 0;
	if (exists ? !S_ISREG(st.st_mode) : (errno != ENOENT && errno != ELOOP)) {
		return opened(nullptr, WRITE);
	}
	// A file this process may not write is refused, as an open of it for
	// writing refuses it: the rename would replace it all the same. The
	// kernel answers for the process's effective ids, its groups and
	// capabilities, the file's access list, a read-only file system and an
	// immutable file, following a link as the open would.
	if (exists && faccessat(AT_FDCWD, replaced.c_str(), W_OK, AT_EACCESS) != 0) {
		return opened(nullptr, WRITE);
	}
	SaveTemporariesPosix temporaries(replaced);
	int which = 0;
	Error err = ERR_FILE_CANT_OPEN;
	struct stat made;
	int fd = temporaries.create(which, err, made);
	if (fd < 0) {
		opened(nullptr, WRITE);
		return err;
	}
	// The stream gets a descriptor of its own: the lock stays with the save
	// however the stream ends.
	int stream_fd = dup(fd);
	FILE *stream = stream_fd >= 0 ? fdopen(stream_fd, "wb") : nullptr;
	if (!stream) {
		if (stream_fd >= 0) {
			::close(stream_fd);
		}
		temporaries.remove(which, fd); // made by this call, and nothing was written
		temporaries.freed(which);
		::close(fd);
		return opened(nullptr, WRITE);
	}
	replaced_path = replaced;
	temporary_which = which;
	temporary_lock = fd;
	temporary_made = made;
	replaced_file = st;
	replaces_a_file = exists;
	err = opened(stream, WRITE);
	temporary_stream = streams_opened;
	return err;
}

bool FileAccessPosix::writes_temporary() const {
	return f && streams_opened == temporary_stream;
}

void FileAccessPosix::take_replaced_files_mode() const {
	mode_t mode;
	if (replaces_a_file) {
		const struct stat &old = replaced_file;
		// The owner first: a change of owner may clear mode bits. A process
		// that may not give the file away may still give it the group.
		if (old.st_uid != temporary_made.st_uid || old.st_gid != temporary_made.st_gid) {
			if (fchown(temporary_lock, old.st_uid, old.st_gid) != 0 && old.st_gid != temporary_made.st_gid) {
				(void)fchown(temporary_lock, (uid_t)-1, old.st_gid);
			}
		}
		// The permission bits alone: set-id bits are not carried onto new content.
		mode = old.st_mode & 0777;
	} else {
		mode = 0666 & ~process_umask();
	}
	if ((temporary_made.st_mode & 07777) != mode) {
		(void)fchmod(temporary_lock, mode);
	}
}

void FileAccessPosix::end_replacement(bool p_moved) {
	SaveTemporariesPosix temporaries(replaced_path);
	if (!p_moved) {
		temporaries.remove(temporary_which, temporary_lock);
	}
	bool above = temporaries.freed(temporary_which);
	::close(temporary_lock);
	// What saves of the path that ended meanwhile left is cleared before
	// this one returns. With nothing above the first name there is nothing
	// to look for: the names in use are the first ones.
	if (temporary_which > 0 || above) {
		temporaries.reclaim_ended();
	}
	temporary_lock = -1;
	temporary_which = -1;
	replaced_path.clear();
}

Error FileAccessPosix::commit_replacement(String, int64_t p_expected_length) {
	if (temporary_lock < 0) {
		close();
		return ERR_FILE_CANT_WRITE;
	}
	// A stream closed or opened elsewhere during the save did not write the whole content.
	bool whole = writes_temporary();
	// A write that came up short anywhere, then the last buffer's flush at the close.
	Error err = whole ? get_error() : ERR_FILE_CANT_WRITE;
	close();
	if (err == OK) {
		err = get_error();
	}
	if (err == OK && p_expected_length >= 0) {
		// A driver that lost bytes without a word shows it as a short file.
		struct stat st;
		if (fstat(temporary_lock, &st) != 0 || (int64_t)st.st_size != p_expected_length) {
			err = ERR_FILE_CANT_WRITE;
		}
	}
	if (err == OK) {
		take_replaced_files_mode();
	}
	std::string temporary = SaveTemporariesPosix(replaced_path).name(temporary_which);
	if (err == OK && rename(temporary.c_str(), replaced_path.c_str()) != 0) {
		err = ERR_FILE_CANT_WRITE;
	}
	end_replacement(err == OK);
	return err;
}

void FileAccessPosix::abandon_replacement(String) {
	close();
	if (temporary_lock >= 0) {
		end_replacement(false);
	}
}

void FileAccessPosix::close() {
	if (!f) {
		return;
	}
	// The close writes out what the buffer still holds; the C library
	// reports a failure there only through its result.
	if (fclose(f) != 0 && (flags & WRITE)) {
		write_error = ERR_FILE_CANT_WRITE;
	}
	f = nullptr;
	free(read_buffer); // the stream used it until its close
	read_buffer = nullptr;
	known_position = -1;
}

bool FileAccessPosix::is_open() const {
	return f != nullptr;
}

void FileAccessPosix::check_errors() {
	ERR_FAIL_COND(!f);
	if (feof(f) || ferror(f)) {
		last_error = ERR_FILE_EOF;
	}
}

void FileAccessPosix::seek(uint32_t p_position) {
	ERR_FAIL_COND(!f);
	last_error = OK;
	// A failed read leaves the stream's error flag up; a new position starts clean.
	clearerr(f);
	direction = DIRECTION_NONE;
	if (fseeko(f, (off_t)p_position, SEEK_SET) != 0) {
		known_position = -1;
		note_write_failure(); // the move flushes what was written before it
		check_errors();
	} else {
		known_position = (off_t)p_position;
	}
}

void FileAccessPosix::seek_end(int32_t p_position) {
	ERR_FAIL_COND(!f);
	direction = DIRECTION_NONE;
	known_position = -1;
	if (fseeko(f, (off_t)p_position, SEEK_END) != 0) {
		note_write_failure();
		check_errors();
	}
}

uint32_t FileAccessPosix::get_pos() {
	if (!f) {
		ERR_PRINT("Condition ' !f ' failed.");
		return 0;
	}
	if (known_position < 0) {
		known_position = ftello(f); // a system call each time: kept while reads move it
	}
	uint32_t pos = (uint32_t)known_position;
	if (pos == 0) {
		check_errors();
	}
	return pos;
}

uint32_t FileAccessPosix::get_len() {
	ERR_FAIL_COND_V(!f, 0);
	uint32_t pos = get_pos();
	seek_end(0);
	uint32_t size = get_pos();
	seek(pos);
	return size;
}

bool FileAccessPosix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint8_t FileAccessPosix::get_8() {
	if (!f) {
		check_errors(); // reports the missing stream
		// Counted as the end, so that a loop reading until eof_reached() ends.
		last_error = ERR_FILE_EOF;
		return 0;
	}
	// The key byte pairs with the byte's own file position, whatever seeks led there.
	uint32_t pos = get_encrypt() ? get_pos() : 0;
	turn_to(DIRECTION_READ);
	int c = fgetc(f);
	if (c == EOF) {
		check_errors();
		c = 0;
		if (!feof(f)) {
			known_position = -1; // a read error leaves the position to the stream
		}
	} else if (known_position >= 0) {
		known_position++;
	}
	if (get_encrypt()) {
		return (uint8_t)unencrypt(c, (int)(pos % SCRAMBLE_KEY_LENGTH));
	}
	return (uint8_t)c;
}

bool FileAccessPosix::bytes_are_ours() const {
	// A derived driver may change get_8 or store_8; its blocks must pass through them.
	return typeid(*this) == typeid(FileAccessPosix);
}

void FileAccessPosix::get_buffer(uint8_t *p_dst, int32_t p_length) {
	if (!f || !bytes_are_ours()) {
		FileAccess::get_buffer(p_dst, p_length); // byte by byte; without a stream one report per byte
		return;
	}
	if (p_length <= 0) {
		return;
	}
	uint32_t pos = get_encrypt() ? get_pos() : 0;
	turn_to(DIRECTION_READ);
	size_t got = fread_unlocked(p_dst, 1, (size_t)p_length, f); // one thread per stream
	if (known_position >= 0) {
		known_position += (off_t)got;
	}
	if (got < (size_t)p_length) {
		check_errors();
		if (!feof(f)) {
			known_position = -1;
		}
		// Each further get_8 would read 0 at the position where the stream stopped.
		memset(p_dst + got, 0, (size_t)p_length - got);
	}
	if (get_encrypt()) {
		descramble(p_dst, got, pos);
		if (got < (size_t)p_length) {
			uint32_t end = pos + (uint32_t)got;
			uint8_t past_end = (uint8_t)unencrypt(0, (int)(end % SCRAMBLE_KEY_LENGTH));
			memset(p_dst + got, past_end, (size_t)p_length - got);
		}
	}
}

Error FileAccessPosix::get_error() const {
	return write_error != OK ? write_error : last_error;
}

void FileAccessPosix::store_8(uint8_t p_byte) {
	ERR_FAIL_COND(!f);
	turn_to(DIRECTION_WRITE);
	known_position = -1;
	if (fputc(p_byte, f) == EOF) {
		last_error = ERR_FILE_CANT_WRITE;
		write_error = ERR_FILE_CANT_WRITE;
		clearerr(f);
	}
}

void FileAccessPosix::store_buffer(const uint8_t *p_src, int32_t p_length) {
	if (!f || !bytes_are_ours()) {
		FileAccess::store_buffer(p_src, p_length);
		return;
	}
	if (p_length <= 0) {
		return;
	}
	turn_to(DIRECTION_WRITE);
	known_position = -1;
	if (fwrite(p_src, 1, (size_t)p_length, f) != (size_t)p_length) {
		last_error = ERR_FILE_CANT_WRITE;
		write_error = ERR_FILE_CANT_WRITE;
		clearerr(f);
	}
}

bool FileAccessPosix::get_file_identity(String p_path, uint64_t &r_device, uint64_t &r_inode, String &r_birth) {
	String path = fix_path(p_path);
	if (path.empty()) {
		return false;
	}
	CharString utf8_path = path.utf8();
	struct stat st;
	if (stat(utf8_path.get_data(), &st) != 0) {
		return false;
	}
	r_device = (uint64_t)st.st_dev;
	r_inode = (uint64_t)st.st_ino;
	r_birth = birth_mark(utf8_path.get_data(), st);
	return true;
}

bool FileAccessPosix::file_exists(String p_path) {
	String path = fix_path(p_path);
	CharString utf8_path = path.utf8();
	if (names_non_regular(utf8_path.get_data())) {
		return false;
	}
	FILE *probe = fopen(utf8_path.get_data(), "rb");
	if (!probe) {
		return false;
	}
	fclose(probe);
	return true;
}

FileAccessPosix::~FileAccessPosix() {
	close();
	if (temporary_lock >= 0) {
		end_replacement(false);
	}
}
