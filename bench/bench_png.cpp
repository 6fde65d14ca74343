// PNG speed: loading a large image by path and from memory, in-memory compression both ways, and netpbm's pngtopnm beside them.
//
// The image is the file named by KESTRIN_BENCH_PNG when that is set; otherwise
// libpng's own sample (Debian's libpng-dev) scaled with netpbm to 2048 × 1536
// RGBA in a temporary file. pngtopnm is timed as a child process writing to a
// pipe that is read and dropped, so its figure includes starting the program
// (run BM_ProcessStartOnly to see that part alone).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "drivers/libc/file_access_posix.h"
#include "drivers/libc/process_posix.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_mem_compress.h"
#include "fileio/test_png_files.h"
#include "os/file_access_memory.h"
#include "support/bench_main.h"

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

void BM_LoadPngByPath(benchmark::State &state) {
	ImageLoader_PNG loader;
	FileAccessPosix f;
	Image img;
	String path(bench_path.c_str());
	for (auto _ : state) {
		if (loader.load_image(path, &img, &f) != OK) {
			state.SkipWithError("the image did not load");
			break;
		}
	}
	set_pixels_processed(state, img);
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
	if (!prepare_image()) {
		fprintf(stderr, "bench_png: the benchmark image could not be made (netpbm missing?)\n");
		return 1;
	}
	fprintf(stderr, "bench_png: image %s\n", bench_path.c_str());
	test_support::run_benchmarks();
	if (!made_path.empty()) {
		unlink(made_path.c_str());
	}
	return 0;
}
