// Cut and damaged copies of a stored file for the loaders' sweeps (every cut length, and every byte set to 0x00, 0xFF and each of its bit flips: all of them at the whole size, a rotating part at CI's), and a sweep's tally of the copies that read OK with less.
#ifndef TEST_SUPPORT_DAMAGED_COPIES_H
#define TEST_SUPPORT_DAMAGED_COPIES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <utility>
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

// Files up to this size are damaged in every byte; of a larger one, the
// first and the last DAMAGED_ENDS bytes.
const size_t DAMAGED_WHOLE = 16 * 1024;
const size_t DAMAGED_ENDS = 2 * 1024;

// The sweeps' size. KESTRIN_DAMAGE_SWEEP=whole: every cut and every byte
// above. By default the size CI runs: of a sweep's shape, every cut and every
// byte of its edges and of the spans it names as important, and of the rest
// one in every stride, the first at an offset the seed gives. The seed
// rotates with the clock from run to run, so that CI meets every byte in
// time; KESTRIN_DAMAGE_SEED=<n> repeats a run's bytes.
struct SweepSize {
	bool whole = false;
	unsigned seed = 0;

	// The process's size, read once (and its seed printed once).
	static const SweepSize &get() {
		static const SweepSize size = read();
		return size;
	}
	// What a failure names so that it can be run again.
	std::string text() const {
		return whole ? std::string("KESTRIN_DAMAGE_SWEEP=whole") : "the CI size, KESTRIN_DAMAGE_SEED=" + std::to_string(seed);
	}

private:
	static SweepSize read() {
		SweepSize s;
		const char *size = getenv("KESTRIN_DAMAGE_SWEEP");
		s.whole = size && strcmp(size, "whole") == 0;
		const char *seed = getenv("KESTRIN_DAMAGE_SEED");
		s.seed = seed && *seed ? (unsigned)strtoul(seed, nullptr, 10) : (unsigned)time(nullptr);
		printf("damage sweeps: %s\n", s.text().c_str());
		fflush(stdout);
		return s;
	}
};

// [begin, end) of a stored file.
typedef std::pair<size_t, size_t> ByteSpan;

// What a sweep keeps at the CI size: the first and the last edge bytes, the
// important spans, and one byte (and cut) in every stride of the rest. A
// sweep whose every copy is costly (a load through HTTP) keeps less.
struct SweepShape {
	size_t edge = 256;
	size_t stride = 7;
	std::vector<ByteSpan> important;
};

// Which bytes of a file of p_size one sweep damages, and at which lengths it cuts.
class SweepPlan {
	size_t size;
	SweepShape shape;
	const SweepSize &sweep;
	std::vector<bool> important;

public:
	SweepPlan(size_t p_size, const SweepShape &p_shape) :
			size(p_size), shape(p_shape), sweep(SweepSize::get()), important(p_size, false) {
		for (const ByteSpan &s : p_shape.important) {
			for (size_t at = s.first; at < s.second && at < size; at++) {
				important[at] = true;
			}
		}
		shape.stride = shape.stride ? shape.stride : 1;
	}
	// Whether the whole sweep damages the byte at all (a large file only at its ends).
	bool in_whole(size_t p_at) const { return size <= DAMAGED_WHOLE || p_at < DAMAGED_ENDS || p_at >= size - DAMAGED_ENDS; }
	bool kept(size_t p_at) const {
		if (sweep.whole || p_at < shape.edge || p_at + shape.edge >= size || important[p_at]) {
			return true;
		}
		return (p_at + sweep.seed) % shape.stride == 0;
	}
	bool damages(size_t p_at) const { return in_whole(p_at) && kept(p_at); }
	bool cuts(size_t p_length) const { return kept(p_length); }
};

// Hands p_visit every cut of p_whole shorter than it, then for every byte
// damaged (the whole file up to DAMAGED_WHOLE bytes, else its two ends) the
// byte set to 0x00, to 0xFF and each single bit flipped, leaving out the
// values the byte already holds; at the CI size only the cuts and bytes that
// the plan of p_shape keeps. One copy at a time: a sweep of a large file
// would not hold them all.
template <class Visit>
void visit_every_damaged_copy(const std::string &p_whole, Visit p_visit, const SweepShape &p_shape = SweepShape()) {
	const size_t n = p_whole.size();
	SweepPlan plan(n, p_shape);
	DamagedCopy copy;
	for (size_t cut = 0; cut < n; cut++) {
		if (plan.cuts(cut)) {
			copy = { "cut to " + std::to_string(cut) + " bytes", p_whole.substr(0, cut), cut, n };
			p_visit(copy);
		}
	}
	for (size_t at = 0; at < n; at++) {
		if (!plan.damages(at)) {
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

// The copies visit_every_damaged_copy hands out, held together: for the
// sweeps of small files.
inline std::vector<DamagedCopy> damaged_copies(const std::string &p_whole, const SweepShape &p_shape = SweepShape()) {
	std::vector<DamagedCopy> copies;
	visit_every_damaged_copy(p_whole, [&](const DamagedCopy &p_copy) { copies.push_back(p_copy); }, p_shape);
	return copies;
}

// The same, under the name of the sweeps that damage every byte.
inline std::vector<DamagedCopy> damaged_copies_everywhere(const std::string &p_whole, const SweepShape &p_shape = SweepShape()) {
	return damaged_copies(p_whole, p_shape);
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
		std::string out = std::to_string(found.size()) + " of " + std::to_string(copies) + " copies load OK with less (" + SweepSize::get().text() + "):";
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
