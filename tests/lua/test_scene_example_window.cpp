// The scene example run by the real program under Xvfb: the first run stores its scene in a new SQLite database (read back with the sqlite3 tool), every run loads it and draws it through the camera, whose view the test works out itself; a full run is heard through SDL's disk driver and holds the chime as sox decodes it.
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

using test_support::line_after;

// The example's scene, as its script stores it: a camera six units in front
// of the origin looking down -z, with the default 60 degree, 4/3 projection,
// and the test cube (corners at +-1, turned any way) at the origin.
const double CAMERA_DISTANCE = 6, FOV_Y_DEGREES = 60, ASPECT = 4.0 / 3.0;
const int WIDTH = 320, HEIGHT = 240;

// How far from the origin the ray through a pixel passes.
double ray_miss_distance(double p_px, double p_py) {
	double t = tan(FOV_Y_DEGREES * M_PI / 360.0);
	double dx = (2 * (p_px + 0.5) / WIDTH - 1) * t * ASPECT;
	double dy = (2 * (p_py + 0.5) / HEIGHT - 1) * t;
	// Direction (dx, dy, -1) from (0, 0, d): the distance of the origin from that line.
	double len2 = dx * dx + dy * dy + 1;
	double cx = -dy * CAMERA_DISTANCE, cy = dx * CAMERA_DISTANCE; // (origin - eye) x direction
	return sqrt((cx * cx + cy * cy) / len2);
}

std::string sqlite(const std::string &p_db, const std::string &p_query) {
	std::string out = test_support::sqlite3_tool(p_db, p_query);
	while (!out.empty() && out.back() == '\n') {
		out.pop_back();
	}
	return out;
}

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

TEST(SceneExampleWindow, TheStoredSceneIsLoadedAndDrawnThroughItsCamera) {
	TempFolder root;
	const std::string base = example_folder::copy("scene", root.path());
	ASSERT_FALSE(base.empty());

	// The background is the loop's clear colour; the cube's faces are lit.
	const std::string background = "80,80,100";
	// The corners' rays pass far outside the cube's corners (sqrt 3 from its
	// centre); the centre's ray goes through the centre.
	ASSERT_GT(ray_miss_distance(0, 0), 2 * sqrt(3.0));
	ASSERT_LT(ray_miss_distance(WIDTH / 2, HEIGHT / 2), 0.1);
	for (int run = 0; run < 2; run++) {
		test_support::ProgramRun r = test_support::run_engine(KESTRIN_EXECUTABLE, base, { "snapshot" }, true);
		ASSERT_EQ(r.status, 0) << "run " << run << "\n" << r.out;
		EXPECT_NE(r.out.find("example (SceneNode)\n  camera (CameraNode)\n  marker (DummyNode)\n"), std::string::npos)
				<< "run " << run << "\n" << r.out;
		EXPECT_EQ(line_after(r.out, "corners "), background + " " + background + " " + background + " " + background)
				<< "run " << run;
		std::string centre = line_after(r.out, "centre ");
		EXPECT_FALSE(centre.empty()) << r.out;
		EXPECT_NE(centre, background) << "run " << run;
		// Stored once, on the first run: one row holding the root, its children inline.
		std::string db = base + "/sqlite.db";
		EXPECT_EQ(sqlite(db, "SELECT count(*), path, type FROM objects"), "1|/scenes/example|SceneNode") << "run " << run;
		for (const char *entry : { "_childs_/camera", "_childs_/marker", "projection_matrix" }) {
			EXPECT_NE(sqlite(db, std::string("SELECT instr(data, CAST('") + entry + "' AS BLOB)) FROM objects"), "0") << entry;
		}
	}
}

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
