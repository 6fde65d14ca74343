// The host-name resolver: query records, the cache, the system lookup and the lookup thread.
#include "os/resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "os/memory.h"
#include "os/thread.h"
#include "os/time.h"

// Turns host names into IPv4 addresses, using a fixed array of query records shared by the calling
// thread and one lookup thread. lookup_hostname fills a record and answers from the cache if it
// can; otherwise it marks the record STATUS_WAITING and the lookup thread resolves it. The caller
// polls the id, then takes the address with retrieve or gives the record up with abort. The status
// is the hand-over point: whoever sets it has finished writing the other fields first. The cache
// is not locked, because the lookup thread does not touch it.
Resolver *Resolver::singleton = nullptr;

// An aborted record still in STATUS_WAITING may be in use by the lookup thread, so it becomes free
// only once that thread has set another status.
bool Resolver::Query::is_free() const {
	return !in_use || (aborted.load(std::memory_order_acquire) && status.load(std::memory_order_acquire) != STATUS_WAITING);
}

// The relaxed stores are enough because the lookup thread works only on records in STATUS_WAITING,
// and callers clear a record outside that state or when no thread exists.
void Resolver::Query::clear() {
	status.store(STATUS_NONE, std::memory_order_relaxed);
	address = 0;
	in_use = false;
	aborted.store(false, std::memory_order_relaxed);
	hostname[0] = 0;
}

Resolver *Resolver::get_singleton() {
	return singleton;
}

Error Resolver::lookup_bytes(const char *p_name, uint32_t &r_address) {
	struct addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM; // one entry per address instead of one per socket type
	struct addrinfo *found = nullptr;
	if (getaddrinfo(p_name, nullptr, &hints, &found) != 0 || !found) {
		if (found) {
			freeaddrinfo(found);
		}
		ERR_PRINT("gethostbyname failed!");
		return FAILED;
	}
	const struct sockaddr_in *first = (const struct sockaddr_in *)found->ai_addr;
	r_address = first->sin_addr.s_addr;
	freeaddrinfo(found);
	return OK;
}

Error Resolver::lookup_blocking(const String &p_name, uint32_t &r_address) {
	CharString name = p_name.ascii();
	return lookup_bytes(name.get_data(), r_address);
}

// The record found is cleared but not reserved; it stays free until the caller sets in_use. A
// lookup_hostname call that refuses its name therefore uses up no record.
int Resolver::find_id() {
	for (int i = 0; i < MAX_QUERIES; i++) {
		if (queue[i].is_free()) {
			queue[i].clear();
			return i;
		}
	}
	return RESOLVER_INVALID_ID;
}

void Resolver::notify_event() {
	event_count.fetch_add(1, std::memory_order_release);
}

int Resolver::lookup_hostname(const String &p_name) {
	int id = find_id();
	ERR_FAIL_COND_V(id == RESOLVER_INVALID_ID, id);
	ERR_FAIL_COND_V(p_name.size() >= HOSTNAME_SIZE_MAX, RESOLVER_INVALID_ID);

	Query &q = queue[id];
	const String::CharType *src = p_name.c_str();
	int len = p_name.length();
	for (int i = 0; i < len; i++) {
		// The ASCII form, as String::ascii makes it.
		q.hostname[i] = src[i] > 127 ? '?' : (char)(src[i] & 0xFF);
	}
	q.hostname[len] = 0;

	// The key is built from the converted name, as in retrieve, so both reach the same cache
	// entry.
	String key(q.hostname);
	const uint32_t *cached = cache.getptr(key);
	if (cached) {
		q.address = *cached;
		q.in_use = true;
		q.status.store(STATUS_DONE, std::memory_order_release);
		return id;
	}

	// Without a lookup thread the call itself blocks until the system answers. A failure then
	// shows as an invalid id, not as a record in STATUS_ERROR.
	if (!thread) {
		uint32_t address = 0;
		if (lookup_bytes(q.hostname, address) != OK) {
			q.clear();
			return RESOLVER_INVALID_ID;
		}
		q.address = address;
		q.in_use = true;
		q.status.store(STATUS_DONE, std::memory_order_release);
		cache[key] = address;
		return id;
	}

	q.in_use = true;
	// The name is written before the record is handed to the lookup thread.
	q.status.store(STATUS_WAITING, std::memory_order_release);
	// Counted after the status is set: the other way round, the thread could scan, find nothing
	// and go back to waiting with the name still queued.
	notify_event();
	return id;
}

int Resolver::poll(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_QUERIES, STATUS_ERROR);
	return queue[p_id].status.load(std::memory_order_acquire);
}

// Works once per id, since the record is freed at the end. A failed query gives 0 and keeps its
// record, so abort is needed to release it.
uint32_t Resolver::retrieve(int p_id) {
	ERR_FAIL_INDEX_V(p_id, MAX_QUERIES, 0);
	ERR_FAIL_COND_V(!queue[p_id].in_use || queue[p_id].status != STATUS_DONE, 0);
	uint32_t address = queue[p_id].address;
	cache[String(queue[p_id].hostname)] = address;
	queue[p_id].clear();
	return address;
}

void Resolver::abort(int p_id) {
	ERR_FAIL_INDEX(p_id, MAX_QUERIES);
	if (!thread) {
		queue[p_id].clear();
		return;
	}
	// Only marks the record; a system lookup already running is not interrupted, and find_id can
	// reuse the record after it ends.
	if (queue[p_id].in_use) {
		queue[p_id].aborted.store(true, std::memory_order_release);
	}
}

void Resolver::wait_for_events() {
	while (!exit_thread.load(std::memory_order_acquire) && event_count.load(std::memory_order_acquire) == last_event_count) {
		Time *time = Time::get_singleton();
		if (time) {
			// The count is looked at every half second, so a queued name or a request to exit can
			// go unnoticed for about that long.
			time->delay_usec(500000);
		} else {
			usleep(500000); // start-up makes the time service first; tests may not
		}
	}
	// Taken before the scan, so a name queued during it is not missed: if 5 is stored here and the
	// count then becomes 6, the next wait returns at once.
	last_event_count = event_count.load(std::memory_order_acquire);
}

void Resolver::process_events() {
	for (int i = 0; i < MAX_QUERIES; i++) {
		if (exit_thread.load(std::memory_order_acquire)) {
			return;
		}
		Query &q = queue[i];
		if (q.status.load(std::memory_order_acquire) != STATUS_WAITING) {
			continue;
		}
		if (q.aborted.load(std::memory_order_acquire)) {
			// Skips the lookup, but the status must still leave STATUS_WAITING or is_free would
			// never release the record.
			q.status.store(STATUS_DONE, std::memory_order_release);
			continue;
		}
		Error err = lookup_bytes(q.hostname, q.address);
		// The address is written before the status tells the main thread.
		q.status.store(err == OK ? STATUS_DONE : STATUS_ERROR, std::memory_order_release);
	}
}

void Resolver::resolver_thread() {
	// last_event_count was taken by the constructor before the thread
	// started: taken here, a name queued before the thread first ran would
	// wait for the next one.
	while (!exit_thread.load(std::memory_order_acquire)) {
		wait_for_events();
		process_events();
	}
}

Resolver::Resolver() {
	for (int i = 0; i < MAX_QUERIES; i++) {
		queue[i].clear();
	}
	cache.clear();
	singleton = this;
	event_count.store(0);
	last_event_count = 0;
	exit_thread.store(false);
	Thread::Settings settings;
	settings.priority = Thread::PRIORITY_NORMAL;
	// Started last, because the thread reads the queue, the counters and the exit flag as soon as
	// it runs.
	thread = Thread::create(Method(this, &Resolver::resolver_thread), settings);
}

Resolver::~Resolver() {
	if (thread) {
		exit_thread.store(true, std::memory_order_release);
		// The thread uses this object's members, so it must end before they go. The wait can last
		// through a sleep or a running system lookup.
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
	}
	cache.clear();
	if (singleton == this) {
		singleton = nullptr;
	}
}
