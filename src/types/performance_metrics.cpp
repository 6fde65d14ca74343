// PerformanceMetrics: the section clocks and the per-area tables with their statistics.
#include "types/performance_metrics.h"

#include "os/memory.h"
#include "os/time.h"
#include "types/typedefs.h"

PerformanceMetrics::SectionTime PerformanceMetrics::section_time[SECTION_MAX];
PerformanceMetrics::AreaTable *PerformanceMetrics::section_perf[SECTION_MAX] = {};

uint64_t PerformanceMetrics::now() {
	// The time service is made at start-up; without it every tick reads 0.
	ERR_FAIL_COND_V(!Time::get_singleton(), 0);
	return Time::get_singleton()->get_ticks_usec();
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
	ERR_FAIL_COND(m->from!=0);
	m->from = now();
}

void PerformanceMetrics::end_area(Section p_section, const String &p_name) {
	ERR_FAIL_INDEX(p_section, SECTION_MAX);
	Area *m = find_area(p_section, p_name);
	ERR_FAIL_COND(!m);
	ERR_FAIL_COND(m->from==0);

	m->frame_accum += now() - m->from;
	m->from = 0;
	m->average = (m->average * (uint64_t)m->count + m->frame_accum) / ((uint64_t)m->count + 1);
	m->count++;
	if (m->frame_accum > m->max) {
		m->max = m->frame_accum;
	}
	if (m->frame_accum < m->min) {
		m->min = m->frame_accum;
	}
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

void PerformanceMetrics::reset() {
	for (int i = 0; i < SECTION_MAX; i++) {
		section_time[i] = SectionTime();
		if (section_perf[i]) {
			memdelete(section_perf[i]);
			section_perf[i] = nullptr;
		}
	}
}
