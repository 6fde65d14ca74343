// The POSIX file driver where a file may not grow (a real file-size limit): a failed write, a failed flush and a failed close stay in get_error until the next open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/text.h"

using test_support::run_with_file_size_limit;
using test_support::S;
using test_support::TempFolder;

namespace {

const unsigned long LIMIT = 2000;

// What is written to a fresh file under the limit, and what is done after it.
struct Writing {
	const char *what;
	int bytes;
	bool as_block; // one store_buffer, else one store_8 per byte
	std::function<void(FileAccessPosix &)> after;
};

void nothing(FileAccessPosix &) {}
void seek_to_start(FileAccessPosix &p_file) {
	p_file.seek(0);
}
void measure(FileAccessPosix &p_file) {
	p_file.get_len();
}
void close_it(FileAccessPosix &p_file) {
	p_file.close();
}

// Writes as the case says in a child under the limit; the error the file gives at the end.
int error_after(const std::string &p_path, const Writing &p_w) {
	return run_with_file_size_limit(LIMIT, [&] {
		FileAccessPosix f;
		if (f.open(S(p_path), FileAccess::WRITE) != OK) {
			return 200;
		}
		std::vector<uint8_t> bytes((size_t)p_w.bytes, 'w');
		if (p_w.as_block) {
			f.store_buffer(bytes.data(), (int32_t)bytes.size());
		} else {
			for (uint8_t b : bytes) {
				f.store_8(b);
			}
		}
		p_w.after(f);
		return (int)f.get_error();
	});
}

} // namespace

TEST(FileAccessPosixWriteErrors, AWriteThatMeetsTheLimitIsAnErrorUntilTheNextOpen) {
	const Writing cases[] = {
		{ "a block past the limit, then a seek", 200 * 1000, true, seek_to_start },
		{ "a block past the limit, then a length", 200 * 1000, true, measure },
		{ "bytes past the limit, then a seek", 200 * 1000, false, seek_to_start },
		{ "a block held in the buffer, flushed by a seek", 3000, true, seek_to_start },
		{ "a block held in the buffer, written out by the close", 3000, true, close_it },
		{ "bytes held in the buffer, written out by the close", 3000, false, close_it },
	};
	for (const Writing &w : cases) {
		TempFolder tmp;
		EXPECT_EQ(error_after(tmp / "f", w), (int)ERR_FILE_CANT_WRITE) << w.what;
	}
	const Writing fits[] = {
		{ "a block within the limit, closed", 1000, true, close_it },
		{ "bytes within the limit, after a seek", 1000, false, seek_to_start },
		{ "nothing written", 0, true, nothing },
	};
	for (const Writing &w : fits) {
		TempFolder tmp;
		EXPECT_EQ(error_after(tmp / "f", w), (int)OK) << w.what;
	}
}

TEST(FileAccessPosixWriteErrors, TheNextOpenStartsWithoutTheFailedWrite) {
	TempFolder tmp;
	int answer = run_with_file_size_limit(LIMIT, [&] {
		FileAccessPosix f;
		std::vector<uint8_t> bytes(3000, 'w');
		if (f.open(S(tmp / "big"), FileAccess::WRITE) != OK) {
			return 200;
		}
		f.store_buffer(bytes.data(), (int32_t)bytes.size());
		f.close();
		if (f.get_error() != ERR_FILE_CANT_WRITE) {
			return 201;
		}
		if (f.open(S(tmp / "small"), FileAccess::WRITE) != OK || f.get_error() != OK) {
			return 202;
		}
		f.store_8('s');
		f.close();
		return (int)f.get_error();
	});
	EXPECT_EQ(answer, (int)OK);
	EXPECT_EQ(tmp.read("small"), "s");
}
