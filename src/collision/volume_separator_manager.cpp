// VolumeSeparatorManager: the first registered separator that handles a pair runs it.
#include "collision/volume_separator_manager.h"

#include "types/performance_metrics.h"

VolumeSeparatorManager::VolumeSeparatorManager() {
	for (int i = 0; i < MAX_VOLUME_SEPARATORS; i++) {
		volume_separators[i] = nullptr;
	}
}

void VolumeSeparatorManager::register_volume_separator(VolumeSeparator *p_separator) {
	ERR_FAIL_COND(volume_separator_count >=MAX_VOLUME_SEPARATORS);
	volume_separators[volume_separator_count++] = p_separator;
}

VolumeSeparator *VolumeSeparatorManager::find_separator(const Volume &p_A, const Volume &p_B) const {
	for (int i = 0; i < volume_separator_count; i++) {
		if (volume_separators[i]->handles(p_A, p_B)) {
			return volume_separators[i];
		}
	}
	return nullptr;
}

void VolumeSeparatorManager::separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const {
	static PerformanceMetrics::AreaTimer area(PerformanceMetrics::SECTION_PHYSICS, "VolumeSeparatorManager separate");
	area.begin();
	VolumeSeparator *separator = find_separator(p_A, p_B);
	if (!separator) {
		ERR_PRINT("No Separator Found");
		area.end();
		return;
	}
	String name = String("VolumeSeparatorManager separate ") + separator->get_name();
	PerformanceMetrics::begin_area(PerformanceMetrics::SECTION_PHYSICS, name);
	separator->separate(p_A, p_transform_A, p_B, p_transform_B, p_handler);
	PerformanceMetrics::end_area(PerformanceMetrics::SECTION_PHYSICS, name);
	area.end();
}
