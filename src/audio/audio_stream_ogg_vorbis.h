// AudioStreamOGGVorbis: an Ogg Vorbis file played as a stream, decoded once per frame on the main thread into a ring the mix reads.
#ifndef AUDIO_STREAM_OGG_VORBIS_H
#define AUDIO_STREAM_OGG_VORBIS_H

#include <atomic>
#include <cstdint>

#include <tremor/ivorbisfile.h>

#include "audio/audio_stream.h"

class FileAccess;

// poll() (main thread, on the scene loop's frame signal) is the only writer of
// decoded frames and rb_write_pos; mix_callback() (audio thread) the only
// writer of rb_mix_pos and rb_read_pos. Each side reads the other's position
// once per call, so the ring needs no lock.
class AudioStreamOGGVorbis : public AudioStream {
	IOBJ_TYPE(AudioStreamOGGVorbis, AudioStream);

public:
	enum {
		RB_LEN = 16384,
		DECODE_SAMPLES = 16384,
	};

private:
	FileAccess *file_access;
	ov_callbacks callbacks;
	// Both made when the stream first plays and kept until it is destroyed
	// (the mix may read the ring as long as the stream is heard): a stream
	// never played holds neither, so a script may keep thousands of them.
	int16_t *decode_buffer;
	int16_t *ring_buffer; // RB_LEN stereo frames, silent when made
	std::atomic<int32_t> rb_read_pos;
	std::atomic<int32_t> rb_write_pos;
	int32_t rb_mix_pos;
	String file;
	bool loaded;
	std::atomic<int> status;
	OggVorbis_File vorbis_file;
	int channels;
	int rate;
	int current_section;
	int repeats;
	std::atomic<uint8_t> volume_byte;
	// Main thread only: the decoder has ended (and is cleared) while the ring
	// still holds frames the mix has not played.
	bool draining;
	// Where the mix stood at the last poll while draining, and for how much
	// frame time it has stood there.
	int drain_read_pos;
	float drain_stalled_seconds;

	static size_t _read_func(void *p_dst, size_t p_size, size_t p_count, void *p_src);
	static int _seek_func(void *p_src, ogg_int64_t p_offset, int p_whence);
	static int _close_func(void *p_src);
	static long _tell_func(void *p_src);

	// Makes the buffers if the stream has none yet; false when there is no memory for them.
	bool make_buffers();
	// Under the server lock: the stream stops where it is and leaves the mix.
	void end_stream();
	// After the decoder is cleared: the file is closed, and the stream plays
	// what the ring holds before it ends.
	void finish_decoding(int p_write_pos);
	// Decodes into the ring from p_write_pos until p_free_frames are filled,
	// the file ends or the decoder fails; the new write position, which the
	// caller publishes.
	int refill_ring(int p_read_pos, int p_write_pos, int p_free_frames);
	// True once the mix can take nothing more from the ring.
	bool ring_played_out(int p_read_pos, int p_write_pos) const;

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

	// Opens the file from its beginning; the stream stays stopped.
	Error load_stream(String p_path);
	void clear_stream();
	// Main thread, once per frame: refills the ring when enough of it is free.
	// Once a file without loop (or one that cannot be read on) ends, the
	// stream stays PLAY until the mix has played the ring to its last frame,
	// and stops in the first call after that (or once the mix has not moved
	// for a second of frame time).
	void poll(float p_frame_time);
	// Audio thread: adds up to p_frames stereo frames at the stream mix rate.
	void mix_callback(int *p_buffer, int p_frames);

	AudioStreamOGGVorbis();
	~AudioStreamOGGVorbis() override;
};

#endif
