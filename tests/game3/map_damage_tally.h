// The damage sweeps' tally of damaged copies (the map readers' and the variant file's): those that read OK with less than was stored; apart from them, those whose damage the stream readers refuse (a 0 inside a counted text, an image whose sizes do not match its pixels; none may read OK with less either) and those that a strict reading takes as another whole block or file (a type or a count damaged into another that reads on in step).
#ifndef MAP_DAMAGE_TALLY_H
#define MAP_DAMAGE_TALLY_H

#include <functional>
#include <string>
#include <vector>

#include "game3/variant_file_values.h"
#include "support/damaged_copies.h"

namespace map_test {

// What a sweep of damaged copies found: the copies that read OK with less;
// apart from them, those whose damage the stream readers refuse (none may
// read OK with less either) and those that the tests' strict reading takes as
// another whole one of what it reads (a "block", a "file").
class CopyTally {
	std::string whole_what;

public:
	int copies = 0;
	std::vector<std::string> found, stream_faults, other_wholes;

	explicit CopyTally(const std::string &p_whole_what) :
			whole_what(p_whole_what) {}

	// p_loss: why the copy read OK with less, or "". p_stream: the damage
	// lay where the model knows the stream readers to refuse it. For a loss,
	// p_read_strictly reads the copy strictly: whether it reads whole, and in
	// r_stream whether it met a 0 inside a counted text or an image's sizes.
	void check(const test_support::DamagedCopy &p_copy, const std::string &p_loss, bool p_stream,
			const std::function<bool(bool &r_stream)> &p_read_strictly) {
		copies++;
		if (p_loss.empty()) {
			return;
		}
		bool strict_stream = false;
		bool whole = p_read_strictly(strict_stream);
		std::string what = p_copy.what + ": " + p_loss;
		if (p_stream || strict_stream) {
			stream_faults.push_back(what);
		} else if (whole) {
			other_wholes.push_back(what);
		} else {
			found.push_back(what);
		}
	}
	std::string text() const {
		std::string out = std::to_string(found.size()) + " of " + std::to_string(copies) + " copies read OK with less; " +
				std::to_string(stream_faults.size()) + " more through a 0 in a text or an image's sizes; " + std::to_string(other_wholes.size()) +
				" read as another whole " + whole_what + " (" + test_support::SweepSize::get().text() + "):";
		for (size_t i = 0; i < found.size() && i < 8; i++) {
			out += "\n  " + found[i];
		}
		for (size_t i = 0; i < stream_faults.size() && i < 3; i++) {
			out += "\n  (stream) " + stream_faults[i];
		}
		for (size_t i = 0; i < other_wholes.size() && i < 3; i++) {
			out += "\n  (another " + whole_what + ") " + other_wholes[i];
		}
		return out;
	}
};

// The map sweeps' tally: the strict reading reads the map's block.
class DamageTally : public CopyTally {
	size_t block; // where the map's block begins in the bytes read
	size_t tail = 0; // the bytes after the block's end
	bool memory_form;

public:
	// p_whole: the bytes a reader reads, whose block begins at p_block.
	DamageTally(const std::string &p_whole, size_t p_block, bool p_memory_form) :
			CopyTally("block"), block(p_block), memory_form(p_memory_form) {
		vf_values::Strict strict(p_whole, memory_form);
		size_t at = block;
		EXPECT_TRUE(strict.object_block(at, p_whole.size())) << "the strict reading does not read the block whole";
		tail = p_whole.size() - at;
	}

	// p_loss: why the copy read OK with less, or "". p_stream: the damage
	// lay where the model knows the stream readers to refuse it.
	void check(const test_support::DamagedCopy &p_copy, const std::string &p_loss, bool p_stream = false) {
		CopyTally::check(p_copy, p_loss, p_stream, [&](bool &r_stream) {
			vf_values::Strict strict(p_copy.bytes, memory_form);
			size_t at = block;
			bool whole = strict.object_block(at, p_copy.bytes.size()) && at + tail == p_copy.bytes.size();
			r_stream = strict.zero_in_text || strict.image_size;
			return whole;
		});
	}
};

} // namespace map_test

#endif
