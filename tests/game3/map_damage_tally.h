// The map sweeps' tally of damaged copies: those that read OK with less than the level held; apart from them, those whose damage the stream readers refuse (a 0 inside a counted text, an image whose sizes do not match its pixels; none may read OK with less either) and those whose block a strict reading takes as another whole block (a type or a count damaged into another that reads on in step).
#ifndef MAP_DAMAGE_TALLY_H
#define MAP_DAMAGE_TALLY_H

#include <string>
#include <vector>

#include "game3/variant_file_values.h"
#include "support/damaged_copies.h"

namespace map_test {

class DamageTally {
	size_t block; // where the map's block begins in the bytes read
	size_t tail = 0; // the bytes after the block's end
	bool memory_form;

public:
	int copies = 0;
	std::vector<std::string> found, stream_faults, other_blocks;

	// p_whole: the bytes a reader reads, whose block begins at p_block.
	DamageTally(const std::string &p_whole, size_t p_block, bool p_memory_form) :
			block(p_block), memory_form(p_memory_form) {
		vf_values::Strict strict(p_whole, memory_form);
		size_t at = block;
		EXPECT_TRUE(strict.object_block(at, p_whole.size())) << "the strict reading does not read the block whole";
		tail = p_whole.size() - at;
	}

	// p_loss: why the copy read OK with less, or "". p_stream: the damage
	// lay where the model knows the stream readers to refuse it.
	void check(const test_support::DamagedCopy &p_copy, const std::string &p_loss, bool p_stream = false) {
		copies++;
		if (p_loss.empty()) {
			return;
		}
		vf_values::Strict strict(p_copy.bytes, memory_form);
		size_t at = block;
		bool whole = strict.object_block(at, p_copy.bytes.size()) && at + tail == p_copy.bytes.size();
		std::string what = p_copy.what + ": " + p_loss;
		if (p_stream || strict.zero_in_text || strict.image_size) {
			stream_faults.push_back(what);
		} else if (whole) {
			other_blocks.push_back(what);
		} else {
			found.push_back(what);
		}
	}
	std::string text() const {
		std::string out = std::to_string(found.size()) + " of " + std::to_string(copies) + " copies read OK with less; " +
				std::to_string(stream_faults.size()) + " more through a 0 in a text or an image's sizes; " + std::to_string(other_blocks.size()) +
				" read as another whole block (" + test_support::SweepSize::get().text() + "):";
		for (size_t i = 0; i < found.size() && i < 8; i++) {
			out += "\n  " + found[i];
		}
		for (size_t i = 0; i < stream_faults.size() && i < 3; i++) {
			out += "\n  (stream) " + stream_faults[i];
		}
		for (size_t i = 0; i < other_blocks.size() && i < 3; i++) {
			out += "\n  (another block) " + other_blocks[i];
		}
		return out;
	}
};

} // namespace map_test

#endif
