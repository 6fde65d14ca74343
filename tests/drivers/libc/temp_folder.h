// A temporary folder for driver tests, with helpers to write and read whole files; removed with its contents.
#ifndef TEMP_FOLDER_H
#define TEMP_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempFolder {
	std::string path_;

public:
	TempFolder() {
		const char *base = getenv("TMPDIR");
		std::string templ = std::string(base && *base ? base : "/tmp") + "/kestrin_test_XXXXXX";
		std::vector<char> buf(templ.begin(), templ.end());
		buf.push_back(0);
		if (mkdtemp(buf.data())) {
			// Absolute and free of links, as the directory driver reports paths.
			path_ = std::filesystem::canonical(buf.data()).string();
		}
	}
	~TempFolder() {
		std::error_code ec;
		std::filesystem::remove_all(path_, ec);
	}

	const std::string &path() const { return path_; }
	std::string operator/(const std::string &p_name) const { return path_ + "/" + p_name; }

	void write(const std::string &p_name, const std::string &p_bytes) const {
		std::ofstream out(*this / p_name, std::ios::binary);
		out << p_bytes;
	}
	std::string read(const std::string &p_name) const {
		std::ifstream in(*this / p_name, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	bool exists(const std::string &p_name) const {
		std::error_code ec;
		return std::filesystem::exists(std::filesystem::symlink_status(*this / p_name, ec));
	}
	void make_dir(const std::string &p_name) const { std::filesystem::create_directories(*this / p_name); }
};

#endif
