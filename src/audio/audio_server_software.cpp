// AudioServerSoftware: the effect slots and command ring, the output streams and the final mix.
#include "audio/audio_server_software.h"

#include "audio/audio_mixer_software.h"
#include "audio/audio_sample_manager_software.h"
#include "os/memory.h"
#include "types/global_vars.h"
#include "types/typedefs.h"
#include "types/variant.h"

namespace {

// Parameters reach the voice as bytes: a value beyond 0..1 is held at the
// nearest end instead of wrapping round (1.01 would otherwise play at 2/255).
unsigned char param_byte(double p_value) {
	// The negated test also catches NaN, which fails every comparison and must not reach the
	// integer conversion below.
	if (!(p_value > 0.0)) {
		return 0;
	}
	if (p_value >= 255.0) {
		return 255;
	}
	// Fractions are dropped, not rounded: a pan of 0.5 arrives as 127.5 and becomes 127.
	return (unsigned char)(int)p_value;
}

// Truncated toward zero and held inside what an unsigned voice field takes.
unsigned int clamp_uint(double p_value) {
	if (!(p_value > 0.0)) {
		return 0;
	}
	// Held at the largest signed value, so 4e9 gives 2147483647; converting a double too large for
	// the target type would be undefined.
	if (p_value >= 2147483647.0) {
		return 2147483647u;
	}
	return (unsigned int)p_value;
}

} // namespace

AudioMixer *AudioServerSoftware::get_mixer() {
	return mixer;
}

// The caller is asked to hold the lock; taking it here as well (it nests)
// keeps a stream from joining the signal while the mix is emitting it.
void AudioServerSoftware::request_output_stream(Method2<int *, int> p_method) {
	lock();
	output_stream_signal.connect(p_method);
	unlock();
}

void AudioServerSoftware::cancel_output_stream(Method2<int *, int> p_method) {
	lock();
	output_stream_signal.disconnect(p_method);
	unlock();
}

int AudioServerSoftware::get_stream_mix_rate() const {
	return stream_mix_rate.load(std::memory_order_relaxed);
}

bool AudioServerSoftware::ring_full() const {
	int w = command_write.load(std::memory_order_relaxed);
	// One entry stays empty, so that equal indexes can only mean an empty ring: 64 entries hold 63
	// commands. With write at 63 and read at 0, (63 + 1) & 63 is 0, hence full. The acquire pairs
	// with the release in mix, after which the entry may be overwritten.
	return ((w + 1) & COMMAND_RING_MASK) == command_read.load(std::memory_order_acquire);
}

// Game thread only: the entry is whole before the write index shows it.
void AudioServerSoftware::push_command(int p_type, int p_fx, int p_sample, const FxParams &p_params) {
	int w = command_write.load(std::memory_order_relaxed);
	Command &c = commands[w];
	c.type = p_type;
	c.fx_id = p_fx;
	c.sample = p_sample;
	c.params = p_params;
	command_write.store((w + 1) & COMMAND_RING_MASK, std::memory_order_release);
}

int AudioServerSoftware::play_fx(int p_sample, const FxParams *p_params) {
	ERR_FAIL_COND_V(!sample_manager->check(p_sample), AUDIO_FX_INVALID_ID);
	// Tested before a slot is claimed: a slot left pending without its command in the ring would
	// stay busy for good.
	if (ring_full()) {
		ERR_PRINT("AudioServerSoftware::play_fx: ringbuffer full.");
		return AUDIO_FX_INVALID_ID;
	}
	int slot = -1;
	for (int i = 0; i < FX_MAX && slot < 0; i++) {
		for (;;) {
			int64_t seen = fx[i].state.load(std::memory_order_acquire);
			int stage = state_stage(seen);
			// A pending slot still waits for its command. A playing one counts as free once its
			// voice has ended, since nothing resets the stage at that moment; slots are simply
			// reclaimed here.
			bool busy = stage == STAGE_PENDING ||
					(stage == STAGE_PLAYING && mixer->is_voice_active(fx[i].voice.load(std::memory_order_acquire)));
			if (busy) {
				break;
			}
			// The audio thread may advance the slot meanwhile: then look again.
			if (fx[i].state.compare_exchange_strong(seen, make_state(fx_check_counter, STAGE_PENDING), std::memory_order_acq_rel)) {
				slot = i;
				break;
			}
		}
	}
	if (slot < 0) {
		ERR_PRINT("AudioServerSoftware::play_fx: out of FX slots.");
		return AUDIO_FX_INVALID_ID;
	}
	int check = fx_check_counter;
	fx_check_counter++;
	if (fx_check_counter >= FX_CHECK_LIMIT) {
		// Restarts at 1 because 0 is the check of a slot that was never claimed.
		fx_check_counter = 1;
	}
	// Check 3 in slot 5 gives id 53; the other methods take it apart again as 53 % 16 = 5 and 53 /
	// 16 = 3.
	int id = check * FX_MAX + slot;
	// The parameters are copied into the ring, so the caller's struct need not outlive this call.
	push_command(CMD_PLAY, id, p_sample, p_params ? *p_params : FxParams());
	return id;
}

void AudioServerSoftware::change_fx(int p_fx, const FxParams *p_params) {
	if (p_fx < 0) {
		ERR_PRINT("Condition ' p_sample<0 ' failed.");
		return;
	}
	if (!p_params) {
		ERR_PRINT("Condition ' p_fx_params==__null ' failed.");
		return;
	}
	if (ring_full()) {
		ERR_PRINT("AudioServerSoftware::change_fx: ringbuffer full.");
		return;
	}
	// Whether the id still owns its slot is tested when the command is applied. The ring keeps
	// order, so a change sent straight after play_fx finds the voice already started.
	push_command(CMD_STAGE, p_fx, -1, *p_params);
}

Error AudioServerSoftware::get_fx_params(int p_fx, FxParams *r_params) {
	// Division truncates toward zero, so -1 gives index -1, which the range test refuses, while
	// -16 gives slot 0 with check -1, which no slot carries.
	int idx = p_fx % FX_MAX;
	int check = p_fx / FX_MAX;
	ERR_FAIL_INDEX_V(idx, FX_MAX, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!r_params, ERR_INVALID_PARAMETER);
	int64_t state = fx[idx].state.load(std::memory_order_acquire);
	if (state_check(state) != check) {
		ERR_PRINT("Condition ' fx[idx].check!=check ' failed. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	if (state_stage(state) == STAGE_OFF) {
		ERR_PRINT("Condition ' fx[idx].stage==STAGE_OFF ' failed. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	if (fx[idx].voice.load(std::memory_order_acquire) == AUDIO_VOICE_INVALID_ID) {
		ERR_PRINT("Condition ' fx[idx].voice==AUDIO_VOICE_INVALID_ID ' failed. returned: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}
	// The audio thread writes the parameters when it applies a command.
	lock();
	*r_params = fx[idx].params;
	unlock();
	return OK;
}

bool AudioServerSoftware::is_fx_active(int p_fx) const {
	int idx = p_fx % FX_MAX;
	int check = p_fx / FX_MAX;
	ERR_FAIL_INDEX_V(idx, FX_MAX, false);
	int64_t state = fx[idx].state.load(std::memory_order_acquire);
	if (state_check(state) != check) {
		return false;
	}
	switch (state_stage(state)) {
		case STAGE_PENDING:
			return true;
		case STAGE_PLAYING:
			// The stage stays PLAYING after a sound has run out, so the mixer has to be asked
			// about the voice itself.
			return mixer->is_voice_active(fx[idx].voice.load(std::memory_order_acquire));
		default:
			return false;
	}
}

void AudioServerSoftware::stop_fx(int p_fx) {
	// An effect that is already over, or whose slot has a new owner, costs no ring entry.
	if (!is_fx_active(p_fx)) {
		return;
	}
	if (ring_full()) {
		ERR_PRINT("AudioServerSoftware::stop_fx: ringbuffer full.");
		return;
	}
	push_command(CMD_STOP, p_fx, -1, FxParams());
}

bool AudioServerSoftware::advance_stage(int p_index, int64_t p_seen, int p_stage) {
	// The check is kept and only the low byte changes. A claim by play_fx puts a new check into
	// the word, so the comparison fails and the newer claim stands.
	return fx[p_index].state.compare_exchange_strong(p_seen, make_state(state_check(p_seen), p_stage), std::memory_order_acq_rel);
}

void AudioServerSoftware::apply_params(int p_index, const FxParams &p_params) {
	FX &f = fx[p_index];
	int voice = f.voice.load(std::memory_order_relaxed);
	f.params = p_params;
	// The effect volume is multiplied in here, so a later change of it reaches a sounding effect
	// only with that effect's next change_fx.
	float volume = p_params.volume * get_sfx_volume();
	mixer->voice_set_volume(voice, param_byte(volume * 255.0));
	mixer->voice_set_pan(voice, param_byte(p_params.pan * 255.0), param_byte(p_params.depth * 255.0));
	// A change carries no sample: the slot keeps the one its play started.
	float c5 = (float)sample_manager->get_c5_freq(f.sample);
	// A sample rate of 22050 with a shift of 1.5 plays at 33075 frames per second.
	mixer->voice_set_speed(voice, clamp_uint((double)(c5 * p_params.rate_shift)));
	if (p_params.cutoff >= 0) {
		mixer->voice_set_filter(voice, AUDIO_FILTER_LOWPASS, clamp_uint(p_params.cutoff), param_byte(p_params.resonance * 255.0));
	}
	mixer->voice_set_chorus(voice, param_byte(p_params.chorus * 255.0));
	mixer->voice_set_reverb(voice, param_byte(p_params.reverb * 255.0));
}

void AudioServerSoftware::handle_command(const Command &p_command) {
	int idx = p_command.fx_id % FX_MAX;
	int check = p_command.fx_id / FX_MAX;
	if (idx < 0) {
		ERR_PRINT("Condition ' idx<0 ' failed. Continuing..:");
		return;
	}
	FX &f = fx[idx];
	// Read once and handed on to advance_stage, so that the check tested here and the state
	// replaced later belong to the same claim.
	int64_t seen = f.state.load(std::memory_order_acquire);
	if (check != state_check(seen)) {
		ERR_PRINT("Condition ' check!=fx[idx].check ' failed. Continuing..:");
		return;
	}
	switch (p_command.type) {
		case CMD_PLAY: {
			// A slot drives one voice at a time. An earlier one must be stopped before its id is
			// overwritten, as the slot could not reach it afterwards.
			int old_voice = f.voice.load(std::memory_order_relaxed);
			if (mixer->is_voice_active(old_voice)) {
				mixer->voice_stop(old_voice);
			}
			int voice = mixer->voice_alloc(p_command.sample, 0);
			// Stored before the stage becomes PLAYING: a thread that sees the new stage must find
			// the new voice, or it would ask about the old one and take the slot for free.
			f.voice.store(voice, std::memory_order_release);
			if (voice == AUDIO_VOICE_INVALID_ID) {
				ERR_PRINT("Likely out of voices\n");
				// OFF makes is_fx_active answer false and lets play_fx claim the slot again.
				advance_stage(idx, seen, STAGE_OFF);
				return;
			}
			f.sample = p_command.sample;
			if (!advance_stage(idx, seen, STAGE_PLAYING)) {
				mixer->voice_stop(voice); // the slot went to a newer sound meanwhile
				return;
			}
			apply_params(idx, p_command.params);
		} break;
		case CMD_STAGE: {
			if (state_stage(seen) == STAGE_PLAYING) {
				apply_params(idx, p_command.params);
			} else {
				ERR_PRINT("CMD_STAGE wrongly issued\n");
			}
		} break;
		case CMD_STOP: {
			int voice = f.voice.load(std::memory_order_relaxed);
			if (mixer->is_voice_active(voice)) {
				mixer->voice_stop(voice);
			}
			// STOPPED does not count as busy, so the slot can be claimed from here on.
			advance_stage(idx, seen, STAGE_STOPPED);
		} break;
		default:
			break;
	}
}

void AudioServerSoftware::mix(int *p_buffer, int p_frames, int p_mix_rate) {
	if (p_frames <= 0 || !p_buffer) {
		return;
	}
	// Stored before the streams are called, because they ask for this rate while they resample.
	stream_mix_rate.store(p_mix_rate, std::memory_order_relaxed);
	mixer->set_mix_rate(p_mix_rate > 0 ? (unsigned int)p_mix_rate : 0u);

	int r = command_read.load(std::memory_order_relaxed);
	// The write index is read again in each round, so commands pushed while the ring is being
	// emptied still take effect in this mix.
	while (r != command_write.load(std::memory_order_acquire)) {
		handle_command(commands[r]);
		r = (r + 1) & COMMAND_RING_MASK;
		// Moved only after the command was handled: this gives the entry back to push_command,
		// which could otherwise overwrite it while it is read. Dropped commands move it too.
		command_read.store(r, std::memory_order_release);
	}

	mixer->mix(p_buffer, p_frames);
	// Streams add to what the buffer holds, so they follow the mixer.
	output_stream_signal.call(p_buffer, p_frames);

	for (int i = 0; i < p_frames * 2; i++) {
		// A full-scale 16-bit value arrives as 32767 * 255 = 8355585; shifted it is 32638, and a
		// gain of 178 makes it 5809564. Two such streams in step would give 11619306, which is
		// held at 8388607.
		int64_t v = (int64_t)(p_buffer[i] >> 8) * gain;
		if (v > 8388607) {
			v = 8388607;
		} else if (v < -8388608) {
			v = -8388608;
		}
		p_buffer[i] = (int)v;
	}
}

AudioServerSoftware::AudioServerSoftware(int p_sample_ram) {
	sample_manager = memnew(AudioSampleManagerSoftware(p_sample_ram));
	sample_manager->set_lock_owner(this);
	mixer = memnew(AudioMixerSoftware);
	double sw_gain = 0.7;
	// Without the settings object or the setting, the gain stays 0.7, which becomes 178 as a byte.
	if (GlobalVars::get_singleton()) {
		Variant value = GlobalVars::get_singleton()->get("audio/sw_gain");
		if (value.get_type() != Variant::NIL) {
			sw_gain = value.get_real();
		}
	}
	gain = param_byte(sw_gain * 255.0);
}

AudioServerSoftware::~AudioServerSoftware() {
	// The mixer goes first, since it plays from the sample store.
	memdelete(mixer);
	memdelete(sample_manager);
}
