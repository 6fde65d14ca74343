// SignalBase's registry upkeep and SignalTarget's detachment.
#include "types/signals/signals.h"

int SignalBase::connection_count = 0;

bool SignalBase::register_at_target(SignalTarget *p_target, bool *r_recorded, bool p_may_exist) {
	for (SignalTarget::RegistryEntry *e = p_may_exist ? p_target->registry : nullptr; e; e = e->next) {
		if (e->signal == this) {
			e->count++;
			if (r_recorded) {
				*r_recorded = true;
			}
			return true;
		}
	}
	SignalTarget::RegistryEntry *entry = new ("") SignalTarget::RegistryEntry;
	if (r_recorded) {
		*r_recorded = entry != nullptr;
	}
	ERR_FAIL_COND_V(!entry, false);
	entry->count = 1;
	entry->signal = this;
	entry->next = p_target->registry;
	p_target->registry = entry;
	return false;
}

void SignalBase::remove_from_target(SignalTarget *p_target) {
	SignalTarget::RegistryEntry **link = &p_target->registry;
	while (*link && (*link)->signal != this) {
		link = &(*link)->next;
	}
	SignalTarget::RegistryEntry *entry = *link;
	if (!entry) {
		return;
	}
	entry->count--;
	if (entry->count <= 0) {
		*link = entry->next;
		Memory::free_static(entry);
	}
}

void SignalTarget::clear_connections() {
	while (registry) {
		RegistryEntry *entry = registry;
		registry = entry->next;
		// The entry is already unlinked, so the signal's bookkeeping finds
		// nothing more to count down here.
		entry->signal->remove_target(this);
		Memory::free_static(entry);
	}
}

SignalTarget::~SignalTarget() {
	clear_connections();
}
