// AudioStreamXM: XM modules loaded into a packed in-memory song and played by a replayer of its own on the mixer's voices, clocked by its chunks.
#ifndef AUDIO_STREAM_XM_H
#define AUDIO_STREAM_XM_H

#include <atomic>
#include <cstdint>

#include "audio/audio_stream.h"

class AudioMixer;
class AudioSampleManager;
class AudioServer;
class FileAccess;

struct XM_Envelope {
	// Position in ticks in bits 0-8, value (0-64) in bits 9-15.
	uint16_t points[12];
	uint8_t flags; // bits 0-4 point count; 0x20 sustain, 0x40 loop, 0x80 on
	uint8_t sustain_point;
	uint8_t loop_start_point;
	uint8_t loop_end_point;

	enum {
		FLAG_SUSTAIN = 0x20,
		FLAG_LOOP = 0x40,
		FLAG_ON = 0x80,
		MAX_POINTS = 12,
	};
};

struct XM_Sample {
	int32_t sample_id; // in the sample store, or AUDIO_SAMPLE_INVALID_ID
	int8_t relative_note;
	int8_t finetune;
	uint8_t volume; // 0-64
	uint8_t panning; // 0 left - 255 right
};

struct XM_Instrument {
	XM_Envelope volume_envelope;
	XM_Envelope panning_envelope;
	int32_t vibrato_type;
	uint8_t vibrato_sweep;
	uint8_t vibrato_depth;
	uint8_t vibrato_rate;
	uint16_t fadeout;
	// 96 sample numbers, two to a byte: entry 2k low nibble, 2k+1 high.
	uint8_t note_sample_map[48];
	XM_Sample *samples;
	uint8_t sample_count;
};

struct XM_Song {
	char name[21];
	uint8_t restart_position;
	uint8_t song_length;
	uint8_t flags; // bits 0-4 channels - 1; bit 7 linear frequencies
	uint8_t pattern_count;
	uint8_t instrument_count;
	uint8_t bpm;
	uint8_t speed;
	// Packed blocks: byte 0 rows - 1, then the command stream.
	uint8_t **patterns;
	XM_Instrument **instruments;
	uint8_t order_table[256];

	enum {
		FLAG_LINEAR = 0x80,
		CHANNEL_MASK = 0x1F,
	};
};

// One cell as the pattern reader hands it out.
struct XM_Note {
	uint8_t note; // 1-96 pitch, 97 key off, 255 none
	uint8_t instrument; // 0-based, 255 none
	uint8_t volume; // volume-column byte 0x10-0xFF, 0 none
	uint8_t effect; // 255 none
	uint8_t parameter;
};

struct XM_EnvelopeProcess {
	int16_t tick;
	uint8_t point;
	uint8_t value;
	bool finished;
};

struct XM_Channel {
	int voice;
	XM_EnvelopeProcess volume_envelope_state;
	XM_EnvelopeProcess panning_envelope_state;
	XM_Instrument *current_instrument;
	XM_Sample *current_sample;
	int period;
	int old_period;
	int period_offset;
	int porta_target_period;
	uint8_t last_note;
	uint8_t last_instrument;
	uint8_t effect;
	uint8_t parameter;
	bool active;
	bool released;
	uint8_t volume;
	uint8_t panning;
	uint8_t sample_index;
	bool note_triggered;
	bool start_voice;
	int sample_offset;
	int16_t volume_offset;
	uint16_t fade_volume;
	int16_t real_note;
	int8_t finetune;
	uint8_t volume_column_effect;
	uint8_t note_delay;

	uint8_t porta_up_memory;
	uint8_t porta_down_memory;
	uint8_t tone_porta_speed;
	int8_t vibrato_position;
	uint8_t vibrato_speed;
	uint8_t vibrato_depth;
	uint8_t vibrato_waveform;
	int8_t tremolo_position;
	uint8_t tremolo_speed;
	uint8_t tremolo_depth;
	uint8_t tremolo_waveform;
	uint8_t volume_slide_memory;
	uint8_t fine_porta_up_memory;
	uint8_t fine_porta_down_memory;
	uint8_t fine_volume_up_memory;
	uint8_t fine_volume_down_memory;
	uint8_t global_volume_slide_memory;
	uint8_t panning_slide_memory;
};

struct XM_PlayerData {
	enum {
		MAX_CHANNELS = 32,
	};
	XM_Channel channels[MAX_CHANNELS];
	XM_Song *song;
	// Wider than a byte so that a row of speed 255 plus a pattern delay still ends.
	uint16_t tick;
	uint8_t speed;
	uint8_t bpm;
	uint8_t global_volume;
	uint16_t current_order;
	uint16_t current_row;
	uint16_t current_pattern;
	uint16_t pattern_delay;
	bool jump_pending;
	uint8_t jump_order;
	uint16_t jump_row;
	bool active;

	// The pattern reader.
	uint8_t reader_cache[MAX_CHANNELS][5];
	const uint8_t *reader_pattern;
	int reader_position;
	int16_t reader_row;
	int8_t reader_channel;
	int16_t last_request_row;
	int8_t last_request_channel;
};

// Ticks run on the audio thread inside the mixer's chunk signal, only while
// the status is PLAY; everything else runs on the main thread and takes the
// server's lock for what the ticks read. Loading or clearing a song stops the
// stream first, so the audio thread never sees a song being built.
class AudioStreamXM : public AudioStream {
	IOBJ_TYPE(AudioStreamXM, AudioStream);

public:
	static const XM_Note xm_empty_note;
	static const uint32_t xm_linear_frequency_table[768];
	static const uint16_t xm_amiga_period_table[104];
	static const uint8_t xm_fx_4_and_7_table[32];

private:
	XM_Song *song;
	XM_PlayerData *player;
	int repeats;
	int last_order;
	int tick_remaining_usec;
	FileAccess *file_access;
	std::atomic<int> status;
	uint8_t stream_volume;
	String file;
	// The mixer whose chunk signal clocks this stream (null without a server).
	AudioMixer *mixer;
	// The pattern data of the file being loaded ends here: the writer reads
	// no cell byte past it.
	uint32_t pattern_data_end;
	// The store the song's samples were created in: ids are destroyed only there.
	AudioSampleManager *sample_store;
	// The records song and player point to, owned with the stream.
	XM_Song song_record;
	XM_PlayerData player_record;

	uint8_t read_cell_byte();
	bool cell_data_left();
	// Leaves PLAY (under the lock) and silences every voice.
	void halt(Status p_status);
	// Stops the stream so that the song can change.
	void halt_for_song_change();

public:
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;

	Status get_status() const override;
	void set_status(Status p_status) override;
	String get_name() const override;
	void set_volume(float p_volume) override;
	float get_volume() const override;
	int get_length() const override;
	int get_pos() const override;
	unsigned int seek(unsigned int p_position) override;
	int get_repeats() const override;
	int get_BPM() const override;
	uint64_t get_BPM_sync() const override;

	/* Loading (the song's parts: music is header, orders and patterns) */

	Error xm_loader_open_song_custom(String p_path, XM_Song *p_song, bool p_music, bool p_instruments);
	Error xm_loader_open_song(String p_path, XM_Song *p_song);
	Error xm_loader_open_song_music(String p_path, XM_Song *p_song);
	Error xm_loader_open_instruments(String p_path, XM_Song *p_song);
	// On OK the path becomes the "file" property; otherwise it stays.
	Error load_song(String p_path);
	Error load_song_music(String p_path);
	Error load_song_instruments(String p_path);
	// A negative count keeps that part.
	void xm_clear_song(XM_Song *p_song, int p_patterns, int p_instruments);
	void clear_song();
	void xm_loader_free_song(XM_Song *p_song);
	void xm_loader_free_music(XM_Song *p_song);
	void xm_loader_free_instruments(XM_Song *p_song);

	/* Packed patterns */

	// Re-encodes rows x channels cells from the file's current position;
	// with p_out null only counts. Returns the command stream's size.
	int xm_recompress_pattern(unsigned short p_rows, unsigned char p_channels, void *p_out);
	void xm_player_reset_decompressor();
	XM_Note xm_player_decompress_note(unsigned char p_row, unsigned char p_channel);
	int xm_player_get_pattern_length(unsigned char p_pattern);

	/* Replayer */

	void mixer_tick_callback(unsigned int p_usec);
	void clear_all_voices();
	void xm_player_reset();
	void xm_player_play();
	void xm_player_stop();
	void xm_player_process_tick();
	void xm_process_notes();
	void xm_player_update_mixer();
	int xm_player_get_period(short p_note, signed char p_finetune);
	int xm_player_get_linear_period(short p_note, signed char p_finetune);
	// Periods of 0 or below give the highest frequency of their mode.
	unsigned int xm_player_get_frequency(int p_period);
	unsigned int xm_player_get_linear_frequency(int p_period);
	// Microseconds per tick at the player's tempo (a tempo of 0 counts as 125).
	int tick_usec() const;

	/* Effects and envelopes */

	void xm_player_process_effects_and_envelopes();
	void xm_player_do_vibrato(XM_Channel *p_channel);
	void xm_player_do_tremolo(XM_Channel *p_channel);
	void xm_player_do_tone_porta(XM_Channel *p_channel);
	void xm_player_tone_porta_start(XM_Channel *p_channel);
	void xm_player_do_volume_slide(XM_Channel *p_channel);
	void xm_player_do_volume_slide_up(XM_Channel *p_channel, unsigned char p_amount);
	void xm_player_do_volume_slide_down(XM_Channel *p_channel, unsigned char p_amount);
	void xm_player_process_envelope(XM_Channel *p_channel, XM_EnvelopeProcess *p_state, XM_Envelope *p_envelope);
	void xm_player_envelope_reset(XM_EnvelopeProcess *p_state);

	// For tests and tools: the records the replayer works on.
	XM_Song *get_song() { return song; }
	XM_PlayerData *get_player() { return player; }
	FileAccess *get_file_access() { return file_access; }

	AudioStreamXM();
	~AudioStreamXM() override;

private:
	void process_volume_column(XM_Channel *p_channel);
	void process_effect_column(XM_Channel *p_channel);
	void process_extended_effect(XM_Channel *p_channel);
	void start_note(XM_Channel *p_channel, uint8_t p_note, uint8_t p_instrument);
	Error load_patterns(XM_Song *p_song, bool p_music, int p_count, uint32_t p_file_len);
	Error load_instrument(XM_Song *p_song, int p_index, uint32_t p_file_len);
	Error load_sample_data(XM_Instrument *p_instrument, uint32_t p_file_len);
};

#endif
