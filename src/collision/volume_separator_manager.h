// VolumeSeparatorManager: the ordered registry that picks, for a pair of volumes, the first separator that handles it.
#ifndef VOLUME_SEPARATOR_MANAGER_H
#define VOLUME_SEPARATOR_MANAGER_H

#include "collision/volume_separator.h"
#include "types/performance_metrics.h"

// Does not own the separators: their owner keeps them alive at least as long
// as the registry. There is no removal; the order of registration decides.
class VolumeSeparatorManager {
public:
	enum {
		MAX_VOLUME_SEPARATORS = 8
	};

private:
	enum {
		MAX_AREA_NAME = 96
	};

	VolumeSeparator *volume_separators[MAX_VOLUME_SEPARATORS];
	int volume_separator_count = 0;
	// Each separator's timing area, named once at registration so that a
	// separation builds no name (the timers point into the names).
	char area_names[MAX_VOLUME_SEPARATORS][MAX_AREA_NAME];
	mutable PerformanceMetrics::AreaTimer area_timers[MAX_VOLUME_SEPARATORS];

	int find_index(const Volume &p_A, const Volume &p_B) const;

	VolumeSeparatorManager(const VolumeSeparatorManager &) = delete;
	VolumeSeparatorManager &operator=(const VolumeSeparatorManager &) = delete;

public:
	// Appends; a ninth is reported and ignored.
	void register_volume_separator(VolumeSeparator *p_separator);
	// The first registered separator that handles (A, B); null, without a report, when none does.
	VolumeSeparator *find_separator(const Volume &p_A, const Volume &p_B) const;
	// Runs the separator find_separator picks; a pair nobody handles is reported and gives no contacts.
	void separate(const Volume &p_A, const Matrix4 &p_transform_A, const Volume &p_B, const Matrix4 &p_transform_B, VolumeContactHandler *p_handler) const;

	int get_volume_separator_count() const { return volume_separator_count; }
	// In registration order; null outside it.
	VolumeSeparator *get_volume_separator(int p_index) const { return p_index >= 0 && p_index < volume_separator_count ? volume_separators[p_index] : nullptr; }

	VolumeSeparatorManager();
};

#endif
