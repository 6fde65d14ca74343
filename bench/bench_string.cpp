// String append and find, each beside the standard library's std::u32string and std::string.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>

#include "support/bench_ratio.h"
#include "types/string/rstring.h"

namespace {

// Appending one character at a time: the block is resized when its rounded size changes.
void BM_String_AppendChar(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		String s;
		for (int i = 0; i < count; i++) {
			s += (String::CharType)('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.c_str());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_U32String_AppendChar(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < count; i++) {
			s += (char32_t)('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_StdString_AppendChar(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		std::string s;
		for (int i = 0; i < count; i++) {
			s += (char)('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

// Appending a 16-character word from an 8-bit C string, as paths and messages are built.
const char *const WORD = "property_name_16";

void BM_String_AppendCString(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		String s;
		for (int i = 0; i < count; i++) {
			s += WORD;
		}
		benchmark::DoNotOptimize(s.c_str());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_U32String_AppendCString(benchmark::State &state) {
	const int count = (int)state.range(0);
	const std::u32string word(WORD, WORD + 16);
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < count; i++) {
			s += word;
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

// The same C string given to std::u32string each time, as a user of it would
// append it: measured, the string resized, the bytes widened one by one. It
// does the same work as our side, which the anchor above, given the word
// widened once beforehand, does not.
void BM_U32String_AppendCStringMeasured(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < count; i++) {
			size_t n = strlen(WORD);
			size_t old = s.size();
			s.resize(old + n);
			char32_t *out = &s[old];
			for (size_t k = 0; k < n; k++) {
				out[k] = (char32_t)(signed char)WORD[k];
			}
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_StdString_AppendCString(benchmark::State &state) {
	const int count = (int)state.range(0);
	for (auto _ : state) {
		std::string s;
		for (int i = 0; i < count; i++) {
			s += WORD;
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

// A haystack of repeating "abcdefgh" with the needle "abcdefgX" only at the end:
// every position starts a partial match, the worst common case of a plain search.
std::string haystack_text(int p_len) {
	std::string text;
	while ((int)text.size() < p_len - 8) {
		text += "abcdefgh";
	}
	text += "abcdefgX";
	return text;
}

const char *const NEEDLE = "abcdefgX";

void BM_String_Find(benchmark::State &state) {
	std::string text = haystack_text((int)state.range(0));
	String haystack(text.c_str());
	String needle(NEEDLE);
	for (auto _ : state) {
		benchmark::DoNotOptimize(haystack.find(needle, 0));
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

void BM_U32String_Find(benchmark::State &state) {
	std::string text = haystack_text((int)state.range(0));
	std::u32string haystack(text.begin(), text.end());
	std::u32string needle(NEEDLE, NEEDLE + 8);
	for (auto _ : state) {
		benchmark::DoNotOptimize(haystack.find(needle, 0));
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

void BM_StdString_Find(benchmark::State &state) {
	std::string haystack = haystack_text((int)state.range(0));
	std::string needle(NEEDLE);
	for (auto _ : state) {
		benchmark::DoNotOptimize(haystack.find(needle, 0));
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)haystack.size());
}

// Case-folded search has no standard counterpart; measured for its own trend.
void BM_String_FindNoCase(benchmark::State &state) {
	std::string text = haystack_text((int)state.range(0));
	String haystack(text.c_str());
	String needle("ABCDEFGx");
	for (auto _ : state) {
		benchmark::DoNotOptimize(haystack.findn(needle, 0));
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

} // namespace

BENCHMARK(BM_String_AppendChar)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_U32String_AppendChar)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_StdString_AppendChar)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_String_AppendCString)->Arg(16)->Arg(256);
BENCHMARK(BM_U32String_AppendCString)->Arg(16)->Arg(256);
BENCHMARK(BM_U32String_AppendCStringMeasured)->Arg(16)->Arg(256);
BENCHMARK(BM_StdString_AppendCString)->Arg(16)->Arg(256);
BENCHMARK(BM_String_Find)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_U32String_Find)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_StdString_Find)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_String_FindNoCase)->Arg(64)->Arg(1024)->Arg(16384);

// The engine's strings need the memory pools before the first benchmark runs.
int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		for (const char *n : { "16", "256", "4096" }) {
			std::string count = n;
			checks.at_most("String append of one char / std::u32string, " + count, "BM_String_AppendChar/" + count, "BM_U32String_AppendChar/" + count, 3.0);
		}
		for (const char *n : { "16", "256" }) {
			std::string count = n;
			checks.at_most("String append of a C string / std::u32string, " + count, "BM_String_AppendCString/" + count, "BM_U32String_AppendCString/" + count, 1.5);
			checks.at_most("String append of a C string / u32string, same input, " + count, "BM_String_AppendCString/" + count, "BM_U32String_AppendCStringMeasured/" + count, 0);
		}
		for (const char *n : { "64", "1024", "16384" }) {
			std::string len = n;
			checks.at_most("String find / std::u32string, " + len, "BM_String_Find/" + len, "BM_U32String_Find/" + len, 0);
		}
	});
	return 0;
}
