// AudioStreamXM: the walk over an XM module file into the song record (header, packed patterns, instruments, samples in the store) and the clearing of a song.
#include "audio/audio_stream_xm.h"

#include <cstring>

#include "audio/audio_sample_manager.h"
#include "audio/audio_server_lock.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "types/typedefs.h"

namespace {

// Reads an XM module front to back into an XM_Song: header, patterns, then instruments, each
// followed by the data of its samples. The public open methods differ in two flags that pick the
// music half, the instrument half or both; the rest of the song is left as it was. The stages
// share file_access, and its position is the hand-over between them, so each stage must leave it
// where the next one starts. Sample data goes to the AudioSampleManager while the song keeps ids,
// and xm_clear_song undoes both halves, after a failed load as well as on request.
const uint32_t HEADER_FIXED_END = 336; // the order table ends here, whatever the header size says
const uint32_t PATTERN_HEADER_SIZE = 9;
const uint32_t INSTRUMENT_COUNT_END = 29; // enough to know the number of samples
const uint32_t INSTRUMENT_FIELDS_SIZE = 243;
const uint32_t SAMPLE_HEADER_SIZE = 40;
const int MAX_SAMPLES = 16;

// Every offset is checked in 64 bits against the file's length before it is read or used.
bool fits(uint64_t p_end, uint32_t p_len) {
	// p_end is one past the last byte, so a block that ends exactly at the file's length still
	// passes.
	return p_end <= (uint64_t)p_len;
}

// Moves forward only: a declared size smaller than what has already been read leaves the position
// alone. Callers have passed p_pos through fits first, so the cast to 32 bits loses nothing.
void skip_to(FileAccess *p_file, uint64_t p_pos) {
	if (p_file->get_pos() < p_pos) {
		p_file->seek((uint32_t)p_pos);
	}
}

// Reads the full set of point slots, used or not, because the file reserves room for all of them.
// The x takes the low nine bits and y the bits above: x 10 and y 64 give 32768 + 10 = 32778.
void read_envelope_points(FileAccess *p_file, XM_Envelope *p_envelope) {
	for (int i = 0; i < XM_Envelope::MAX_POINTS; i++) {
		uint16_t x = p_file->get_16();
		uint16_t y = p_file->get_16();
		p_envelope->points[i] = (uint16_t)((y << 9) | x);
	}
}

uint8_t envelope_type_flags(uint8_t p_type) {
	uint8_t flags = 0;
	if (p_type & 1) {
		flags |= XM_Envelope::FLAG_ON;
	}
	if (p_type & 2) {
		flags |= XM_Envelope::FLAG_SUSTAIN;
	}
	if (p_type & 4) {
		flags |= XM_Envelope::FLAG_LOOP;
	}
	return flags;
}

} // namespace

Error AudioStreamXM::xm_loader_open_song(String p_path, XM_Song *p_song) {
	return xm_loader_open_song_custom(p_path, p_song, true, true);
}

Error AudioStreamXM::xm_loader_open_song_music(String p_path, XM_Song *p_song) {
	return xm_loader_open_song_custom(p_path, p_song, true, false);
}

// The patterns already in the song stay; those in the file are stepped over, because their sizes
// are the way to the first instrument.
Error AudioStreamXM::xm_loader_open_instruments(String p_path, XM_Song *p_song) {
	return xm_loader_open_song_custom(p_path, p_song, false, true);
}

// The old content is cleared once the file opens but before its format is tested. A file that
// cannot be opened therefore leaves the song's data in place, while a malformed one has already
// cost the selected half.
Error AudioStreamXM::xm_loader_open_song_custom(String p_path, XM_Song *p_song, bool p_music, bool p_instruments) {
	// Asking for neither half succeeds without looking at the other arguments, so even a null song
	// passes here.
	if (!p_music && !p_instruments) {
		return OK;
	}
	ERR_FAIL_COND_V(!p_song || !file_access, ERR_INVALID_PARAMETER);
	if (p_song == song) {
		halt_for_song_change();
	}
	if (file_access->open(p_path, FileAccess::READ) != OK) {
		return ERR_FILE_CANT_OPEN;
	}
	FileAccess *f = file_access;
	uint32_t len = f->get_len();
	// A count of -1 tells xm_clear_song to keep that half.
	xm_clear_song(p_song, p_music ? p_song->pattern_count : -1, p_instruments ? p_song->instrument_count : -1);

	// Clears what was being loaded, so that no half-built part stays.
	auto fail = [&](Error p_error) {
		// The counts are read at the moment of failure, so they are those of the file being
		// loaded. Table entries not reached yet are null and get skipped.
		xm_clear_song(p_song, p_music ? p_song->pattern_count : -1, p_instruments ? p_song->instrument_count : -1);
		f->close();
		return p_error;
	};

	// 17 bytes of identification, 20 of name and one marker byte make 38.
	if (!fits(38, len)) {
		f->close();
		return ERR_FILE_UNRECOGNIZED;
	}
	f->seek(17);
	uint8_t name[20];
	f->get_buffer(name, 20);
	if (p_music) {
		// The name field may fill its 20 bytes without a terminator, so one is put at index 20.
		memcpy(p_song->name, name, 20);
		p_song->name[20] = 0;
	}
	if (f->get_8() != 0x1A) {
		f->close();
		return ERR_FILE_UNRECOGNIZED;
	}
	f->seek(60);
	// The size is counted from offset 60, its own four bytes included: 276 ends the header at 336.
	// A file too short to hold the field gets 0 here and is turned away by the check on
	// HEADER_FIXED_END.
	uint32_t header_size = fits(64, len) ? f->get_32() : 0;
	uint64_t header_end = 60 + (uint64_t)header_size;
	if (!fits(HEADER_FIXED_END, len) || !fits(header_end, len)) {
		f->close();
		return ERR_FILE_CORRUPT;
	}

	int file_pattern_count;
	if (p_music) {
		p_song->song_length = (uint8_t)f->get_16();
		uint8_t restart = (uint8_t)f->get_16();
		// A restart position outside the order list falls back to the first order.
		p_song->restart_position = restart < p_song->song_length ? restart : 0;
		uint8_t channels = (uint8_t)f->get_16();
		// The packed pattern form has five bits for a channel number, which gives 0 to 31.
		if (channels > 32) {
			f->close();
			return ERR_FILE_CORRUPT;
		}
		// Kept as the count less one, so 8 channels are stored as 7; load_patterns and the player
		// add the one back.
		p_song->flags = (uint8_t)((channels - 1) & XM_Song::CHANNEL_MASK);
		p_song->pattern_count = (uint8_t)f->get_16();
		file_pattern_count = p_song->pattern_count;
		uint8_t instruments = (uint8_t)f->get_16();
		// In a music-only load the song's count must go on describing the instruments it already
		// has, so the file's count is dropped.
		if (p_instruments) {
			p_song->instrument_count = instruments;
		}
		if ((uint8_t)f->get_16()) {
			p_song->flags |= XM_Song::FLAG_LINEAR;
		}
		p_song->speed = (uint8_t)f->get_16();
		p_song->bpm = (uint8_t)f->get_16();
		f->get_buffer(p_song->order_table, 256);
	} else {
		// Length, restart position and channel count belong to the music half; they are read just
		// to reach the two counts behind them.
		f->get_16();
		f->get_16();
		f->get_16();
		file_pattern_count = (uint8_t)f->get_16();
		p_song->instrument_count = (uint8_t)f->get_16();
	}
	skip_to(f, header_end);

	Error err = load_patterns(p_song, p_music, file_pattern_count, len);
	if (err != OK) {
		return fail(err);
	}

	if (p_instruments && p_song->instrument_count) {
		int count = p_song->instrument_count;
		p_song->instruments = (XM_Instrument **)Memory::alloc_static(sizeof(XM_Instrument *) * count, "XM_Song::instruments");
		if (!p_song->instruments) {
			p_song->instrument_count = 0;
			return fail(ERR_OUT_OF_MEMORY);
		}
		// Nulled before the first load, so that a failure part way leaves a table xm_clear_song
		// can walk.
		for (int i = 0; i < count; i++) {
			p_song->instruments[i] = nullptr;
		}
		for (int i = 0; i < count; i++) {
			err = load_instrument(p_song, i, len);
			if (err != OK) {
				return fail(err);
			}
		}
	}
	f->close();
	return OK;
}

// Walks the pattern blocks and, for a music load, packs each into a block of its own. Without
// p_music nothing is stored, and the walk serves to bring the file position to the first
// instrument.
Error AudioStreamXM::load_patterns(XM_Song *p_song, bool p_music, int p_count, uint32_t p_file_len) {
	FileAccess *f = file_access;
	if (p_music && p_song->pattern_count) {
		p_song->patterns = (uint8_t **)Memory::alloc_static(sizeof(uint8_t *) * p_song->pattern_count, "XM_Song::patterns");
		if (!p_song->patterns) {
			p_song->pattern_count = 0;
			return ERR_OUT_OF_MEMORY;
		}
		for (int i = 0; i < p_song->pattern_count; i++) {
			p_song->patterns[i] = nullptr;
		}
	}
	int channels = (p_song->flags & XM_Song::CHANNEL_MASK) + 1;
	for (int i = 0; i < p_count; i++) {
		uint64_t start = f->get_pos();
		if (!fits(start + PATTERN_HEADER_SIZE, p_file_len)) {
			return ERR_FILE_CORRUPT;
		}
		uint32_t header_len = f->get_32();
		uint8_t packing = f->get_8();
		uint16_t rows = f->get_16();
		uint16_t packed_size = f->get_16();
		// The header length counts from the start of the pattern, so a longer header is skipped as
		// well. With start 336, header length 9 and packed size 100, the data runs from 345 to
		// 445.
		uint64_t data_start = start + header_len;
		uint64_t data_end = data_start + packed_size;
		if (!fits(data_end, p_file_len)) {
			return ERR_FILE_CORRUPT;
		}
		f->seek((uint32_t)data_start);
		// Packing type 1 holds data of no known form: the pattern plays as a missing one.
		if (p_music && packed_size != 0 && packing != 1) {
			// Bounds the cell reader, so that a pattern with too little data ends early instead of
			// reading into the next one.
			pattern_data_end = (uint32_t)data_end;
			// The first pass has no output and just measures. The seek after it puts the file
			// back, so the second pass reads the same cells and fills exactly the size allocated.
			int size = xm_recompress_pattern(rows, (unsigned char)channels, nullptr);
			f->seek((uint32_t)data_start);
			uint8_t *block = (uint8_t *)Memory::alloc_static((uint32_t)size + 1, "XM_Song::pattern");
			if (!block) {
				// The limit is lifted on this way out too, or later cell reads would stop at this
				// pattern's end.
				pattern_data_end = UINT32_MAX;
				return ERR_OUT_OF_MEMORY;
			}
			// One byte holds the row count less one, so 64 rows are stored as 63 and 256 still
			// fit. The commands start at index 1.
			block[0] = (uint8_t)(rows - 1);
			xm_recompress_pattern(rows, (unsigned char)channels, block + 1);
			pattern_data_end = UINT32_MAX;
			p_song->patterns[i] = block;
		}
		// Goes by the declared size, not by how much the packer read, since it stops once the rows
		// are full.
		f->seek((uint32_t)data_end);
	}
	return OK;
}

// Reads one instrument from the current file position: fixed fields, then the headers of its
// samples, then their data. Sizes are checked before anything is stored, and the store's slots are
// created before load_sample_data fills them.
Error AudioStreamXM::load_instrument(XM_Song *p_song, int p_index, uint32_t p_file_len) {
	FileAccess *f = file_access;
	uint64_t start = f->get_pos();
	if (!fits(start + INSTRUMENT_COUNT_END, p_file_len)) {
		return ERR_FILE_CORRUPT;
	}
	uint32_t header_size = f->get_32();
	uint64_t header_end = start + header_size;
	// Offset 27 lies behind the four-byte size, the 22-byte name and the type byte.
	f->seek((uint32_t)(start + 27));
	uint16_t sample_count = f->get_16();
	if (!fits(header_end, p_file_len)) {
		return ERR_FILE_CORRUPT;
	}
	if (sample_count == 0) {
		// An instrument without samples stays null in the table, and start_note ignores notes that
		// ask for it.
		skip_to(f, header_end);
		return OK;
	}
	if (sample_count > MAX_SAMPLES) {
		return ERR_FILE_CORRUPT;
	}
	// The fields are read at fixed places whatever the header size says, so their own end needs a
	// check besides header_end.
	if (!fits(start + INSTRUMENT_FIELDS_SIZE, p_file_len)) {
		return ERR_FILE_CORRUPT;
	}

	XM_Instrument *ins = (XM_Instrument *)Memory::alloc_static(sizeof(XM_Instrument), "XM_Instrument");
	if (!ins) {
		return ERR_OUT_OF_MEMORY;
	}
	memset(ins, 0, sizeof(XM_Instrument));
	ins->samples = (XM_Sample *)Memory::alloc_static(sizeof(XM_Sample) * sample_count, "XM_Instrument::samples");
	if (!ins->samples) {
		// The instrument is not in the song's table yet, so clearing the song would not find it;
		// it has to be released here.
		Memory::free_static(ins);
		return ERR_OUT_OF_MEMORY;
	}
	ins->sample_count = (uint8_t)sample_count;
	// Clearing destroys each id that is not the invalid one, so the ids must be set before a
	// failure can lead there.
	for (int s = 0; s < sample_count; s++) {
		ins->samples[s] = XM_Sample{ AUDIO_SAMPLE_INVALID_ID, 0, 0, 0, 0 };
	}
	// In the table from here on, so that a failure below releases it too.
	p_song->instruments[p_index] = ins;

	f->get_32(); // sample header size: every header is read as 40 bytes
	// Packs the sample numbers of 96 notes two to a byte, the even entry in the low half: samples
	// 3 and 5 become 0x53. start_note unpacks them the same way.
	for (int k = 0; k < 48; k++) {
		uint8_t lo = f->get_8() & 15;
		uint8_t hi = f->get_8() & 15;
		ins->note_sample_map[k] = (uint8_t)(lo | (hi << 4));
	}
	read_envelope_points(f, &ins->volume_envelope);
	read_envelope_points(f, &ins->panning_envelope);
	// The low five bits hold the number of points; the type flags are added to the same byte
	// further down.
	ins->volume_envelope.flags = f->get_8() & 31;
	ins->panning_envelope.flags = f->get_8() & 31;
	ins->volume_envelope.sustain_point = f->get_8();
	ins->volume_envelope.loop_start_point = f->get_8();
	ins->volume_envelope.loop_end_point = f->get_8();
	ins->panning_envelope.sustain_point = f->get_8();
	ins->panning_envelope.loop_start_point = f->get_8();
	ins->panning_envelope.loop_end_point = f->get_8();
	ins->volume_envelope.flags |= envelope_type_flags(f->get_8());
	ins->panning_envelope.flags |= envelope_type_flags(f->get_8());
	ins->vibrato_type = f->get_8();
	ins->vibrato_sweep = f->get_8();
	ins->vibrato_depth = f->get_8();
	ins->vibrato_rate = f->get_8();
	ins->fadeout = f->get_16();
	f->get_16();
	skip_to(f, header_end);

	uint64_t headers_start = f->get_pos();
	if (!fits(headers_start + (uint64_t)SAMPLE_HEADER_SIZE * sample_count, p_file_len)) {
		return ERR_FILE_CORRUPT;
	}
	// The headers of all the samples come before the first sample's data, so lengths and loops are
	// held here until the slots are created.
	struct Header {
		uint32_t length, loop_start, loop_length;
		uint8_t type;
	} headers[MAX_SAMPLES];
	uint64_t data_bytes = 0;
	for (int s = 0; s < sample_count; s++) {
		Header &h = headers[s];
		h.length = f->get_32();
		h.loop_start = f->get_32();
		h.loop_length = f->get_32();
		XM_Sample &smp = ins->samples[s];
		smp.volume = f->get_8();
		smp.finetune = (int8_t)f->get_8();
		h.type = f->get_8();
		smp.panning = f->get_8();
		smp.relative_note = (int8_t)f->get_8();
		f->get_8();
		// Eighteen bytes have been read; the seek passes the 22-byte sample name.
		f->seek((uint32_t)(headers_start + (uint64_t)SAMPLE_HEADER_SIZE * (s + 1)));
		// Lengths and loop points are in bytes in the file. Bit 16 of the type marks 16-bit data,
		// where 1000 bytes are 500 frames.
		bool sixteen = h.type & 16;
		uint64_t frames = sixteen ? h.length / 2 : h.length;
		data_bytes += frames * (sixteen ? 2 : 1);
	}
	// The data of every sample must be in the file before any of it is stored.
	if (!fits(f->get_pos() + data_bytes, p_file_len)) {
		return ERR_FILE_CORRUPT;
	}
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	// Remembers which store the ids come from; xm_clear_song compares it before destroying any.
	sample_store = store;
	for (int s = 0; s < sample_count; s++) {
		const Header &h = headers[s];
		XM_Sample &smp = ins->samples[s];
		bool sixteen = h.type & 16;
		uint32_t frames = sixteen ? h.length / 2 : h.length;
		// An empty sample keeps the invalid id, so later steps pass over it and start_note does
		// not play it.
		if (frames == 0) {
			continue;
		}
		// The limit keeps the byte count of 16-bit data, twice the frames, within an int in
		// load_sample_data.
		if (!store || frames > (uint32_t)(INT32_MAX / 2)) {
			return ERR_OUT_OF_MEMORY;
		}
		uint64_t loop_start = sixteen ? h.loop_start / 2 : h.loop_start;
		uint64_t loop_length = sixteen ? h.loop_length / 2 : h.loop_length;
		AudioSampleLoopType loop = AUDIO_SAMPLE_LOOP_NONE;
		if ((h.type & 3) == 1) {
			loop = AUDIO_SAMPLE_LOOP_FORWARD;
		} else if ((h.type & 3) == 2) {
			loop = AUDIO_SAMPLE_LOOP_PING_PONG;
		}
		// A loop of no length, or one starting past the data, cannot be played as a loop.
		if (loop_length == 0 || loop_start >= frames) {
			loop = AUDIO_SAMPLE_LOOP_NONE;
		}
		uint64_t loop_end = loop_start + loop_length;
		// A loop running past the data is cut to it: with 1000 frames, start 800 and length 400,
		// the end moves from 1200 to 1000. The sum is made in 64 bits, so it cannot wrap.
		if (loop_end > frames) {
			loop_end = frames;
		}
		int id = store->create(sixteen ? AUDIO_SAMPLE_FORMAT_PCM16 : AUDIO_SAMPLE_FORMAT_PCM8, false, (int)frames);
		if (id < 0) {
			return ERR_OUT_OF_MEMORY;
		}
		// Recorded at once, so that a failure on a later sample still gets this slot destroyed.
		smp.sample_id = id;
		store->set_loop_type(id, loop);
		if (loop != AUDIO_SAMPLE_LOOP_NONE) {
			store->set_loop_end(id, (int)loop_end);
			store->set_loop_begin(id, (int)loop_start);
		}
		// The linear period of note 49 shifted by the sample's own tuning, whichever period table
		// the song uses. With no tuning, 4608 gives 8363 Hz; a relative note of 12 gives 3840 and
		// 16726 Hz.
		int period = 4608 - 64 * smp.relative_note - smp.finetune / 2;
		store->set_c5_freq(id, (int)xm_player_get_linear_frequency(period < 0 ? 0 : period));
	}
	return load_sample_data(ins, p_file_len);
}

// Fills the slots in file order, since the samples lie one after another. Byte counts come from
// the store's size and format, and each delta run starts again from zero.
Error AudioStreamXM::load_sample_data(XM_Instrument *p_instrument, uint32_t p_file_len) {
	(void)p_file_len;
	FileAccess *f = file_access;
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	for (int s = 0; s < p_instrument->sample_count; s++) {
		int id = p_instrument->samples[s].sample_id;
		if (id < 0 || !store) {
			continue;
		}
		AudioSampleFormat format = store->get_format(id);
		if (format != AUDIO_SAMPLE_FORMAT_PCM8 && format != AUDIO_SAMPLE_FORMAT_PCM16) {
			continue;
		}
		int frames = store->get_size(id);
		int bytes = frames * (format == AUDIO_SAMPLE_FORMAT_PCM16 ? 2 : 1);
		MID buffer = Memory::alloc_dynamic(bytes, "AudioStreamXM::sample_data");
		if (buffer.is_null() || Memory::lock(buffer) != OK) {
			if (!buffer.is_null()) {
				Memory::free_dynamic(buffer);
			}
			ERR_PRINT("Condition ' !mem ' failed. returned: failptr");
			return ERR_OUT_OF_MEMORY;
		}
		uint8_t *data = (uint8_t *)Memory::get(buffer);
		f->get_buffer(data, bytes);
		// Each value is the running sum of the stored differences.
		if (format == AUDIO_SAMPLE_FORMAT_PCM8) {
			// The sum is meant to wrap at the sample's width: deltas 10 and 250 give 10 and then
			// 4.
			uint8_t sum = 0;
			for (int i = 0; i < frames; i++) {
				sum = (uint8_t)(sum + data[i]);
				data[i] = sum;
			}
		} else {
			uint16_t sum = 0;
			int16_t *out = (int16_t *)data;
			for (int i = 0; i < frames; i++) {
				// Built from two bytes, low one first. Each result lands on the two bytes just
				// read, so decoding in place overwrites no unread delta.
				uint16_t delta = (uint16_t)(data[i * 2] | (data[i * 2 + 1] << 8));
				sum = (uint16_t)(sum + delta);
				out[i] = (int16_t)sum;
			}
		}
		store->store_data(id, data);
		Memory::unlock(buffer);
		Memory::free_dynamic(buffer);
	}
	return OK;
}

// Frees the chosen halves of a song; a negative count keeps that half. The counts are capped by
// the song's own, and null tables or entries are passed over, so a half-loaded or already cleared
// song can be given.
void AudioStreamXM::xm_clear_song(XM_Song *p_song, int p_patterns, int p_instruments) {
	if (!p_song) {
		return;
	}
	// The player's channels point into the instruments freed below, so playing has to halt first.
	if (p_song == song) {
		halt_for_song_change();
	}
	AudioServerLock lock;
	// Ids of a store that is gone (or replaced) are not this store's to destroy.
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	if (store != sample_store) {
		store = nullptr;
	}
	if (p_instruments >= 0) {
		if (p_song->instruments) {
			int count = p_instruments < p_song->instrument_count ? p_instruments : p_song->instrument_count;
			for (int i = count - 1; i >= 0; i--) {
				XM_Instrument *ins = p_song->instruments[i];
				if (!ins) {
					continue;
				}
				if (ins->samples) {
					for (int s = ins->sample_count - 1; s >= 0; s--) {
						if (ins->samples[s].sample_id != AUDIO_SAMPLE_INVALID_ID && store) {
							store->destroy(ins->samples[s].sample_id);
						}
					}
					Memory::free_static(ins->samples);
				}
				Memory::free_static(ins);
			}
			Memory::free_static(p_song->instruments);
			p_song->instruments = nullptr;
		}
		p_song->instrument_count = 0;
	}
	if (p_patterns >= 0) {
		if (p_song->patterns) {
			int count = p_patterns < p_song->pattern_count ? p_patterns : p_song->pattern_count;
			for (int i = count - 1; i >= 0; i--) {
				if (p_song->patterns[i]) {
					Memory::free_static(p_song->patterns[i]);
				}
			}
			Memory::free_static(p_song->patterns);
			p_song->patterns = nullptr;
		}
		p_song->pattern_count = 0;
	}
	// With both halves gone the whole record is reset, name and order table included, to tempo 125
	// and speed 6. Clearing one half leaves those fields alone.
	if (p_patterns >= 0 && p_instruments >= 0) {
		memset(p_song, 0, sizeof(XM_Song));
		p_song->bpm = 125;
		p_song->speed = 6;
	}
}

void AudioStreamXM::clear_song() {
	xm_clear_song(song, song->pattern_count, song->instrument_count);
}

// This and the two methods below test for null themselves, because the counts are read from the
// song before xm_clear_song can test it.
void AudioStreamXM::xm_loader_free_song(XM_Song *p_song) {
	if (p_song) {
		xm_clear_song(p_song, p_song->pattern_count, p_song->instrument_count);
	}
}

void AudioStreamXM::xm_loader_free_music(XM_Song *p_song) {
	if (p_song) {
		xm_clear_song(p_song, p_song->pattern_count, -1);
	}
}

void AudioStreamXM::xm_loader_free_instruments(XM_Song *p_song) {
	if (p_song) {
		xm_clear_song(p_song, -1, p_song->instrument_count);
	}
}

// The path is kept only after a full load succeeds; the two partial loads never change it.
Error AudioStreamXM::load_song(String p_path) {
	Error err = xm_loader_open_song(p_path, song);
	if (err == OK) {
		file = p_path;
	}
	return err;
}

Error AudioStreamXM::load_song_music(String p_path) {
	return xm_loader_open_song_music(p_path, song);
}

Error AudioStreamXM::load_song_instruments(String p_path) {
	return xm_loader_open_instruments(p_path, song);
}
