// PNG test material: real PNG files shipped by Debian packages, PNGs made with netpbm, and netpbm's own decoding of them.
#ifndef TEST_PNG_FILES_H
#define TEST_PNG_FILES_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "types/dvector.h"
#include "types/image/image.h"

namespace png_test {

// Files of packages that tools/install_deps.sh installs (cmake-data, libpng-dev,
// and libcaca-dev and libogg-dev through libsdl1.2-dev).
const std::string RGBA_FILE = "/usr/share/doc/libcaca-dev/html/doc.png"; // 24 × 22
const std::string RGBA_INTERLACED_FILE = "/usr/share/doc/libpng-dev/examples/pngtest.png"; // 91 × 69, Adam7
const std::string RGB_FILE = "/usr/share/doc/libogg-dev/html/white-ogg.png"; // 50 × 77
const std::string RGB_TALL_FILE = "/usr/share/doc/libcaca-dev/html/splitbar.png"; // 6 × 1024
const std::string GREY_ALPHA_FILE = "/usr/share/cmake-3.25/Templates/Windows/SmallLogo.png"; // 30 × 30
const std::string PALETTE_FILE = "/usr/share/doc/libogg-dev/html/white-xifish.png"; // 50 × 50
const std::string PALETTE_WIDE_FILE = "/usr/share/doc/libogg-dev/html/stream.png"; // 592 × 37
const std::string PALETTE_2BIT_FILE = "/usr/share/cmake-3.25/Templates/Windows/SplashScreen.png"; // 620 × 300

using test_support::read_file;
using test_support::run_tool_checked;
using test_support::write_file;

inline DVector<uint8_t> to_dvector(const std::string &p_bytes) {
	DVector<uint8_t> d;
	d.resize((int)p_bytes.size());
	d.write_lock();
	uint8_t *w = d.write();
	for (size_t i = 0; i < p_bytes.size(); i++) {
		w[i] = (uint8_t)p_bytes[i];
	}
	d.write_unlock();
	return d;
}

inline std::string to_string(const DVector<uint8_t> &p_bytes) {
	std::string s((size_t)p_bytes.size(), '\0');
	p_bytes.read_lock();
	const uint8_t *r = p_bytes.read();
	for (size_t i = 0; i < s.size(); i++) {
		s[i] = (char)r[i];
	}
	p_bytes.read_unlock();
	return s;
}

inline std::vector<uint8_t> image_bytes(const Image &p_image) {
	std::string s = to_string(p_image.get_data());
	return std::vector<uint8_t>(s.begin(), s.end());
}

// A decoded netpbm image (PAM, PPM or PGM), samples row by row.
struct Netpbm {
	int width = 0;
	int height = 0;
	int depth = 0; // samples per pixel
	int maxval = 0;
	std::vector<uint8_t> samples;
};

// Parses the binary forms P5, P6 and P7 with a maxval of at most 255.
inline bool parse_netpbm(const std::string &p_bytes, Netpbm *r_image) {
	size_t pos = 0;
	auto token = [&]() {
		std::string t;
		while (pos < p_bytes.size()) {
			char c = p_bytes[pos];
			if (c == '#') {
				while (pos < p_bytes.size() && p_bytes[pos] != '\n') {
					pos++;
				}
			} else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
				if (!t.empty()) {
					break;
				}
				pos++;
			} else {
				t += c;
				pos++;
			}
		}
		return t;
	};
	std::string magic = token();
	if (magic == "P5" || magic == "P6") {
		r_image->depth = magic == "P5" ? 1 : 3;
		r_image->width = std::stoi(token());
		r_image->height = std::stoi(token());
		r_image->maxval = std::stoi(token());
		pos++; // the single blank before the raster
	} else if (magic == "P7") {
		for (std::string t = token(); t != "ENDHDR" && !t.empty(); t = token()) {
			if (t == "WIDTH") {
				r_image->width = std::stoi(token());
			} else if (t == "HEIGHT") {
				r_image->height = std::stoi(token());
			} else if (t == "DEPTH") {
				r_image->depth = std::stoi(token());
			} else if (t == "MAXVAL") {
				r_image->maxval = std::stoi(token());
			} else if (t == "TUPLTYPE") {
				token();
			}
		}
		pos++;
	} else {
		return false;
	}
	if (r_image->maxval < 1 || r_image->maxval > 255) {
		return false;
	}
	size_t count = (size_t)r_image->width * (size_t)r_image->height * (size_t)r_image->depth;
	if (pos + count > p_bytes.size()) {
		return false;
	}
	r_image->samples.assign(p_bytes.begin() + (long)pos, p_bytes.begin() + (long)(pos + count));
	return true;
}

// netpbm's decoding of a PNG file: with the alpha channel when p_alpha (as
// one PAM), else the colour (or grey) samples alone.
inline Netpbm decode_with_netpbm(const std::string &p_path, bool p_alpha) {
	std::vector<std::string> args = { "pngtopam" };
	if (p_alpha) {
		args.push_back("-alphapam");
	}
	args.push_back(p_path);
	Netpbm img;
	EXPECT_TRUE(parse_netpbm(run_tool_checked(args), &img)) << p_path;
	return img;
}

// The PNG file's chunks, in order: type and data.
struct Chunk {
	std::string type;
	std::string data;
};

inline uint32_t read_be32(const std::string &p_bytes, size_t p_pos) {
	return ((uint32_t)(uint8_t)p_bytes[p_pos] << 24) | ((uint32_t)(uint8_t)p_bytes[p_pos + 1] << 16) |
			((uint32_t)(uint8_t)p_bytes[p_pos + 2] << 8) | (uint32_t)(uint8_t)p_bytes[p_pos + 3];
}

inline std::vector<Chunk> chunks_of(const std::string &p_png) {
	std::vector<Chunk> out;
	size_t pos = 8;
	while (pos + 12 <= p_png.size()) {
		uint32_t len = read_be32(p_png, pos);
		if (pos + 12 + len > p_png.size()) {
			break;
		}
		out.push_back(Chunk{ p_png.substr(pos + 4, 4), p_png.substr(pos + 8, len) });
		pos += 12 + len;
	}
	return out;
}

// The offset of the first byte of the first chunk of a type, or npos.
inline size_t chunk_offset(const std::string &p_png, const std::string &p_type) {
	size_t pos = 8;
	while (pos + 12 <= p_png.size()) {
		uint32_t len = read_be32(p_png, pos);
		if (p_png.compare(pos + 4, 4, p_type) == 0) {
			return pos;
		}
		pos += 12 + len;
	}
	return std::string::npos;
}

inline uint32_t crc32_of(const std::string &p_bytes) {
	uint32_t crc = 0xFFFFFFFFu;
	for (char ch : p_bytes) {
		crc ^= (uint8_t)ch;
		for (int k = 0; k < 8; k++) {
			crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
		}
	}
	return crc ^ 0xFFFFFFFFu;
}

inline std::string be32(uint32_t p_value) {
	std::string s(4, '\0');
	s[0] = (char)(p_value >> 24);
	s[1] = (char)(p_value >> 16);
	s[2] = (char)(p_value >> 8);
	s[3] = (char)p_value;
	return s;
}

// A PNG made of the signature and the given chunks, with correct lengths and CRCs.
inline std::string build_png(const std::vector<Chunk> &p_chunks) {
	std::string out = "\x89PNG\r\n\x1a\n";
	for (const Chunk &c : p_chunks) {
		out += be32((uint32_t)c.data.size());
		out += c.type;
		out += c.data;
		out += be32(crc32_of(c.type + c.data));
	}
	return out;
}

// The same PNG without the chunks of one type.
inline std::string without_chunk(const std::string &p_png, const std::string &p_type) {
	std::vector<Chunk> kept;
	for (const Chunk &c : chunks_of(p_png)) {
		if (c.type != p_type) {
			kept.push_back(c);
		}
	}
	return build_png(kept);
}

} // namespace png_test

#endif
