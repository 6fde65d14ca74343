// Shared test helpers: engine memory pools for the test process and a report capture.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <string>
#include <vector>

namespace test_support {

// Creates the static and dynamic malloc pools once per process, as start-up does.
void ensure_memory_pools();

struct Report {
	std::string file;
	int line;
	std::string text;
};

// Installs a print_error hook that records every report while it lives, and
// restores the previous hook afterwards.
class ReportCapture {
public:
	ReportCapture();
	~ReportCapture();
	const std::vector<Report> &reports() const;
	std::vector<std::string> texts() const;
	// The text of the only report; fails the test when there is not exactly one.
	std::string single() const;
	void clear();
};

} // namespace test_support

#endif
