// AudioSampleManager: the interface of the sample store (formats, loop kinds, ids 0..255).
#ifndef AUDIO_SAMPLE_MANAGER_H
#define AUDIO_SAMPLE_MANAGER_H

enum AudioSampleFormat {
	AUDIO_SAMPLE_FORMAT_PCM8 = 0, // signed 8-bit
	AUDIO_SAMPLE_FORMAT_PCM16 = 1, // signed 16-bit, native byte order
};

enum AudioSampleLoopType {
	AUDIO_SAMPLE_LOOP_NONE = 0,
	AUDIO_SAMPLE_LOOP_FORWARD = 1,
	AUDIO_SAMPLE_LOOP_PING_PONG = 2,
};

enum {
	AUDIO_SAMPLE_INVALID_ID = -1,
};

// A sample is a run of frames, one value (mono) or two interleaved values,
// left first (stereo). Every operation taking an id reports an id that holds
// no sample and answers a neutral value; check() alone is silent.
class AudioSampleManager {
	static AudioSampleManager *singleton;
	AudioSampleManager *previous = nullptr; // the singleton again when this one goes

public:
	static AudioSampleManager *get_singleton();

	// A new zeroed sample, or AUDIO_SAMPLE_INVALID_ID.
	virtual int create(AudioSampleFormat p_format, bool p_stereo, int p_len) = 0;
	// p_data holds the sample's whole byte size.
	virtual void store_data(int p_id, const void *p_data) = 0;
	virtual void retrieve_data(int p_id, void *p_data) = 0;
	virtual void destroy(int p_id) = 0;
	virtual bool check(int p_id) const = 0;
	virtual void set_c5_freq(int p_id, int p_freq) = 0;
	// Keep 0 <= begin < end <= size, moving the other end when needed.
	virtual void set_loop_begin(int p_id, int p_begin) = 0;
	virtual void set_loop_end(int p_id, int p_end) = 0;
	virtual void set_loop_type(int p_id, AudioSampleLoopType p_type) = 0;
	virtual int get_loop_begin(int p_id) const = 0;
	virtual int get_loop_end(int p_id) const = 0;
	virtual AudioSampleLoopType get_loop_type(int p_id) const = 0;
	virtual int get_c5_freq(int p_id) const = 0;
	// In frames.
	virtual int get_size(int p_id) const = 0;
	virtual AudioSampleFormat get_format(int p_id) const = 0;
	virtual bool is_stereo(int p_id) const = 0;

	AudioSampleManager();
	virtual ~AudioSampleManager();
};

#endif
