// AudioStreamXM: the packed pattern form, written from a module's cells while loading and read back cell by cell while playing.
#include "audio/audio_stream_xm.h"

#include "os/file_access.h"

namespace {

// Packs the cells of a pattern into a stream of commands and reads it back one cell at a time. A
// command byte has its kind in the top three bits and a channel, row count or field mask in the
// low five. Writer and reader each keep the last value of every field per channel, from the same
// starting values, so a repeated value costs a mask bit and no data. The reader keeps its place
// between calls, which suits requests that go forward by row and then channel; any other request
// restarts the pattern.
enum {
	CMD_SET_CHANNEL = 0x00,
	CMD_REPEAT_FIELDS = 0x20,
	CMD_NEW_FIELDS = 0x40,
	CMD_END = 0x60,
	CMD_NEXT_ROW = 0x80,
	CMD_SKIP_ROWS = 0xE0,
	CMD_MASK = 0xE0,
	ARG_MASK = 0x1F,
	FIELD_COUNT = 5,
};

// A channel's cache before the first cell of every pattern.
const uint8_t CACHE_START[FIELD_COUNT] = { 255, 255, 255, 255, 0 };

// Counts, and writes when given somewhere to write.
class CommandOut {
	// Null in the measuring pass. The size grows the same way in both passes.
	uint8_t *out;
	int size = 0;

public:
	explicit CommandOut(void *p_out) :
			out(static_cast<uint8_t *>(p_out)) {}
	void put(uint8_t p_byte) {
		if (out) {
			out[size] = p_byte;
		}
		size++;
	}
	int get_size() const { return size; }
};

} // namespace

// 255 marks an absent note, instrument or effect; effect 0 cannot, because with a parameter it is
// an arpeggio.
const XM_Note AudioStreamXM::xm_empty_note = { 255, 255, 0, 255, 0 };

bool AudioStreamXM::cell_data_left() {
	return file_access && file_access->is_open() && !file_access->eof_reached() && file_access->get_pos() < pattern_data_end;
}

// Gives 0 beyond the pattern's data, so a cell cut short has its remaining fields empty.
uint8_t AudioStreamXM::read_cell_byte() {
	if (!file_access || !file_access->is_open() || file_access->get_pos() >= pattern_data_end) {
		return 0;
	}
	uint8_t byte = file_access->get_8();
	return file_access->eof_reached() ? 0 : byte;
}

// Reads cells from the current file position and returns the packed size, end command included. A
// null p_out measures without writing; the caller must rewind the file before the writing pass.
int AudioStreamXM::xm_recompress_pattern(unsigned short p_rows, unsigned char p_channels, void *p_out) {
	CommandOut out(p_out);
	if (p_rows == 0) {
		out.put(CMD_END);
		return out.get_size();
	}
	uint8_t cache[XM_PlayerData::MAX_CHANNELS][FIELD_COUNT];
	for (int c = 0; c < XM_PlayerData::MAX_CHANNELS; c++) {
		for (int f = 0; f < FIELD_COUNT; f++) {
			cache[c][f] = CACHE_START[f];
		}
	}
	int channels = p_channels > XM_PlayerData::MAX_CHANNELS ? (int)XM_PlayerData::MAX_CHANNELS : (int)p_channels;
	int cursor_row = 0;
	// Stays -1 until the first skip, then 0, the channel on which a skip leaves the reader. A
	// channel 0 cell opens its row and so follows the row move directly, which lets it go without
	// a channel command.
	int known_channel = -1;

	for (int row = 0; row < p_rows; row++) {
		for (int channel = 0; channel < channels; channel++) {
			// Past the pattern's data every cell is empty and writes nothing.
			if (!cell_data_left()) {
				out.put(CMD_END);
				return out.get_size();
			}
			// The cell as the file holds it: a flag byte naming the fields that
			// follow, or a note byte followed by all four others.
			// Every missing field counts as 0. Trackers leave out an effect
			// number of 0 even when its parameter follows (an arpeggio), so a
			// missing effect must not read as "none".
			uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
			uint8_t d = read_cell_byte();
			// 0x83 is followed by a note and an instrument and nothing else; 49 is itself the
			// note, with four more bytes behind it.
			if (d & 0x80) {
				if (d & 1) {
					note = read_cell_byte();
				}
				if (d & 2) {
					instrument = read_cell_byte();
				}
				if (d & 4) {
					volume = read_cell_byte();
				}
				if (d & 8) {
					effect = read_cell_byte();
				}
				if (d & 16) {
					parameter = read_cell_byte();
				}
			} else {
				note = d;
				instrument = read_cell_byte();
				volume = read_cell_byte();
				effect = read_cell_byte();
				parameter = read_cell_byte();
			}

			bool present[FIELD_COUNT];
			uint8_t stored[FIELD_COUNT];
			present[0] = note >= 1 && note <= 97;
			stored[0] = note;
			present[1] = instrument != 0;
			// Instruments count from 1 in the file and from 0 in the song's table.
			stored[1] = (uint8_t)(instrument - 1);
			present[2] = volume >= 0x10;
			// Values below 0x10 mean an empty volume column. The reader adds the 0x10 back.
			stored[2] = (uint8_t)(volume - 0x10);
			present[3] = (effect != 0 || parameter != 0) && effect != 255;
			stored[3] = effect;
			present[4] = parameter != 0;
			stored[4] = parameter;

			uint8_t repeat_bits = 0, new_bits = 0;
			for (int f = 0; f < FIELD_COUNT; f++) {
				if (!present[f]) {
					continue;
				}
				// The cache changes only when a new value is written, exactly as the reader's
				// will; if the two differed, later repeats would yield wrong values.
				if (stored[f] == cache[channel][f]) {
					repeat_bits |= (uint8_t)(1 << f);
				} else {
					new_bits |= (uint8_t)(1 << f);
					cache[channel][f] = stored[f];
				}
			}
			if (!repeat_bits && !new_bits) {
				continue;
			}

			if (row > 0 && cursor_row == row - 1 && channel != known_channel) {
				out.put((uint8_t)(CMD_NEXT_ROW | channel));
				cursor_row = row;
			} else {
				// Five bits hold the rows less one, so a command covers at most 32: a distance of
				// 40 becomes 0xFF for 32 rows and 0xE7 for 8.
				while (cursor_row < row) {
					int distance = row - cursor_row;
					int rows = distance > 32 ? 32 : distance;
					out.put((uint8_t)(CMD_SKIP_ROWS | (rows - 1)));
					cursor_row += rows;
					known_channel = 0;
				}
				if (channel != known_channel) {
					out.put((uint8_t)(CMD_SET_CHANNEL | channel));
				}
			}
			if (repeat_bits) {
				out.put((uint8_t)(CMD_REPEAT_FIELDS | repeat_bits));
			}
			if (new_bits) {
				out.put((uint8_t)(CMD_NEW_FIELDS | new_bits));
				// Values go out in ascending field order, the order in which the reader takes
				// them.
				for (int f = 0; f < FIELD_COUNT; f++) {
					if (new_bits & (1 << f)) {
						out.put(stored[f]);
					}
				}
			}
		}
	}
	out.put(CMD_END);
	return out.get_size();
}

void AudioStreamXM::xm_player_reset_decompressor() {
	for (int c = 0; c < XM_PlayerData::MAX_CHANNELS; c++) {
		for (int f = 0; f < FIELD_COUNT; f++) {
			player->reader_cache[c][f] = CACHE_START[f];
		}
	}
	// Index 0 of a block is its row count, so commands begin at 1.
	player->reader_position = player->reader_pattern ? 1 : 0;
	player->reader_row = 0;
	player->reader_channel = 0;
	player->last_request_row = 0;
	player->last_request_channel = 0;
}

// Walks the commands up to the requested cell and collects its fields; a cell with no commands
// comes back as xm_empty_note.
XM_Note AudioStreamXM::xm_player_decompress_note(unsigned char p_row, unsigned char p_channel) {
	const uint8_t *block = nullptr;
	XM_Song *s = player->song;
	if (s && player->current_pattern < s->pattern_count && s->patterns) {
		block = s->patterns[player->current_pattern];
	}
	if (block != player->reader_pattern) {
		player->reader_pattern = block;
		xm_player_reset_decompressor();
	}
	if (!block) {
		return xm_empty_note;
	}
	// Commands already passed cannot be read backwards, so a request at or before the last one
	// starts over. This also covers a pattern that follows itself in the order list.
	if (p_row < player->last_request_row || (p_row == player->last_request_row && p_channel <= player->last_request_channel)) {
		xm_player_reset_decompressor();
	}

	XM_Note result = xm_empty_note;
	for (;;) {
		int row = player->reader_row;
		int channel = player->reader_channel;
		// The reader now stands on a later cell. Its commands stay unread for the call that asks
		// for it.
		if (row > p_row || (row == p_row && channel > p_channel)) {
			break;
		}
		uint8_t command = block[player->reader_position];
		if (command == CMD_END) {
			break;
		}
		uint8_t arg = command & ARG_MASK;
		int step = 1;
		// Cells on the way still update the cache, because later repeats depend on them, but only
		// the requested one fills the result.
		bool at_request = row == p_row && channel == p_channel;
		uint8_t *cache = player->reader_cache[channel & ARG_MASK];
		switch (command & CMD_MASK) {
			case CMD_SET_CHANNEL:
				player->reader_channel = (int8_t)arg;
				break;
			case CMD_REPEAT_FIELDS:
			case CMD_NEW_FIELDS: {
				bool fresh = (command & CMD_MASK) == CMD_NEW_FIELDS;
				for (int f = 0; f < FIELD_COUNT; f++) {
					if (!(arg & (1 << f))) {
						continue;
					}
					if (fresh) {
						cache[f] = block[player->reader_position + step];
						step++;
					}
					if (at_request) {
						uint8_t v = cache[f];
						switch (f) {
							case 0:
								result.note = v;
								break;
							case 1:
								result.instrument = v;
								break;
							case 2:
								result.volume = (uint8_t)(v + 0x10);
								break;
							case 3:
								result.effect = v;
								break;
							case 4:
								result.parameter = v;
								break;
						}
					}
				}
			} break;
			case CMD_NEXT_ROW:
				player->reader_row++;
				player->reader_channel = (int8_t)arg;
				break;
			case CMD_SKIP_ROWS:
				player->reader_row += arg + 1;
				player->reader_channel = 0;
				break;
			default:
				// Commands 101 and 110 are never written: stepped over.
				break;
		}
		player->reader_position += step;
	}
	player->last_request_row = p_row;
	player->last_request_channel = (int8_t)p_channel;
	return result;
}

int AudioStreamXM::xm_player_get_pattern_length(unsigned char p_pattern) {
	XM_Song *s = player->song;
	if (!s || p_pattern >= s->pattern_count || !s->patterns || !s->patterns[p_pattern]) {
		// A pattern without a block plays as 64 empty rows.
		return 64;
	}
	return s->patterns[p_pattern][0] + 1;
}
