// The software server: effect ids and slots, the command ring, commands for reused slots, parameters reaching the voice, streams, and the gain and 24-bit clamp of the mix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_mixer_software.h"
#include "audio_test_support.h"
#include "types/signals/signal_target.h"

namespace {

using audio_test::LockedServer;
using audio_test::make_sample;
using audio_test::sine16;
using audio_test::step_for;
using audio_test::VoiceModel;
using test_support::ReportCapture;

// Checks the software server from its public calls through to the mixed output. Playing, changing
// and stopping an effect put commands in a ring; the next mix empties the ring, hands the
// parameters to mixer voices and writes the scaled, clamped sum. The tests therefore tell apart
// what is refused at the call and what only shows after a mix. Each starts with one server and a
// tone in its store that plays one sample frame per output frame.
class Server : public ::testing::Test {
protected:
	LockedServer *server = nullptr;
	AudioSampleManagerSoftware *store = nullptr;
	int tone = -1;

	void SetUp() override {
		test_support::ensure_memory_pools();
		server = new LockedServer;
		store = AudioSampleManagerSoftware::get_singleton();
		// At 20000 frames the tone outlasts the mixing of each test that plays it, so an effect on
		// it does not end by itself.
		tone = make_sample(*store, sine16(20000, 40.0, 20000.0), false);
		store->set_c5_freq(tone, 44100);
	}
	void TearDown() override { delete server; }

	std::vector<int> mix(int p_frames) {
		std::vector<int> out((size_t)p_frames * 2);
		server->mix(out.data(), p_frames, 44100);
		return out;
	}
	AudioMixerSoftware *mixer() { return static_cast<AudioMixerSoftware *>(server->get_mixer()); }
};

TEST_F(Server, DefaultParametersAndTheSingleton) {
	AudioServer::FxParams p;
	EXPECT_EQ(p.volume, 1.0f);
	EXPECT_EQ(p.pan, 0.5f);
	EXPECT_EQ(p.depth, 0.5f);
	EXPECT_EQ(p.rate_shift, 1.0f);
	EXPECT_EQ(p.cutoff, -1.0f);
	EXPECT_EQ(p.resonance + p.chorus + p.reverb, 0.0f);
	EXPECT_EQ(AudioServer::get_singleton(), server);
	// Volumes are kept as given, even outside 0 to 1; the limit is applied when a volume reaches a
	// voice.
	server->set_sfx_volume(3.5f);
	server->set_music_volume(-2.0f);
	EXPECT_EQ(server->get_sfx_volume(), 3.5f);
	EXPECT_EQ(server->get_music_volume(), -2.0f);
}

TEST_F(Server, TheSingletonIsTheLatestServerStillAlive) {
	LockedServer *second = new LockedServer(1024);
	LockedServer *third = new LockedServer(1024);
	EXPECT_EQ(AudioServer::get_singleton(), third);
	// Deleting a server that is not the latest must leave the singleton alone, yet also take that
	// server out of the fallbacks: once the third goes, the first is next.
	delete second; // out of order
	EXPECT_EQ(AudioServer::get_singleton(), third);
	delete third;
	EXPECT_EQ(AudioServer::get_singleton(), server);
	EXPECT_EQ(AudioSampleManagerSoftware::get_singleton(), store) << "and its store is the mixer's again";
	EXPECT_EQ(AudioSampleManager::get_singleton(), store);
}

TEST_F(Server, EffectIdsNameASlotAndACheck) {
	// The low four bits are the slot and the rest is a check that goes up with each play: 1 * 16 +
	// 0 = 16, then 2 * 16 + 1 = 33.
	EXPECT_EQ(server->play_fx(tone, nullptr), 16);
	EXPECT_EQ(server->play_fx(tone, nullptr), 33);
	EXPECT_TRUE(server->is_fx_active(16)) << "pending before any mix";
	mix(64);
	EXPECT_TRUE(server->is_fx_active(33));
}

// A slot is taken at the call, not in the mix, so the sixteen slots can run out before the server
// has mixed anything.
TEST_F(Server, SeventeenEffectsInOneFrameLeaveTheLastWithoutASlot) {
	for (int i = 0; i < 16; i++) {
		ASSERT_NE(server->play_fx(tone, nullptr), AUDIO_FX_INVALID_ID);
	}
	ReportCapture reports;
	EXPECT_EQ(server->play_fx(tone, nullptr), AUDIO_FX_INVALID_ID);
	EXPECT_EQ(reports.single(), "AudioServerSoftware::play_fx: out of FX slots.");
}

TEST_F(Server, TheRingHoldsSixtyThreeCommands) {
	int fx = server->play_fx(tone, nullptr);
	AudioServer::FxParams p;
	for (int i = 0; i < 62; i++) {
		server->change_fx(fx, &p);
	}
	ReportCapture reports;
	server->change_fx(fx, &p);
	// Fifteen slots are still free here, so it is the ring that refuses.
	EXPECT_EQ(server->play_fx(tone, nullptr), AUDIO_FX_INVALID_ID);
	EXPECT_EQ(reports.texts(), (std::vector<std::string>{ "AudioServerSoftware::change_fx: ringbuffer full.", "AudioServerSoftware::play_fx: ringbuffer full." }));
	mix(16);
	EXPECT_NE(server->play_fx(tone, nullptr), AUDIO_FX_INVALID_ID) << "the mix emptied the ring";
}

TEST_F(Server, AnEffectEndsWithItsSampleAndStoppingItThenQueuesNothing) {
	int short_tone = make_sample(*store, sine16(100, 10.0, 1000.0), false);
	store->set_c5_freq(short_tone, 44100);
	int fx = server->play_fx(short_tone, nullptr);
	mix(512);
	EXPECT_FALSE(server->is_fx_active(fx));
	server->stop_fx(fx);
	// A full ring would show a queued stop: 63 changes still fit.
	AudioServer::FxParams p;
	ReportCapture reports;
	// change_fx() queues a command even for an effect that has ended, so it can be used to count
	// the free places.
	for (int i = 0; i < 63; i++) {
		server->change_fx(fx, &p);
	}
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(Server, ACommandForAReusedSlotIsDroppedAndLeavesTheNewSound) {
	int first = server->play_fx(tone, nullptr);
	mix(256);
	server->stop_fx(first);
	mix(256);
	int second = server->play_fx(tone, nullptr);
	EXPECT_EQ(second % 16, first % 16) << "the stopped slot is claimed again";
	AudioServer::FxParams loud;
	loud.volume = 0.25f;
	// The old id still names the right slot but carries the old check, 16 against 32. The call
	// accepts it; the mix compares the checks and drops the command.
	server->change_fx(first, &loud);
	ReportCapture reports;
	mix(256);
	EXPECT_EQ(reports.single(), "Condition ' check!=fx[idx].check ' failed. Continuing..:");
	AudioServer::FxParams now;
	ASSERT_EQ(server->get_fx_params(second, &now), OK);
	EXPECT_EQ(now.volume, 1.0f);
}

TEST_F(Server, ParametersReachTheVoice) {
	server->set_sfx_volume(0.5f);
	AudioServer::FxParams p;
	p.volume = 0.8f;
	p.pan = 0.25f;
	p.rate_shift = 1.5f;
	p.chorus = 0.2f;
	int fx = server->play_fx(tone, &p);
	mix(16);
	// The only voice is the first of the mixer.
	int voice = -1;
	// Voice ids go by 64 as effect ids go by 16: multiples of 64 are the first voice with checks 1
	// to 3.
	for (int id = 64; id < 64 * 4 && voice < 0; id += 64) {
		if (mixer()->is_voice_active(id)) {
			voice = id;
		}
	}
	ASSERT_GE(voice, 0);
	// 0.8 * 0.5 * 255 gives 102, a pan of 0.25 gives 63, and the speed is 44100 * 1.5.
	EXPECT_EQ(mixer()->voice_get_volume(voice), (int)(0.8f * 0.5f * 255.0));
	EXPECT_EQ(mixer()->voice_get_pan(voice), (int)(0.25 * 255.0));
	EXPECT_EQ(mixer()->voice_get_speed(voice), 66150u);
	EXPECT_EQ(mixer()->voice_get_chorus(voice), (int)(0.2f * 255.0));
	// A change carries no sample, and the rate still comes from the effect's.
	p.rate_shift = 0.5f;
	p.volume = 2.5f; // 1.25 after the effect volume: held at the top instead of wrapping round
	server->change_fx(fx, &p);
	mix(16);
	EXPECT_EQ(mixer()->voice_get_speed(voice), 22050u);
	// 1.25 * 255 is 318, whose low eight bits would be 62.
	EXPECT_EQ(mixer()->voice_get_volume(voice), 255);
	AudioServer::FxParams kept;
	ASSERT_EQ(server->get_fx_params(fx, &kept), OK);
	EXPECT_EQ(kept.rate_shift, 0.5f);
}

TEST_F(Server, BadIdsAreReported) {
	ReportCapture reports;
	EXPECT_FALSE(server->is_fx_active(-1));
	AudioServer::FxParams p;
	EXPECT_EQ(server->get_fx_params(-1, &p), ERR_INVALID_PARAMETER);
	server->change_fx(-3, &p);
	server->change_fx(16, nullptr);
	EXPECT_EQ(server->play_fx(200, nullptr), AUDIO_FX_INVALID_ID);
	// One text per call, in order. __null is what GCC and Clang put for NULL, and the macro prints
	// the condition after that expansion.
	EXPECT_EQ(reports.texts(), (std::vector<std::string>{ "Index idx out of size (FX_MAX).", "Index idx out of size (FX_MAX).",
									   "Condition ' p_sample<0 ' failed.", "Condition ' p_fx_params==__null ' failed.",
									   "Condition ' !sample_manager->check(p_sample) ' failed. returned: AUDIO_FX_INVALID_ID" }));
}

class AddStream : public SignalTarget {
public:
	int value = 0;
	int calls = 0;
	void add(int *p_buffer, int p_frames) {
		calls++;
		for (int i = 0; i < p_frames * 2; i++) {
			p_buffer[i] += value;
		}
	}
};

TEST_F(Server, TheMixIsScaledByTheGainAndClampedTo24Bits) {
	AddStream stream;
	server->request_output_stream(Method2<int *, int>(&stream, &AddStream::add));
	// The second request for the same method must not connect it again, or each value would be
	// added twice.
	server->request_output_stream(Method2<int *, int>(&stream, &AddStream::add));
	struct Case {
		int added;
		int expected;
	};
	// The default gain 0.7 gives 178.
	const Case cases[] = { { 1 << 30, 8388607 }, { -(1 << 30), -8388608 }, { 25600, 100 * 178 }, { -25600, -100 * 178 },
		{ 255, 0 }, { -1, -178 } };
	// The sum is shifted down by 8, then multiplied by the gain: 25600 gives 100 * 178. The shift
	// rounds down, so 255 gives 0 but -1 gives -1 * 178.
	for (const Case &c : cases) {
		stream.value = c.added;
		std::vector<int> out = mix(10);
		EXPECT_EQ(out, std::vector<int>(20, c.expected)) << "added " << c.added;
	}
	EXPECT_EQ((size_t)stream.calls, sizeof(cases) / sizeof(cases[0])) << "a stream is connected once";
	server->cancel_output_stream(Method2<int *, int>(&stream, &AddStream::add));
	// Large enough to show in the output if the stream were still called.
	stream.value = 1 << 20;
	EXPECT_EQ(mix(10), std::vector<int>(20, 0));
}

TEST_F(Server, SeveralEffectsAreSummedThenClipped) {
	std::vector<int16_t> loud(4000, 30000);
	std::vector<int16_t> tone_a = sine16(4000, 33.0, 32000.0);
	int sa = make_sample(*store, loud, false), sb = make_sample(*store, tone_a, false);
	store->set_c5_freq(sa, 44100);
	store->set_c5_freq(sb, 30000);
	AudioServer::FxParams left;
	left.pan = 0.0f;
	server->play_fx(sa, &left);
	server->play_fx(sb, &left);
	server->play_fx(sa, nullptr);
	std::vector<VoiceModel> models(3);
	auto fill = [](VoiceModel &m, const std::vector<int16_t> &v, unsigned speed, int pan) {
		m.values.assign(v.begin(), v.end());
		m.step = step_for(speed, 44100);
		m.volume = 255;
		m.pan = pan;
	};
	// In the order of the play_fx() calls; the default pan of 0.5 becomes 127.
	fill(models[0], loud, 44100, 0);
	fill(models[1], tone_a, 30000, 0);
	fill(models[2], loud, 44100, 127);
	std::vector<int> out = mix(1000);
	bool clipped = false;
	for (int k = 0; k < 1000; k++) {
		int32_t sum[2] = { 0, 0 };
		for (const VoiceModel &m : models) {
			int32_t l, r;
			m.frame(k, l, r);
			sum[0] += l;
			sum[1] += r;
		}
		for (int c = 0; c < 2; c++) {
			// The voices are summed before the shift and the gain, and the clamp comes last. A
			// shifted sum above 47127 is clipped, as 47127 * 178 = 8388606.
			int64_t v = (int64_t)(sum[c] >> 8) * 178;
			int64_t expected = v > 8388607 ? 8388607 : (v < -8388608 ? -8388608 : v);
			clipped = clipped || expected != v;
			ASSERT_EQ(out[(size_t)k * 2 + c], expected) << "frame " << k << " side " << c;
		}
	}
	EXPECT_TRUE(clipped) << "the case reaches the clamp";
}

} // namespace
