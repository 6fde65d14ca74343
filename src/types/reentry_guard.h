// ReentryGuard: the stack of things a recursive walk is inside, so that a thing met again inside itself is not entered again.
#ifndef REENTRY_GUARD_H
#define REENTRY_GUARD_H

template <class Key>
class ReentryGuard;

// The keys one walk is inside, innermost first. A walk that recurses through
// code it cannot pass the stack along (virtual calls, conversions) keeps one
// thread_local stack per kind of walk; one that can, keeps it on its own frame.
// Starts empty without any initialisation code (so it may be thread_local),
// and holds no memory: each entry lives in its guard. A Lua error that
// unwinds guards takes each off as it passes (their destructors run), so the
// stack never points into a frame that is gone.
//
// Key needs operator==.
template <class Key>
class ReentryStack {
	friend class ReentryGuard<Key>;
	const ReentryGuard<Key> *innermost = nullptr;

public:
	// True while a guard on this stack holds the key.
	bool has(const Key &p_key) const;
	// How many guards on this stack are alive.
	int depth() const;
};

// Enters a key on a stack for the life of the scope. Guards end in the reverse
// order of their making, as scopes do; they are never copied or moved.
template <class Key>
class ReentryGuard {
	friend class ReentryStack<Key>;

	ReentryStack<Key> &stack;
	Key key;
	const ReentryGuard *outer;
	int entered; // this guard and every one outside it

public:
// The stack does hold the address of a local guard, but only until that guard's
// own destructor takes it off again: g++ 12 cannot see that through a recursion.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
	ReentryGuard(ReentryStack<Key> &p_stack, const Key &p_key) :
			stack(p_stack), key(p_key), outer(p_stack.innermost), entered(outer ? outer->entered + 1 : 1) {
		stack.innermost = this;
	}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
	~ReentryGuard() {
		stack.innermost = outer;
	}
	ReentryGuard(const ReentryGuard &) = delete;
	ReentryGuard &operator=(const ReentryGuard &) = delete;
};

template <class Key>
bool ReentryStack<Key>::has(const Key &p_key) const {
	for (const ReentryGuard<Key> *g = innermost; g; g = g->outer) {
		if (g->key == p_key) {
			return true;
		}
	}
	return false;
}

template <class Key>
int ReentryStack<Key>::depth() const {
	return innermost ? innermost->entered : 0;
}

#endif
