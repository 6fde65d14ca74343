// Test fixtures for the file forms: the POSIX file driver and a scratch folder of real files.
#ifndef TEST_SERIALIZER_FILES_H
#define TEST_SERIALIZER_FILES_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"

namespace test_files {

// The engine's POSIX file driver, counting its opens so that tests can see
// whether a caller touched it.
class CountingFile : public FileAccessPosix {
public:
	int open_count = 0;

	Error open(String p_path, int p_mode_flags) override {
		open_count++;
		return FileAccessPosix::open(p_path, p_mode_flags);
	}
};

// A fresh folder under the test temporary directory, removed with its files.
class ScratchDir {
	std::string dir;
	std::vector<std::string> files;

public:
	ScratchDir() {
		const char *base = getenv("TMPDIR");
		std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrin_fileio_XXXXXX";
		std::vector<char> buf(pattern.begin(), pattern.end());
		buf.push_back(0);
		if (mkdtemp(buf.data())) {
			dir = buf.data();
		}
	}
	~ScratchDir() {
		for (const std::string &f : files) {
			unlink(f.c_str());
		}
		if (!dir.empty()) {
			rmdir(dir.c_str());
		}
	}
	const std::string &path() const { return dir; }
	// The full path of a file in the folder; it is deleted with the folder.
	std::string file(const std::string &p_name) {
		std::string full = dir + "/" + p_name;
		files.push_back(full);
		return full;
	}
	void write(const std::string &p_full_path, const std::vector<uint8_t> &p_bytes) {
		FILE *out = fopen(p_full_path.c_str(), "wb");
		if (out) {
			if (!p_bytes.empty()) {
				fwrite(p_bytes.data(), 1, p_bytes.size(), out);
			}
			fclose(out);
		}
	}
	void write(const std::string &p_full_path, const std::string &p_text) {
		write(p_full_path, std::vector<uint8_t>(p_text.begin(), p_text.end()));
	}
	static std::vector<uint8_t> read(const std::string &p_full_path) {
		std::vector<uint8_t> bytes;
		FILE *in = fopen(p_full_path.c_str(), "rb");
		if (!in) {
			return bytes;
		}
		int c;
		while ((c = fgetc(in)) != EOF) {
			bytes.push_back((uint8_t)c);
		}
		fclose(in);
		return bytes;
	}
	static std::string read_text(const std::string &p_full_path) {
		std::vector<uint8_t> bytes = read(p_full_path);
		return std::string(bytes.begin(), bytes.end());
	}
};

} // namespace test_files

#endif
