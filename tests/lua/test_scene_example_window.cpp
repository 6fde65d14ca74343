// The scene example's full run by the real program under Xvfb, heard through SDL's disk driver: it holds the chime as sox decodes it. Its stored scene is tested beside the other examples.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "lua/example_folder_support.h"
#include "support/run_program.h"
#include "support/run_tool.h"

namespace {

// A file of 32-bit floats, as sox writes raw samples with "-e float -b 32".
std::vector<float> read_floats(const std::string &p_path) {
	std::vector<float> samples;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return samples;
	}
	float v;
	while (fread(&v, sizeof(v), 1, f) == 1) {
		samples.push_back(v);
	}
	fclose(f);
	return samples;
}

// The best normalised correlation of the reference with any stretch of the
// recording, and where that stretch starts (in samples).
double best_correlation(const std::vector<float> &p_reference, const std::vector<float> &p_recording, size_t *r_at) {
	const size_t n = p_reference.size();
	double reference_energy = 0;
	for (float v : p_reference) {
		reference_energy += (double)v * v;
	}
	// Running energy of the recording, so each stretch's energy is one difference.
	std::vector<double> energy(p_recording.size() + 1, 0.0);
	for (size_t i = 0; i < p_recording.size(); i++) {
		energy[i + 1] = energy[i] + (double)p_recording[i] * p_recording[i];
	}
	double best = 0;
	*r_at = 0;
	for (size_t lag = 0; n > 0 && lag + n <= p_recording.size(); lag++) {
		double stretch_energy = energy[lag + n] - energy[lag];
		if (stretch_energy <= 0 || reference_energy <= 0) {
			continue;
		}
		double sum = 0;
		for (size_t i = 0; i < n; i++) {
			sum += (double)p_reference[i] * p_recording[lag + i];
		}
		double r = sum / sqrt(reference_energy * stretch_energy);
		if (r > best) {
			best = r;
			*r_at = lag;
		}
	}
	return best;
}

} // namespace


// The chime (a ring near 2 kHz) plays under the looping XM song. Both the
// recording and sox's own decoding of chime.ogg go through the same high-pass
// filter, which leaves the ring and little of the song, at a rate that keeps
// the ring; the ring's first half second must then be found in what was heard.
TEST(SceneExampleWindow, AFullRunIsHeardWithItsChime) {
	TempFolder root;
	const std::string base = example_folder::copy("scene", root.path());
	ASSERT_FALSE(base.empty());
	const std::string heard = root.path() + "/heard.raw";
	std::string exe = KESTRIN_EXECUTABLE;
	test_support::ProgramLimits limits;
	limits.time_msec = 90000;
	// Each 1024-frame buffer written about as fast as it would be played.
	test_support::ProgramRun r = test_support::run_program(exe, { exe, base }, base,
			{ { "SDL_VIDEODRIVER", "x11" }, { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", heard }, { "SDL_DISKAUDIODELAY", "20" } },
			limits);
	ASSERT_EQ(r.status, 0) << r.out;
	EXPECT_NE(r.out.find("scene running; Escape quits, or wait 10 seconds\n"), std::string::npos) << r.out;

	const std::string rate = "11025";
	const std::string reference = root.path() + "/chime.f32", recording = root.path() + "/heard.f32";
	test_support::run_tool_checked({ "sox", example_folder::source("shared") + "/chime.ogg", "-t", "raw", "-e", "float", "-b", "32", "-c", "1",
			"-r", rate, reference, "highpass", "1000", "trim", "0", "0.5" });
	// The default output: 44100 Hz, 16-bit stereo; its left side.
	test_support::run_tool_checked({ "sox", "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "2", heard, "-t", "raw", "-e",
			"float", "-b", "32", "-r", rate, recording, "remix", "1", "highpass", "1000" });
	std::vector<float> chime = read_floats(reference), out = read_floats(recording);
	ASSERT_GT(chime.size(), 5000u);
	// The run lasts ten seconds; a loaded machine writes less of it, but
	// the chime starts with the loop, in the first few seconds.
	ASSERT_GT(out.size(), 3u * 11025u) << r.out;
	size_t at = 0;
	double best = best_correlation(chime, out, &at);
	// Without the chime the song alone reaches about 0.3 here.
	EXPECT_GT(best, 0.6) << "best match at " << at / 11025.0 << " s";
}
