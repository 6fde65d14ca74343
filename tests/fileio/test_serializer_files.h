// Test fixtures for the file forms: a FileAccess over C stdio files and a scratch folder of real files.
#ifndef TEST_SERIALIZER_FILES_H
#define TEST_SERIALIZER_FILES_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/file_access.h"
#include "types/typedefs.h"

namespace test_files {

// A file stream over stdio with the platform layer's rules: a read past the
// last byte records ERR_FILE_EOF, a directory cannot be opened. Counts its
// opens so tests can see whether a caller touched it.
class StdioFile : public FileAccess {
	FILE *f = nullptr;
	Error error = OK;
	bool eof = false;

public:
	int open_count = 0;

	Error open(String p_path, int p_mode_flags) override {
		open_count++;
		ERR_FAIL_COND_V(f, ERR_ALREADY_IN_USE);
		const char *mode = p_mode_flags == READ ? "rb" : p_mode_flags == WRITE ? "wb" : p_mode_flags == READ_WRITE ? "rb+" : nullptr;
		if (!mode) {
			return ERR_INVALID_PARAMETER;
		}
		CharString name = fix_path(p_path).utf8();
		struct stat st;
		if (stat(name.get_data(), &st) == 0 && S_ISDIR(st.st_mode)) {
			return ERR_FILE_CANT_OPEN;
		}
		f = fopen(name.get_data(), mode);
		if (!f) {
			return ERR_FILE_CANT_OPEN;
		}
		error = OK;
		eof = false;
		return OK;
	}
	void close() override {
		if (f) {
			fclose(f);
			f = nullptr;
		}
	}
	bool is_open() const override { return f != nullptr; }
	void seek(uint32_t p_position) override {
		ERR_FAIL_COND(!f);
		eof = false;
		fseek(f, (long)p_position, SEEK_SET);
	}
	void seek_end(int32_t p_position) override {
		ERR_FAIL_COND(!f);
		eof = false;
		fseek(f, (long)p_position, SEEK_END);
	}
	uint32_t get_pos() override {
		ERR_FAIL_COND_V(!f, 0);
		return (uint32_t)ftell(f);
	}
	uint32_t get_len() override {
		ERR_FAIL_COND_V(!f, 0);
		long pos = ftell(f);
		fseek(f, 0, SEEK_END);
		long len = ftell(f);
		fseek(f, pos, SEEK_SET);
		return (uint32_t)len;
	}
	bool eof_reached() const override { return eof; }
	uint8_t get_8() override {
		ERR_FAIL_COND_V(!f, 0);
		int c = fgetc(f);
		if (c == EOF) {
			eof = true;
			error = ERR_FILE_EOF;
			return 0;
		}
		return (uint8_t)c;
	}
	Error get_error() const override { return error; }
	void store_8(uint8_t p_byte) override {
		ERR_FAIL_COND(!f);
		fputc(p_byte, f);
	}
	bool file_exists(String p_path) override {
		FILE *probe = fopen(fix_path(p_path).utf8().get_data(), "rb");
		if (probe) {
			fclose(probe);
		}
		return probe != nullptr;
	}
	~StdioFile() override { close(); }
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
			fwrite(p_bytes.data(), 1, p_bytes.size(), out);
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
