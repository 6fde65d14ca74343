// AudioSampleManagerSoftware: every sample's frames in one fixed pool, with 256 records of their attributes.
#ifndef AUDIO_SAMPLE_MANAGER_SOFTWARE_H
#define AUDIO_SAMPLE_MANAGER_SOFTWARE_H

#include <stdint.h>

#include "audio/audio_sample_manager.h"
#include "types/pool_allocator.h"

class AudioServer;

// Each sample's block holds 4 zero guard bytes, the data, and 8 zero guard
// bytes: the mixer's linear interpolation may read up to one whole 16-bit
// stereo frame beyond the last, and reads silence there.
//
// Writers (the game thread) take the audio server's lock around every change;
// the getters take none, which is safe for the audio thread because the
// callback holds the lock while it mixes.
class AudioSampleManagerSoftware : public AudioSampleManager {
public:
	enum {
		MAX_SAMPLES = 256,
		GUARD_BEFORE = 4,
		GUARD_AFTER = 8,
		GUARD_BYTES = GUARD_BEFORE + GUARD_AFTER,
	};

private:
	static AudioSampleManagerSoftware *singleton;
	AudioSampleManagerSoftware *previous = nullptr; // the singleton again when this one goes

	struct SampleData {
		int pool_handle = -1;
		bool active = false;
		bool stereo = false;
		AudioSampleFormat format = AUDIO_SAMPLE_FORMAT_PCM8;
		AudioSampleLoopType loop_type = AUDIO_SAMPLE_LOOP_NONE;
		int loop_begin = 0;
		int loop_end = 0;
		int c5_freq = 1;
		// Grows at every create, so that a voice can tell its sample from a
		// later one that took the freed id.
		uint32_t serial = 0;
	};

	PoolAllocator pool;
	SampleData sample_data[MAX_SAMPLES];
	uint32_t serial_counter = 0;
	// The server whose mix reads this store; null: the current singleton.
	AudioServer *lock_owner = nullptr;

	int data_bytes(int p_id) const;
	void lock_server();
	void unlock_server();

public:
	static AudioSampleManagerSoftware *get_singleton();

	int create(AudioSampleFormat p_format, bool p_stereo, int p_len) override;
	void store_data(int p_id, const void *p_data) override;
	void retrieve_data(int p_id, void *p_data) override;
	void destroy(int p_id) override;
	bool check(int p_id) const override;
	void set_c5_freq(int p_id, int p_freq) override;
	void set_loop_begin(int p_id, int p_begin) override;
	void set_loop_end(int p_id, int p_end) override;
	void set_loop_type(int p_id, AudioSampleLoopType p_type) override;
	int get_loop_begin(int p_id) const override;
	int get_loop_end(int p_id) const override;
	AudioSampleLoopType get_loop_type(int p_id) const override;
	int get_c5_freq(int p_id) const override;
	int get_size(int p_id) const override;
	AudioSampleFormat get_format(int p_id) const override;
	bool is_stereo(int p_id) const override;

	// The first data byte (after the leading guard), or null. Valid only until
	// the next create, which may move blocks: the mixer uses it within one
	// mixing call, under the server's lock.
	const void *get_data_ptr(int p_id) const;
	// Tells one life of an id from the next; 0 for an id holding no sample.
	uint32_t get_serial(int p_id) const;
	// The server whose lock keeps its mix out of the writes: the one that made
	// the store, even when another server was made later (a script's own).
	void set_lock_owner(AudioServer *p_server) { lock_owner = p_server; }

	explicit AudioSampleManagerSoftware(int p_sample_ram);
	~AudioSampleManagerSoftware() override;
};

#endif
