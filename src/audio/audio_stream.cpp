// AudioStream: the shared play/pause/stop calls, loop flag, audio type and reflection of every streamed sound.
#include "audio/audio_stream.h"

// Maps the script's call names and the direct play, pause and stop methods onto the one virtual
// set_status, so a subclass handles both routes in one place. The loop flag and audio type are
// only stored here, for subclasses to act on; an unknown call name returns an empty Variant.
Variant AudioStream::call(String p_method, const List<Variant> &p_params) {
	(void)p_params;
	if (p_method == "play") {
		set_status(PLAY);
	} else if (p_method == "pause") {
		set_status(PAUSE);
	} else if (p_method == "stop") {
		set_status(STOP);
	} else if (p_method == "needs_presave") {
		return true;
	}
	return Variant();
}

void AudioStream::get_method_list(List<MethodInfo> *p_list) const {
	p_list->push_back(MethodInfo("play"));
	p_list->push_back(MethodInfo("pause"));
	p_list->push_back(MethodInfo("stop"));
}

void AudioStream::play() {
	set_status(PLAY);
}

void AudioStream::pause() {
	set_status(PAUSE);
}

void AudioStream::stop() {
	set_status(STOP);
}

void AudioStream::set_loop(bool p_loop) {
	loop = p_loop;
}

bool AudioStream::has_loop() const {
	return loop;
}

void AudioStream::set_audio_type(Type p_type) {
	audio_type = p_type;
}

AudioStream::Type AudioStream::get_audio_type() const {
	return audio_type;
}

// A new stream loops and counts as music until told otherwise.
AudioStream::AudioStream() :
		audio_type(MUSIC), loop(true) {
}

AudioStream::~AudioStream() {
}
