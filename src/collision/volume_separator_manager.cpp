// VolumeSeparatorManager: the first registered separator that handles a pair runs it.
#include "collision/volume_separator_manager.h"

#include <string.h>

namespace {

// Picks a collision algorithm for a pair of volumes and runs it under timing. Registration fills
// slots in order, and one slot index ties together a separator, its area name and its timer. A
// lookup asks the filled slots in turn, and separate uses the index it gets both to time and to
// call the separator.
const char *const AREA_PREFIX = "VolumeSeparatorManager separate ";

} // namespace

// The timers are given their name buffers while these hold no text yet; register_volume_separator
// later writes into the buffer of the same index.
VolumeSeparatorManager::VolumeSeparatorManager() :
		area_timers{
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[0] },
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[1] },
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[2] },
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[3] },
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[4] },
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[5] },
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[6] },
			{ PerformanceMetrics::SECTION_PHYSICS, area_names[7] },
		} {
	static_assert(MAX_VOLUME_SEPARATORS == 8, "one timer per separator slot");
	for (int i = 0; i < MAX_VOLUME_SEPARATORS; i++) {
		volume_separators[i] = nullptr;
		area_names[i][0] = 0;
	}
}

void VolumeSeparatorManager::register_volume_separator(VolumeSeparator *p_separator) {
	// Both checks come before any write, so a refused registration leaves the slots and the count
	// as they were. With 8 slots the ninth separator is refused.
	ERR_FAIL_COND(volume_separator_count >=MAX_VOLUME_SEPARATORS);
	ERR_FAIL_COND(!p_separator);
	char *name = area_names[volume_separator_count];
	CharString separator_name = p_separator->get_name().utf8();
	// A name longer than the room is cut: only the timing table sees it.
	size_t prefix = strlen(AREA_PREFIX);
	memcpy(name, AREA_PREFIX, prefix);
	// strncpy writes no terminator when the name fills the room, so the last byte is set by hand
	// below. The prefix takes 32 characters, which leaves MAX_AREA_NAME - 33 for the separator's
	// name.
	strncpy(name + prefix, separator_name.get_data(), MAX_AREA_NAME - prefix - 1);
	name[MAX_AREA_NAME - 1] = 0;
	volume_separators[volume_separator_count++] = p_separator;
}

int VolumeSeparatorManager::find_index(const Volume &p_A, const Volume &p_B) const {
	// Registration order decides: if slots 2 and 5 both handle the pair, slot 2 gets it, so a
	// specialised separator must be registered before a more general one.
	for (int i = 0; i < volume_separator_count; i++) {
		if (volume_separators[i]->handles(p_A, p_B)) {
			return i;
		}
	}
	return -1;
}

VolumeSeparator *VolumeSeparatorManager::find_separator(const Volume &p_A, const Volume &p_B) const {
	int index = find_index(p_A, p_B);
	return index < 0 ? nullptr : volume_separators[index];
}

void VolumeSeparatorManager::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	static PerformanceMetrics::AreaTimer area(PerformanceMetrics::SECTION_PHYSICS, "VolumeSeparatorManager separate");
	// The volumes and the handler may be scripts': the areas end however the separation does.
	PerformanceMetrics::AreaTimer::Scope measure(area);
	int index = find_index(p_A, p_B);
	if (index < 0) {
		ERR_PRINT("No Separator Found");
		return;
	}
	// Needs the index check above, as -1 would read before the array. Declared after the outer
	// scope, this one ends first, so the separator's time lies within the total.
	PerformanceMetrics::AreaTimer::Scope measure_separator(area_timers[index]);
	volume_separators[index]->separate(p_A, p_transform_A, p_B, p_transform_B, p_handler);
}
