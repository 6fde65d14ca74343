// AudioServer_SDL: opens the device from the configuration, fills SDL's buffers from the mix and converts them to the device format.
#include "drivers/sdl/audio_server_sdl.h"

#include <string.h>

#include "drivers/libc/process_start_posix.h"
#include "types/global_vars.h"
#include "types/typedefs.h"
#include "types/variant.h"

namespace {

// Settings read through config_value shape the spec the constructor asks for, and SDL answers in
// audio_spec with what the device gives. Once unpaused, SDL calls process_cbk, which recovers the
// object from its userdata and hands over to process. That mixes pairs of values into
// process_buffer, piece by piece, and narrows them to the format in audio_spec.
Variant config_value(const char *p_key, const Variant &p_default) {
	if (!GlobalVars::get_singleton()) {
		return p_default;
	}
	Variant value = GlobalVars::get_singleton()->get(p_key);
	return value.get_type() == Variant::NIL ? p_default : value;
}

} // namespace

void AudioServer_SDL::process_cbk(void *p_userdata, Uint8 *p_stream, int p_len) {
	static_cast<AudioServer_SDL *>(p_userdata)->process(p_stream, p_len);
}

void AudioServer_SDL::process(Uint8 *p_stream, int p_len) {
	int channels = audio_spec.channels;
	if (channels <= 0 || p_len <= 0) {
		return;
	}
	bool eight_bit = audio_spec.format == AUDIO_S8;
	// Bytes become frames: 4096 bytes of 16-bit stereo give 4096 / 2 / 2 = 1024.
	int frames = p_len / channels;
	if (!eight_bit) {
		frames /= 2;
	}
	Uint8 *out = p_stream;
	while (frames > 0) {
		int n = frames < PROCESS_FRAMES ? frames : PROCESS_FRAMES;
		mix(process_buffer, n, audio_spec.freq);
		if (channels == 2 || channels == 1) {
			for (int i = 0; i < n; i++) {
				for (int c = 0; c < channels; c++) {
					// The mix holds pairs whatever the device has, so mono takes the first of
					// each. Shifting turns 0x123456 into 0x1234 at 16 bits, 0x12 at 8.
					int v = process_buffer[i * 2 + c];
					if (eight_bit) {
						*(Sint8 *)out = (Sint8)(v >> 16);
						out += 1;
					} else {
						Sint16 s = (Sint16)(v >> 8);
						memcpy(out, &s, sizeof(s)); // native byte order
						out += 2;
					}
				}
			}
		}
		frames -= n;
	}
}

void AudioServer_SDL::lock() {
	SDL_LockAudio();
}

void AudioServer_SDL::unlock() {
	SDL_UnlockAudio();
}

AudioServer_SDL::AudioServer_SDL(int p_sample_ram) :
		AudioServerSoftware(p_sample_ram) {
	memset(process_buffer, 0, sizeof(process_buffer));
	memset(&audio_spec, 0, sizeof(audio_spec));
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		ERR_PRINT("SDL Error initializing audio");
	}
	catch_signals_ignored_since_start(); // what the audio start ignores, children must not inherit
	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = config_value("audio/sw_mixing_rate", 44100).get_int();
	desired.format = config_value("audio/sw_bits", 16).get_int() == 8 ? AUDIO_S8 : AUDIO_S16SYS;
	desired.channels = config_value("audio/sw_stereo", true).get_bool() ? 2 : 1;
	int samples = config_value("audio/sw_buffer_size", 1024).get_int();
	// SDL's length field is 16 bits wide.
	desired.samples = (Uint16)(samples < 1 ? 1 : (samples > 65535 ? 65535 : samples));
	desired.callback = process_cbk;
	desired.userdata = this;
	// Given audio_spec, SDL reports the actual format there instead of converting, so process must
	// follow it, not desired.
	if (SDL_OpenAudio(&desired, &audio_spec) < 0) {
		audio_open = false;
		return;
	}
	audio_open = true;
	// SDL opens the device paused; callbacks start only here.
	SDL_PauseAudio(0);
}

AudioServer_SDL::~AudioServer_SDL() {
	if (audio_open) {
		// Ends the callbacks before the object they use goes away.
		SDL_CloseAudio();
	}
}
