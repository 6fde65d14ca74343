// Sound through the real program: a script plays a WAV made by sox (and an XM song made by the tests' writer), SDL's disk driver writes what would be heard, and sox measures its length, level and pitch; the audio script API from scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "xm_writer.h"

namespace {

using test_support::lua_fixture;
using test_support::ProgramRun;
using test_support::TempFolder;

// The value sox's stat prints after a label ("Length (seconds):").
double stat_value(const std::string &p_stat, const std::string &p_label) {
	size_t at = p_stat.find(p_label);
	if (at == std::string::npos) {
		ADD_FAILURE() << "sox stat printed no " << p_label << ":\n" << p_stat;
		return 0.0;
	}
	std::istringstream in(p_stat.substr(at + p_label.size()));
	double v = 0.0;
	in >> v;
	return v;
}

// sox's stat of one channel of a file (its error output, where stat writes).
std::string stat_of(const std::vector<std::string> &p_input, const std::vector<std::string> &p_effects) {
	std::vector<std::string> args = { "sh", "-c", "exec \"$@\" 2>&1", "sh", "sox" };
	args.insert(args.end(), p_input.begin(), p_input.end());
	args.push_back("-n");
	args.insert(args.end(), p_effects.begin(), p_effects.end());
	args.push_back("stat");
	return test_support::run_tool(args);
}

ProgramRun run_main(const TempFolder &p_base, const std::vector<std::pair<std::string, std::string> > &p_env) {
	std::string exe = KESTRIN_EXECUTABLE;
	test_support::ProgramLimits limits;
	limits.time_msec = 60000;
	return test_support::run_program(exe, { exe, p_base.path() }, p_base.path(), p_env, limits);
}

// The program run with SDL's disk driver writing what would be heard to p_out.
ProgramRun run_heard(const TempFolder &p_base, const std::string &p_out) {
	return run_main(p_base, { { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", p_out }, { "SDL_DISKAUDIODELAY", "5" } });
}

// One output format the configuration asks for, and how sox reads the stream written in it.
struct OutputCase {
	const char *name;
	const char *config; // "game.cfg"
	std::vector<std::string> raw; // sox's description of the written stream
	double level_tolerance;
};

TEST(AudioProgram, AScriptPlaysASoxToneThatTheDiskDriverWritesAsItIs) {
	const OutputCase cases[] = {
		{ "default: 44100 Hz, 16-bit stereo", "", { "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "2" }, 0.002 },
		{ "22050 Hz, 16-bit mono", "[audio]\nsw_mixing_rate=22050\nsw_stereo=false\n",
				{ "-r", "22050", "-e", "signed-integer", "-b", "16", "-c", "1" }, 0.002 },
		{ "8-bit stereo", "[audio]\nsw_bits=8\n", { "-r", "44100", "-e", "signed-integer", "-b", "8", "-c", "2" }, 0.01 },
	};
	for (const OutputCase &c : cases) {
		TempFolder base;
		test_support::run_tool_checked({ "sox", "-n", "-r", "44100", "-b", "16", "-c", "1", base / "tone.wav", "synth", "0.5", "sine", "440", "vol", "0.5" });
		base.write("game.cfg", c.config);
		base.write("main.lua", lua_fixture("audio/audio_program/a_script_plays_a_sox_tone_that_the_disk_driver_writes_as_it_is.lua"));
		std::string out = base / "out.raw";
		ProgramRun r = run_heard(base, out);
		ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
		EXPECT_EQ(r.out, "ended\ttrue\n") << c.name;

		std::string source = stat_of({ base / "tone.wav" }, {});
		// The written stream's left side, without the silence around the tone.
		std::vector<std::string> input = { "-t", "raw" };
		input.insert(input.end(), c.raw.begin(), c.raw.end());
		input.push_back(out);
		std::vector<std::string> trimmed = { "remix", "1", "silence", "1", "1", "0.1%", "reverse", "silence", "1", "1", "0.1%", "reverse" };
		std::string heard = stat_of(input, trimmed);
		// The pitch is read above the 8-bit quantisation's noise, which the rough estimate counts.
		trimmed.insert(trimmed.end(), { "lowpass", "1500" });
		std::string pitch = stat_of(input, trimmed);
		EXPECT_NEAR(stat_value(heard, "Length (seconds):"), stat_value(source, "Length (seconds):"), 0.005) << c.name << "\n" << heard;
		// Default effect: volume 255 and pan 127 give the left side 255 * 128
		// of 65536, then the output gain 178 of 256.
		double scale = 255.0 * 128.0 / 65536.0 * 178.0 / 256.0;
		EXPECT_NEAR(stat_value(heard, "Maximum amplitude:"), stat_value(source, "Maximum amplitude:") * scale, c.level_tolerance) << c.name << "\n" << heard;
		EXPECT_NEAR(stat_value(heard, "RMS     amplitude:"), stat_value(source, "RMS     amplitude:") * scale, c.level_tolerance) << c.name << "\n" << heard;
		EXPECT_NEAR(stat_value(pitch, "Rough   frequency:"), stat_value(source, "Rough   frequency:"), 4.0) << c.name << "\n" << pitch;
	}
}

// The energy of a stream as sox measures it: RMS squared times length.
double energy(const std::string &p_stat) {
	double rms = stat_value(p_stat, "RMS     amplitude:");
	return rms * rms * stat_value(p_stat, "Length (seconds):");
}

// The sound theme's short files through the Ogg Vorbis stream: the disk
// driver's output holds the whole file, as long and as loud as sox's own
// decoding of it scaled by the stream's gain.
TEST(AudioProgram, AnOggFileIsHeardToItsEnd) {
	struct Case {
		const char *file;
		double seconds; // for the failure messages: the file's length
	};
	const Case cases[] = { { "bell.oga", 0.14 }, { "audio-volume-change.oga", 0.07 }, { "complete.oga", 1.09 } };
	// Volume 255 in the stream, then the output gain 178 of 256.
	const double scale = 255.0 / 256.0 * 178.0 / 256.0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		TempFolder base;
		std::string source = std::string("/usr/share/sounds/freedesktop/stereo/") + c.file;
		test_support::run_tool_checked({ "cp", source, base / "sound.oga" });
		test_support::run_tool_checked({ "cp", std::string(KESTRIN_TEST_AUDIO_DIR) + "/play_stream_to_its_end.lua", base / "main.lua" });
		std::string out = base / "out.raw";
		// Near real time (a buffer of 1024 frames lasts 23 ms), so that a busy
		// machine does not let the mix run past the frames the loop decodes.
		ProgramRun r = run_main(base, { { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", out }, { "SDL_DISKAUDIODELAY", "20" } });
		ASSERT_EQ(r.status, 0) << r.out;
		EXPECT_EQ(r.out, "playing\ttrue\nended by itself\n");

		std::vector<std::string> raw = { "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "2", out };
		std::vector<std::string> trim = { "silence", "1", "1", "0.1%", "reverse", "silence", "1", "1", "0.1%", "reverse" };
		for (const char *channel : { "1", "2" }) {
			SCOPED_TRACE(channel);
			std::vector<std::string> heard_effects = { "remix", channel };
			std::vector<std::string> source_effects = { "remix", channel, "vol", std::to_string(scale) };
			std::string heard_all = stat_of(raw, heard_effects);
			std::string source_all = stat_of({ source }, source_effects);
			heard_effects.insert(heard_effects.end(), trim.begin(), trim.end());
			source_effects.insert(source_effects.end(), trim.begin(), trim.end());
			std::string heard = stat_of(raw, heard_effects);
			std::string want = stat_of({ source }, source_effects);
			EXPECT_NEAR(stat_value(heard, "Length (seconds):"), stat_value(want, "Length (seconds):"), 0.003)
					<< c.seconds << " s file\n" << heard;
			EXPECT_NEAR(energy(heard_all), energy(source_all), energy(source_all) * 0.02) << heard_all << source_all;
		}
	}
}

// A music volume above 1 is heard at full volume, as loud as 1 and never the
// quiet sound of the low bits of 255 times it; the volume answers what was set.
TEST(AudioProgram, AMusicVolumeAboveOneIsHeardAtFullVolume) {
	struct Case {
		const char *volume; // as the script sets it
		const char *answered; // get_music_volume, to three digits
		int byte; // 255 times the volume, held to 0..255
	};
	const Case cases[] = { { "1.2", "1.2", 255 }, { "2.0", "2", 255 }, { "1e10", "1e+10", 255 }, { "0.5", "0.5", 127 } };
	std::string source = "/usr/share/sounds/freedesktop/stereo/bell.oga";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.volume);
		TempFolder base;
		test_support::run_tool_checked({ "cp", source, base / "sound.oga" });
		base.write("main.lua", lua_fixture("audio/audio_program/set_music_volume.lua", { { "volume", c.volume } }) +
						lua_fixture("audio/play_stream_to_its_end.lua"));
		std::string out = base / "out.raw";
		ProgramRun r = run_main(base, { { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", out }, { "SDL_DISKAUDIODELAY", "20" } });
		ASSERT_EQ(r.status, 0) << r.out;
		EXPECT_EQ(r.out, std::string("volume\t") + c.answered + "\nplaying\ttrue\nended by itself\n");
		// The stream's byte, then the output gain 178 of 256.
		const double scale = c.byte / 256.0 * 178.0 / 256.0;
		std::vector<std::string> raw = { "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "2", out };
		std::string heard = stat_of(raw, { "remix", "1" });
		std::string want = stat_of({ source }, { "remix", "1", "vol", std::to_string(scale) });
		EXPECT_NEAR(energy(heard), energy(want), energy(want) * 0.02) << heard << want;
	}
}

TEST(AudioProgram, ScriptsReachTheServerParametersAndSamples) {
	TempFolder base;
	test_support::run_tool_checked({ "sox", "-n", "-r", "8000", "-b", "8", "-c", "2", base / "click.wav", "synth", "0.1", "square", "100" });
	base.write("main.lua", lua_fixture("audio/audio_program/scripts_reach_the_server_parameters_and_samples.lua"));
	ProgramRun r = run_main(base, test_support::dummy_sdl_drivers());
	ASSERT_EQ(r.status, 0) << r.out;
	std::istringstream lines(r.out);
	std::vector<std::string> got;
	for (std::string line; std::getline(lines, line);) {
		got.push_back(line);
	}
	ASSERT_GE(got.size(), 10u) << r.out;
	EXPECT_EQ(got[0], "1\t0.5\t0.5\t1\t-1\t0\t0\t0");
	EXPECT_EQ(got[1], "-1");
	EXPECT_EQ(got[2], "0.25\t44100");
	EXPECT_EQ(got[3], "0\tPCM8\ttrue\t8000\t800");
	EXPECT_EQ(got[4], "false");
	EXPECT_EQ(got[5], "true");
	EXPECT_EQ(got[6], "nil\tfalse\t-1");
	EXPECT_EQ(got[7].substr(0, 6), "false\t") << "a missing self is a Lua error";
	EXPECT_EQ(got[8].substr(0, 6), "false\t") << "change without its parameters is a Lua error";
	ASSERT_GE(got.size(), 12u) << r.out;
	EXPECT_EQ(got[11], "AudioSample\ttrue");
	ASSERT_GE(got.size(), 13u) << r.out;
	EXPECT_EQ(got[12], "own length\tnil\t0\tPCM8") << "a script subclass answers for itself and reaches the engine's own";
}

TEST(AudioProgram, AScriptLoaderJoinsTheRegistryAfterTheWavReader) {
	TempFolder base;
	test_support::run_tool_checked({ "sox", "-n", "-r", "11025", "-b", "16", "-c", "1", base / "beep.wav", "synth", "0.2", "sine", "1000" });
	base.write("main.lua", lua_fixture("audio/audio_program/a_script_loader_joins_the_registry_after_the_wav_reader.lua"));
	ProgramRun r = run_main(base, test_support::dummy_sdl_drivers());
	ASSERT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "0\ttrue\t11025\t2205\n0\t1\tres://beep.snd\n-1\t2\n");
}

TEST(AudioProgram, AScriptPlaysAnXmSongAtItsNotesPitch) {
	// One note, C-4 of a sample of one 64-frame sine cycle: the sample plays
	// at 8363 Hz, so the tone is 8363 / 64 Hz; two octaves up it is four times that.
	struct Case {
		uint8_t note;
		double hertz;
	};
	for (Case k : { Case{ 49, 8363.0 / 64.0 }, Case{ 73, 4.0 * 8363.0 / 64.0 } }) {
		TempFolder base;
		xm_test::Module m;
		m.channels = 1;
		xm_test::Pattern &p = m.add_pattern(64);
		p.at(0, 0, 1).note = k.note;
		p.at(0, 0, 1).instrument = 1;
		xm_test::Sample sine;
		for (int i = 0; i < 64; i++) {
			sine.data.push_back((int16_t)std::lround(12000.0 * std::sin(2.0 * M_PI * i / 64.0)));
		}
		sine.sixteen = true;
		sine.loop = 1;
		sine.loop_length = 64;
		m.instruments.push_back(xm_test::simple_instrument(sine));
		ASSERT_TRUE(xm_test::save(xm_test::write(m), base / "song.xm"));
		base.write("main.lua", lua_fixture("audio/audio_program/a_script_plays_an_xm_song_at_its_notes_pitch.lua"));
		std::string out = base / "out.raw";
		ProgramRun r = run_heard(base, out);
		ASSERT_EQ(r.status, 0) << r.out;
		EXPECT_EQ(r.out, "AudioStreamXM\tres://song.xm\n");
		std::vector<std::string> input = { "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "2", out };
		std::string heard = stat_of(input, { "remix", "1", "silence", "1", "1", "0.1%", "reverse", "silence", "1", "1", "0.1%", "reverse" });
		EXPECT_GT(stat_value(heard, "Length (seconds):"), 1.0) << heard;
		EXPECT_GT(stat_value(heard, "RMS     amplitude:"), 0.01) << heard;
		EXPECT_NEAR(stat_value(heard, "Rough   frequency:"), k.hertz, k.hertz * 0.03) << heard;
	}
}

} // namespace
