// AudioSample: loading through the registered loaders, the reported properties, and effects through the audio server.
#include "audio/audio_sample.h"

#include "audio/audio_sample_manager.h"
#include "fileio/audio_loader.h"
#include "os/memory.h"
#include "types/typedefs.h"

namespace {

// Gives scripts and game code a sound effect that ties two ids together: id names a sample in the
// store, and sfxid names the effect last started from it on the audio server. load() swaps the
// sample. play() and play_multi() start effects on it, while change(), stop() and is_playing() act
// on the latest effect only. Scripts reach the same operations by name through call() and read the
// sample's properties through get(), which asks the store afresh each time.
AudioSampleManager *store() {
	return AudioSampleManager::get_singleton();
}

} // namespace

// Even "file" is ignored here: a path takes effect through load() or as a creation parameter.
void AudioSample::set(String p_path, const Variant &p_value) {
	(void)p_path;
	(void)p_value;
}

// With no sample in the store every path, "file" included, answers an empty Variant.
Variant AudioSample::get(String p_path) const {
	if (!is_loaded()) {
		return Variant();
	}
	if (p_path == "file") {
		return file;
	} else if (p_path == "length") {
		return store()->get_size(id);
	} else if (p_path == "rate (hz)") {
		return store()->get_c5_freq(id);
	} else if (p_path == "format") {
		return String(store()->get_format(id) == AUDIO_SAMPLE_FORMAT_PCM16 ? "PCM16" : "PCM8");
	} else if (p_path == "stereo") {
		return store()->is_stereo(id);
	} else if (p_path == "loop_type") {
		return (int)store()->get_loop_type(id);
	} else if (p_path == "loop_begin") {
		return store()->get_loop_begin(id);
	} else if (p_path == "loop_end") {
		return store()->get_loop_end(id);
	}
	return Variant();
}

void AudioSample::get_property_list(List<PropertyInfo> *p_list) const {
	// Listed only after a successful load; _iapi_default_instance_func reads it back as its "file"
	// parameter.
	if (file != "") {
		p_list->push_back(PropertyInfo(Variant::STRING, "file", PropertyInfo::USAGE_CREATION_PARAM));
	}
	p_list->push_back(PropertyInfo(Variant::INT, "length"));
	p_list->push_back(PropertyInfo(Variant::INT, "rate (hz)"));
	p_list->push_back(PropertyInfo(Variant::STRING, "format"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "stereo"));
	p_list->push_back(PropertyInfo(Variant::INT, "loop_type"));
	p_list->push_back(PropertyInfo(Variant::INT, "loop_begin"));
	p_list->push_back(PropertyInfo(Variant::INT, "loop_end"));
}

IAPI::PropertyHint AudioSample::get_property_hint(String p_path) const {
	if (p_path == "file") {
		return PropertyHint(PropertyHint::HINT_FILE, ".wav;.ogg");
	} else if (p_path == "length" || p_path == "loop_begin" || p_path == "loop_end") {
		return PropertyHint(PropertyHint::HINT_RANGE, "0,10000000");
	} else if (p_path == "rate (hz)") {
		return PropertyHint(PropertyHint::HINT_RANGE, "1,192000");
	} else if (p_path == "loop_type") {
		// The names follow AudioSampleLoopType, so the number get() reports picks its name: 0 is
		// Disabled, 1 is Forward.
		return PropertyHint(PropertyHint::HINT_ENUM, "Disabled,Forward,Ping-Poing");
	}
	return PropertyHint();
}

// Scripts cannot pass effect parameters, and the Error of load() is dropped, so is_loaded() or
// get("file") shows the outcome. An unknown name does nothing.
Variant AudioSample::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "load") {
		ERR_FAIL_COND_V(p_params.size()!=1, Variant());
		load(p_params[0].get_string());
	} else if (p_method == "play") {
		play(nullptr);
	} else if (p_method == "play_multi") {
		play_multi(nullptr);
	} else if (p_method == "stop") {
		stop();
	}
	return Variant();
}

// These names must match the ones call() compares against.
void AudioSample::get_method_list(List<MethodInfo> *p_list) const {
	MethodInfo load_method("load");
	load_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "file", PropertyHint(PropertyHint::HINT_FILE, ".wav;.ogg")));
	p_list->push_back(load_method);
	p_list->push_back(MethodInfo("play"));
	p_list->push_back(MethodInfo("play_multi"));
	p_list->push_back(MethodInfo("stop"));
}

Error AudioSample::load(String p_path) {
	if (id != AUDIO_SAMPLE_INVALID_ID && store() && store()->check(id)) {
		store()->destroy(id);
	}
	// Cleared before loading, so that a failure cannot leave the id of a destroyed sample, which
	// the store may hand to another one.
	id = AUDIO_SAMPLE_INVALID_ID;
	file = "";
	id = AudioLoader::load_sample(p_path);
	if (id == -1) {
		return ERR_FILE_CANT_OPEN;
	}
	file = p_path;
	// Comes last, so that listeners already see the new id and file.
	property_changed_signal.call("");
	return OK;
}

void AudioSample::play(AudioServer::FxParams *p_params) {
	ERR_FAIL_COND(id==AUDIO_SAMPLE_INVALID_ID);
	AudioServer *server = AudioServer::get_singleton();
	ERR_FAIL_COND(!server);
	if (sfxid != AUDIO_FX_INVALID_ID) {
		server->stop_fx(sfxid);
		sfxid = AUDIO_FX_INVALID_ID;
	}
	sfxid = server->play_fx(id, p_params);
}

void AudioSample::play_multi(AudioServer::FxParams *p_params) {
	ERR_FAIL_COND(id==AUDIO_SAMPLE_INVALID_ID);
	AudioServer *server = AudioServer::get_singleton();
	ERR_FAIL_COND(!server);
	// The previous sfxid is overwritten without a stop: after three calls, stop() ends only the
	// third effect.
	sfxid = server->play_fx(id, p_params);
}

void AudioSample::change(AudioServer::FxParams *p_params) {
	// Unlike stop(), which returns quietly, this reports an error when no effect was started.
	ERR_FAIL_COND(sfxid==AUDIO_FX_INVALID_ID);
	ERR_FAIL_COND(!p_params);
	AudioServer *server = AudioServer::get_singleton();
	ERR_FAIL_COND(!server);
	server->change_fx(sfxid, p_params);
}

void AudioSample::stop() {
	if (sfxid == AUDIO_FX_INVALID_ID) {
		return;
	}
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->stop_fx(sfxid);
	}
	sfxid = AUDIO_FX_INVALID_ID;
}

bool AudioSample::is_playing() const {
	if (sfxid == AUDIO_FX_INVALID_ID || !AudioServer::get_singleton()) {
		return false;
	}
	// sfxid stays set when an effect ends by itself, so only the server can tell.
	return AudioServer::get_singleton()->is_fx_active(sfxid);
}

bool AudioSample::is_loaded() const {
	// A set id is not enough, since the sample can also be destroyed directly through the store.
	return store() && store()->check(id);
}

// The sample still belongs to this object, which destroys it on the next load() or when it goes.
int AudioSample::get_sample_ID() const {
	return id;
}

IAPIRef AudioSample::_iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	AudioSample *sample = memnew(AudioSample);
	if (p_params.has("file")) {
		sample->load(p_params.get("file").get_string());
	}
	return iref_from_new<IAPI>(sample);
}

AudioSample::AudioSample() :
		sfxid(AUDIO_FX_INVALID_ID), id(AUDIO_SAMPLE_INVALID_ID) {
}

AudioSample::~AudioSample() {
	// A playing effect is not stopped: the mixer drops its voice once the sample is gone.
	if (id != AUDIO_SAMPLE_INVALID_ID && store() && store()->check(id)) {
		store()->destroy(id);
	}
}
