// MD5 digest speed over memory blocks of several sizes.
#include <benchmark/benchmark.h>

#include <vector>

#include "fileio/md5sum.h"
#include "support/bench_main.h"

namespace {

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

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
