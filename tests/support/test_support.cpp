// Shared test helpers: engine memory pools for the test process and a report capture.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "types/typedefs.h"

namespace test_support {

// The flag makes later calls return at once, so a repeated environment set-up adds no second pair
// of pools. Neither pool is deleted here.
void ensure_memory_pools() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	new MemoryPoolStaticMalloc;
	MemoryPoolDynamicMalloc *dynamic = new MemoryPoolDynamicMalloc;
	Memory::add_dynamic_pool(dynamic);
}

namespace {
// One list for all captures: starting or ending a nested one also empties what the outer one
// recorded.
std::vector<Report> captured;
PrintErrorFunc previous_hook = nullptr;
int capture_depth = 0;

void capture_hook(const char *p_file, int p_line, const char *p_text) {
	// Report's strings copy the file name and text, so the caller's buffers may go after the call.
	captured.push_back(Report{ p_file, p_line, p_text });
}
} // namespace

ReportCapture::ReportCapture() {
	// Only the outermost capture swaps hooks. If a nested one (depth 1 to 2) did too,
	// previous_hook would become capture_hook and the original would be lost.
	if (capture_depth++ == 0) {
		previous_hook = print_error_func;
		print_error_func = capture_hook;
	}
	captured.clear();
}

ReportCapture::~ReportCapture() {
	if (--capture_depth == 0) {
		print_error_func = previous_hook;
	}
	captured.clear();
}

const std::vector<Report> &ReportCapture::reports() const {
	return captured;
}

std::vector<std::string> ReportCapture::texts() const {
	std::vector<std::string> out;
	for (const Report &r : captured) {
		out.push_back(r.text);
	}
	return out;
}

std::string ReportCapture::single() const {
	// EXPECT_EQ does not stop the test, so the return still handles other counts: none gives "",
	// two give the second's text.
	EXPECT_EQ(captured.size(), 1u) << "expected exactly one report";
	return captured.empty() ? std::string() : captured.back().text;
}

void ReportCapture::clear() {
	captured.clear();
}

} // namespace test_support

// Every test process gets the pools first, as the program does at start-up.
namespace {
struct PoolsEnvironment : ::testing::Environment {
	void SetUp() override { test_support::ensure_memory_pools(); }
};
::testing::Environment *const pools_env = ::testing::AddGlobalTestEnvironment(new PoolsEnvironment);
} // namespace
