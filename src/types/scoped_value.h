// ScopedValue: a variable set for the life of a scope and put back when the scope ends, by a return or by a Lua error unwinding it.
#ifndef SCOPED_VALUE_H
#define SCOPED_VALUE_H

template <class T>
class ScopedValue {
	T &target;
	T old;

public:
	ScopedValue(T &p_target, T p_value) :
			target(p_target), old(p_target) {
		target = p_value;
	}
	~ScopedValue() {
		target = old;
	}
	ScopedValue(const ScopedValue &) = delete;
	ScopedValue &operator=(const ScopedValue &) = delete;
};

#endif
