// SignalBase's registry upkeep and SignalTarget's detachment.
#include "types/signals/signals.h"

int SignalBase::connection_count = 0;

SignalTarget::RegistryEntry *SignalBase::find_entry(SignalTarget *p_target) const {
	for (SignalTarget::RegistryEntry *e = p_target->registry; e; e = e->next) {
		if (e->signal == this) {
			return e;
		}
	}
	return nullptr;
}

void *SignalBase::single_connection(SignalTarget *p_target, bool *r_known) const {
	*r_known = false;
	SignalTarget::RegistryEntry *entry = find_entry(p_target);
	if (!entry) {
		*r_known = true;
		return nullptr;
	}
	*r_known = entry->connection != nullptr;
	return entry->connection;
}

bool SignalBase::register_at_target(SignalTarget *p_target, void *p_connection, bool *r_recorded, bool p_may_exist) {
	SignalTarget::RegistryEntry *found = p_may_exist ? find_entry(p_target) : nullptr;
	if (found) {
		found->count++;
		found->connection = nullptr; // two or more now: the list has to be walked
		if (r_recorded) {
			*r_recorded = true;
		}
		return true;
	}
	SignalTarget::RegistryEntry *entry = new ("") SignalTarget::RegistryEntry;
	if (r_recorded) {
		*r_recorded = entry != nullptr;
	}
	ERR_FAIL_COND_V(!entry, false);
	entry->count = 1;
	entry->signal = this;
	entry->next = p_target->registry;
	entry->connection = p_connection;
	p_target->registry = entry;
	p_target->registry_size++;
	return false;
}

void SignalBase::remove_from_target(SignalTarget *p_target, void *p_connection) {
	SignalTarget::RegistryEntry **link = &p_target->registry;
	while (*link && (*link)->signal != this) {
		link = &(*link)->next;
	}
	SignalTarget::RegistryEntry *entry = *link;
	if (!entry) {
		return;
	}
	entry->count--;
	if (entry->connection == p_connection) {
		entry->connection = nullptr;
	}
	if (entry->count <= 0) {
		*link = entry->next;
		p_target->registry_size--;
		Memory::free_static(entry);
	}
}

void SignalTarget::clear_connections() {
	while (registry) {
		RegistryEntry *entry = registry;
		registry = entry->next;
		registry_size--;
		// The entry is already unlinked, so the signal's bookkeeping finds
		// nothing more to count down here.
		entry->signal->drop_target(this, entry->connection);
		Memory::free_static(entry);
	}
}

SignalTarget::~SignalTarget() {
	clear_connections();
}
