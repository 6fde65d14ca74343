// AudioStreamXM: the stream object: construction and release, its "file" property, its status and the tick clock driven by the mixer's chunks.
#include "audio/audio_stream_xm.h"

#include <cmath>
#include <cstring>

#include "audio/audio_mixer.h"
#include "audio/audio_server_lock.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "types/typedefs.h"

namespace {

void reset_song(XM_Song *p_song) {
	memset(p_song, 0, sizeof(XM_Song));
	p_song->bpm = 125;
	p_song->speed = 6;
}

} // namespace

/* Reflection */

void AudioStreamXM::set(String p_name, const Variant &p_value) {
	if (p_name != "file") {
		return;
	}
	String path = p_value.get_string();
	if (path == "") {
		clear_song();
		file = "";
	} else {
		load_song(path);
	}
}

Variant AudioStreamXM::get(String p_name) const {
	if (p_name == "file") {
		return file;
	}
	return Variant();
}

void AudioStreamXM::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::STRING, "file", PropertyInfo::USAGE_DEFAULT));
}

IAPI::PropertyHint AudioStreamXM::get_property_hint(String p_name) const {
	if (p_name == "file") {
		return PropertyHint(PropertyHint::HINT_FILE, ".xm", Variant(), "Set to load an XM-format song.");
	}
	return PropertyHint();
}

/* Stream operations */

AudioStream::Status AudioStreamXM::get_status() const {
	return (Status)status.load();
}

void AudioStreamXM::set_status(Status p_status) {
	Status current = get_status();
	if (p_status == current) {
		return;
	}
	switch (p_status) {
		case PAUSE:
			if (current == PLAY) {
				halt(PAUSE);
			}
			break;
		case STOP:
			halt(STOP);
			break;
		case PLAY:
			if (current == PAUSE) {
				status.store(PLAY);
				break;
			}
			// Still stopped, so the clock does not run while the player resets.
			xm_player_reset();
			repeats = 0;
			last_order = 0;
			if (!mixer || song->song_length == 0) {
				return;
			}
			player->active = true;
			status.store(PLAY);
			break;
	}
}

void AudioStreamXM::halt(Status p_status) {
	{
		// Once the status is out of PLAY no tick runs, so no note can start
		// between the voices going quiet and the status changing.
		AudioServerLock lock;
		status.store(p_status);
	}
	clear_all_voices();
}

void AudioStreamXM::halt_for_song_change() {
	halt(STOP);
	AudioServerLock lock;
	xm_player_reset();
	player->active = true;
}

String AudioStreamXM::get_name() const {
	return String(song->name);
}

void AudioStreamXM::set_volume(float p_volume) {
	(void)p_volume;
}

float AudioStreamXM::get_volume() const {
	return 1.0f;
}

int AudioStreamXM::get_length() const {
	return -1;
}

int AudioStreamXM::get_pos() const {
	return 0;
}

unsigned int AudioStreamXM::seek(unsigned int p_position) {
	(void)p_position;
	return 0;
}

int AudioStreamXM::get_repeats() const {
	return repeats;
}

int AudioStreamXM::get_BPM() const {
	return -1;
}

uint64_t AudioStreamXM::get_BPM_sync() const {
	return 0;
}

/* Clock */

void AudioStreamXM::mixer_tick_callback(unsigned int p_usec) {
	if (get_status() != PLAY) {
		return;
	}
	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		stream_volume = AudioServer::volume_byte(get_audio_type() == MUSIC ? server->get_music_volume() : server->get_sfx_volume());
	}
	while (p_usec != 0) {
		if ((int64_t)p_usec < tick_remaining_usec) {
			tick_remaining_usec -= (int)p_usec;
			return;
		}
		p_usec -= (unsigned int)(tick_remaining_usec > 0 ? tick_remaining_usec : 0);
		xm_player_process_tick();
		tick_remaining_usec = tick_usec();
	}
}

AudioStreamXM::AudioStreamXM() :
		song(nullptr),
		player(nullptr),
		repeats(0),
		last_order(0),
		tick_remaining_usec(20000),
		file_access(FileAccess::create()),
		status(STOP),
		stream_volume(255),
		mixer(nullptr),
		pattern_data_end(UINT32_MAX),
		sample_store(nullptr) {
	song = &song_record;
	player = &player_record;
	reset_song(song);
	memset(player, 0, sizeof(XM_PlayerData));
	for (int i = 0; i < XM_PlayerData::MAX_CHANNELS; i++) {
		player->channels[i].voice = AUDIO_VOICE_INVALID_ID;
	}
	player->song = song;
	xm_player_reset();
	player->active = true;

	AudioServer *server = AudioServer::get_singleton();
	if (!server || !server->get_mixer()) {
		// Built anyway, so that a script asking for one without a server
		// gets an inert stream instead of a crash; it never plays.
		ERR_PRINT("Condition ' !AudioServer::get_singleton() ' failed.");
		return;
	}
	mixer = server->get_mixer();
	AudioServerLock lock;
	// connect() refuses a second equal connection.
	mixer->chunk_signal.connect(Method1<unsigned int>(this, &AudioStreamXM::mixer_tick_callback));
}

AudioStreamXM::~AudioStreamXM() {
	AudioServer *server = AudioServer::get_singleton();
	if (!server || server->get_mixer() != mixer) {
		// The mixer that clocked this stream is gone with its voices.
		mixer = nullptr;
	}
	{
		AudioServerLock lock;
		status.store(STOP);
		if (mixer) {
			mixer->chunk_signal.disconnect(Method1<unsigned int>(this, &AudioStreamXM::mixer_tick_callback));
		}
	}
	clear_all_voices();
	xm_clear_song(song, song->pattern_count, song->instrument_count);
	if (file_access) {
		if (file_access->is_open()) {
			file_access->close();
		}
		memdelete(file_access);
	}
	player->song = nullptr;
}
