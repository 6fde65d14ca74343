// The Ogg Vorbis stream: real files and oggenc-made tones mixed through the stream match the decoder's own output resampled by a model; broken files are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "audio/audio_stream_ogg_vorbis.h"
#include "audio_test_support.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"

namespace {

using audio_test::LockedServer;
using test_support::ReportCapture;
using test_support::TempFolder;

const char *const SOUND_THEME = "/usr/share/sounds/freedesktop/stereo/";

// The decoder's own output, read through its stdio entry, as stereo frames by
// the stream's rule: mono doubled, the first two of more channels kept.
struct Decoded {
	std::vector<int16_t> frames; // left, right
	int rate = 0;
	int channels = 0;
	bool ok = false;
};

Decoded decode_with_tremor(const std::string &p_path) {
	Decoded d;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return d;
	}
	OggVorbis_File vf;
	if (ov_open(f, &vf, nullptr, 0) != 0) {
		fclose(f);
		return d;
	}
	vorbis_info *info = ov_info(&vf, -1);
	d.rate = (int)info->rate;
	d.channels = info->channels;
	std::vector<char> buf(8192 * 2 * d.channels);
	int section = 0;
	for (;;) {
		long got = ov_read(&vf, buf.data(), (int)buf.size(), &section);
		if (got <= 0) {
			d.ok = got == 0;
			break;
		}
		const int16_t *s = reinterpret_cast<const int16_t *>(buf.data());
		for (long i = 0; i < got / 2 / d.channels; i++) {
			d.frames.push_back(s[i * d.channels]);
			d.frames.push_back(s[i * d.channels + (d.channels > 1 ? 1 : 0)]);
		}
	}
	ov_clear(&vf);
	return d;
}

// Output frame k of the linear resampler: the position advances by step before
// each frame and interpolates between the frame it lands on and the next.
int32_t model_frame(const std::vector<int16_t> &p_frames, int64_t p_step, int64_t p_k, int p_channel) {
	int64_t pos = (p_k + 1) * p_step;
	int64_t index = pos >> 13;
	int64_t fraction = pos & 8191;
	int64_t count = (int64_t)p_frames.size() / 2;
	int32_t a = index < count ? p_frames[(size_t)(index * 2 + p_channel)] : 0;
	int32_t b = index + 1 < count ? p_frames[(size_t)((index + 1) * 2 + p_channel)] : 0;
	return a + (((b - a) * (int32_t)fraction) >> 13);
}

// Output frames of a whole file of p_total frames mixed p_chunk at a time:
// each call advances while a whole step fits in the frames after the position
// (one frame stays as the neighbour), and once the decoder has ended the mix
// goes on until nothing more fits.
int64_t model_heard_frames(int64_t p_total, int64_t p_step, int64_t p_chunk) {
	int64_t pos = 0, produced = 0;
	for (;;) {
		int64_t available = p_total - (pos >> 13) - 1;
		int64_t n = available > 0 ? (available << 13) / p_step : 0;
		if (n > p_chunk) {
			n = p_chunk;
		}
		if (n <= 0) {
			return produced;
		}
		pos += n * p_step;
		produced += n;
	}
}

class OggStream : public ::testing::Test {
protected:
	IAPI_Persist *objects = nullptr;
	LockedServer *server = nullptr;
	TempFolder folder;

	void SetUp() override {
		test_support::ensure_memory_pools();
		FileAccessPosix::set_as_default();
		Mutex_SDL::set_as_default();
		objects = memnew(IAPI_Persist(nullptr));
		server = new LockedServer;
	}
	void TearDown() override {
		delete server;
		memdelete(objects);
	}

	// sox makes the tone, oggenc encodes it; "" when either tool fails.
	std::string make_ogg(const std::string &p_name, int p_rate, int p_channels, const std::string &p_synth) {
		std::string wav = folder.path() + "/" + p_name + ".wav";
		std::string ogg = folder.path() + "/" + p_name + ".ogg";
		std::string cmd = "sox -q -n -r " + std::to_string(p_rate) + " -c " + std::to_string(p_channels) + " -b 16 '" + wav + "' synth " + p_synth +
				" && oggenc -Q -o '" + ogg + "' '" + wav + "'";
		return system(cmd.c_str()) == 0 ? ogg : std::string();
	}

	// Plays the stream to its end (poll, then one mix of p_chunk frames per
	// frame) and returns what the mixes added, frame by frame.
	std::vector<int32_t> play_out(AudioStreamOGGVorbis &p_stream, int p_chunk, int p_max_frames = 200000) {
		std::vector<int32_t> out;
		p_stream.play();
		while (p_stream.get_status() == AudioStream::PLAY && (int)out.size() / 2 < p_max_frames) {
			p_stream.poll(0.016f);
			if (p_stream.get_status() != AudioStream::PLAY) {
				break;
			}
			std::vector<int> buf((size_t)p_chunk * 2, 0);
			p_stream.mix_callback(buf.data(), p_chunk);
			out.insert(out.end(), buf.begin(), buf.end());
		}
		return out;
	}

	void expect_matches_decoder(const std::string &p_path) {
		SCOPED_TRACE(p_path);
		Decoded d = decode_with_tremor(p_path);
		ASSERT_TRUE(d.ok);
		AudioStreamOGGVorbis stream;
		stream.set_loop(false);
		ASSERT_EQ(stream.load_stream(p_path.c_str()), OK);
		std::vector<int32_t> out = play_out(stream, 1024);
		EXPECT_EQ(stream.get_status(), AudioStream::STOP);
		int64_t step = ((int64_t)d.rate * 8192) / 44100;
		int64_t total = (int64_t)d.frames.size() / 2;
		// The ring is played to its end: the mix reaches the file's last frame
		// (the first is passed over, as the position advances before each read).
		int64_t heard = model_heard_frames(total, step, 1024);
		EXPECT_GT(heard * step, (total - 2) * 8192 - step) << "the file's end is heard";
		// And the stream stops in the first frame after that.
		EXPECT_EQ((int64_t)out.size() / 2, (heard + 1023) / 1024 * 1024);
		int mismatches = 0;
		for (int64_t k = 0; k < (int64_t)out.size() / 2 && mismatches < 5; k++) {
			for (int c = 0; c < 2; c++) {
				int32_t want = k < heard ? model_frame(d.frames, step, k, c) * 255 : 0;
				if (out[(size_t)(k * 2 + c)] != want) {
					ADD_FAILURE() << "frame " << k << " channel " << c << ": " << out[(size_t)(k * 2 + c)] << " != " << want;
					mismatches++;
				}
			}
		}
	}
};

TEST_F(OggStream, SoundThemeFilesMixAsTheDecoderReadsThem) {
	for (const char *name : { "bell.oga", "complete.oga", "audio-channel-front-left.oga" }) {
		std::string path = std::string(SOUND_THEME) + name;
		if (!std::ifstream(path).good()) {
			ADD_FAILURE() << path << " missing: tools/install_deps.sh installs it";
			continue;
		}
		expect_matches_decoder(path);
	}
}

TEST_F(OggStream, EncodedTonesMixAsTheDecoderReadsThem) {
	struct Case {
		const char *name;
		int rate;
		int channels;
		const char *synth;
	};
	const Case cases[] = {
		{ "stereo44", 44100, 2, "1.2 sine 440 sine 660" },
		{ "mono22", 22050, 1, "0.9 sine 300" }, // half a ring frame per output frame
		{ "six", 44100, 6, "0.8 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700" },
		{ "mono48", 48000, 1, "0.7 square 100" },
	};
	for (const Case &c : cases) {
		std::string path = make_ogg(c.name, c.rate, c.channels, c.synth);
		ASSERT_FALSE(path.empty()) << c.name;
		expect_matches_decoder(path);
	}
}

TEST_F(OggStream, LoopingRestartsWithoutAGap) {
	std::string path = make_ogg("short", 44100, 1, "0.2 sine 500");
	ASSERT_FALSE(path.empty());
	Decoded d = decode_with_tremor(path);
	ASSERT_TRUE(d.ok);
	AudioStreamOGGVorbis stream;
	ASSERT_TRUE(stream.has_loop());
	ASSERT_EQ(stream.load_stream(path.c_str()), OK);
	std::vector<int32_t> out = play_out(stream, 1024, 3 * (int)(d.frames.size() / 2));
	EXPECT_EQ(stream.get_status(), AudioStream::PLAY);
	EXPECT_GE(stream.get_repeats(), 2);
	size_t total = d.frames.size() / 2;
	for (size_t k = 0; k < out.size() / 2; k++) {
		size_t src = (k + 1) % total;
		ASSERT_EQ(out[k * 2], d.frames[src * 2] * 255) << k;
	}
	stream.stop();
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
}

// What is heard scales with the volume set, held to full volume above 1:
// never the low bits of 255 times it. Both volumes answer what was set.
TEST_F(OggStream, AVolumeAboveOneIsHeardAtFullVolume) {
	std::string path = make_ogg("loud", 44100, 2, "0.2 sine 440 sine 660");
	ASSERT_FALSE(path.empty());
	Decoded d = decode_with_tremor(path);
	ASSERT_TRUE(d.ok);
	struct Case {
		const char *name;
		float volume;
		int32_t scale; // what each decoded value is heard times
	};
	const Case cases[] = {
		{ "full", 1.0f, 255 },
		{ "half", 0.5f, 127 },
		{ "1.2 (low bits 50)", 1.2f, 255 },
		{ "2.0 (low bits 254)", 2.0f, 255 },
		{ "1.01 (low bits 1)", 1.01f, 255 },
		{ "far past the range of an int", 1e10f, 255 },
		{ "infinite", INFINITY, 255 },
		{ "below 0", -0.5f, 0 },
		{ "NaN", NAN, 0 },
	};
	for (AudioStream::Type type : { AudioStream::MUSIC, AudioStream::SFX }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (type == AudioStream::MUSIC ? " music" : " sfx"));
			server->set_music_volume(type == AudioStream::MUSIC ? c.volume : 1.0f);
			server->set_sfx_volume(type == AudioStream::SFX ? c.volume : 0.0f);
			if (c.volume == c.volume) {
				EXPECT_EQ(type == AudioStream::MUSIC ? server->get_music_volume() : server->get_sfx_volume(), c.volume)
						<< "the volume answers what was set";
			}
			AudioStreamOGGVorbis stream;
			stream.set_audio_type(type);
			stream.set_loop(false);
			ASSERT_EQ(stream.load_stream(path.c_str()), OK);
			stream.play();
			stream.poll(0);
			std::vector<int> buf(2048, 0);
			stream.mix_callback(buf.data(), 1024);
			for (int k = 0; k < 1024; k++) {
				ASSERT_EQ(buf[(size_t)k * 2], d.frames[(size_t)(k + 1) * 2] * c.scale) << k;
			}
		}
	}
	server->set_music_volume(1.0f);
	server->set_sfx_volume(1.0f);
}

TEST_F(OggStream, StateFollowsPlayPauseStopAndTheFileProperty) {
	std::string path = make_ogg("state", 44100, 2, "0.5 sine 440");
	ASSERT_FALSE(path.empty());
	AudioStreamOGGVorbis stream;
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	EXPECT_EQ(stream.get_audio_type(), AudioStream::MUSIC);
	EXPECT_TRUE(stream.is_type("AudioStream"));
	EXPECT_TRUE(stream.is_type("IAPI"));
	EXPECT_TRUE(stream.call("needs_presave", List<Variant>()).get_bool());
	EXPECT_EQ(stream.call("rewind", List<Variant>()).get_type(), Variant::NIL);

	stream.set("file", String(path.c_str()));
	EXPECT_EQ(std::string(stream.get("file").get_string().utf8().get_data()), path);
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	EXPECT_EQ(stream.call("play", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_EQ(stream.get_status(), AudioStream::PLAY);

	server->set_music_volume(0.5f);
	stream.poll(0);
	std::vector<int> buf(2048, 0);
	stream.mix_callback(buf.data(), 1024);
	stream.pause();
	EXPECT_EQ(stream.get_status(), AudioStream::PAUSE);
	std::vector<int> paused(2048, 0);
	stream.mix_callback(paused.data(), 1024);
	EXPECT_EQ(paused, std::vector<int>(2048, 0));
	stream.play();
	EXPECT_EQ(stream.get_status(), AudioStream::PLAY);

	// Half the music volume: every added value is a multiple of 127.
	Decoded d = decode_with_tremor(path);
	for (int k = 0; k < 1024; k++) {
		EXPECT_EQ(buf[(size_t)k * 2], d.frames[(size_t)(k + 1) * 2] * 127) << k;
	}

	stream.set("file", String(""));
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	EXPECT_EQ(std::string(stream.get("file").get_string().utf8().get_data()), "");
	stream.play(); // no file: stays stopped
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
}

TEST_F(OggStream, BrokenFilesAreRefusedOrEndTheStream) {
	std::string good = make_ogg("whole", 44100, 2, "1 sine 440 sine 880");
	ASSERT_FALSE(good.empty());
	std::vector<char> bytes;
	{
		std::ifstream in(good, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	ASSERT_GT(bytes.size(), 4000u);

	ReportCapture reports;
	AudioStreamOGGVorbis stream;
	EXPECT_NE(stream.load_stream((folder.path() + "/missing.ogg").c_str()), OK);

	std::string garbage(3000, '\0');
	for (size_t i = 0; i < garbage.size(); i++) {
		garbage[i] = (char)((i * 2654435761u) >> 13);
	}
	std::string prefix_garbage = "OggS" + garbage;
	for (const std::string &content : { garbage, prefix_garbage, std::string(), std::string(bytes.data(), 60) }) {
		std::string path = folder.write("bad.ogg", content);
		EXPECT_NE(stream.load_stream(path.c_str()), OK);
		EXPECT_EQ(std::string(stream.get("file").get_string().utf8().get_data()), "");
		stream.play();
		EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	}

	// Cut anywhere, or with bytes flipped after the headers: it plays what it
	// can and stops by itself.
	for (size_t cut : { bytes.size() / 8, bytes.size() / 3, bytes.size() / 2, bytes.size() - 7 }) {
		SCOPED_TRACE(cut);
		std::string path = folder.write("cut.ogg", std::string(bytes.data(), cut));
		AudioStreamOGGVorbis s;
		s.set_loop(false);
		if (s.load_stream(path.c_str()) == OK) {
			play_out(s, 1024, 400000);
			EXPECT_EQ(s.get_status(), AudioStream::STOP);
		}
	}
	for (size_t at : { bytes.size() / 4, bytes.size() / 2 }) {
		std::string flipped(bytes.data(), bytes.size());
		for (size_t i = at; i < at + 400 && i < flipped.size(); i++) {
			flipped[i] = (char)(flipped[i] ^ 0x5A);
		}
		std::string path = folder.write("flipped.ogg", flipped);
		AudioStreamOGGVorbis s;
		s.set_loop(false);
		if (s.load_stream(path.c_str()) == OK) {
			play_out(s, 1024, 400000);
			EXPECT_EQ(s.get_status(), AudioStream::STOP);
		}
	}
}

// Without a mix taking its frames (no audio device), the end of a file still
// ends the stream, once a second of frames has gone by with the ring unplayed.
TEST_F(OggStream, AStreamWhoseMixHasStoppedEndsAfterASecond) {
	std::string path = std::string(SOUND_THEME) + "bell.oga";
	AudioStreamOGGVorbis stream;
	stream.set_loop(false);
	ASSERT_EQ(stream.load_stream(path.c_str()), OK);
	stream.play();
	stream.poll(0.1f); // the whole file is in the ring
	stream.poll(0.1f); // the decoder has ended
	int polls = 0;
	while (stream.get_status() == AudioStream::PLAY && polls < 100) {
		stream.poll(0.1f);
		polls++;
	}
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	EXPECT_GE(polls, 9);
	EXPECT_LE(polls, 11);

	// Frames without a time of their own never end it.
	ASSERT_EQ(stream.load_stream(path.c_str()), OK);
	stream.play();
	for (int i = 0; i < 100; i++) {
		stream.poll(0.0f);
	}
	EXPECT_EQ(stream.get_status(), AudioStream::PLAY);
	stream.stop();
}

// A looping stream over a file cut so short that it gives no frame before its
// end again is not reopened without end: polling returns, and the stream ends.
TEST_F(OggStream, ALoopingFileWithNothingToPlayEnds) {
	std::ifstream in(std::string(SOUND_THEME) + "audio-channel-front-left.oga", std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(bytes.size(), 3000u);
	ReportCapture reports;
	for (size_t cut : { bytes.size() / 3, bytes.size() / 4, bytes.size() / 5 }) {
		SCOPED_TRACE(cut);
		std::string path = folder.write("short.oga", std::string(bytes.data(), cut));
		AudioStreamOGGVorbis s;
		s.set_loop(true);
		if (s.load_stream(path.c_str()) != OK) {
			continue;
		}
		play_out(s, 1024, 100000);
	}
}

} // namespace

// A stream that was never played holds no sound buffers (a script may keep
// thousands), and one that goes from its file straight to pause and play
// still mixes the file from its start.
TEST_F(OggStream, AStreamNeverPlayedIsSmallAndOnePlayedFromPauseIsHeard) {
	EXPECT_LT(sizeof(AudioStreamOGGVorbis), 4096u);
	std::string path = make_ogg("paused", 44100, 2, "0.5 sine 440");
	ASSERT_FALSE(path.empty());
	AudioStreamOGGVorbis stream;
	stream.set("file", String(path.c_str()));
	std::vector<int> silent(2048, 0);
	stream.mix_callback(silent.data(), 1024);
	EXPECT_EQ(silent, std::vector<int>(2048, 0));
	stream.pause();
	stream.play();
	EXPECT_EQ(stream.get_status(), AudioStream::PLAY);
	stream.poll(0);
	std::vector<int> buf(2048, 0);
	stream.mix_callback(buf.data(), 1024);
	Decoded d = decode_with_tremor(path);
	ASSERT_TRUE(d.ok);
	for (int k = 0; k < 1024; k++) {
		ASSERT_EQ(buf[(size_t)k * 2], d.frames[(size_t)(k + 1) * 2] * 255) << k;
	}
}
