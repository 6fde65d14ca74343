// AudioSample: the persistent, script-visible sound effect: one sample of the store, loaded from a file and played as effects.
#ifndef AUDIO_SAMPLE_H
#define AUDIO_SAMPLE_H

#include "audio/audio_server.h"
#include "types/iapi/iapi.h"

// The stored form is the file path (a creation parameter); the other
// properties report the loaded sample and set() ignores them all. Game
// thread only.
class AudioSample : public IAPI {
	IOBJ_TYPE(AudioSample, IAPI);

	int sfxid;
	int id;
	String file;

public:
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<PropertyInfo> *p_list) const override;
	PropertyHint get_property_hint(String p_path) const override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) const override;

	// Replaces the sample (a playing effect of the old one is not stopped);
	// ERR_FILE_CANT_OPEN, with the object left empty, when no loader takes the file.
	Error load(String p_path);
	// Plays once more in place of the previous effect; null: the defaults.
	void play(AudioServer::FxParams *p_params = nullptr);
	// Plays again while the previous effect goes on; only the new one is kept.
	void play_multi(AudioServer::FxParams *p_params = nullptr);
	void change(AudioServer::FxParams *p_params);
	void stop();
	bool is_playing() const;
	bool is_loaded() const;
	int get_sample_ID() const;

	// Loads the "file" parameter when given; a failed load still gives the object.
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	AudioSample();
	~AudioSample() override;
};

#endif
