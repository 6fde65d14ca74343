// MD5 digest speed over memory blocks, and of a 200 MB file beside the md5sum tool on the same file.
//
// The file is made once in a temporary folder and read once before timing, so
// both sides read it from the page cache. md5sum runs as a child process,
// whose processor time the ratio counts with the parent's; at 200 MB its
// start-up is a small part of its time.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "drivers/libc/process_posix.h"
#include "fileio/md5sum.h"
#include "support/bench_ratio.h"

namespace {

const int FILE_MB = 200;

std::string file_path;

void BM_MD5_Block(benchmark::State &state) {
	std::vector<uint8_t> bytes((size_t)state.range(0));
	for (size_t i = 0; i < bytes.size(); i++) {
		bytes[i] = (uint8_t)(i * 31);
	}
	for (auto _ : state) {
		MD5Checksum::Digest d = MD5Checksum::compute(bytes.data(), (int)bytes.size());
		benchmark::DoNotOptimize(d.digest);
	}
	state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5_Block)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_MD5_File200MB(benchmark::State &state) {
	String path(file_path.c_str());
	for (auto _ : state) {
		MD5Checksum::Digest d = MD5Checksum::compute(path);
		if (d.is_zero()) {
			state.SkipWithError("the file could not be digested");
			break;
		}
		benchmark::DoNotOptimize(d.digest);
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)FILE_MB * 1000000);
}
BENCHMARK(BM_MD5_File200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sumTool_File200MB(benchmark::State &state) {
	const char *argv[] = { "md5sum", file_path.c_str(), nullptr };
	std::string out;
	// md5sum's own work is done in the child: counted beside this thread's.
	test_support::ChildProcessorTime children;
	for (auto _ : state) {
		out.clear();
		if (run_process(argv, "", 0, &out, true) != PROCESS_SUCCEEDED) {
			state.SkipWithError("md5sum did not run");
			break;
		}
	}
	children.report(state);
	state.SetBytesProcessed(state.iterations() * (int64_t)FILE_MB * 1000000);
}
BENCHMARK(BM_Md5sumTool_File200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

bool make_file() {
	char name[] = "/tmp/kestrin_bench_md5_XXXXXX";
	int fd = mkstemp(name);
	if (fd < 0) {
		return false;
	}
	std::vector<uint8_t> block(1000000);
	uint32_t x = 12345;
	bool ok = true;
	for (int mb = 0; mb < FILE_MB && ok; mb++) {
		for (uint8_t &b : block) {
			x = x * 1103515245u + 12345u;
			b = (uint8_t)(x >> 24);
		}
		ok = write(fd, block.data(), block.size()) == (ssize_t)block.size();
	}
	close(fd);
	file_path = name;
	return ok;
}

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	FileAccessPosix::set_as_default();
	if (!make_file()) {
		fprintf(stderr, "bench_md5: the 200 MB file could not be made\n");
		unlink(file_path.c_str());
		return 1;
	}
	MD5Checksum::compute(String(file_path.c_str())); // into the page cache
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		// At least 0.8 times md5sum's throughput is at most 1.25 times its processor time.
		checks.at_most("MD5 of a 200 MB file / md5sum", "BM_MD5_File200MB/real_time", "BM_Md5sumTool_File200MB/real_time", 1.25);
	});
	unlink(file_path.c_str());
	return 0;
}
