// PNG speed: loading by path beside a raw libpng read of the same file in this process (real files and made 2048² ones); a large image from memory, in-memory compression both ways, and netpbm's pngtopnm.
//
// The image is the file named by KESTRIN_BENCH_PNG when that is set; otherwise
// libpng's own sample (Debian's libpng-dev) scaled with netpbm to 2048 × 1536
// RGBA in a temporary file. pngtopnm is timed as a child process writing to a
// pipe that is read and dropped, so its figure includes starting the program
// (run BM_ProcessStartOnly to see that part alone).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "drivers/libc/process_posix.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_mem_compress.h"
#include "fileio/test_png_files.h"
#include "os/file_access_memory.h"
#include "support/bench_ratio.h"

namespace {

const char *const SAMPLE = "/usr/share/doc/libpng-dev/examples/pngtest.png";

std::string bench_path;
std::string made_path;

bool run(const char *const *p_argv, const std::string &p_input, std::string *r_output) {
	return run_process(p_argv, p_input.data(), p_input.size(), r_output, true) == PROCESS_SUCCEEDED;
}

// The large image, made once: an empty string when it could not be had.
bool prepare_image() {
	const char *given = getenv("KESTRIN_BENCH_PNG");
	if (given && *given) {
		bench_path = given;
		return true;
	}
	std::string pam, full, scaled, png;
	const char *to_pam[] = { "pngtopam", "-alphapam", SAMPLE, nullptr };
	const char *depth[] = { "pamdepth", "255", nullptr };
	const char *scale[] = { "pamscale", "-width", "2048", "-height", "1536", nullptr };
	const char *to_png[] = { "pamtopng", nullptr };
	if (!run(to_pam, "", &pam) || !run(depth, pam, &full) || !run(scale, full, &scaled) || !run(to_png, scaled, &png)) {
		return false;
	}
	char name[] = "/tmp/kestrin_bench_png_XXXXXX";
	int fd = mkstemp(name);
	if (fd < 0) {
		return false;
	}
	close(fd);
	made_path = name;
	test_support::write_file(made_path, png);
	bench_path = made_path;
	return true;
}

DVector<uint8_t> file_bytes() {
	return png_test::to_dvector(test_support::read_file(bench_path));
}

void set_pixels_processed(benchmark::State &state, const Image &p_image) {
	state.counters["pixels"] = (double)p_image.get_width() * p_image.get_height();
	state.SetItemsProcessed(state.iterations() * (int64_t)p_image.get_width() * p_image.get_height());
}

// Files shipped by Debian packages (the test fixtures' packages), then three
// 2048 × 2048 images made here: RGB, RGBA and palette.
std::vector<std::string> ratio_files = {
	"/usr/share/doc/libpng-dev/examples/pngtest.png",
	"/usr/share/doc/libcaca-dev/html/splitbar.png",
	"/usr/share/doc/libogg-dev/html/stream.png",
	"/usr/share/doc/libogg-dev/html/white-ogg.png",
};
std::vector<std::string> made_files;

// A 2048² image of smooth gradients with some noise, written by libpng.
bool make_png(const std::string &p_path, int p_color_type) {
	const int size = 2048;
	FILE *out = fopen(p_path.c_str(), "wb");
	if (!out) {
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(out);
		return false;
	}
	png_init_io(png, out);
	png_set_IHDR(png, info, size, size, 8, p_color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_color palette[256];
	if (p_color_type == PNG_COLOR_TYPE_PALETTE) {
		for (int i = 0; i < 256; i++) {
			palette[i].red = (png_byte)i;
			palette[i].green = (png_byte)(255 - i);
			palette[i].blue = (png_byte)(i * 7);
		}
		png_set_PLTE(png, info, palette, 256);
	}
	png_write_info(png, info);
	int channels = p_color_type == PNG_COLOR_TYPE_RGB ? 3 : p_color_type == PNG_COLOR_TYPE_RGBA ? 4 : 1;
	std::vector<png_byte> row((size_t)size * channels);
	uint32_t noise = 1;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			for (int c = 0; c < channels; c++) {
				noise = noise * 1103515245u + 12345u;
				row[(size_t)x * channels + c] = (png_byte)((x * (c + 1) + y * (3 - c)) / 16 + ((noise >> 28) & 3));
			}
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return fclose(out) == 0;
}

bool make_ratio_files() {
	const int types[] = { PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA, PNG_COLOR_TYPE_PALETTE };
	for (int type : types) {
		char name[] = "/tmp/kestrin_bench_png2048_XXXXXX";
		int fd = mkstemp(name);
		if (fd < 0) {
			return false;
		}
		close(fd);
		made_files.push_back(name);
		if (!make_png(name, type)) {
			return false;
		}
		ratio_files.push_back(name);
	}
	return true;
}

// The same file read with libpng alone: stdio, the header, every row into a
// new block (as the loader's image gets one), the end.
bool raw_libpng_read(const std::string &p_path, std::unique_ptr<png_byte[]> &r_pixels) {
	FILE *in = fopen(p_path.c_str(), "rb");
	if (!in) {
		return false;
	}
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	std::vector<png_bytep> rows;
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_read_struct(&png, &info, nullptr);
		fclose(in);
		return false;
	}
	png_init_io(png, in);
	png_read_info(png, info);
	png_uint_32 height = png_get_image_height(png, info);
	size_t row_bytes = png_get_rowbytes(png, info);
	r_pixels.reset(new png_byte[row_bytes * height]);
	rows.resize(height);
	for (png_uint_32 y = 0; y < height; y++) {
		rows[y] = r_pixels.get() + row_bytes * y;
	}
	png_read_image(png, rows.data());
	png_read_end(png, nullptr);
	png_destroy_read_struct(&png, &info, nullptr);
	fclose(in);
	return true;
}

// Loads the file by path once per iteration, as the engine's loader does,
// and reports the pixels per second of the last image.
void load_by_path(benchmark::State &state, const std::string &p_path) {
	ImageLoader_PNG loader;
	FileAccessPosix f;
	Image img;
	String path(p_path.c_str());
	for (auto _ : state) {
		if (loader.load_image(path, &img, &f) != OK) {
			state.SkipWithError("the image did not load");
			break;
		}
	}
	set_pixels_processed(state, img);
}

void BM_LoadPngFile(benchmark::State &state) {
	const std::string &path = ratio_files[(size_t)state.range(0)];
	load_by_path(state, path);
	state.SetLabel(path);
}
BENCHMARK(BM_LoadPngFile)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

void BM_RawLibpngFile(benchmark::State &state) {
	const std::string &path = ratio_files[(size_t)state.range(0)];
	for (auto _ : state) {
		std::unique_ptr<png_byte[]> pixels;
		if (!raw_libpng_read(path, pixels)) {
			state.SkipWithError("libpng could not read the file");
			break;
		}
		benchmark::DoNotOptimize(pixels.get());
	}
	state.SetLabel(path);
}
BENCHMARK(BM_RawLibpngFile)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

using test_support::median;
using test_support::thread_seconds;

// The two reads of one file, each timed in processor and wall time.
struct PairTimes {
	double load_cpu = 0;
	double raw_cpu = 0;
	double load_wall = 0;
	double raw_wall = 0;
};

// Each image the reads make replaces the one before, as a loaded image
// replaces the last in the engine, so neither side pays for fresh pages
// while the other reuses memory given back.
struct PairReader {
	const std::string &path;
	String upath;
	ImageLoader_PNG loader;
	FileAccessPosix f;
	Image img;
	std::unique_ptr<png_byte[]> pixels;

	explicit PairReader(const std::string &p_path) :
			path(p_path), upath(p_path.c_str()) {}

	// False when either read failed. p_raw_first says which side goes first.
	bool read(bool p_raw_first, PairTimes &r_times) {
		double cpu[3];
		std::chrono::steady_clock::time_point wall[3];
		bool ok = true;
		cpu[0] = thread_seconds();
		wall[0] = std::chrono::steady_clock::now();
		for (int side = 0; side < 2; side++) {
			if ((side == 0) == p_raw_first) {
				ok = raw_libpng_read(path, pixels) && ok;
			} else {
				ok = loader.load_image(upath, &img, &f) == OK && ok;
			}
			cpu[side + 1] = thread_seconds();
			wall[side + 1] = std::chrono::steady_clock::now();
		}
		benchmark::DoNotOptimize(pixels.get());
		int load = p_raw_first ? 1 : 0;
		int raw = 1 - load;
		r_times.load_cpu = cpu[load + 1] - cpu[load];
		r_times.raw_cpu = cpu[raw + 1] - cpu[raw];
		r_times.load_wall = std::chrono::duration<double>(wall[load + 1] - wall[load]).count();
		r_times.raw_wall = std::chrono::duration<double>(wall[raw + 1] - wall[raw]).count();
		return ok;
	}
};

// Both reads of one file in turn, pair after pair, after one pair that warms
// the file and the memory up: at least MIN_PAIRS pairs and PAIR_SECONDS of
// them in one iteration. The order turns every pair, so that neither side
// always runs on the caches the other leaves. The ratio "load_per_raw" is the
// median of the pairs' ratios of processor time: a pair that a burst of
// machine load falls on moves it no more than any other pair.
// "load_per_raw_wall" is the ratio of the summed wall times.
const int MIN_PAIRS = 15;
const double PAIR_SECONDS = 2.0;

void BM_PngLoadBesideRawLibpng(benchmark::State &state) {
	const std::string &path = ratio_files[(size_t)state.range(0)];
	PairReader reader(path);
	std::vector<double> ratios;
	double load_wall = 0;
	double raw_wall = 0;
	for (auto _ : state) {
		PairTimes times;
		if (!reader.read(false, times)) {
			state.SkipWithError("the image did not load");
			break;
		}
		ratios.clear();
		load_wall = raw_wall = 0;
		auto start = std::chrono::steady_clock::now();
		bool raw_first = false;
		while ((int)ratios.size() < MIN_PAIRS ||
				std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < PAIR_SECONDS) {
			raw_first = !raw_first;
			if (!reader.read(raw_first, times)) {
				state.SkipWithError("the image did not load");
				break;
			}
			if (times.raw_cpu > 0) {
				ratios.push_back(times.load_cpu / times.raw_cpu);
			}
			load_wall += times.load_wall;
			raw_wall += times.raw_wall;
		}
	}
	state.SetLabel(path);
	state.counters["pairs"] = (double)ratios.size();
	if (!ratios.empty()) {
		state.counters["load_per_raw"] = median(ratios);
	}
	if (raw_wall > 0) {
		state.counters["load_per_raw_wall"] = load_wall / raw_wall;
	}
}
BENCHMARK(BM_PngLoadBesideRawLibpng)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_LoadPngByPath(benchmark::State &state) {
	load_by_path(state, bench_path);
}
BENCHMARK(BM_LoadPngByPath)->Unit(benchmark::kMillisecond);

void BM_LoadPngFromMemoryFile(benchmark::State &state) {
	ImageLoader_PNG loader;
	DVector<uint8_t> bytes = file_bytes();
	Image img;
	for (auto _ : state) {
		FileAccessMemory f;
		f.open(bytes, FileAccess::READ);
		if (loader.load_image(String(), &img, &f) != OK) {
			state.SkipWithError("the image did not load");
			break;
		}
	}
	set_pixels_processed(state, img);
}
BENCHMARK(BM_LoadPngFromMemoryFile)->Unit(benchmark::kMillisecond);

void BM_Uncompress(benchmark::State &state) {
	DVector<uint8_t> bytes = file_bytes();
	Image img;
	for (auto _ : state) {
		img = PNG_MemCompress::uncompress(bytes);
		benchmark::DoNotOptimize(img.get_width());
	}
	set_pixels_processed(state, img);
}
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State &state) {
	Image img = PNG_MemCompress::uncompress(file_bytes());
	for (auto _ : state) {
		DVector<uint8_t> png = PNG_MemCompress::compress(img);
		benchmark::DoNotOptimize(png.size());
	}
	set_pixels_processed(state, img);
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_PngtopnmProcess(benchmark::State &state) {
	const char *argv[] = { "pngtopnm", bench_path.c_str(), nullptr };
	std::string out;
	for (auto _ : state) {
		out.clear();
		if (!run(argv, "", &out)) {
			state.SkipWithError("pngtopnm did not run");
			break;
		}
	}
	state.counters["output_bytes"] = (double)out.size();
}
BENCHMARK(BM_PngtopnmProcess)->Unit(benchmark::kMillisecond);

void BM_ProcessStartOnly(benchmark::State &state) {
	const char *argv[] = { "true", nullptr };
	for (auto _ : state) {
		run(argv, "", nullptr);
	}
}
BENCHMARK(BM_ProcessStartOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	// Blocks of a 2048² image come from the heap and stay there when freed,
	// for both sides alike: otherwise the C library maps and unmaps them, and
	// the first touch of fresh pages (slow under a hypervisor) swamps the
	// decoding being compared.
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
	if (!prepare_image()) {
		fprintf(stderr, "bench_png: the benchmark image could not be made (netpbm missing?)\n");
		return 1;
	}
	fprintf(stderr, "bench_png: image %s\n", bench_path.c_str());
	bool made = make_ratio_files();
	if (!made) {
		fprintf(stderr, "bench_png: the 2048 x 2048 images could not be made\n");
	}
	if (made) {
		test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
			for (size_t i = 0; i < ratio_files.size(); i++) {
				std::string n = std::to_string(i);
				checks.counter_at_most("PNG load / raw libpng (interleaved), " + ratio_files[i], "BM_PngLoadBesideRawLibpng/" + n, "load_per_raw", 1.2);
			}
		});
	}
	for (const std::string &p : made_files) {
		unlink(p.c_str());
	}
	if (!made_path.empty()) {
		unlink(made_path.c_str());
	}
	if (!made) {
		return 1;
	}
	return 0;
}
