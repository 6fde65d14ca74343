// AudioServerSoftware: sound effects through 16 slots fed by a command ring, output streams, and the final scaled mix.
#ifndef AUDIO_SERVER_SOFTWARE_H
#define AUDIO_SERVER_SOFTWARE_H

#include <stdint.h>

#include <atomic>

#include "audio/audio_server.h"
#include "types/signals/signals.h"

class AudioMixerSoftware;
class AudioSampleManagerSoftware;

// Effect requests come from the game thread without the lock: play_fx claims
// a slot, and play, change and stop travel to the audio thread through a ring
// with one writer and one reader, applied at the start of the next mix. FX ids
// carry a check number, so a command for a slot claimed again since is
// dropped. lock and unlock are left to the output driver.
class AudioServerSoftware : public AudioServer {
public:
	enum {
		FX_MAX = 16,
		COMMAND_RING_SIZE = 64,
		COMMAND_RING_MASK = COMMAND_RING_SIZE - 1,
		// Checks wrap to 1 before check * 16 + slot leaves a signed 32-bit integer.
		FX_CHECK_LIMIT = 1 << 27,
	};

	enum CommandType {
		CMD_PLAY = 0,
		CMD_STAGE = 1,
		CMD_STOP = 2,
	};

	enum Stage {
		STAGE_OFF = 0,
		STAGE_PENDING = 1,
		STAGE_PLAYING = 2,
		STAGE_STOPPED = 3,
	};

private:
	struct Command {
		int type = CMD_PLAY;
		int fx_id = -1;
		int sample = -1;
		FxParams params;
	};

	// A slot's check and stage change together, from either thread, through
	// one atomic word: (check << 8) | stage.
	struct FX {
		std::atomic<int64_t> state{ 0 };
		std::atomic<int32_t> voice{ -1 };
		// The audio thread's: the sample the slot plays and its last parameters.
		int sample = -1;
		FxParams params;
	};

	AudioMixerSoftware *mixer = nullptr;
	AudioSampleManagerSoftware *sample_manager = nullptr;
	Signal<Method2<int *, int> > output_stream_signal;
	std::atomic<int> stream_mix_rate{ 44100 };
	Command commands[COMMAND_RING_SIZE];
	std::atomic<int> command_read{ 0 };
	std::atomic<int> command_write{ 0 };
	FX fx[FX_MAX];
	int fx_check_counter = 1;
	uint8_t gain = 0;

	static int64_t make_state(int p_check, int p_stage) { return ((int64_t)p_check << 8) | p_stage; }
	static int state_check(int64_t p_state) { return (int)(p_state >> 8); }
	static int state_stage(int64_t p_state) { return (int)(p_state & 0xFF); }

	bool ring_full() const;
	void push_command(int p_type, int p_fx, int p_sample, const FxParams &p_params);
	void handle_command(const Command &p_command);
	// Moves a slot from the state the command saw to a new stage, unless the
	// game thread claimed it again in between.
	bool advance_stage(int p_index, int64_t p_seen, int p_stage);
	void apply_params(int p_index, const FxParams &p_params);

public:
	AudioMixer *get_mixer() override;
	void request_output_stream(Method2<int *, int> p_method) override;
	void cancel_output_stream(Method2<int *, int> p_method) override;
	int get_stream_mix_rate() const override;
	int play_fx(int p_sample, const FxParams *p_params) override;
	void change_fx(int p_fx, const FxParams *p_params) override;
	Error get_fx_params(int p_fx, FxParams *r_params) override;
	bool is_fx_active(int p_fx) const override;
	void stop_fx(int p_fx) override;

	// Fills p_buffer with p_frames stereo frames of signed 24-bit values (in
	// 32-bit integers): queued commands, voices, streams, then gain and clamp.
	// Audio thread only; allocates nothing.
	void mix(int *p_buffer, int p_frames, int p_mix_rate);

	explicit AudioServerSoftware(int p_sample_ram);
	~AudioServerSoftware() override;
};

#endif
