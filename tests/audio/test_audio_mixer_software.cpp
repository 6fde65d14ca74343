// The software mixer rendered offline against the mix worked out frame by frame in the test: rates, volumes, pans, loops, ramps, voice ids and the end of a freed sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_mixer_software.h"
#include "audio_test_support.h"
#include "types/signals/signal_target.h"

namespace {

using audio_test::make_sample;
using audio_test::sine16;
using audio_test::step_for;
using audio_test::VoiceModel;
using test_support::ReportCapture;

// Both the mixer under test and the model's step are built from this rate, so the expected frames
// hold only while SetUp passes the same value to set_mix_rate.
const unsigned RATE = 44100;

// Each test gets a fresh store and mixer, so sample ids, voice ids and the position inside a chunk
// start over. The mixer is never handed the store; samples reach it only as ids.
class Mixer : public ::testing::Test {
protected:
	AudioSampleManagerSoftware *store = nullptr;
	AudioMixerSoftware *mixer = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		store = new AudioSampleManagerSoftware(1 << 22);
		mixer = new AudioMixerSoftware;
		mixer->set_mix_rate(RATE);
	}
	void TearDown() override {
		// The mixer goes first, while the store its voices' samples live in still exists.
		delete mixer;
		delete store;
	}

	std::vector<int32_t> render(int p_frames) {
		// The buffer starts at a non-zero value so that a frame mix() leaves unwritten shows up as
		// wrong instead of passing for silence. Two values per frame, left then right.
		std::vector<int32_t> out((size_t)p_frames * 2, 12345);
		EXPECT_EQ(mixer->mix(out.data(), p_frames), p_frames);
		return out;
	}

	// A voice of a long tone rendered for p_frames, then its sample destroyed.
	int play_then_free(int p_frames, int *r_sample) {
		*r_sample = make_sample(*store, sine16(5000, 20.0, 20000.0), false);
		// 5000 frames at natural speed outlast the frames the callers render, so a voice that
		// stops later stops because its sample was freed, not because it ran out.
		int voice = play(*r_sample, RATE, 255, 128);
		render(p_frames);
		store->destroy(*r_sample);
		return voice;
	}

	int play(int p_sample, unsigned p_speed, int p_volume, int p_pan) {
		int voice = mixer->voice_alloc(p_sample, 0);
		// A non-fatal check, since gtest's ASSERT macros need a function returning void. Volume
		// and pan are cut to a byte below, so callers keep them within 0 to 255.
		EXPECT_NE(voice, AUDIO_VOICE_INVALID_ID);
		mixer->voice_set_speed(voice, p_speed);
		mixer->voice_set_volume(voice, (unsigned char)p_volume);
		mixer->voice_set_pan(voice, (unsigned char)p_pan, 0);
		return voice;
	}
};

template <class T>
VoiceModel model_of(const std::vector<T> &p_values, bool p_stereo, unsigned p_speed, int p_volume, int p_pan) {
	VoiceModel m;
	for (T v : p_values) {
		// 8-bit values are raised to the 16-bit scale, so -128 becomes -32768 and one model serves
		// both formats.
		m.values.push_back(sizeof(T) == 1 ? (int32_t)v * 256 : (int32_t)v);
	}
	m.stereo = p_stereo;
	m.step = step_for(p_speed, RATE);
	m.volume = p_volume;
	m.pan = p_pan;
	return m;
}

void expect_matches(const std::vector<int32_t> &p_out, const VoiceModel &p_model, const std::string &p_case) {
	int frames = (int)p_out.size() / 2;
	int wrong = 0;
	// Stops after five wrong frames, so one broken rule does not flood the log with a failure per
	// frame.
	for (int k = 0; k < frames && wrong < 5; k++) {
		int32_t l, r;
		p_model.frame(k, l, r);
		if (p_out[(size_t)k * 2] != l || p_out[(size_t)k * 2 + 1] != r) {
			ADD_FAILURE() << p_case << ": frame " << k << " is (" << p_out[(size_t)k * 2] << ", " << p_out[(size_t)k * 2 + 1]
						  << "), the rule gives (" << l << ", " << r << ")";
			wrong++;
		}
	}
}

struct RateCase {
	const char *name;
	unsigned speed;
	int volume;
	int pan;
};

TEST_F(Mixer, OneVoiceFollowsTheRuleAtEveryRateVolumeAndPan) {
	const RateCase cases[] = {
		{ "half speed, centre", RATE / 2, 255, 128 },
		{ "natural speed, left", RATE, 255, 0 },
		{ "natural speed, right, quieter", RATE, 100, 255 },
		{ "double speed, a quarter right", RATE * 2, 200, 64 },
		{ "odd ratio", 31337, 255, 200 },
		{ "odd ratio above natural", 61001, 77, 13 },
	};
	// The slowest case, half speed, stretches the 700 frames to about 1400 output frames, still
	// inside the 1792 rendered, so every case also covers the end of its sample.
	std::vector<int16_t> tone = sine16(700, 37.3, 20000.0);
	for (const RateCase &c : cases) {
		int id = make_sample(*store, tone, false);
		ASSERT_GE(id, 0);
		int voice = play(id, c.speed, c.volume, c.pan);
		std::vector<int32_t> out = render(1792); // whole chunks: the next case starts on a fresh one
		expect_matches(out, model_of(tone, false, c.speed, c.volume, c.pan), c.name);
		EXPECT_FALSE(mixer->is_voice_active(voice)) << c.name << ": the voice ends with its sample";
		store->destroy(id);
	}
}

TEST_F(Mixer, StereoAndEightBitSamplesFollowTheRule) {
	std::vector<int16_t> stereo;
	// The sides differ in pitch, level and sign, so swapped or merged channels cannot match the
	// model.
	std::vector<int16_t> left = sine16(500, 23.0, 15000.0), right = sine16(500, 41.0, -9000.0);
	for (int i = 0; i < 500; i++) {
		stereo.push_back(left[(size_t)i]);
		stereo.push_back(right[(size_t)i]);
	}
	std::vector<int8_t> bytes;
	for (int i = 0; i < 400; i++) {
		// Steps of 37 wrapped at 256 reach every byte value within 256 frames, both extremes
		// included: i = 0 gives -128, i = 7 gives 259 % 256 - 128 = -125.
		bytes.push_back((int8_t)((i * 37) % 256 - 128));
	}
	int s16 = make_sample(*store, stereo, true);
	play(s16, 29000, 255, 90);
	expect_matches(render(1024), model_of(stereo, true, 29000, 255, 90), "stereo 16-bit");
	store->destroy(s16);

	int s8 = make_sample(*store, bytes, false);
	play(s8, 50000, 180, 128);
	expect_matches(render(1024), model_of(bytes, false, 50000, 180, 128), "mono 8-bit");
}

TEST_F(Mixer, AVolumeChangeFadesLinearlyOverOneChunk) {
	// With a constant sample the output depends on the gain alone, and 3000 frames outlast the
	// three chunks rendered.
	std::vector<int16_t> flat(3000, 10000);
	int id = make_sample(*store, flat, false);
	int voice = play(id, RATE, 255, 0);
	std::vector<int32_t> first = render(256);
	EXPECT_EQ(first[0], (10000 * 65025) >> 8) << "a new voice starts at its gain, without a fade-in";
	mixer->voice_set_volume(voice, 0);
	std::vector<int32_t> fade = render(256);
	for (int j = 0; j < 256; j++) {
		// Full gain on the left is 255 * 255 = 65025 for volume 255 and pan 0. The ramp falls by
		// 1/256 of that per frame: 65025 at j = 0, 32512 at j = 128, 254 at j = 255, and zero only
		// from the next chunk.
		int32_t gain = (65025 * 256 - j * 65025) >> 8;
		ASSERT_EQ(fade[(size_t)j * 2], (10000 * gain) >> 8) << "frame " << j << " of the fade";
	}
	std::vector<int32_t> after = render(256);
	for (int32_t v : after) {
		ASSERT_EQ(v, 0);
	}
}

TEST_F(Mixer, LoopsTurnAtTheirEnds) {
	std::vector<int16_t> ramp;
	for (int i = 0; i < 300; i++) {
		// Each value is ten times its frame number, so the output tells which sample frame was
		// played.
		ramp.push_back((int16_t)(i * 10));
	}
	struct LoopCase {
		const char *name;
		AudioSampleLoopType type;
		int (*frame_at)(int k);
	};
	const LoopCase cases[] = {
		{ "forward", AUDIO_SAMPLE_LOOP_FORWARD, [](int k) { return k <= 200 ? k : 101 + (k - 201) % 100; } },
		{ "ping-pong", AUDIO_SAMPLE_LOOP_PING_PONG,
				[](int k) {
					if (k <= 200) {
						return k;
					}
					// A full turn takes 200 frames and neither end is played twice in a row: k =
					// 201 gives 199, k = 300 gives 100, k = 301 gives 101, k = 400 gives 200, k =
					// 401 gives 199.
					int t = (k - 201) % 200;
					return t < 100 ? 199 - t : 101 + (t - 100);
				} },
	};
	for (const LoopCase &c : cases) {
		int id = make_sample(*store, ramp, false);
		store->set_loop_end(id, 200);
		store->set_loop_begin(id, 100);
		store->set_loop_type(id, c.type);
		play(id, RATE, 255, 0);
		std::vector<int32_t> out = render(1024);
		for (int k = 0; k < 1024; k++) {
			ASSERT_EQ(out[(size_t)k * 2], (c.frame_at(k) * 10 * 65025) >> 8) << c.name << ": frame " << k;
		}
		store->destroy(id);
	}
}

TEST_F(Mixer, SeveralVoicesAddUp) {
	std::vector<int16_t> a = sine16(900, 50.0, 12000.0), b = sine16(900, 17.0, 9000.0);
	int sa = make_sample(*store, a, false), sb = make_sample(*store, b, false);
	play(sa, RATE, 255, 128);
	play(sb, 52000, 150, 30);
	play(sa, 22050, 90, 250);
	// The voices run out at different times, after roughly 900, 763 and 1800 output frames, so the
	// sum is checked with three, two, one and no voices sounding. Two of them share a sample at
	// different speeds.
	std::vector<VoiceModel> models = { model_of(a, false, RATE, 255, 128), model_of(b, false, 52000, 150, 30),
		model_of(a, false, 22050, 90, 250) };
	std::vector<int32_t> out = render(2000);
	for (int k = 0; k < 2000; k++) {
		int32_t l = 0, r = 0;
		for (const VoiceModel &m : models) {
			int32_t ml, mr;
			m.frame(k, ml, mr);
			l += ml;
			r += mr;
		}
		ASSERT_EQ(out[(size_t)k * 2], l) << "frame " << k;
		ASSERT_EQ(out[(size_t)k * 2 + 1], r) << "frame " << k;
	}
}

class ChunkCounter : public SignalTarget {
public:
	std::vector<unsigned> lengths;
	void chunk(unsigned p_usec) { lengths.push_back(p_usec); }
};

TEST_F(Mixer, RequestsOfAnySizeGiveTheSameStreamAndAnnounceEachChunk) {
	std::vector<int16_t> tone = sine16(2000, 31.7, 18000.0);
	int id = make_sample(*store, tone, false);
	AudioMixerSoftware other;
	other.set_mix_rate(RATE);
	ChunkCounter counter;
	mixer->chunk_signal.connect(Method1<unsigned int>(&counter, &ChunkCounter::chunk));
	// Both mixers play the same stored sample with equal settings; only the request sizes differ,
	// and only the first has the counter connected.
	for (AudioMixerSoftware *m : { mixer, &other }) {
		int v = m->voice_alloc(id, 0);
		m->voice_set_speed(v, 37000);
	}
	std::vector<int32_t> whole(2600);
	other.mix(whole.data(), 1300);
	std::vector<int32_t> pieces(2600);
	mixer->mix(pieces.data(), 100);
	// Offsets count values, two per frame: 100 frames end at 200, and 200 more end at 600.
	mixer->mix(pieces.data() + 200, 200);
	mixer->mix(pieces.data() + 600, 1000);
	EXPECT_EQ(pieces, whole);
	// 1300 frames need five whole chunks of 256 and 20 frames of a sixth, which is announced in
	// full. A chunk lasts 256 / 44100 s, 5804.99 microseconds, cut to 5804.
	EXPECT_EQ(counter.lengths, std::vector<unsigned>(6, 5804u));
}

TEST_F(Mixer, VoiceIdsCarryACheckAndStaleOnesAreRefused) {
	std::vector<int16_t> tone = sine16(100, 10.0, 1000.0);
	int id = make_sample(*store, tone, false);
	// An id is the check times 64 plus the voice's slot: 64 is check 1 in slot 0, 129 is check 2
	// in slot 1.
	EXPECT_EQ(mixer->voice_alloc(id, 0), 64);
	EXPECT_EQ(mixer->voice_alloc(id, 0), 129);
	mixer->voice_stop(64);
	EXPECT_FALSE(mixer->is_voice_active(64));
	int again = mixer->voice_alloc(id, 0);
	// The freed slot 0 is reused under a new check, which is what lets the mixer tell the old id
	// 64 from the new one.
	EXPECT_EQ(again % 64, 0);
	EXPECT_NE(again, 64);
	ReportCapture reports;
	EXPECT_EQ(mixer->voice_get_volume(64), 0);
	mixer->voice_set_volume(64, 7);
	// One report from the get and one from the set; the refused get answers 0.
	EXPECT_EQ(reports.texts(), std::vector<std::string>(2, "Index idx out of size (MAX_VOICES)."));
	EXPECT_EQ(mixer->voice_get_volume(again), 255) << "the stale id did not reach the new voice";

	// Slots 0 and 1 are taken, so 62 more voices fill all 64 and the next request must fail.
	for (int i = 2; i < 64; i++) {
		EXPECT_NE(mixer->voice_alloc(id, 0), AUDIO_VOICE_INVALID_ID);
	}
	EXPECT_EQ(mixer->voice_alloc(id, 0), AUDIO_VOICE_INVALID_ID) << "no voice is taken from another sound";
	EXPECT_TRUE(mixer->is_voice_active(129));
}

TEST_F(Mixer, AVoiceWhoseSampleIsFreedStopsAtItsNextChunk) {
	int id = -1;
	// 300 frames use one chunk and 44 frames of the second, leaving 212 already mixed before the
	// sample was freed.
	int voice = play_then_free(300, &id);
	std::vector<int32_t> out = render(512);
	EXPECT_FALSE(mixer->is_voice_active(voice));
	// The rest of the chunk already made is heard; nothing after it.
	for (size_t i = (256 - 44) * 2; i < out.size(); i++) {
		ASSERT_EQ(out[i], 0) << "value " << i;
	}
}

TEST_F(Mixer, AVoiceDoesNotPlayANewSampleThatTookItsFreedId) {
	int id = -1;
	// Exactly one chunk is rendered, so nothing mixed earlier is left over and the next render
	// must be silent from its first frame.
	int voice = play_then_free(256, &id);
	std::vector<int16_t> other(5000, 30000);
	// The test means something only if the new sample gets the old id, hence the fatal check.
	ASSERT_EQ(make_sample(*store, other, false), id) << "the lowest free id is handed out again";
	std::vector<int32_t> out = render(256);
	EXPECT_FALSE(mixer->is_voice_active(voice));
	EXPECT_EQ(out, std::vector<int32_t>(512, 0));
}

TEST_F(Mixer, WithoutAStoreTheMixIsSilence) {
	delete mixer;
	delete store;
	store = nullptr;
	mixer = new AudioMixerSoftware;
	ReportCapture reports;
	std::vector<int32_t> out = render(300);
	EXPECT_EQ(out, std::vector<int32_t>(600, 0));
	// Puts a store back so that TearDown deletes the mixer with one present, as in the other
	// tests.
	store = new AudioSampleManagerSoftware(1024);
}

} // namespace

namespace {

// Stops or starts a voice from the chunk signal, as a replayer clocked by the chunks does.
class ChunkDriver : public SignalTarget {
public:
	AudioMixerSoftware *mixer = nullptr;
	int chunk = 0;
	// -1 never equals the chunk count, which starts at 0, so an unset stop or start does nothing.
	int stop_at = -1, voice = -1;
	int start_at = -1, sample = -1, started = -1;
	void on_chunk(unsigned) {
		if (chunk == stop_at) {
			mixer->voice_stop(voice);
		}
		if (chunk == start_at) {
			started = mixer->voice_alloc(sample, 0);
			mixer->voice_set_speed(started, 44100);
			mixer->voice_set_pan(started, 0, 0);
		}
		// Counted after the comparisons, so stop_at = 1 acts as the second chunk is announced,
		// before it is mixed.
		chunk++;
	}
};

TEST_F(Mixer, AStopInsideAChunkFadesAndAStartIsHeardAtOnce) {
	std::vector<int16_t> flat(3000, 10000);
	int id = make_sample(*store, flat, false);
	ChunkDriver driver;
	driver.mixer = mixer;
	driver.voice = play(id, RATE, 255, 0);
	driver.stop_at = 1;
	driver.sample = id;
	driver.start_at = 3;
	// Each render of 256 frames below makes one chunk: 0 plays, 1 fades out, 2 is silent, 3 holds
	// the new voice.
	mixer->chunk_signal.connect(Method1<unsigned int>(&driver, &ChunkDriver::on_chunk));
	render(256);
	std::vector<int32_t> fade = render(256);
	// The id is already inactive although the fade was still heard in this chunk.
	EXPECT_FALSE(mixer->is_voice_active(driver.voice));
	for (int j = 0; j < 256; j++) {
		int32_t gain = (65025 * 256 - j * 65025) >> 8;
		ASSERT_EQ(fade[(size_t)j * 2], (10000 * gain) >> 8) << "frame " << j << " of the fade";
	}
	EXPECT_EQ(render(256), std::vector<int32_t>(512, 0));
	std::vector<int32_t> started = render(256);
	EXPECT_TRUE(mixer->is_voice_active(driver.started));
	EXPECT_EQ(started[0], (10000 * 65025) >> 8) << "heard in the chunk it was started in, without a fade-in";
}

} // namespace
