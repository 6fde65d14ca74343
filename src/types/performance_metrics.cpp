// PerformanceMetrics: the section clocks and the per-area tables with their statistics.
#include "types/performance_metrics.h"

#include <time.h>

#include <typeinfo>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "os/memory.h"
#include "os/time.h"
#include "types/typedefs.h"

PerformanceMetrics::SectionTime PerformanceMetrics::section_time[SECTION_MAX];
PerformanceMetrics::AreaTable *PerformanceMetrics::section_perf[SECTION_MAX] = {};
uint32_t PerformanceMetrics::generation = 1;

PerformanceMetrics::Interpolation PerformanceMetrics::interpolation;

// The time service's ticks, read for the metrics. Areas bracket steps as short
// as an octree move, thousands per frame, and one reading of the service (the
// monotonic clock, about 27 ns here; its coarse form ticks every 4 ms) costs
// as much as the step. So once a service has been seen to follow the
// monotonic clock, its ticks are interpolated from the processor's cycle
// counter (about 11 ns) between readings of the service at least every
// RECHECK_USEC, each of which also checks the interpolation; a service that
// does not follow the clock (a test's hand-driven one) is read on every call.
// Readings never go backwards while the service stays the same. What the
// interpolation needs lives in PerformanceMetrics::interpolation, which the
// timers read inline.
class PerformanceMetrics::TickClock {
	enum : uint64_t {
		// How long the service is watched beside the clock before its ticks
		// are interpolated, and how often it is read again after that.
		CALIBRATION_USEC = 20000,
		RECHECK_USEC = 100000,
		// A sample whose clock readings lie further apart than this was
		// interrupted, and is not used to calibrate.
		SAMPLE_MAX_USEC = 20,
	};

	const Time *service = nullptr;
	const std::type_info *service_type = nullptr;
	// Time::get_changes() when the service was adopted: a service made or
	// destroyed since may be another one at the same address.
	uint32_t service_changes = 0;

	// The start of the calibration: the service's ticks, the cycle counter
	// and the monotonic clock at one moment.
	bool calibrating = false;
	uint64_t start_ticks = 0;
	uint64_t start_cycles = 0;
	uint64_t start_clock = 0;

	bool interpolating = false;
	uint64_t recheck_cycles = 0;
	double usec_per_cycle = 0;

	Interpolation &shared() { return PerformanceMetrics::interpolation; }

	static bool has_cycles() {
#if defined(__x86_64__) || defined(__i386__)
		return true;
#else
		return false;
#endif
	}
	static uint64_t cycles() {
#if defined(__x86_64__) || defined(__i386__)
		return __rdtsc();
#else
		return 0;
#endif
	}
	static uint64_t clock_usec() {
		struct timespec ts;
		clock_gettime(CLOCK_MONOTONIC, &ts);
		return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)(ts.tv_nsec / 1000);
	}

	uint64_t give(uint64_t p_ticks) {
		uint64_t &last = shared().last;
		if (p_ticks < last) {
			p_ticks = last;
		}
		last = p_ticks;
		return p_ticks;
	}

	// A new service: forget what was learnt about the last one.
	void adopt(const Time *p_service) {
		reset();
		service = p_service;
		service_type = &typeid(*p_service);
		service_changes = Time::get_changes();
	}

	bool same_service(const Time *p_service) const {
		return p_service == service && service_type && service_changes == Time::get_changes() &&
				typeid(*p_service) == *service_type;
	}

	// The inline path interpolates only while this clock does, for the
	// service it learnt, and that is the singleton as long as no service
	// was made or destroyed since.
	void publish() {
		Interpolation &clock = shared();
		clock.recheck_cycles = interpolating ? recheck_cycles : 0;
		clock.time_changes = service_changes;
	}

	uint64_t read_and_calibrate(const Time *p_service);
	uint64_t read_and_recheck(uint64_t p_cycles);

public:
	uint64_t now(const Time *p_service) {
		uint64_t ticks;
		if (interpolating && same_service(p_service)) {
			// What was published is this service's: the timers' inline reading.
			if (PerformanceMetrics::interpolated_now(ticks)) {
				return ticks;
			}
			ticks = read_and_recheck(cycles());
		} else {
			ticks = read_and_calibrate(p_service);
		}
		publish();
		return ticks;
	}

	void reset() {
		*this = TickClock();
		shared() = Interpolation();
	}

private:
	void set_rate(double p_usec_per_cycle) {
		usec_per_cycle = p_usec_per_cycle;
		recheck_cycles = (uint64_t)((double)RECHECK_USEC / usec_per_cycle);
		shared().fixed_usec_per_cycle = (uint64_t)(usec_per_cycle * 4294967296.0);
	}
	void set_anchor(uint64_t p_ticks, uint64_t p_cycles) {
		shared().anchor_ticks = p_ticks;
		shared().anchor_cycles = p_cycles;
	}
};

uint64_t PerformanceMetrics::TickClock::read_and_calibrate(const Time *p_service) {
	if (!same_service(p_service)) {
		adopt(p_service);
	}
	if (!has_cycles()) {
		return give(p_service->get_ticks_usec());
	}
	uint64_t clock_before = clock_usec();
	uint64_t ticks = p_service->get_ticks_usec();
	uint64_t now_cycles = cycles();
	uint64_t clock_after = clock_usec();
	if (clock_after - clock_before > SAMPLE_MAX_USEC) {
		return give(ticks);
	}
	uint64_t clock = clock_before + (clock_after - clock_before) / 2;
	if (!calibrating || ticks < start_ticks || now_cycles <= start_cycles) {
		calibrating = true;
		start_ticks = ticks;
		start_cycles = now_cycles;
		start_clock = clock;
		return give(ticks);
	}
	uint64_t span = clock - start_clock;
	if (span < CALIBRATION_USEC) {
		return give(ticks);
	}
	// The service follows the clock when both advanced alike (within a few
	// microseconds of rounding and 0.1 %); otherwise watching starts over.
	uint64_t advanced = ticks - start_ticks;
	uint64_t difference = advanced > span ? advanced - span : span - advanced;
	if (difference > 4 + span / 1000) {
		start_ticks = ticks;
		start_cycles = now_cycles;
		start_clock = clock;
		return give(ticks);
	}
	set_rate((double)advanced / (double)(now_cycles - start_cycles));
	set_anchor(ticks, now_cycles);
	interpolating = recheck_cycles > 0;
	return give(ticks);
}

uint64_t PerformanceMetrics::TickClock::read_and_recheck(uint64_t p_cycles) {
	uint64_t ticks = service->get_ticks_usec();
	uint64_t elapsed = p_cycles - shared().anchor_cycles;
	uint64_t after = cycles();
	// The counter went back (another processor's) or the service's reading was
	// interrupted: interpolate on, and check at the next call.
	if (elapsed > 4 * recheck_cycles || (double)(after - p_cycles) * usec_per_cycle > SAMPLE_MAX_USEC) {
		if (elapsed > 4 * recheck_cycles) {
			// Too far from the anchor to trust either way: calibrate again.
			interpolating = false;
			calibrating = false;
		}
		return give(ticks);
	}
	uint64_t predicted = shared().anchor_ticks + (uint64_t)((double)elapsed * usec_per_cycle);
	uint64_t difference = predicted > ticks ? predicted - ticks : ticks - predicted;
	if (difference > 20 + RECHECK_USEC / 100) {
		// The interpolation drifted more than 1 %: the counter's rate changed.
		interpolating = false;
		calibrating = false;
		return give(ticks);
	}
	// The longer the span since the calibration began, the closer the rate.
	if (ticks > start_ticks && p_cycles > start_cycles) {
		set_rate((double)(ticks - start_ticks) / (double)(p_cycles - start_cycles));
	}
	set_anchor(ticks, p_cycles);
	return give(ticks);
}

PerformanceMetrics::TickClock PerformanceMetrics::tick_clock;

// Every timed step divides once, and a 64-bit divide costs more than the rest
// of a short step's bookkeeping: below 2^52 the quotient comes from a double
// divide, put right by at most one in either direction.
uint64_t PerformanceMetrics::divide(uint64_t p_n, uint64_t p_d) {
	const uint64_t limit = (uint64_t)1 << 52;
	if (p_n >= limit || p_d >= limit || p_d == 0) {
		return p_n / p_d;
	}
	uint64_t q = (uint64_t)((double)p_n / (double)p_d);
	if (q * p_d > p_n) {
		q--;
	} else if (p_n - q * p_d >= p_d) {
		q++;
	}
	return q;
}

uint64_t PerformanceMetrics::now() {
	// The time service is made at start-up; without it every tick reads 0.
	ERR_FAIL_COND_V(!Time::get_singleton(), 0);
	return tick_clock.now(Time::get_singleton());
}

PerformanceMetrics::Area *PerformanceMetrics::find_area(Section p_section, const String &p_name) {
	AreaTable *table = section_perf[p_section];
	return table ? table->getptr(p_name) : nullptr;
}

void PerformanceMetrics::begin_section_frame(Section p_section) {
	ERR_FAIL_INDEX(p_section, SECTION_MAX);
	section_time[p_section].begin = now();
}

void PerformanceMetrics::end_section_frame(Section p_section) {
	ERR_FAIL_INDEX(p_section, SECTION_MAX);
	SectionTime &st = section_time[p_section];
	st.frame_time = now() - st.begin;
	st.total_time += st.frame_time;

	AreaTable *table = section_perf[p_section];
	if (!table) {
		return;
	}
	for (const String *key = table->next(nullptr); key; key = table->next(key)) {
		Area *m = table->getptr(*key);
		m->total_time += m->frame_accum;
		m->frame_time = m->frame_accum;
		m->frame_accum = 0;
	}
}

uint64_t PerformanceMetrics::get_section_frame_time(Section p_section) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	return section_time[p_section].frame_time;
}

uint64_t PerformanceMetrics::get_section_total_time(Section p_section) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	return section_time[p_section].total_time;
}

void PerformanceMetrics::create_area(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX(p_section, SECTION_MAX);
	if (!section_perf[p_section]) {
		section_perf[p_section] = memnew(AreaTable);
		ERR_FAIL_COND(!section_perf[p_section]);
	}
	AreaTable *table = section_perf[p_section];
	Area *m = table->getptr(p_name);
	if (!m) {
		table->set(p_name, Area());
		m = table->getptr(p_name);
		// The table has reported when it found no memory for the entry.
		if (!m) {
			return;
		}
	}

	uint8_t r = 0;
	for (int i = 0; i < p_name.length(); i++) {
		r = (uint8_t)(r + (uint8_t)(p_name[i] & 0xFF));
	}
	*m = Area();
	m->color = Color(r, (uint8_t)(r + 85), (uint8_t)(r + 170), 255);
}

void PerformanceMetrics::begin_area(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX(p_section, SECTION_MAX);
	Area *m = find_area(p_section, p_name);
	if (!m) {
		create_area(p_section, p_name);
		m = find_area(p_section, p_name);
		if (!m) {
			return;
		}
	}
	start_measure(m);
}

void PerformanceMetrics::start_measure(Area *m) {
	ERR_FAIL_COND(m->from!=0);
	m->from = now();
}

void PerformanceMetrics::end_area(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX(p_section, SECTION_MAX);
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND(!m);
	end_measure(m);
}

void PerformanceMetrics::end_measure(Area *m) {
	ERR_FAIL_COND(m->from==0);
	add_measure(m, now());
}

uint64_t PerformanceMetrics::get_area_frame_time(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND_V(!m, 0);
	return m->frame_time;
}

uint64_t PerformanceMetrics::get_area_total_time(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND_V(!m, 0);
	return m->total_time;
}

uint64_t PerformanceMetrics::get_area_max(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND_V(!m, 0);
	uint64_t value = m->max;
	m->max = 0;
	return value;
}

uint64_t PerformanceMetrics::get_area_min(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND_V(!m, 0);
	uint64_t value = m->min;
	m->min = UINT64_MAX;
	return value;
}

uint64_t PerformanceMetrics::get_area_average(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND_V(!m, 0);
	uint64_t value = m->average;
	m->average = 0;
	m->count = 0;
	return value;
}

Color PerformanceMetrics::get_area_color(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX_V(p_section, SECTION_MAX, Color());
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND_V(!m, Color(0,0,0));
	return m->color;
}

void PerformanceMetrics::get_area_list(Section p_section, List<String> *p_list) {
	ERR_FAIL_INDEX(p_section, SECTION_MAX);
	ERR_FAIL_COND(!p_list);
	AreaTable *table = section_perf[p_section];
	if (!table) {
		return;
	}
	for (const String *key = table->next(nullptr); key; key = table->next(key)) {
		p_list->push_back(*key);
	}
}

void PerformanceMetrics::print() {
}

PerformanceMetrics::Area *PerformanceMetrics::AreaTimer::cached_area() {
	if (area && area_generation == generation) {
		return area;
	}
	// Looked up again after a reset, and while the area does not exist yet.
	area = nullptr;
	if (section >= 0 && section < SECTION_MAX && section_perf[section]) {
		area = find_area(section, String(name));
	}
	area_generation = generation;
	return area;
}

void PerformanceMetrics::AreaTimer::begin_slow() {
	// A known area that is not running, with a service the clock cannot
	// interpolate yet: the service is read.
	Area *m = area;
	if (m && area_generation == generation && m->from == 0) {
		Time *service = Time::get_singleton();
		if (service) {
			m->from = tick_clock.now(service);
			return;
		}
	}
	m = cached_area();
	if (m) {
		start_measure(m);
	} else {
		// Reports, or makes the area, as begin_area does.
		begin_area(section, String(name));
	}
}

void PerformanceMetrics::AreaTimer::end_slow() {
	Area *m = area;
	if (m && area_generation == generation && m->from != 0) {
		Time *service = Time::get_singleton();
		if (service) {
			add_measure(m, tick_clock.now(service));
			return;
		}
	}
	m = cached_area();
	if (m) {
		end_measure(m);
	} else {
		end_area(section, String(name));
	}
}

void PerformanceMetrics::reset() {
	generation++;
	tick_clock.reset();
	for (int i = 0; i < SECTION_MAX; i++) {
		section_time[i] = SectionTime();
		if (section_perf[i]) {
			memdelete(section_perf[i]);
			section_perf[i] = nullptr;
		}
	}
}
