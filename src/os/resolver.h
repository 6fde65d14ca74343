// The host-name resolver: IPv4 lookups on a worker thread, polled by query number, with a cache of collected answers.
#ifndef RESOLVER_H
#define RESOLVER_H

#include <stdint.h>

#include <atomic>

#include "types/error_list.h"
#include "types/signals/signal_target.h"
#include "types/string/rstring.h"
#include "types/table.h"

class Thread;

// One resolver exists, made at start-up. Every public operation except the
// lookup thread's own steps runs on the main thread. The two threads share
// only the query records and the counters, handed over through the records'
// atomic status (release on store, acquire on load): no lock is taken.
class Resolver : public SignalTarget {
public:
	enum {
		MAX_QUERIES = 32,
		HOSTNAME_SIZE_MAX = 256,
		RESOLVER_INVALID_ID = -1,
	};

	enum Status {
		STATUS_NONE,
		STATUS_WAITING, // queued for the lookup thread
		STATUS_DONE, // address known
		STATUS_ERROR, // lookup failed
	};

private:
	struct Query {
		std::atomic<int> status{ STATUS_NONE };
		// Network byte order; 0 until known. Written by the main thread only
		// while the record is not waiting, by the lookup thread only while it is.
		uint32_t address = 0;
		bool in_use = false; // main thread only
		std::atomic<bool> aborted{ false };
		char hostname[HOSTNAME_SIZE_MAX]; // ASCII, zero-terminated

		bool is_free() const;
		void clear();
	};

	Query queue[MAX_QUERIES];
	Thread *thread = nullptr;
	std::atomic<bool> exit_thread{ false };
	std::atomic<int> event_count{ 0 };
	int last_event_count = 0; // lookup thread only
	Table<String, uint32_t> cache; // main thread only

	static Resolver *singleton;

	// The system lookup on a zero-terminated name. Safe on the lookup thread:
	// it touches no engine memory, only the report hook.
	static Error lookup_bytes(const char *p_name, uint32_t &r_address);

public:
	// The resolver made at start-up; null before it.
	static Resolver *get_singleton();

	// Queues a name and gives its query number, or answers at once (status
	// STATUS_DONE) from the cache. RESOLVER_INVALID_ID, after a report, when no
	// record is free, the name has HOSTNAME_SIZE_MAX characters or more, or
	// (without a lookup thread) the name does not resolve.
	int lookup_hostname(const String &p_name);
	// The query's status; STATUS_ERROR for a number outside 0 to MAX_QUERIES - 1.
	int poll(int p_id) const;
	// Takes a done query's address (network byte order), caches it under the
	// query's name and frees the query; 0 after a report for any other query.
	uint32_t retrieve(int p_id);
	// Gives a query up. Its record becomes free once the lookup thread no
	// longer holds it (at once without a thread).
	void abort(int p_id);

	// The first IPv4 address of the name (network byte order), looked up on
	// the calling thread. FAILED, after a report, leaves the address unchanged.
	Error lookup_blocking(const String &p_name, uint32_t &r_address);

	void notify_event();
	// The first free record, cleared; -1 when none.
	int find_id();

	// The lookup thread's steps, in the order resolver_thread runs them.
	void wait_for_events();
	void process_events();
	void resolver_thread();

	// Starts the lookup thread; without one (no thread driver, or the system
	// refused) every lookup is answered on the caller's thread.
	Resolver();
	// Stops and joins the lookup thread (at most one half-second sleep plus a
	// lookup in progress).
	virtual ~Resolver();
};

#endif
