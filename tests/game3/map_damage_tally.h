// The map sweeps' tally of damaged copies: those that read OK with less than the level held, and apart from them those whose damage the stream readers are to catch (a 0 inside a counted text, an image whose sizes do not match its pixels), found by a strict reading of the copy's block.
#ifndef MAP_DAMAGE_TALLY_H
#define MAP_DAMAGE_TALLY_H

#include <string>
#include <vector>

#include "game3/variant_file_values.h"
#include "support/damaged_copies.h"

namespace map_test {

struct DamageTally {
	int copies = 0;
	std::vector<std::string> found, stream_faults;

	// p_loss: why the copy read OK with less, or "". p_block: where the
	// map's block begins in the copy; p_stream: the damage lay where the
	// model knows it to be a stream fault.
	void check(const test_support::DamagedCopy &p_copy, const std::string &p_loss, size_t p_block, bool p_memory_form, bool p_stream = false) {
		copies++;
		if (p_loss.empty()) {
			return;
		}
		vf_values::Strict strict(p_copy.bytes, p_memory_form);
		size_t at = p_block;
		strict.object_block(at, p_copy.bytes.size());
		std::string what = p_copy.what + ": " + p_loss;
		if (p_stream || strict.zero_in_text || strict.image_size) {
			stream_faults.push_back(what);
		} else {
			found.push_back(what);
		}
	}
	std::string text() const {
		std::string out = std::to_string(found.size()) + " of " + std::to_string(copies) + " copies read OK with less; " +
				std::to_string(stream_faults.size()) + " more through a 0 in a text or an image's sizes (" +
				test_support::SweepSize::get().text() + "):";
		for (size_t i = 0; i < found.size() && i < 8; i++) {
			out += "\n  " + found[i];
		}
		for (size_t i = 0; i < stream_faults.size() && i < 3; i++) {
			out += "\n  (stream) " + stream_faults[i];
		}
		return out;
	}
};

} // namespace map_test

#endif
