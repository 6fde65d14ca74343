// Cut and damaged copies of a stored file for the loaders' sweeps (every cut length, and every byte of the head, or of the whole file, set to 0x00, 0xFF and each of its bit flips), and a sweep's tally of the copies that read OK with less.
#ifndef TEST_SUPPORT_DAMAGED_COPIES_H
#define TEST_SUPPORT_DAMAGED_COPIES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "types/error_list.h"

namespace test_support {

// One damaged copy: its bytes, and the span [begin, end) of the original that
// it changed (a cut changes everything from the cut on).
struct DamagedCopy {
	std::string what;
	std::string bytes;
	size_t begin, end;

	// Whether the damage touches the original's bytes [p_begin, p_end).
	bool touches(size_t p_begin, size_t p_end) const { return begin < p_end && p_begin < end; }
};

// The bytes of the head that the sweeps damage one by one.
const size_t DAMAGED_HEAD = 256;

// Every cut of p_whole shorter than it (from 0 bytes on), then for every byte
// of its first DAMAGED_HEAD: the byte set to 0x00, to 0xFF and each single bit
// flipped, leaving out the values the byte already holds.
inline std::vector<DamagedCopy> damaged_copies(const std::string &p_whole) {
	std::vector<DamagedCopy> copies;
	for (size_t cut = 0; cut < p_whole.size(); cut++) {
		copies.push_back({ "cut to " + std::to_string(cut) + " bytes", p_whole.substr(0, cut), cut, p_whole.size() });
	}
	for (size_t at = 0; at < p_whole.size() && at < DAMAGED_HEAD; at++) {
		uint8_t was = (uint8_t)p_whole[at];
		std::vector<std::pair<std::string, uint8_t> > values = { { "0x00", 0x00 }, { "0xFF", 0xFF } };
		for (int bit = 0; bit < 8; bit++) {
			values.push_back({ "bit " + std::to_string(bit) + " flipped", (uint8_t)(was ^ (1u << bit)) });
		}
		for (const auto &value : values) {
			if (value.second == was) {
				continue;
			}
			std::string bytes = p_whole;
			bytes[at] = (char)value.second;
			copies.push_back({ "byte " + std::to_string(at) + " set to " + value.first, bytes, at, at + 1 });
		}
	}
	return copies;
}

// Files up to this size are damaged in every byte; of a larger one, the
// first and the last DAMAGED_ENDS bytes.
const size_t DAMAGED_WHOLE = 16 * 1024;
const size_t DAMAGED_ENDS = 2 * 1024;

// Hands p_visit every cut of p_whole shorter than it, then for every byte
// damaged (the whole file up to DAMAGED_WHOLE bytes, else its two ends) the
// byte set to 0x00, to 0xFF and each single bit flipped, leaving out the
// values the byte already holds. One copy at a time: a sweep of a large
// file would not hold them all.
template <class Visit>
void visit_every_damaged_copy(const std::string &p_whole, Visit p_visit) {
	DamagedCopy copy;
	for (size_t cut = 0; cut < p_whole.size(); cut++) {
		copy = { "cut to " + std::to_string(cut) + " bytes", p_whole.substr(0, cut), cut, p_whole.size() };
		p_visit(copy);
	}
	const size_t n = p_whole.size();
	for (size_t at = 0; at < n; at++) {
		if (n > DAMAGED_WHOLE && at >= DAMAGED_ENDS && at < n - DAMAGED_ENDS) {
			continue;
		}
		uint8_t was = (uint8_t)p_whole[at];
		std::vector<std::pair<std::string, uint8_t> > values = { { "0x00", 0x00 }, { "0xFF", 0xFF } };
		for (int bit = 0; bit < 8; bit++) {
			values.push_back({ "bit " + std::to_string(bit) + " flipped", (uint8_t)(was ^ (1u << bit)) });
		}
		for (const auto &value : values) {
			if (value.second == was) {
				continue;
			}
			copy.what = "byte " + std::to_string(at) + " set to " + value.first;
			copy.bytes = p_whole;
			copy.bytes[at] = (char)value.second;
			copy.begin = at;
			copy.end = at + 1;
			p_visit(copy);
		}
	}
}

// The copies of visit_every_damaged_copy, gathered, for a sweep small enough
// to hold them all.
inline std::vector<DamagedCopy> damaged_copies_everywhere(const std::string &p_whole) {
	std::vector<DamagedCopy> copies;
	visit_every_damaged_copy(p_whole, [&copies](const DamagedCopy &p_copy) { copies.push_back(p_copy); });
	return copies;
}

// A sweep's tally: the copies that answered OK with less than they held, the
// first few of them named in its text.
struct Losses {
	int copies = 0;
	std::vector<std::string> found;

	// p_loss: why the copy read back less than the original held, or "".
	void check(const DamagedCopy &p_damage, Error p_err, const std::string &p_loss) {
		copies++;
		if (p_err == OK && !p_loss.empty()) {
			found.push_back(p_damage.what + ": " + p_loss);
		}
	}
	std::string text() const {
		std::string out = std::to_string(found.size()) + " of " + std::to_string(copies) + " copies load OK with less:";
		for (size_t i = 0; i < found.size() && i < 8; i++) {
			out += "\n  " + found[i];
		}
		return out;
	}
};

// Where p_part stands in p_whole; npos unless it stands there exactly once
// (a damage aimed at it would not be placed).
inline size_t unique_offset(const std::string &p_whole, const std::string &p_part) {
	size_t at = p_whole.find(p_part);
	if (at != std::string::npos && p_whole.find(p_part, at + 1) != std::string::npos) {
		return std::string::npos;
	}
	return at;
}

} // namespace test_support

#endif
