// Signals and slots: Signal calls every connected method in connection order; both sides drop the connection when either is destroyed.
#ifndef SIGNALS_H
#define SIGNALS_H

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/memory.h"
#include "types/signals/method.h"
#include "types/signals/signal_target.h"
#include "types/typedefs.h"

// The untyped side of every Signal, as the targets' registries see it.
class SignalBase {
public:
	// The next connection id. One counter serves all signals; ids are never reused.
	static int connection_count;

	// Removes the connection with that id.
	virtual void disconnect(int p_id) = 0;
	// Removes every connection whose target is that object.
	virtual void remove_target(SignalTarget *p_target) = 0;
	// The same for a target whose registry entry for this signal is already
	// gone (its connections must not count down the freed entry); p_single is
	// the one connection the entry knew of, or null.
	virtual void drop_target(SignalTarget *p_target, void *p_single) = 0;
	virtual ~SignalBase() {}

protected:
	typedef SignalTarget::RegistryEntry RegistryEntry;

	// Counts one more connection of this signal at the target's registry.
	// False when a new entry could not be allocated: the connection is not
	// counted. r_entry: the entry that counts it, which the connection keeps
	// while it is counted (null when false). p_may_exist false: the caller
	// knows there is no entry yet, and the registry is not searched. A new
	// entry remembers p_connection as the only one.
	bool register_at_target(SignalTarget *p_target, void *p_connection, RegistryEntry **r_entry, bool p_may_exist = true);
	// Counts the connection off its entry (the one register_at_target gave it)
	// in the target's registry; the entry is unlinked and freed at 0.
	void remove_from_target(SignalTarget *p_target, RegistryEntry *p_entry, void *p_connection);
	RegistryEntry *find_entry(SignalTarget *p_target) const;
	// From the target's registry: r_known true when it tells this signal's
	// connections to the target: none (null) or exactly the one returned.
	void *single_connection(SignalTarget *p_target, bool *r_known) const;
	static uint32_t registry_size_of(const SignalTarget *p_target) { return p_target->registry_size; }
	// Counts one more connection at an entry already found.
	static void count_again(RegistryEntry *p_entry) {
		p_entry->count++;
		p_entry->connection = nullptr; // two or more now
	}

	// Hashes a plain method's marshall: instance and member function.
	struct MarshallHash {
		size_t operator()(const MethodMarshall &p_marshall) const {
			size_t h = std::hash<void *>()(p_marshall.instance);
			h ^= std::hash<uintptr_t>()(p_marshall.member[0]) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
			h ^= std::hash<uintptr_t>()(p_marshall.member[1]) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
			return h;
		}
	};
};

template <class M = Method>
class Signal;

// A signal over the method type M: Signal<Method>, Signal<Method1<String const&> >
// and so on. Connected methods may connect and disconnect methods and destroy
// connected objects while they run: removals wait until the outermost emission
// has finished, and a connection made during an emission is first called by the
// next one.
template <class... P>
class Signal<MethodImpl<P...> > : public SignalBase {
public:
	typedef MethodImpl<P...> MethodType;

private:
	struct Connection {
		// Counted in this object's registry while the connection is live; null
		// once removed, so that a deferred purge never touches a target that may
		// be gone by then.
		SignalTarget *target = nullptr;
		Connection *next = nullptr;
		Connection *prev = nullptr;
		// One word for two uses, so that a connection is no larger than it was:
		// while counted (target set), the registry entry that counts it; once
		// removed, the next in the list the next purge frees.
		union {
			RegistryEntry *entry = nullptr;
			Connection *next_doomed;
		};
		MethodType method;
		int id = -1;
		bool removed = false; // never called again; freed by the next purge
		bool added = false; // made during an emission; not called before the outermost one ends

		explicit Connection(const MethodType &p_method) :
				method(p_method) {}
	};
	// Every connection is one allocation of this size: keep it to its links, method, id and marks.
	static_assert(sizeof(Connection) <= 4 * sizeof(void *) + sizeof(MethodType) + 2 * sizeof(int), "a connection grew");

	// One per running emission, innermost first: a signal destroyed by a
	// connected method tells every running emission to stop touching it.
	// A Lua error that unwinds an emission (from a script slot's call) ends
	// it as its destructor runs, so the list never points into a frame that
	// is gone.
	struct Emission {
		Signal *signal;
		Emission *outer;
		bool signal_gone = false;

		explicit Emission(Signal *p_signal) :
				signal(p_signal), outer(p_signal->emissions) {
			signal->emissions = this;
			signal->call_depth++;
		}
		~Emission() {
			if (!signal_gone) { // (else the signal and its connections are freed)
				signal->emissions = outer;
				signal->end_emission();
			}
		}
		Emission(const Emission &) = delete;
		Emission &operator=(const Emission &) = delete;
	};

	// Made once a signal holds INDEX_MIN connections, so that connecting,
	// refusing a duplicate and disconnecting cost the same at any count
	// (a script's connections all name one handler, which its registry then
	// cannot tell apart). Below that, a walk of the list is cheaper.
	enum {
		INDEX_MIN = 128,
	};
	struct Index {
		// Every linked connection, removed or not, by its id.
		std::unordered_map<int, Connection *> by_id;
		// Every live plain connection by its method (at most one each).
		std::unordered_map<MethodMarshall, Connection *, MarshallHash> plain;
		// Every target that live connections name: its registry entry and those connections.
		struct Target {
			RegistryEntry *entry = nullptr;
			// The first connection to it, and the rest: most targets have one,
			// and an empty set allocates nothing.
			Connection *first = nullptr;
			std::unordered_set<Connection *> rest;
		};
		std::unordered_map<SignalTarget *, Target> targets;
		// The list's last connection, kept here while the signal is indexed.
		Connection *last = nullptr;
	};

	Connection *connections = nullptr; // in connection order
	// The last connection, or once indexed the index, which keeps it: a
	// signal is no larger than it was (objects hold many signals, and the
	// collector paces itself by the size of the objects scripts make).
	union {
		Connection *last_connection = nullptr;
		Index *index_record;
	};
	Connection *doomed = nullptr; // removed, still linked until the next purge
	uint32_t live = 0; // connections not removed
	int call_depth = 0;
	bool removals_pending = false;
	bool additions_pending = false;
	bool indexed = false; // index_record holds the index
	Emission *emissions = nullptr;

	// (Most signals hold a few connections: the index is the rare case.)
	Index *idx() const { return __builtin_expect(indexed, 0) ? index_record : nullptr; }
	Connection *&last() { return __builtin_expect(indexed, 0) ? index_record->last : last_connection; }

	// The index forgets a connection that leaves the live ones.
	void unindex_live(Connection *p_connection) {
		if (!p_connection->method.get_binder()) {
			auto found = idx()->plain.find(p_connection->method.get_marshall());
			if (found != idx()->plain.end() && found->second == p_connection) {
				idx()->plain.erase(found);
			}
		}
		if (p_connection->target) {
			auto found = idx()->targets.find(p_connection->target);
			if (found != idx()->targets.end()) {
				typename Index::Target &target = found->second;
				if (target.first == p_connection) {
					target.first = nullptr;
				} else {
					target.rest.erase(p_connection);
				}
				if (!target.first && target.rest.empty()) {
					idx()->targets.erase(found);
				}
			}
		}
	}

	void index_connection(Connection *p_connection) {
		idx()->by_id[p_connection->id] = p_connection;
		if (p_connection->removed) {
			return;
		}
		if (!p_connection->method.get_binder()) {
			idx()->plain.emplace(p_connection->method.get_marshall(), p_connection);
		}
		if (p_connection->target) {
			typename Index::Target &target = idx()->targets[p_connection->target];
			target.entry = p_connection->entry;
			if (!target.first && target.rest.empty()) {
				target.first = p_connection;
			} else {
				target.rest.insert(p_connection);
			}
		}
	}

	// Removes the target's live connections in connection order (their ids
	// grow along the list); p_uncounted as mark_removed_uncounted.
	void remove_indexed_target(SignalTarget *p_target, bool p_uncounted) {
		auto found = idx()->targets.find(p_target);
		if (found != idx()->targets.end()) {
			std::vector<Connection *> gone(found->second.rest.begin(), found->second.rest.end());
			if (found->second.first) {
				gone.push_back(found->second.first);
			}
			std::sort(gone.begin(), gone.end(), [](const Connection *p_a, const Connection *p_b) { return p_a->id < p_b->id; });
			for (Connection *c : gone) {
				if (p_uncounted) {
					mark_removed_uncounted(c);
				} else {
					mark_removed(c);
				}
			}
		}
		purge_or_defer();
	}

	void make_index() {
		Index *made = new ("") Index;
		if (!made) {
			return; // (the list is walked instead)
		}
		made->last = last_connection;
		index_record = made;
		indexed = true;
		for (Connection *c = connections; c; c = c->next) {
			index_connection(c);
		}
	}

	void mark_removed(Connection *p_connection) {
		if (p_connection->removed) {
			return;
		}
		if (idx()) {
			unindex_live(p_connection);
		}
		p_connection->removed = true;
		live--;
		if (p_connection->target) {
			remove_from_target(p_connection->target, p_connection->entry, p_connection);
			p_connection->target = nullptr;
		}
		p_connection->next_doomed = doomed; // (the entry is not needed any more)
		doomed = p_connection;
	}

	// The same for a connection whose registry entry its target already let go.
	void mark_removed_uncounted(Connection *p_connection) {
		if (idx() && !p_connection->removed) {
			unindex_live(p_connection);
		}
		p_connection->target = nullptr;
		mark_removed(p_connection);
	}

	// Finding a target's connections: its registry tells when it holds at most
	// one of this signal's, and is read when it is the shorter of the two.
	// r_known false: the connection list has to be walked.
	Connection *single_for(SignalTarget *p_target, bool *r_known) const {
		*r_known = false;
		if (!p_target || registry_size_of(p_target) > live) {
			return nullptr;
		}
		return static_cast<Connection *>(single_connection(p_target, r_known));
	}

	static bool same_plain(const Connection *p_connection, const MethodType &p_method) {
		return !p_connection->method.get_binder() && p_connection->method.get_marshall() == p_method.get_marshall();
	}

	void purge_or_defer() {
		if (call_depth > 0) {
			removals_pending = true;
		} else {
			purge();
		}
	}

	void purge() {
		// Unlink first and free afterwards, so that whatever the freed methods'
		// values do on destruction sees a consistent list.
		Connection *gone = doomed;
		doomed = nullptr;
		Index *index = idx();
		Connection *&tail = last();
		for (Connection *c = gone; c; c = c->next_doomed) {
			if (index) {
				index->by_id.erase(c->id);
			}
			if (c->prev) {
				c->prev->next = c->next;
			} else {
				connections = c->next;
			}
			if (c->next) {
				c->next->prev = c->prev;
			} else {
				tail = c->prev;
			}
		}
		removals_pending = false;
		if (indexed && !connections) {
			Index *gone_index = index_record;
			indexed = false;
			last_connection = nullptr;
			memdelete(gone_index);
		}
		while (gone) {
			Connection *c = gone;
			gone = c->next_doomed;
			c->method.clear();
			memdelete(c);
		}
	}

	void end_additions() {
		for (Connection *c = connections; c; c = c->next) {
			c->added = false;
		}
		additions_pending = false;
	}

	// An emission of this signal has ended (its record is off the list).
	void end_emission() {
		call_depth--;
		if (call_depth == 0) {
			if (removals_pending) {
				purge();
			}
			if (additions_pending) {
				end_additions();
			}
		}
	}

public:
	Signal() {}
	// A copy starts without connections: who listens to one object does not
	// listen to its copy.
	Signal(const Signal &) :
			SignalBase() {}
	Signal &operator=(const Signal &) { return *this; }

	// The id of the new connection, or -1 when the same plain method (same object,
	// same member function) is already connected. Methods holding a binder are
	// never duplicates.
	int connect(const MethodType &p_method) {
		bool plain = !p_method.get_binder();
		SignalTarget *target = p_method.get_instance();
		// Whether the target's registry can hold an entry for this signal: only
		// while a live connection of this signal names it. Knowing there is none
		// spares walking a registry that one indexer or receiver shares with
		// thousands of signals; the registry in turn spares walking a signal
		// that thousands of nodes listen to.
		bool target_known = false;
		RegistryEntry *known_entry = nullptr;
		bool known = false;
		Connection *single = idx() ? nullptr : single_for(target, &known);
		if (idx()) {
			if (plain && idx()->plain.count(p_method.get_marshall())) {
				return -1;
			}
			if (target) {
				auto found = idx()->targets.find(target);
				known_entry = found != idx()->targets.end() ? found->second.entry : nullptr;
			}
		} else if (known) {
			target_known = single != nullptr;
			if (plain && single && same_plain(single, p_method)) {
				return -1;
			}
		} else {
			for (Connection *c = connections; c; c = c->next) {
				if (c->removed) {
					continue;
				}
				target_known = target_known || (target && c->target == target);
				if (plain && same_plain(c, p_method)) {
					return -1;
				}
			}
		}

		Connection *connection = new ("") Connection(p_method);
		ERR_FAIL_COND_V(!connection, -1);
		RegistryEntry *entry = nullptr;
		if (known_entry) {
			count_again(known_entry);
			entry = known_entry;
		} else if (target) {
			if (!register_at_target(target, connection, &entry, target_known)) {
				memdelete(connection);
				return -1;
			}
		}
		connection->target = target;
		connection->entry = entry;
		connection->id = connection_count++;
		connection->added = call_depth > 0;
		if (connection->added) {
			additions_pending = true;
		}
		Connection *&tail = last();
		connection->prev = tail;
		if (tail) {
			tail->next = connection;
		} else {
			connections = connection;
		}
		tail = connection;
		live++;
		if (idx()) {
			index_connection(connection);
		} else if (live >= INDEX_MIN) {
			make_index();
		}
		return connection->id;
	}

	// Removes the first live connection of the same plain method (same object
	// and member function); nothing when none is connected.
	void disconnect(const MethodType &p_method) {
		if (p_method.get_binder()) {
			return; // binders are never equal to a connection
		}
		if (idx()) {
			auto found = idx()->plain.find(p_method.get_marshall());
			if (found != idx()->plain.end()) {
				mark_removed(found->second);
				purge_or_defer();
			}
			return;
		}
		bool known = false;
		Connection *single = single_for(p_method.get_instance(), &known);
		if (known) {
			if (single && same_plain(single, p_method)) {
				mark_removed(single);
				purge_or_defer();
			}
			return;
		}
		for (Connection *c = connections; c; c = c->next) {
			if (!c->removed && same_plain(c, p_method)) {
				mark_removed(c);
				purge_or_defer();
				return;
			}
		}
	}

	void disconnect(int p_id) override {
		Connection *c = nullptr;
		if (idx()) {
			auto found = idx()->by_id.find(p_id);
			c = found != idx()->by_id.end() ? found->second : nullptr;
		} else {
			c = connections;
			while (c && c->id != p_id) {
				c = c->next;
			}
		}
		if (!c) {
			ERR_PRINT("Invalid connection count.");
			return;
		}
		mark_removed(c);
		purge_or_defer();
	}

	// Emits: calls every live connection with the arguments, each connection with
	// its own copy of every argument passed by value. Allocates nothing.
	void call(P... p_args) {
		Emission emission(this);
		for (Connection *c = connections; c;) {
			if (!c->removed && !c->added) {
				c->method.call(p_args...);
				if (emission.signal_gone) {
					return; // the signal and its connections are freed
				}
			}
			// Looked up after the call: the method may have disconnected or connected others.
			c = c->next;
		}
	}

	// Removes every connection. During an emission of this signal that is a
	// misuse (reported); the connections are then freed when it ends.
	void clear() {
		if (call_depth > 0) {
			ERR_PRINT(" DO NOT CLEAR A SIGNAL IN THE MIDDLE OF A CALL() ");
		}
		for (Connection *c = connections; c; c = c->next) {
			mark_removed(c);
		}
		purge_or_defer();
	}

	void remove_target(SignalTarget *p_target) override {
		if (idx()) {
			remove_indexed_target(p_target, false);
			return;
		}
		bool known = false;
		Connection *single = single_for(p_target, &known);
		if (known) {
			if (single) {
				mark_removed(single);
				purge_or_defer();
			}
			return;
		}
		for (Connection *c = connections; c; c = c->next) {
			if (!c->removed && c->target == p_target) {
				mark_removed(c);
			}
		}
		purge_or_defer();
	}

	void drop_target(SignalTarget *p_target, void *p_single) override {
		if (idx()) {
			remove_indexed_target(p_target, true);
			return;
		}
		Connection *single = static_cast<Connection *>(p_single);
		if (single && !single->removed && single->target == p_target) {
			mark_removed_uncounted(single);
		} else {
			for (Connection *c = connections; c; c = c->next) {
				if (!c->removed && c->target == p_target) {
					mark_removed_uncounted(c);
				}
			}
		}
		purge_or_defer();
	}

	// Destroying a signal while it emits is a misuse (reported); the emissions
	// stop at once and every connection is released.
	~Signal() override {
		if (call_depth > 0) {
			ERR_PRINT(" DO NOT DELETE A SIGNAL IN THE MIDDLE OF A CALL() ");
		}
		clear();
		for (Emission *e = emissions; e; e = e->outer) {
			e->signal_gone = true;
		}
		purge();
		if (indexed) {
			memdelete(index_record);
		}
	}
};

#endif
