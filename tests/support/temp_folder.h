// A temporary folder that a test makes and that goes with everything in it, and whole-file reads and writes of real files.
#ifndef TEST_SUPPORT_TEMP_FOLDER_H
#define TEST_SUPPORT_TEMP_FOLDER_H

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

// The whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> read_file_bytes(const std::string &p_path) {
	std::string bytes = read_file(p_path);
	return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Makes (or replaces) the file with exactly these bytes, no line ends changed;
// a test failure naming the file where it cannot be written.
inline void write_file(const std::string &p_path, const std::string &p_bytes) {
	std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
	out.write(p_bytes.data(), (std::streamsize)p_bytes.size());
	out.close();
	if (!out) {
		ADD_FAILURE() << "could not write " << p_path;
	}
}

inline void write_file(const std::string &p_path, const std::vector<uint8_t> &p_bytes) {
	write_file(p_path, std::string(p_bytes.begin(), p_bytes.end()));
}

// Whether anything stands at the path; a link counts, wherever it points.
inline bool path_exists(const std::string &p_path) {
	std::error_code ec;
	return std::filesystem::exists(std::filesystem::symlink_status(p_path, ec));
}

// True for a regular file at the path itself, not a link to one.
inline bool is_regular_file(const std::string &p_path) {
	std::error_code ec;
	return std::filesystem::is_regular_file(std::filesystem::symlink_status(p_path, ec));
}

// Where the link at the path points, as written in it; empty for anything but a link.
inline std::string link_target(const std::string &p_path) {
	std::error_code ec;
	std::filesystem::path target = std::filesystem::read_symlink(p_path, ec);
	return ec ? std::string() : target.string();
}

// A fresh folder under $TMPDIR (or /tmp), or under the given folder,
// removed with its contents when this goes.
class TempFolder {
	std::string path_;

	static std::string default_base() {
		const char *base = getenv("TMPDIR");
		return base && *base ? base : "/tmp";
	}

public:
	explicit TempFolder(const std::string &p_base = default_base()) {
		std::string templ = p_base + "/kestrin_test_XXXXXX";
		std::vector<char> buf(templ.begin(), templ.end());
		buf.push_back(0);
		if (mkdtemp(buf.data())) {
			// Absolute and free of links, as the directory driver reports paths.
			path_ = std::filesystem::canonical(buf.data()).string();
		}
	}
	~TempFolder() {
		if (!path_.empty()) {
			std::error_code ec;
			std::filesystem::remove_all(path_, ec);
		}
	}
	TempFolder(const TempFolder &) = delete;
	TempFolder &operator=(const TempFolder &) = delete;

	const std::string &path() const { return path_; }
	// The full path of a name (or a relative path) inside the folder.
	std::string operator/(const std::string &p_name) const { return path_ + "/" + p_name; }

	// Writes the bytes as the named file in the folder and gives its full path.
	std::string write(const std::string &p_name, const std::string &p_bytes) const {
		write_file(*this / p_name, p_bytes);
		return *this / p_name;
	}
	std::string write(const std::string &p_name, const std::vector<uint8_t> &p_bytes) const {
		write_file(*this / p_name, p_bytes);
		return *this / p_name;
	}
	std::string read(const std::string &p_name) const { return read_file(*this / p_name); }
	bool exists(const std::string &p_name) const { return path_exists(*this / p_name); }
	void make_dir(const std::string &p_name) const { std::filesystem::create_directories(*this / p_name); }
};

} // namespace test_support

#endif
