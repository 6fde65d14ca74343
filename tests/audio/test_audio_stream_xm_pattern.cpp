// The packed pattern form: random cells re-encoded from module files read back cell by cell in increasing order; hand-worked command streams; the edge rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "os/file_access.h"
#include "xm_test_support.h"

namespace {

using namespace xm_test;

// Fixture for tests that look at the packed bytes themselves. Block byte 0 holds the row count
// less one, and the command stream starts at byte 1.
class XmPattern : public XmFixture {
protected:
	// The packed block of the module's first pattern, as the loader made it.
	const uint8_t *first_block(AudioStreamXM &p_stream) {
		XM_Song *s = p_stream.get_song();
		// Null when the song has no patterns or its first one was stored with size 0, so the tests
		// check the pointer before indexing it.
		return s->pattern_count ? s->patterns[0] : nullptr;
	}
};

// p_density is the percentage of cells that get any content: 0 always gives a blank cell, 100
// never stops at the early return, though single fields can still come out zero.
Cell random_cell(std::mt19937 &rng, int p_density) {
	Cell c;
	if ((int)(rng() % 100) >= p_density) {
		return c;
	}
	// Small value ranges, so that cells often repeat their channel's fields.
	auto pick = [&](int p_choices, int p_zero_percent) { return (int)(rng() % 100) < p_zero_percent ? 0 : (int)(rng() % p_choices); };
	static const uint8_t notes[] = { 0, 1, 49, 96, 97, 98, 120 };
	c.note = notes[rng() % 7];
	// The first pick is nonzero in about 45% of cells (60% times three quarters) and then a fresh
	// pick gives 1 to 4; of the remaining cells one in ten gets 255, the largest byte.
	c.instrument = (uint8_t)(pick(4, 40) ? pick(4, 0) + 1 : (rng() % 10 == 0 ? 255 : 0));
	static const uint8_t volumes[] = { 0, 0x05, 0x10, 0x30, 0x50, 0x65, 0xC4, 0xFF };
	c.volume = volumes[rng() % 8];
	static const uint8_t effects[] = { 0, 0, 1, 10, 14, 15, 20, 255 };
	c.effect = effects[rng() % 8];
	// A third of the parameters are zero and most others are the fixed 0x21, so repeats are
	// common; the rest may be any byte.
	c.parameter = (uint8_t)(rng() % 3 == 0 ? 0 : (rng() % 3 == 0 ? rng() % 256 : 0x21));
	return c;
}

TEST_F(XmPattern, RandomCellsReadBackInIncreasingOrder) {
	// A fixed seed, with plain remainders in place of library distributions, gives the same cells
	// on every platform, so a failing round can be repeated.
	std::mt19937 rng(4711);
	struct Case {
		int channels, rows, density;
		bool packed;
	};
	// The 256-row case is the longest whose count survives the one-byte form (stored as 255), and
	// its last row, 255, still fits the reader's unsigned char argument.
	const Case cases[] = { { 1, 64, 50, true }, { 4, 64, 20, true }, { 8, 128, 70, false }, { 32, 256, 10, true }, { 3, 200, 2, true },
		{ 5, 40, 100, true }, { 2, 1, 100, false } };
	for (const Case &k : cases) {
		for (int round = 0; round < 4; round++) {
			SCOPED_TRACE("channels " + std::to_string(k.channels) + " rows " + std::to_string(k.rows) + " round " + std::to_string(round));
			Module m;
			m.channels = k.channels;
			Pattern &p = m.add_pattern(k.rows);
			p.packed = k.packed;
			for (Cell &c : p.cells) {
				c = random_cell(rng, k.density);
			}
			AudioStreamXM stream;
			ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
			ASSERT_NE(first_block(stream), nullptr);
			EXPECT_EQ(stream.xm_player_get_pattern_length(0), k.rows);
			XM_PlayerData *pl = stream.get_player();
			// The reader takes only a row and a channel, so the pattern must be chosen here first;
			// nothing is playing that would set it.
			pl->current_pattern = 0;
			// Every cell once, then a random increasing subset, twice over.
			for (int pass = 0; pass < 3; pass++) {
				int misses = 0;
				for (int r = 0; r < k.rows && misses < 5; r++) {
					for (int c = 0; c < k.channels && misses < 5; c++) {
						// Later passes ask for about one cell in three, so the reader has to step
						// over stored cells without returning them. Each pass starts again near
						// the top, which also makes it go back from the end.
						if (pass > 0 && rng() % 3 != 0) {
							continue;
						}
						XM_Note got = stream.xm_player_decompress_note((unsigned char)r, (unsigned char)c);
						XM_Note want = expected_note(p.cells[(size_t)(r * k.channels + c)]);
						if (!same_note(got, want)) {
							misses++;
							ADD_FAILURE() << "row " << r << " channel " << c << " got " << describe(got) << " want " << describe(want);
						}
					}
				}
			}
		}
	}
}

TEST_F(XmPattern, CountingPassMatchesWritingPass) {
	std::mt19937 rng(99);
	for (int round = 0; round < 20; round++) {
		Module m;
		m.channels = 1 + (int)(rng() % 12);
		Pattern &p = m.add_pattern(1 + (int)(rng() % 100));
		for (Cell &c : p.cells) {
			c = random_cell(rng, (int)(rng() % 100));
		}
		// Bare cells with no module around them, so file position 0 is the first cell and the
		// final position can be compared with the size.
		std::vector<uint8_t> cells = pattern_cell_bytes(p);
		std::string path = save_bytes(cells);
		AudioStreamXM stream;
		FileAccess *f = stream.get_file_access();
		ASSERT_EQ(f->open(path.c_str(), FileAccess::READ), OK);
		// A null destination only counts the bytes, but it still reads the cells and moves the
		// file position, hence the seek back to 0 before the writing pass.
		int counted = stream.xm_recompress_pattern((unsigned short)p.rows, (unsigned char)m.channels, nullptr);
		EXPECT_EQ(f->get_pos(), cells.size()) << "the writer reads exactly the pattern's cells";
		f->seek(0);
		// Sixteen spare bytes of 0xAA lie behind the counted size, so a write just past the end
		// changes a known value.
		std::vector<uint8_t> out((size_t)counted + 16, 0xAA);
		int written = stream.xm_recompress_pattern((unsigned short)p.rows, (unsigned char)m.channels, out.data());
		f->close();
		EXPECT_EQ(counted, written);
		EXPECT_EQ(out[(size_t)written - 1], 0x60) << "the stream ends with the end byte";
		EXPECT_EQ(out[(size_t)written], 0xAA) << "nothing is written past the counted size";
	}
}

// Command streams worked out by hand from the command table.
TEST_F(XmPattern, HandWorkedStreams) {
	struct Case {
		const char *name;
		int channels;
		std::vector<std::pair<std::pair<int, int>, Cell> > cells; // (row, channel) -> cell
		std::vector<uint8_t> stream;
	};
	Cell c49;
	c49.note = 49;
	c49.instrument = 1;
	Cell fx;
	fx.effect = 0x0F;
	fx.parameter = 0x03;
	Cell vol;
	vol.volume = 0x40;
	// In these streams a byte below 0x20 picks the channel, 0x80 plus a channel moves to the next
	// row, and 0xE0 plus n skips n + 1 rows and lands on channel 0. Forty rows are thus 0xFF (32)
	// and 0xE7 (8). In field commands the low bits mark note 1, instrument 2, volume 4, effect 8
	// and parameter 16; 0x40 brings new values, 0x20 repeats the channel's last ones. Instrument 1
	// is stored as 0, volume 0x40 as 0x30.
	const Case cases[] = {
		{ "one note at the start", 4, { { { 0, 0 }, c49 } }, { 0x00, 0x43, 49, 0, 0x60 } },
		{ "the same note twice on one channel", 4, { { { 0, 1 }, c49 }, { { 1, 1 }, c49 } }, { 0x01, 0x43, 49, 0, 0x81, 0x23, 0x60 } },
		{ "a row skipped", 2, { { { 0, 0 }, c49 }, { { 2, 0 }, c49 } }, { 0x00, 0x43, 49, 0, 0xE1, 0x23, 0x60 } },
		{ "a run of forty rows", 1, { { { 40, 0 }, fx } }, { 0xFF, 0xE7, 0x58, 0x0F, 0x03, 0x60 } },
		{ "two channels of one row", 3, { { { 5, 0 }, vol }, { { 5, 2 }, fx } }, { 0xE4, 0x44, 0x30, 0x02, 0x58, 0x0F, 0x03, 0x60 } },
		{ "next row to another channel", 3, { { { 0, 2 }, vol }, { { 1, 1 }, vol } }, { 0x02, 0x44, 0x30, 0x81, 0x44, 0x30, 0x60 } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		Module m;
		m.channels = k.channels;
		Pattern &p = m.add_pattern(64);
		for (const auto &e : k.cells) {
			p.at(e.first.first, e.first.second, k.channels) = e.second;
		}
		AudioStreamXM stream;
		ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
		const uint8_t *block = first_block(stream);
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(block[0], 63);
		// Each expected stream includes its end byte 0x60, so comparing just that many bytes also
		// proves where the stream stops.
		std::vector<uint8_t> got(block + 1, block + 1 + k.stream.size());
		EXPECT_EQ(got, k.stream);
	}
}

TEST_F(XmPattern, ZeroRowsGiveTheEndByteAlone) {
	Module m;
	// One cell is kept although the row count is 0, because a pattern without cell data would have
	// packed size 0 and get no block at all.
	m.add_pattern(0).cells.resize(1);
	m.patterns[0].cells[0].note = 49;
	AudioStreamXM stream;
	ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
	const uint8_t *block = first_block(stream);
	ASSERT_NE(block, nullptr);
	// 0 less one wraps to 255 in a byte, which is why the length reads back as 256.
	EXPECT_EQ(block[0], 255);
	EXPECT_EQ(block[1], 0x60);
	EXPECT_EQ(stream.xm_player_get_pattern_length(0), 256);
}

TEST_F(XmPattern, RowCountsAbove256KeepTheirLowByte) {
	Module m;
	m.channels = 1;
	Pattern &p = m.add_pattern(300);
	p.cells[299].note = 50;
	AudioStreamXM stream;
	ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
	// The stored byte is the low byte of 299, which is 43, and reading adds one: 44.
	EXPECT_EQ(stream.xm_player_get_pattern_length(0), 300 - 256);
}

TEST_F(XmPattern, RepeatedAndBackwardRequests) {
	Module m;
	m.channels = 2;
	Pattern &p = m.add_pattern(8);
	p.at(0, 0, 2).note = 10;
	p.at(3, 1, 2).note = 20;
	p.at(7, 1, 2).note = 30;
	AudioStreamXM stream;
	ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
	stream.get_player()->current_pattern = 0;
	EXPECT_EQ(stream.xm_player_decompress_note(3, 1).note, 20);
	EXPECT_EQ(stream.xm_player_decompress_note(3, 1).note, 20) << "the same cell twice";
	EXPECT_EQ(stream.xm_player_decompress_note(7, 1).note, 30);
	EXPECT_EQ(stream.xm_player_decompress_note(0, 0).note, 10) << "row 0 after the last row rescans";
	// Going from row 0 to row 5 passes the note at row 3, channel 1, which must not leak into this
	// blank cell; a blank note reads as 255.
	EXPECT_EQ(stream.xm_player_decompress_note(5, 0).note, 255);
}

TEST_F(XmPattern, MissingPatternsReadEmpty) {
	Module m;
	m.add_pattern(16).cells.clear();
	AudioStreamXM stream;
	ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
	EXPECT_EQ(stream.get_song()->patterns[0], nullptr) << "packed size 0 leaves the entry empty";
	// The 16 rows given above are lost with the block: a null entry and an index beyond the
	// pattern count both fall back to 64 rows.
	EXPECT_EQ(stream.xm_player_get_pattern_length(0), 64);
	EXPECT_EQ(stream.xm_player_get_pattern_length(9), 64);
	stream.get_player()->current_pattern = 9;
	EXPECT_TRUE(same_note(stream.xm_player_decompress_note(0, 0), AudioStreamXM::xm_empty_note));
}

} // namespace
