// The sound sample object: its reported properties and hints, loading through the registry, and playing, changing and stopping its effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_sample.h"
#include "audio_test_support.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/audio_loader_wav.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"
#include "wav_bytes.h"

namespace {

using namespace audio_test;
using test_support::ReportCapture;
using test_support::TempFolder;

// Checks the sound sample object against a live software server. Each test gets a fresh server,
// the WAV loader and a generated tone file that load() finds through the loader registry. The
// loaded data sits in the server's sample store, and playing queues commands that the server
// carries out in its next mix, so the tests mix between playing or stopping and counting effects.
// The effects are then looked up by id on the server itself.
class SoundSample : public ::testing::Test {
protected:
	IAPI_Persist *objects = nullptr; // owns the objects' slots
	LockedServer *server = nullptr;
	AudioFormatLoaderWAV wav;
	TempFolder folder;
	std::string tone_path;

	void SetUp() override {
		test_support::ensure_memory_pools();
		FileAccessPosix::set_as_default();
		Mutex_SDL::set_as_default();
		objects = memnew(IAPI_Persist(nullptr));
		server = new LockedServer;
		AudioLoader::add_audio_format_loader(&wav);
		std::vector<uint8_t> data;
		// A sawtooth from -10000 to 9600 that repeats every 50 frames; 4000 frames of two bytes
		// give 8000 bytes of data.
		for (int i = 0; i < 4000; i++) {
			put16(data, (uint32_t)(uint16_t)(int16_t)((i % 50) * 400 - 10000));
		}
		tone_path = folder.write("tone.wav", simple_wav(1, 22050, 16, data));
	}
	void TearDown() override {
		delete server;
		memdelete(objects);
	}

	std::vector<std::string> property_names(const IAPI &p_object) {
		List<IAPI::PropertyInfo> list;
		p_object.get_property_list(&list);
		std::vector<std::string> names;
		for (int i = 0; i < list.size(); i++) {
			names.push_back(list[i].path.utf8().get_data());
		}
		return names;
	}
	// The mixed output is thrown away: the call matters because it makes the server run its queued
	// commands and move its effects on. The buffer holds two ints a frame, left and right.
	void mix(int p_frames) {
		std::vector<int> out((size_t)p_frames * 2);
		server->mix(out.data(), p_frames, 44100);
	}
};

// Compared as a whole, so the order counts too. A loaded sample puts "file" in front of these.
const std::vector<std::string> REPORTED = { "length", "rate (hz)", "format", "stereo", "loop_type", "loop_begin", "loop_end" };

TEST_F(SoundSample, ANewSampleReportsNothing) {
	IRef<AudioSample> s = iref_from_new(memnew(AudioSample));
	EXPECT_EQ(property_names(*s.ptr()), REPORTED);
	EXPECT_EQ(s->get("length").get_type(), Variant::NIL);
	EXPECT_FALSE(s->is_loaded());
	EXPECT_EQ(s->get_type(), "AudioSample");
	EXPECT_TRUE(s->is_type("IAPI"));
}

TEST_F(SoundSample, ALoadedSampleReportsWhatTheStoreHolds) {
	IRef<AudioSample> s = iref_from_new(memnew(AudioSample));
	int changes = 0;
	struct Listener : SignalTarget {
		int *count;
		void changed(const String &) { (*count)++; }
	} listener;
	listener.count = &changes;
	s->property_changed_signal.connect(Method1<const String &>(&listener, &Listener::changed));
	ASSERT_EQ(s->load(String(tone_path.c_str())), OK);
	std::vector<std::string> names = REPORTED;
	names.insert(names.begin(), "file");
	EXPECT_EQ(property_names(*s.ptr()), names);
	EXPECT_EQ(s->get("file").get_string(), String(tone_path.c_str()));
	EXPECT_EQ(s->get("format").get_string(), "PCM16");
	EXPECT_EQ(s->get("length").get_int(), 4000);
	EXPECT_EQ(s->get("rate (hz)").get_int(), 22050);
	EXPECT_FALSE(s->get("stereo").get_bool());
	EXPECT_EQ(changes, 1);
	s->set("loop_begin", 5);
	EXPECT_EQ(s->get("loop_begin").get_int(), 0) << "set changes nothing";

	// A failed load also drops the sample held before, and sends no signal: the count stays at 1.
	ASSERT_EQ(s->load("no/such/file.wav"), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(s->is_loaded());
	EXPECT_EQ(s->get("file").get_type(), Variant::NIL);
	EXPECT_EQ(changes, 1);
}

TEST_F(SoundSample, HintsAndMethodsAreListed) {
	AudioSample s;
	struct Case {
		const char *path;
		IAPI::PropertyHint::Type type;
		const char *hint;
	};
	const Case cases[] = { { "file", IAPI::PropertyHint::HINT_FILE, ".wav;.ogg" }, { "length", IAPI::PropertyHint::HINT_RANGE, "0,10000000" },
		{ "rate (hz)", IAPI::PropertyHint::HINT_RANGE, "1,192000" }, { "loop_type", IAPI::PropertyHint::HINT_ENUM, "Disabled,Forward,Ping-Poing" },
		{ "loop_end", IAPI::PropertyHint::HINT_RANGE, "0,10000000" }, { "stereo", IAPI::PropertyHint::HINT_NONE, "" } };
	for (const Case &c : cases) {
		IAPI::PropertyHint h = s.get_property_hint(c.path);
		EXPECT_EQ(h.type, c.type) << c.path;
		EXPECT_EQ(h.hint, c.hint) << c.path;
	}
	List<IAPI::MethodInfo> methods;
	s.get_method_list(&methods);
	ASSERT_EQ(methods.size(), 4);
	EXPECT_EQ(methods[0].name, "load");
	EXPECT_EQ(methods[0].parameters.size(), 1);
	EXPECT_EQ(methods[3].name, "stop");
	ReportCapture reports;
	List<Variant> none;
	EXPECT_EQ(s.call("load", none).get_type(), Variant::NIL);
	EXPECT_EQ(reports.single(), "Condition ' p_params.size()!=1 ' failed. returned: Variant()");
}

TEST_F(SoundSample, PlayReplacesItsEffectAndPlayMultiAddsOne) {
	IRef<AudioSample> s = iref_from_new(memnew(AudioSample));
	ReportCapture reports;
	s->play();
	EXPECT_EQ(reports.single(), "Condition ' id==AUDIO_SAMPLE_INVALID_ID ' failed.");
	reports.clear();
	ASSERT_EQ(s->load(String(tone_path.c_str())), OK);
	s->stop(); // never played: nothing
	AudioServer::FxParams p;
	// Unlike stop(), a change without an effect is reported.
	s->change(&p);
	EXPECT_EQ(reports.single(), "Condition ' sfxid==AUDIO_FX_INVALID_ID ' failed.");

	s->play();
	mix(64);
	s->play();
	mix(64);
	int playing = 0;
	// An id is a check times 16 plus a slot, so this range covers checks 1 to 7 in all 16 slots,
	// enough for the three plays here.
	for (int id = 16; id < 16 * 8; id++) {
		playing += server->is_fx_active(id) ? 1 : 0;
	}
	EXPECT_EQ(playing, 1);
	s->play_multi();
	mix(64);
	playing = 0;
	int first = -1;
	for (int id = 16; id < 16 * 8; id++) {
		if (server->is_fx_active(id)) {
			playing++;
			// Checks go up with each play, so the lowest id is the older effect, the one from
			// play(). It outlives stop(), which shows that play_multi() made its own effect the
			// one the object keeps.
			if (first < 0) {
				first = id;
			}
		}
	}
	EXPECT_EQ(playing, 2);
	s->stop();
	mix(64);
	EXPECT_TRUE(server->is_fx_active(first)) << "stop ends only the effect the object keeps";
	EXPECT_FALSE(s->is_playing());
}

// The 900 frames mixed here at 44100 use only about 450 of the 4000 frames recorded at 22050, so
// the effect cannot have run out by itself; it ends because its sample is gone.
TEST_F(SoundSample, AnEffectEndsWhenItsSampleObjectGoes) {
	IRef<AudioSample> s = iref_from_new(memnew(AudioSample));
	ASSERT_EQ(s->load(String(tone_path.c_str())), OK);
	s->play();
	mix(300);
	ASSERT_TRUE(s->is_playing());
	// Read before the reference is dropped, as the object is gone afterwards.
	int sample = s->get_sample_ID();
	s = IRef<AudioSample>();
	EXPECT_FALSE(AudioSampleManager::get_singleton()->check(sample));
	mix(600);
	for (int id = 16; id < 16 * 4; id++) {
		EXPECT_FALSE(server->is_fx_active(id)) << id;
	}
}

} // namespace
