// PerformanceMetrics: frame timing per section (process, physics, draw) and per named area within a section.
#ifndef PERFORMANCE_METRICS_H
#define PERFORMANCE_METRICS_H

#include <stdint.h>

#include "os/time.h"
#include "types/color.h"
#include "types/list.h"
#include "types/string/rstring.h"
#include "types/table.h"

// All static; times are microseconds of Time::get_ticks_usec(). Code brackets
// an area with begin_area and end_area (several times per frame if it likes:
// the times add up); end_section_frame publishes the frame's area times and
// adds them to the totals. Areas live until the process ends. Main thread only.
//
// A section outside 0 to 2 is reported and answered with 0 (opaque black for
// the colour); a name without an area likewise.
class PerformanceMetrics {
public:
	enum Section : int32_t {
		SECTION_PROCESS,
		SECTION_PHYSICS,
		SECTION_DRAW,
		SECTION_MAX,
	};

	struct Area {
		Color color;
		uint64_t total_time = 0;
		uint64_t frame_time = 0;
		uint64_t frame_accum = 0;
		uint64_t from = 0; // start of the running measurement, 0 when none runs
		uint64_t max = 0;
		uint64_t min = 0;
		uint64_t average = 0;
		int32_t count = 0;

		// Takes one more measurement into the running average. The count stops
		// at its largest value, so an average never read keeps its weight
		// instead of wrapping the count to a division by zero.
		inline void add_to_average(uint64_t p_sample);
	};

private:
	struct SectionTime {
		uint64_t total_time = 0;
		uint64_t frame_time = 0;
		uint64_t begin = 0;
	};

	typedef Table<String, Area> AreaTable;

	static SectionTime section_time[SECTION_MAX];
	// Made on the section's first area.
	static AreaTable *section_perf[SECTION_MAX];
	// Counts the resets, so that an AreaTimer knows its area may be gone.
	static uint32_t generation;

	// What the tick clock has learnt of the time service, as far as reading
	// it between two readings of the service needs: the tick at one reading
	// of the processor's cycle counter and the ticks per cycle. Written by
	// the clock (the .cpp); the timers read it inline, since they bracket
	// steps as short as an octree move and a call costs a share of the step.
	struct Interpolation {
		uint64_t anchor_ticks = 0;
		uint64_t anchor_cycles = 0;
		// Cycles after the anchor until the service is read again; 0 while
		// the ticks are not interpolated.
		uint64_t recheck_cycles = 0;
		uint64_t fixed_usec_per_cycle = 0; // 32.32 fixed point
		uint64_t last = 0; // the last reading given out: readings never go back
		uint32_t time_changes = 0; // Time::get_changes() of the service it learnt
	};
	class TickClock;
	static Interpolation interpolation;
	static TickClock tick_clock;

	static uint64_t now();
	// The clock's reading without reading the service, when it can be had so.
	static inline bool interpolated_now(uint64_t &r_ticks);
	// p_n / p_d rounded down, cheaper than a 64-bit divide.
	static uint64_t divide(uint64_t p_n, uint64_t p_d);
	// The area, or null when the section has none of that name.
	static Area *find_area(Section p_section, const String &p_name);
	static void start_measure(Area *m);
	static void end_measure(Area *m);
	// Ends a running measurement at the given reading of the clock.
	static inline void add_measure(Area *m, uint64_t p_now);

public:
	// Times one area of one section as begin_area and end_area with its name
	// do, finding the area by name once instead of on every call: for steps
	// short and frequent enough that the lookup would cost more than the step.
	// Holds no memory of its own, so it can be a static that is never destroyed.
	class AreaTimer {
		Section section;
		const char *name;
		Area *area = nullptr;
		uint32_t area_generation = 0;

		Area *cached_area();
		// Everything but the common case: the area to find or make, a
		// measurement refused, or the service to read.
		void begin_slow();
		void end_slow();

	public:
		constexpr AreaTimer(Section p_section, const char *p_name) :
				section(p_section), name(p_name) {}
		// The common case, a known area whose clock can be interpolated, inline.
		void begin() {
			Area *m = area;
			uint64_t ticks;
			if (m && area_generation == generation && m->from == 0 && interpolated_now(ticks)) {
				m->from = ticks;
				return;
			}
			begin_slow();
		}
		void end() {
			Area *m = area;
			uint64_t ticks;
			if (m && area_generation == generation && m->from != 0 && interpolated_now(ticks)) {
				add_measure(m, ticks);
				return;
			}
			end_slow();
		}

		// Times the life of a scope. The measurement ends however the scope
		// does, by a return or by a Lua error unwinding it: one left running
		// would have every later begin refused and the time between taken
		// for the area's.
		class Scope {
			AreaTimer &timer;

		public:
			explicit Scope(AreaTimer &p_timer) :
					timer(p_timer) { timer.begin(); }
			~Scope() { timer.end(); }
			Scope(const Scope &) = delete;
			Scope &operator=(const Scope &) = delete;
		};
	};

public:
	static void begin_section_frame(Section p_section);
	static void end_section_frame(Section p_section);

	// One frame of a section for the life of a scope: begun as the scope
	// starts, ended however it ends, by a return or by a Lua error unwinding
	// it. A frame left unended would have its areas' times published as the
	// next frame's. Ending reads the clock and calls no script code, so it
	// is safe in a destructor.
	class SectionFrame {
		Section section;

	public:
		explicit SectionFrame(Section p_section) :
				section(p_section) { begin_section_frame(section); }
		~SectionFrame() { end_section_frame(section); }
		SectionFrame(const SectionFrame &) = delete;
		SectionFrame &operator=(const SectionFrame &) = delete;
	};
	static uint64_t get_section_frame_time(Section p_section);
	static uint64_t get_section_total_time(Section p_section);

	// Creates the area, or resets an existing one: every time and statistic 0
	// (the minimum too, until its first read), and a colour made from the name.
	static void create_area(Section p_section, const String &p_name);
	// Starts a measurement (creating the area on first use); refused while one runs.
	static void begin_area(Section p_section, const String &p_name);
	// Adds the time since begin_area to the area's frame and updates the
	// maximum, minimum and running average with the frame's sum so far.
	static void end_area(Section p_section, const String &p_name);
	static uint64_t get_area_frame_time(Section p_section, const String &p_name);
	static uint64_t get_area_total_time(Section p_section, const String &p_name);
	// Each of the three statistics restarts when it is read: the maximum at 0,
	// the minimum at 2^64 − 1, the average with no values.
	static uint64_t get_area_max(Section p_section, const String &p_name);
	static uint64_t get_area_min(Section p_section, const String &p_name);
	static uint64_t get_area_average(Section p_section, const String &p_name);
	static Color get_area_color(Section p_section, const String &p_name);
	// Appends the section's area names to the list, in the table's order.
	static void get_area_list(Section p_section, List<String> *p_list);

	static void print();

	// Forgets every area and section time, as at process start. The program
	// never calls it; tests do, so that each case meets fresh clocks.
	static void reset();
};

bool PerformanceMetrics::interpolated_now(uint64_t &r_ticks) {
#if defined(__x86_64__) || defined(__i386__)
	Interpolation &clock = interpolation;
	// Unchanged services: the one the clock learnt is still the singleton.
	if (clock.time_changes != Time::get_changes()) {
		return false;
	}
	uint64_t elapsed = __builtin_ia32_rdtsc() - clock.anchor_cycles;
	if (elapsed >= clock.recheck_cycles) {
		return false;
	}
	uint64_t ticks = clock.anchor_ticks + ((elapsed * clock.fixed_usec_per_cycle) >> 32);
	if (ticks < clock.last) {
		ticks = clock.last;
	}
	clock.last = ticks;
	r_ticks = ticks;
	return true;
#else
	(void)r_ticks;
	return false;
#endif
}

void PerformanceMetrics::Area::add_to_average(uint64_t p_sample) {
	// (average * count + sample) / (count + 1), rounded down, taken as the
	// average plus the rounded share of the sample's distance from it: a
	// sample within count + 1 of the average (nearly every one, once an area
	// has run a while) moves it by 0 or -1 without a divide, and no step can
	// overflow.
	uint64_t d = (uint64_t)count + 1;
	if (p_sample >= average) {
		uint64_t above = p_sample - average;
		if (above >= d) {
			average += divide(above, d);
		}
	} else {
		uint64_t below = average - p_sample;
		average -= below <= d ? 1 : divide(below - 1, d) + 1;
	}
	if (count < INT32_MAX) {
		count++;
	}
}

void PerformanceMetrics::add_measure(Area *m, uint64_t p_now) {
	m->frame_accum += p_now - m->from;
	m->from = 0;
	m->add_to_average(m->frame_accum);
	if (m->frame_accum > m->max) {
		m->max = m->frame_accum;
	}
	if (m->frame_accum < m->min) {
		m->min = m->frame_accum;
	}
}

#endif
