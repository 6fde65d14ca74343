// The directory service's base: the factory without a driver, and copy's steps over stand-in file streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/bare_dir_access.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

using os_test::BareDir;

// In-memory files by name; the factory can be told to run dry or fail writes.
struct Disk {
	std::string source = "hello";
	std::string written;
	bool destination_opened = false;
	// Counts down with each stream make() is asked for; 1 allows the source and refuses the
	// destination.
	int streams_left = 100;
	// Raised and lowered by DiskStream's constructor and destructor, so anything but zero after a
	// copy is a stream left undeleted.
	int live_streams = 0;
	size_t fail_write_at = (size_t)-1;
};
// The factory is a plain function without arguments, so the streams it makes find their settings
// and leave their results in this one global.
Disk disk;

// Either end of a copy: the open mode decides which. Reads come from disk.source and writes are
// appended to disk.written, so the results outlive the streams that copy makes and deletes.
class DiskStream : public FileAccess {
	bool is_source = false;
	bool opened = false;
	size_t pos = 0;
	Error error = OK;

public:
	static FileAccess *make() {
		// The test uses the count before it is lowered: with 1 left, the first call sees 1 and
		// makes a stream, the second sees 0 and gives null.
		if (disk.streams_left-- <= 0) {
			return nullptr;
		}
		return memnew(DiskStream);
	}
	// create_func belongs to FileAccess, so the FileAccess::create() calls inside copy reach
	// make().
	static void install() { create_func = make; }

	DiskStream() { disk.live_streams++; }
	~DiskStream() { disk.live_streams--; }

	Error open(String p_path, int p_mode) override {
		// "missing" fails in either mode, while "readonly" fails only when opened for writing, and
		// does so before the destination is marked opened or its contents are cleared.
		if (p_path == "missing") {
			return ERR_FILE_CANT_OPEN;
		}
		is_source = (p_mode == READ);
		if (!is_source) {
			if (p_path == "readonly") {
				return ERR_FILE_NO_PERMISSION;
			}
			disk.destination_opened = true;
			disk.written.clear();
		}
		opened = true;
		return OK;
	}
	void close() override { opened = false; }
	bool is_open() const override { return opened; }
	void seek(uint32_t p) override { pos = p; }
	void seek_end(int32_t) override { pos = disk.source.size(); }
	uint32_t get_pos() override { return (uint32_t)pos; }
	uint32_t get_len() override { return (uint32_t)disk.source.size(); }
	// Only store_8 sets the error, and never to ERR_FILE_EOF, so this stays false. A copy has to
	// stop by get_len(); one that waited for the end of the file would not finish.
	bool eof_reached() const override { return error == ERR_FILE_EOF; }
	uint8_t get_8() override { return pos < disk.source.size() ? (uint8_t)disk.source[pos++] : 0; }
	Error get_error() const override { return error; }
	void store_8(uint8_t b) override {
		// The size of what is written is the index of the next byte. With fail_write_at 2, 'h' and
		// 'e' go in at sizes 0 and 1, and the third write fails. As the size then stays at 2,
		// later writes fail too.
		if (disk.written.size() == disk.fail_write_at) {
			error = ERR_FILE_CANT_WRITE;
			return;
		}
		disk.written += (char)b;
	}
	bool file_exists(String) override { return false; }
};

// One copy: the disk it starts from, the call, and what it must give.
struct CopyCase {
	const char *name;
	std::string source;
	const char *from;
	const char *to;
	int streams; // the streams the factory makes before running dry
	size_t fail_write_at; // the byte whose write fails; none when (size_t)-1
	Error result;
	std::vector<std::string> reports;
	bool destination_opened;
	std::string written;
};

// The largest size_t, a size that disk.written does not reach, so no write fails.
const size_t NO_FAILURE = (size_t)-1;
// The same text serves for the source and the destination; the returned error and
// destination_opened tell the two failures apart.
const char *const OPEN_FAILED = "Condition ' err ' failed. returned: err";

} // namespace

TEST(DirAccess, CreateWithoutDriverGivesNullSilently) {
	// Must exist before the call, or a report made by it would go unnoticed.
	ReportCapture capture;
	EXPECT_EQ(DirAccess::create(), nullptr);
	EXPECT_TRUE(capture.reports().empty());
}

TEST(DirAccess, CopyWithoutAFileDriverIsUnconfigured) {
	// BareDir does not override copy, so this runs the base's code. The case relies on no file
	// driver being installed.
	BareDir dir;
	ReportCapture capture;
	EXPECT_EQ(dir.copy("a", "b"), ERR_UNCONFIGURED);
	// One failure gives two reports, in this order: the factory's own, then copy's on receiving
	// null.
	std::vector<std::string> expected = {
		"Condition ' !create_func ' failed. returned: 0", // from FileAccess::create
		"Condition ' !fsrc ' failed. returned: ERR_UNCONFIGURED",
	};
	EXPECT_EQ(capture.texts(), expected);
}

TEST(DirAccessCopy, CopiesByteForByteOrStopsAtTheFirstFailure) {
	// The rows follow copy's steps: make both streams, open both, move the bytes. Rows that fail
	// after the source stream was made also check, through live_streams, that the early return
	// releases it.
	const CopyCase cases[] = {
		{ "every byte", "hello", "src", "dst", 100, NO_FAILURE, OK, {}, true, "hello" },
		{ "an empty source", "", "src", "dst", 100, NO_FAILURE, OK, {}, true, "" },
		{ "a missing source", "hello", "missing", "dst", 100, NO_FAILURE, ERR_FILE_CANT_OPEN, { OPEN_FAILED }, false, "" },
		{ "no first stream", "hello", "src", "dst", 0, NO_FAILURE, ERR_UNCONFIGURED,
				{ "Condition ' !fsrc ' failed. returned: ERR_UNCONFIGURED" }, false, "" },
		{ "no second stream", "hello", "src", "dst", 1, NO_FAILURE, ERR_UNCONFIGURED,
				{ "Condition ' !fdst ' failed. returned: ERR_UNCONFIGURED" }, false, "" },
		{ "a destination that cannot open", "hello", "src", "readonly", 100, NO_FAILURE, ERR_FILE_NO_PERMISSION,
				{ OPEN_FAILED }, false, "" },
		// A failed write is the copy's answer, without a report; what came before it stays written.
		{ "a write failing at the first byte", "hello", "src", "dst", 100, 0, ERR_FILE_CANT_WRITE, {}, true, "" },
		{ "a write failing at the third byte", "hello", "src", "dst", 100, 2, ERR_FILE_CANT_WRITE, {}, true, "he" },
		{ "a write failing at the last byte", "hello", "src", "dst", 100, 4, ERR_FILE_CANT_WRITE, {}, true, "hell" },
	};
	DiskStream::install();
	for (const CopyCase &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh Disk per row, so that neither the bytes written nor the stream count of one row
		// reaches the next.
		disk = Disk();
		disk.source = c.source;
		disk.streams_left = c.streams;
		disk.fail_write_at = c.fail_write_at;
		BareDir dir;
		ReportCapture capture;
		EXPECT_EQ(dir.copy(c.from, c.to), c.result);
		EXPECT_EQ(capture.texts(), c.reports);
		EXPECT_EQ(disk.destination_opened, c.destination_opened);
		EXPECT_EQ(disk.written, c.written);
		// Read once copy has returned but while the row's settings still stand, so it covers the
		// failing rows as well as the successful ones.
		EXPECT_EQ(disk.live_streams, 0) << "every stream is released";
	}
}
