// Performance metrics on a hand-driven clock: section frames, area sums, statistics that restart when read, refusals.
#include <gtest/gtest.h>

#include <stdint.h>
#include <time.h>

#include <functional>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drivers/libc/time_posix.h"
#include "os/time.h"
#include "support/fake_time.h"
#include "support/test_support.h"
#include "types/performance_metrics.h"

using test_support::FakeTime;
using test_support::ReportCapture;
// The calls below are static and share one set of sections and areas, so the expected numbers hold
// only when a test starts from empty metrics: totals count from 0, and the listing test expects no
// area beyond its own. Times are in microseconds.
typedef PerformanceMetrics PM;

namespace {

// Runs one measurement of p_usec microseconds.
void measure(FakeTime &p_clock, PM::Section p_section, const String &p_name, uint64_t p_usec) {
	// A begin with an unknown name makes the area, so create_area need not come first. The end
	// must carry the same section and name, because that pair is what finds the area again.
	PM::begin_area(p_section, p_name);
	p_clock.ticks += p_usec;
	PM::end_area(p_section, p_name);
}

} // namespace

// A frame's time replaces the previous one while the total keeps growing: frames of 250 and 100
// leave a frame time of 100 and a total of 350.
TEST(PerformanceMetrics, SectionFramesAreTimedAndAddedUp) {
	FakeTime clock;
	PM::begin_section_frame(PM::SECTION_DRAW);
	clock.ticks += 250;
	PM::end_section_frame(PM::SECTION_DRAW);
	EXPECT_EQ(PM::get_section_frame_time(PM::SECTION_DRAW), 250u);
	EXPECT_EQ(PM::get_section_total_time(PM::SECTION_DRAW), 250u);
	PM::begin_section_frame(PM::SECTION_DRAW);
	clock.ticks += 100;
	PM::end_section_frame(PM::SECTION_DRAW);
	EXPECT_EQ(PM::get_section_frame_time(PM::SECTION_DRAW), 100u);
	EXPECT_EQ(PM::get_section_total_time(PM::SECTION_DRAW), 350u);
}

// Ending a measurement adds its length to the area's running sum for the frame. That sum, not the
// single length, is the sample for average, maximum and minimum, so lengths 3 and 5 give samples 3
// and 8.
TEST(PerformanceMetrics, MeasurementsOfOneFrameAddUpAndArePublishedAtItsEnd) {
	FakeTime clock;
	const String name = "sum_area";
	PM::begin_section_frame(PM::SECTION_PROCESS);
	measure(clock, PM::SECTION_PROCESS, name, 3);
	measure(clock, PM::SECTION_PROCESS, name, 5);
	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PROCESS, name), 0u) << "published only at the frame's end";
	PM::end_section_frame(PM::SECTION_PROCESS);

	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PROCESS, name), 8u);
	EXPECT_EQ(PM::get_area_total_time(PM::SECTION_PROCESS, name), 8u);
	// 11 / 2 is 5.5 and the integer mean drops the fraction. Reading the average also clears it,
	// so the same call gives 0 right after; a caller that needs the value twice must keep it.
	EXPECT_EQ(PM::get_area_average(PM::SECTION_PROCESS, name), 5u) << "(3 + 8) / 2";
	EXPECT_EQ(PM::get_area_average(PM::SECTION_PROCESS, name), 0u);
	EXPECT_EQ(PM::get_area_max(PM::SECTION_PROCESS, name), 8u);
	EXPECT_EQ(PM::get_area_max(PM::SECTION_PROCESS, name), 0u);
	// A fresh minimum is 0, which no unsigned sample can undercut, so the first read says nothing
	// about the lengths. That read sets it to UINT64_MAX, and from then on a sample can lower it,
	// as the 4 of the next frame does.
	EXPECT_EQ(PM::get_area_min(PM::SECTION_PROCESS, name), 0u) << "a new area's minimum is 0 until first read";
	EXPECT_EQ(PM::get_area_min(PM::SECTION_PROCESS, name), UINT64_MAX);

	PM::begin_section_frame(PM::SECTION_PROCESS);
	measure(clock, PM::SECTION_PROCESS, name, 4);
	PM::end_section_frame(PM::SECTION_PROCESS);
	// The end of the first frame emptied the running sum, so the second publishes 4 rather than
	// 12; the 12 is the total, 8 + 4.
	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PROCESS, name), 4u);
	EXPECT_EQ(PM::get_area_total_time(PM::SECTION_PROCESS, name), 12u);
	EXPECT_EQ(PM::get_area_min(PM::SECTION_PROCESS, name), 4u);
	EXPECT_EQ(PM::get_area_average(PM::SECTION_PROCESS, name), 4u) << "the mean restarted at the last read";
}

// The section is part of an area's key: the same name under SECTION_DRAW finds nothing, and the
// getter does not create an area for it.
TEST(PerformanceMetrics, AreaInAnotherSectionIsSeparate) {
	FakeTime clock;
	const String name = "shared_name";
	measure(clock, PM::SECTION_PHYSICS, name, 7);
	// Ending the frame publishes the area's sum even though no begin_section_frame came before.
	PM::end_section_frame(PM::SECTION_PHYSICS);
	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PHYSICS, name), 7u);
	ReportCapture capture;
	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_DRAW, name), 0u);
	EXPECT_EQ(capture.single(), "Condition ' !m ' failed. returned: 0");
}

// A nonzero start marks an area as running. The refused begin leaves that start alone, so the end
// counts 10 + 5 = 15; a restarted measurement would give 5.
TEST(PerformanceMetrics, ASecondBeginIsRefusedAndKeepsTheFirstStart) {
	FakeTime clock;
	const String name = "double_begin";
	PM::begin_area(PM::SECTION_PROCESS, name);
	clock.ticks += 10;
	ReportCapture capture;
	PM::begin_area(PM::SECTION_PROCESS, name);
	EXPECT_EQ(capture.single(), "Condition ' m->from!=0 ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "types/performance_metrics");
	clock.ticks += 5;
	PM::end_area(PM::SECTION_PROCESS, name);
	// The maximum is updated when a measurement ends, so it can be read here without closing a
	// section frame.
	EXPECT_EQ(PM::get_area_max(PM::SECTION_PROCESS, name), 15u);
}

// Unlike a begin, an end does not create a missing area. On a known area it needs a running start,
// and a completed end has put that back to 0, so the 100 idle ticks are not counted: the maximum
// stays 6 instead of 106.
TEST(PerformanceMetrics, AnEndWithoutABeginAddsNothing) {
	FakeTime clock;
	ReportCapture capture;
	PM::end_area(PM::SECTION_PROCESS, "never_made");
	EXPECT_EQ(capture.single(), "Condition ' !m ' failed.");
	capture.clear();

	const String name = "ended_twice";
	measure(clock, PM::SECTION_PROCESS, name, 6);
	clock.ticks += 100;
	PM::end_area(PM::SECTION_PROCESS, name);
	EXPECT_EQ(capture.single(), "Condition ' m->from==0 ' failed.");
	EXPECT_EQ(PM::get_area_max(PM::SECTION_PROCESS, name), 6u);
}

TEST(PerformanceMetrics, CreatingAnAreaAgainResetsIt) {
	FakeTime clock;
	const String name = "reset_me";
	measure(clock, PM::SECTION_PROCESS, name, 9);
	// Publishes the 9, so that frame time and total are nonzero before the area is created again;
	// otherwise their zeros below would prove nothing.
	PM::end_section_frame(PM::SECTION_PROCESS);
	// The area is running when create_area resets it. The start is cleared along with the times,
	// which is why the later end is refused.
	PM::begin_area(PM::SECTION_PROCESS, name);
	PM::create_area(PM::SECTION_PROCESS, name);
	EXPECT_EQ(PM::get_area_total_time(PM::SECTION_PROCESS, name), 0u);
	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PROCESS, name), 0u);
	EXPECT_EQ(PM::get_area_max(PM::SECTION_PROCESS, name), 0u);
	ReportCapture capture;
	PM::end_area(PM::SECTION_PROCESS, name);
	EXPECT_EQ(capture.single(), "Condition ' m->from==0 ' failed.") << "the running measurement was dropped";
}

// Red, green and blue start at 0, 85 and 170, and the name's bytes are added to each modulo 256.
// For "AB" the sum is 131, which gives 131, 85 + 131 = 216 and 170 + 131 = 301 - 256 = 45. An
// empty name leaves the three starting values.
TEST(PerformanceMetrics, TheColourComesFromTheNameInWrappingBytes) {
	struct {
		const char *name;
		Color color;
	} cases[] = {
		{ "A", Color(65, 150, 235, 255) },
		{ "AB", Color(131, 216, 45, 255) }, // 65 + 66, and 131 + 170 wraps
		{ "", Color(0, 85, 170, 255) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		PM::create_area(PM::SECTION_DRAW, c.name);
		EXPECT_EQ(PM::get_area_color(PM::SECTION_DRAW, c.name), c.color);
	}
}

TEST(PerformanceMetrics, ListsEveryAreaOfASection) {
	FakeTime clock;
	const std::set<std::string> names = { "list_a", "list_b", "list_c" };
	for (const std::string &n : names) {
		PM::create_area(PM::SECTION_PHYSICS, n.c_str());
	}
	List<String> list;
	// The call appends and does not empty the list first, so a caller that reuses a list keeps its
	// old entries.
	list.push_back("kept");
	PM::get_area_list(PM::SECTION_PHYSICS, &list);
	std::set<std::string> listed;
	// Counted apart from the set, which would swallow a name listed twice; three areas and the
	// earlier entry make 4.
	int count = 0;
	for (List<String>::Iterator *it = list.begin(); it; it = it->next(), count++) {
		listed.insert(it->get().utf8().get_data());
	}
	std::set<std::string> expected = names;
	expected.insert("kept");
	EXPECT_EQ(listed, expected) << "the section's areas after what the list held";
	EXPECT_EQ(count, (int)listed.size()) << "each name once";
}

TEST(PerformanceMetrics, ResetForgetsEveryAreaAndSectionTime) {
	FakeTime clock;
	PM::begin_section_frame(PM::SECTION_PHYSICS);
	measure(clock, PM::SECTION_PHYSICS, "before_reset", 40);
	PM::end_section_frame(PM::SECTION_PHYSICS);
	// Stops the test if nothing was recorded, since the zeros checked after the reset would then
	// hold without it.
	ASSERT_EQ(PM::get_section_total_time(PM::SECTION_PHYSICS), 40u);
	PM::reset();
	for (PM::Section section : { PM::SECTION_PROCESS, PM::SECTION_PHYSICS, PM::SECTION_DRAW }) {
		EXPECT_EQ(PM::get_section_frame_time(section), 0u) << section;
		EXPECT_EQ(PM::get_section_total_time(section), 0u) << section;
		List<String> list;
		PM::get_area_list(section, &list);
		EXPECT_EQ(list.size(), 0) << section;
	}
	ReportCapture capture;
	// The area itself is gone, not merely zeroed, so the getter reports it missing besides
	// returning 0.
	EXPECT_EQ(PM::get_area_total_time(PM::SECTION_PHYSICS, "before_reset"), 0u);
	EXPECT_EQ(capture.single(), "Condition ' !m ' failed. returned: 0");
}

TEST(PerformanceMetrics, NamesWithoutAnAreaAreReported) {
	ReportCapture capture;
	const String name = "no_such_area";
	const std::function<uint64_t()> getters[] = {
		[&] { return PM::get_area_frame_time(PM::SECTION_DRAW, name); },
		[&] { return PM::get_area_total_time(PM::SECTION_DRAW, name); },
		[&] { return PM::get_area_max(PM::SECTION_DRAW, name); },
		[&] { return PM::get_area_min(PM::SECTION_DRAW, name); },
		[&] { return PM::get_area_average(PM::SECTION_DRAW, name); },
	};
	for (const auto &get : getters) {
		EXPECT_EQ(get(), 0u);
		EXPECT_EQ(capture.single(), "Condition ' !m ' failed. returned: 0");
		// Emptied after each getter, so that the next one is judged by its own report alone.
		capture.clear();
	}
	// A missing area's colour is opaque black: the alpha left out of the reported expression comes
	// out as 255.
	EXPECT_EQ(PM::get_area_color(PM::SECTION_DRAW, name), Color(0, 0, 0, 255));
	EXPECT_EQ(capture.single(), "Condition ' !m ' failed. returned: Color(0,0,0)");
}

TEST(PerformanceMetrics, SectionsOutsideTheThreeAreRefusedEverywhere) {
	FakeTime clock;
	const String name = "any";
	// One number just past the sections and one below them, so both ends of the range check are
	// tried.
	for (PM::Section section : { (PM::Section)3, (PM::Section)-1 }) {
		SCOPED_TRACE((int)section);
		const std::function<void()> calls[] = {
			[&] { PM::begin_section_frame(section); },
			[&] { PM::end_section_frame(section); },
			[&] { EXPECT_EQ(PM::get_section_frame_time(section), 0u); },
			[&] { EXPECT_EQ(PM::get_section_total_time(section), 0u); },
			[&] { PM::create_area(section, name); },
			[&] { PM::begin_area(section, name); },
			[&] { PM::end_area(section, name); },
			[&] { EXPECT_EQ(PM::get_area_frame_time(section, name), 0u); },
			[&] { EXPECT_EQ(PM::get_area_total_time(section, name), 0u); },
			[&] { EXPECT_EQ(PM::get_area_max(section, name), 0u); },
			[&] { EXPECT_EQ(PM::get_area_min(section, name), 0u); },
			[&] { EXPECT_EQ(PM::get_area_average(section, name), 0u); },
			[&] { EXPECT_EQ(PM::get_area_color(section, name), Color(0, 0, 0, 255)); },
			[&] {
				List<String> list;
				PM::get_area_list(section, &list);
				EXPECT_EQ(list.size(), 0);
			},
		};
		int i = 0;
		for (const auto &call : calls) {
			// A new capture for each call ties one report to one operation; a call that stayed
			// silent or reported twice would fail.
			ReportCapture capture;
			call();
			EXPECT_EQ(capture.single(), "Index p_section out of size (SECTION_MAX).") << "operation " << i++;
		}
	}
}

TEST(PerformanceMetrics, WithoutATimeServiceEveryTickReadsZero) {
	// Checks the precondition: with a service alive, the begin would read its tick and report
	// nothing.
	ASSERT_EQ(Time::get_singleton(), nullptr);
	ReportCapture capture;
	PM::begin_section_frame(PM::SECTION_PROCESS);
	EXPECT_EQ(capture.single(), "Condition ' !Time::get_singleton() ' failed. returned: 0");
}

// The timer and the name lead to one area. The timer's two measurements and the named one between
// them add up within the frame, 4 + 2 + 3 = 9, and the maximum sees the same running sum.
TEST(PerformanceMetrics, AnAreaTimerTimesItsAreaAsBeginAndEndWithTheNameDo) {
	FakeTime clock;
	static PM::AreaTimer timer(PM::SECTION_PHYSICS, "timer_area");
	const String name = "timer_area";
	PM::begin_section_frame(PM::SECTION_PHYSICS);
	timer.begin();
	clock.ticks += 4;
	timer.end();
	measure(clock, PM::SECTION_PHYSICS, name, 2);
	timer.begin();
	clock.ticks += 3;
	timer.end();
	PM::end_section_frame(PM::SECTION_PHYSICS);
	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PHYSICS, name), 9u);
	EXPECT_EQ(PM::get_area_max(PM::SECTION_PHYSICS, name), 9u);

	ReportCapture capture;
	// A timer obeys the same start rule as the named calls: an end while idle and a begin while
	// running are refused with the same reports.
	timer.end();
	EXPECT_EQ(capture.single(), "Condition ' m->from==0 ' failed.");
	capture.clear();
	timer.begin();
	timer.begin();
	EXPECT_EQ(capture.single(), "Condition ' m->from!=0 ' failed.");
}

TEST(PerformanceMetrics, AnAreaTimerFindsItsAreaAgainAfterAReset) {
	FakeTime clock;
	static PM::AreaTimer timer(PM::SECTION_DRAW, "reset_timer_area");
	const String name = "reset_timer_area";
	timer.begin();
	clock.ticks += 5;
	timer.end();
	PM::reset();
	ReportCapture capture;
	// The timer must not go on using the area that reset removed. Its end looks for the area and
	// finds none, while its next begin makes a new one without a report.
	timer.end();
	EXPECT_EQ(capture.single(), "Condition ' !m ' failed.") << "the area went with the reset";
	capture.clear();
	timer.begin();
	clock.ticks += 6;
	timer.end();
	PM::end_section_frame(PM::SECTION_DRAW);
	EXPECT_TRUE(capture.texts().empty());
	// The 5 from before the reset is gone; had the old sum survived, this would be 11.
	EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_DRAW, name), 6u);
}

// Microseconds of the monotonic clock, read directly.
uint64_t monotonic_usec() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	// The cast comes before the multiplication, so the product is formed in 64 bits whatever the
	// width of time_t. Nanoseconds are cut to whole microseconds: 2 s and 3500 ns give 2000003.
	return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)(ts.tv_nsec / 1000);
}

TEST(PerformanceMetrics, WithTheEngineTimeServiceAreasMeasureTheMonotonicClock) {
	TimePosix time;
	const String name = "monotonic_area";
	// Long enough for the metrics to have watched the service beside the clock.
	uint64_t start = monotonic_usec();
	while (monotonic_usec() - start < 60000) {
		PM::begin_area(PM::SECTION_PROCESS, name);
		PM::end_area(PM::SECTION_PROCESS, name);
	}
	// Closes the frame that collected the warm-up measurements; without it their sum would be
	// added to the first attempt.
	PM::end_section_frame(PM::SECTION_PROCESS);
	// Another process may take the processor between two readings: the
	// closest of a few attempts counts.
	uint64_t best = UINT64_MAX;
	for (int attempt = 0; attempt < 5; attempt++) {
		uint64_t before = monotonic_usec();
		PM::begin_area(PM::SECTION_PROCESS, name);
		// Spins instead of sleeping, so the wait ends close to 3000 and not whenever the scheduler
		// wakes the thread.
		while (monotonic_usec() - before < 3000) {
		}
		PM::end_area(PM::SECTION_PROCESS, name);
		uint64_t measured = monotonic_usec() - before;
		PM::end_section_frame(PM::SECTION_PROCESS);
		uint64_t area = PM::get_area_frame_time(PM::SECTION_PROCESS, name);
		// The smaller value is taken from the larger because both are unsigned: 2998 - 3001 would
		// wrap to a huge difference.
		uint64_t difference = area > measured ? area - measured : measured - area;
		best = difference < best ? difference : best;
	}
	EXPECT_LE(best, 60u) << "the area's time of a 3 ms wait, against the clock's";
}

// A timer's 3 ms wait under the engine service, closest of a few attempts,
// against the monotonic clock.
uint64_t timer_error_of_a_wait(PM::AreaTimer &p_timer, const String &p_name) {
	uint64_t best = UINT64_MAX;
	for (int attempt = 0; attempt < 5; attempt++) {
		// Each attempt has a frame of its own, so the published time does not pile up over the
		// five waits.
		PM::begin_section_frame(PM::SECTION_PROCESS);
		uint64_t before = monotonic_usec();
		p_timer.begin();
		while (monotonic_usec() - before < 3000) {
		}
		p_timer.end();
		uint64_t measured = monotonic_usec() - before;
		PM::end_section_frame(PM::SECTION_PROCESS);
		uint64_t area = PM::get_area_frame_time(PM::SECTION_PROCESS, p_name);
		uint64_t difference = area > measured ? area - measured : measured - area;
		best = difference < best ? difference : best;
	}
	return best;
}

// Ticks of different services cannot be compared, so the timer has to notice when the current
// service changes. It is tried with the engine service, a hand-driven one, the engine service
// again, and a new service at a reused address.
TEST(PerformanceMetrics, AnAreaTimerFollowsTheEngineServiceAndEveryServiceThatReplacesIt) {
	static PM::AreaTimer timer(PM::SECTION_PROCESS, "replaced_service_area");
	const String name = "replaced_service_area";
	TimePosix time;
	// Long enough for the metrics to interpolate the service's ticks.
	uint64_t start = monotonic_usec();
	while (monotonic_usec() - start < 60000) {
		timer.begin();
		timer.end();
	}
	EXPECT_LE(timer_error_of_a_wait(timer, name), 60u);
	{
		// A hand-driven service made now is read, not interpolated (the
		// timer is the first to read it).
		FakeTime clock;
		clock.ticks = 1000;
		timer.begin();
		// This service moves by hand alone, so a time carried on from the engine service would not
		// come out as exactly 7.
		clock.ticks += 7;
		timer.end();
		PM::end_section_frame(PM::SECTION_PROCESS);
		EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PROCESS, name), 7u);
	}
	// Back to the engine service once the stand-in has gone.
	EXPECT_LE(timer_error_of_a_wait(timer, name), 60u);
	{
		// Another engine service at the address of the first: its own ticks.
		const size_t size = sizeof(TimePosix) > sizeof(FakeTime) ? sizeof(TimePosix) : sizeof(FakeTime);
		// Raw storage, large and aligned enough for either type, lets the second service be built
		// exactly where the first one stood, so that comparing addresses cannot tell them apart.
		alignas(alignof(TimePosix) > alignof(FakeTime) ? alignof(TimePosix) : alignof(FakeTime)) unsigned char storage[size];
		TimePosix *first = new (storage) TimePosix;
		start = monotonic_usec();
		while (monotonic_usec() - start < 30000) {
			timer.begin();
			timer.end();
		}
		// Publishes the warm-up sum now, so that the frame checked at the end holds the 3 ticks
		// alone.
		PM::end_section_frame(PM::SECTION_PROCESS);
		// Objects made by placement new are not destroyed when their storage goes out of scope, so
		// both services are ended by hand, the first before its place is reused.
		first->~TimePosix();
		FakeTime *second = new (storage) FakeTime;
		second->ticks = 50;
		timer.begin();
		second->ticks += 3;
		timer.end();
		PM::end_section_frame(PM::SECTION_PROCESS);
		EXPECT_EQ(PM::get_area_frame_time(PM::SECTION_PROCESS, name), 3u) << "a service at a known address is a new one";
		second->~FakeTime();
	}
}

// The running average against plain 128-bit arithmetic, for samples near the
// average (within the count, either side), far from it, and at the extremes.
TEST(PerformanceMetrics, TheRunningAverageMatchesExactArithmetic) {
	// The fixed seed repeats the same 20000 cases on every run, so a failure can be reproduced.
	std::mt19937_64 rng(19);
	const uint64_t magnitudes[] = { 1, 10, 1000, 1000000, 1ull << 40, 1ull << 62 };
	for (int i = 0; i < 20000; i++) {
		uint64_t average = rng() % magnitudes[i % 6];
		// The count's range switches after six rounds, the length of the magnitude cycle, so
		// averages of each magnitude meet counts below 100 as well as counts up to INT32_MAX - 1.
		int32_t count = (int32_t)(rng() % ((i / 6) % 2 ? 100u : (uint64_t)INT32_MAX));
		// Two rounds in three keep the offset at count + 2 or less, around the point where one
		// sample starts to move the mean by a whole unit. The third round takes it from the
		// magnitudes.
		uint64_t offset = rng() % (i % 3 ? (uint64_t)count + 3 : magnitudes[(i / 3) % 6]);
		uint64_t sample;
		if (i % 2) {
			sample = average + offset < average ? UINT64_MAX : average + offset;
		} else {
			// An offset above the average gives 0, as the unsigned difference would wrap.
			sample = offset > average ? 0 : average - offset;
		}
		PM::Area area;
		area.average = average;
		area.count = count;
		area.add_to_average(sample);
		// The product needs 128 bits: an average near 2^62 times a count near 2^31 reaches about
		// 2^93.
		unsigned __int128 n = (unsigned __int128)average * (uint64_t)count + sample;
		ASSERT_EQ(area.average, (uint64_t)(n / ((uint64_t)count + 1))) << average << " " << count << " " << sample;
	}
}

// The running average against plain 128-bit arithmetic, up to a count that has
// reached its largest value (an average never read for hours of frames).
TEST(PerformanceMetrics, TheRunningAverageStopsCountingAtTheLargestCount) {
	struct Case {
		uint64_t average;
		int32_t count;
		uint64_t sample;
	};
	// By hand: (10 * 1 + 21) / 2 = 15 and (5 * 3 + 0) / 4 = 3. In the last case the sample lies
	// 4999000000 above the average; divided by 2^31 that adds 2, giving 1000002.
	const Case cases[] = {
		{ 0, 0, 7 },
		{ 10, 1, 21 },
		{ 5, 3, 0 },
		{ 1000000, INT32_MAX - 1, 3 },
		{ 1000000, INT32_MAX, 3 },
		{ 1000000, INT32_MAX, 5000000000ull },
	};
	for (const Case &c : cases) {
		PM::Area area;
		area.average = c.average;
		area.count = c.count;
		area.add_to_average(c.sample);
		unsigned __int128 n = (unsigned __int128)c.average * (uint64_t)c.count + c.sample;
		EXPECT_EQ(area.average, (uint64_t)(n / ((uint64_t)c.count + 1))) << c.count;
		// At INT32_MAX the count stays put, since one more would overflow the signed 32-bit value.
		EXPECT_EQ(area.count, c.count == INT32_MAX ? INT32_MAX : c.count + 1) << c.count;
	}
}
