// AudioStream: the abstract base of streamed sounds (music, long effects): status, loop flag, audio type and the script-facing calls.
#ifndef AUDIO_STREAM_H
#define AUDIO_STREAM_H

#include <cstdint>

#include "types/iapi/iapi.h"

// Implementations hold their own status and produce the sound; the base only
// fixes the model. A MUSIC stream follows the server's music volume, an SFX
// stream its effects volume.
class AudioStream : public IAPI {
	IOBJ_TYPE(AudioStream, IAPI);

public:
	enum Status {
		PLAY = 0,
		PAUSE = 1,
		STOP = 2,
	};
	enum Type {
		MUSIC = 0,
		SFX = 1,
	};

private:
	Type audio_type;
	bool loop;

public:
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) const override;

	virtual Status get_status() const = 0;
	virtual void set_status(Status p_status) = 0;
	virtual String get_name() const = 0;
	virtual void set_volume(float p_volume) = 0;
	virtual float get_volume() const = 0;
	virtual int get_length() const = 0;
	virtual int get_pos() const = 0;
	virtual unsigned int seek(unsigned int p_position) = 0;
	virtual int get_repeats() const = 0;
	virtual int get_BPM() const = 0;
	virtual uint64_t get_BPM_sync() const = 0;

	void play();
	void pause();
	void stop();
	// Read by the implementations when the stream reaches its end.
	void set_loop(bool p_loop);
	bool has_loop() const;
	void set_audio_type(Type p_type);
	Type get_audio_type() const;

	AudioStream();
	~AudioStream() override;
};

#endif
