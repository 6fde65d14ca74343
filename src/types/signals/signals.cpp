// SignalBase's registry upkeep and SignalTarget's detachment.
#include "types/signals/signals.h"

// Keeps each target's doubly linked registry in step with the connections that signals hold to it.
// Connecting adds an entry or counts one up, and disconnecting counts it down and frees it at 0. A
// target being cleared or destroyed empties its registry and has each signal drop its side.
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
	// Null here means a second connection was once counted. After connecting A and B and removing
	// B, count is 1 but connection stays null, so the caller still walks its list.
	return entry->connection;
}

bool SignalBase::register_at_target(SignalTarget *p_target, void *p_connection, RegistryEntry **r_entry, bool p_may_exist) {
	*r_entry = nullptr;
	// A wrong false would give this signal two entries at one target.
	SignalTarget::RegistryEntry *found = p_may_exist ? find_entry(p_target) : nullptr;
	if (found) {
		found->count++;
		found->connection = nullptr; // two or more now: the list has to be walked
		*r_entry = found;
		return true;
	}
	SignalTarget::RegistryEntry *entry = new ("") SignalTarget::RegistryEntry;
	// The registry is still untouched here, so connect() only has to delete its connection.
	ERR_FAIL_COND_V(!entry, false);
	entry->count = 1;
	entry->signal = this;
	entry->next = p_target->registry;
	entry->connection = p_connection;
	entry->prev = nullptr;
	if (p_target->registry) {
		p_target->registry->prev = entry;
	}
	p_target->registry = entry;
	p_target->registry_size++;
	*r_entry = entry;
	return true;
}

void SignalBase::remove_from_target(SignalTarget *p_target, SignalTarget::RegistryEntry *p_entry, void *p_connection) {
	p_entry->count--;
	if (p_entry->connection == p_connection) {
		p_entry->connection = nullptr;
	}
	if (p_entry->count > 0) {
		return;
	}
	if (p_entry->prev) {
		p_entry->prev->next = p_entry->next;
	} else {
		p_target->registry = p_entry->next;
	}
	if (p_entry->next) {
		p_entry->next->prev = p_entry->prev;
	}
	p_target->registry_size--;
	Memory::free_static(p_entry);
}

void SignalTarget::clear_connections() {
	// The head is read afresh each round, because dropping connections may change the registry.
	while (registry) {
		RegistryEntry *entry = registry;
		registry = entry->next;
		if (registry) {
			registry->prev = nullptr;
		}
		registry_size--;
		// The entry is already unlinked: the signal drops its connections
		// without counting them down here.
		entry->signal->drop_target(this, entry->connection);
		Memory::free_static(entry);
	}
}

SignalTarget::~SignalTarget() {
	clear_connections();
}
