// Methods and binders: member-function calls of zero to six arguments held as values, and the binders that supply a stored last argument.
#ifndef METHOD_H
#define METHOD_H

#include <stdint.h>
#include <string.h>

#include <type_traits>
#include <utility>

#include "os/memory.h"
#include "types/signals/signal_target.h"

// One instance and one member function of any class, packed into one record so
// that the methods of every class fit the same value type.
struct MethodMarshall {
	void *instance = nullptr;
	// The raw bytes of the member-function pointer: two machine words on this ABI.
	uintptr_t member[2] = { 0, 0 };

	// Two marshalls name the same method when instance and member function are the same.
	bool operator==(const MethodMarshall &p_other) const {
		return instance == p_other.instance && member[0] == p_other.member[0] && member[1] == p_other.member[1];
	}
	bool operator!=(const MethodMarshall &p_other) const { return !(*this == p_other); }
};

template <class T, class F>
MethodMarshall _method_marshallize(T *p_instance, F p_member) {
	static_assert(sizeof(F) <= sizeof(MethodMarshall::member), "member-function pointer does not fit the marshall");
	MethodMarshall m;
	m.instance = (void *)p_instance;
	memcpy(m.member, &p_member, sizeof(F));
	return m;
}

// The interface of every binder whose own calls take P...: it calls a method of
// one more argument, passing its stored value last.
template <class... P>
class BindImpl_Base {
public:
	// The object the bound call reaches, as counted in its registry (null when none).
	virtual SignalTarget *get_instance() const = 0;
	virtual void call(P... p_args) = 0;
	// A new binder of the same type with its own copies of the value and the method.
	virtual BindImpl_Base *copy() const = 0;
	virtual ~BindImpl_Base() {}
};

template <class X, class... P>
class BindImpl;

// Keeps a parameter out of template argument deduction, so that a bound value
// converts to the type the method names instead of competing with it.
template <class T>
struct MethodNonDeduced {
	typedef T type;
};

// A callable value: either one member function of one object, or a binder that
// calls a method of one more argument with a stored last argument, or empty.
// Known under the names Method and Method1 ... Method6.
template <class... P>
class MethodImpl {
public:
	typedef void (*CallFunc)(const MethodMarshall &, P...);
	typedef BindImpl_Base<P...> Binder;

private:
	CallFunc call_func = nullptr; // null in an empty method and in one holding a binder
	MethodMarshall marshall;
	SignalTarget *target = nullptr; // null in an empty method and in one holding a binder
	Binder *binder = nullptr; // owned

	template <class T>
	static SignalTarget *as_target(T *p_instance) {
		// Signals count every connection at its object, so that destroying the
		// object drops it: only SignalTargets can be called.
		static_assert(std::is_base_of<SignalTarget, T>::value, "the instance of a method must be a SignalTarget");
		return static_cast<SignalTarget *>(const_cast<typename std::remove_cv<T>::type *>(p_instance));
	}

	template <class T, class F>
	void set_member(T *p_instance, F p_member) {
		call_func = &MethodImpl::call_func_template<T, F>;
		marshall = _method_marshallize(p_instance, p_member);
		target = as_target(p_instance);
	}

	void copy_from(const MethodImpl &p_from) {
		// Copy before releasing the old binder: the source may live inside it.
		Binder *old = binder;
		if (p_from.binder) {
			binder = p_from.binder->copy();
			call_func = nullptr;
			target = p_from.target;
		} else {
			binder = nullptr;
			call_func = p_from.call_func;
			marshall = p_from.marshall;
			target = p_from.target;
		}
		if (old) {
			memdelete(old);
		}
	}

public:
	// Restores the instance and the member function from the marshall and calls
	// it; a virtual member goes through the instance's virtual table.
	template <class T, class F>
	static void call_func_template(const MethodMarshall &p_marshall, P... p_args) {
		T *instance = static_cast<T *>(p_marshall.instance);
		F member;
		memcpy((void *)&member, p_marshall.member, sizeof(F));
		(instance->*member)(std::forward<P>(p_args)...);
	}

	// An empty method: calling it does nothing.
	MethodImpl() {}

	// Calls p_member (of the instance's class or one of its bases) on p_instance.
	// A signal drops the connection when the instance is destroyed; a method held
	// elsewhere must not outlive it.
	template <class T, class C, class R>
	MethodImpl(T *p_instance, R (C::*p_member)(P...)) {
		set_member(p_instance, p_member);
	}
	template <class T, class C, class R>
	MethodImpl(T *p_instance, R (C::*p_member)(P...) const) {
		set_member(p_instance, p_member);
	}

	// Calls p_method with the arguments of each call followed by a copy of p_value.
	template <class X>
	MethodImpl(const MethodImpl<P..., X> &p_method, typename MethodNonDeduced<X>::type p_value) {
		binder = new ("") BindImpl<X, P...>(p_method, p_value);
	}

	MethodImpl(const MethodImpl &p_from) { copy_from(p_from); }
	MethodImpl &operator=(const MethodImpl &p_from) {
		copy_from(p_from);
		return *this;
	}

	// Makes the method call nothing; the target and marshall stay as they were.
	void clear() {
		call_func = nullptr;
		if (binder) {
			memdelete(binder);
			binder = nullptr;
		}
	}

	void call(P... p_args) const {
		if (binder) {
			binder->call(std::forward<P>(p_args)...);
		} else if (call_func) {
			call_func(marshall, std::forward<P>(p_args)...);
		}
	}

	const Binder *get_binder() const { return binder; }
	SignalTarget *get_target() const { return target; }
	const MethodMarshall &get_marshall() const { return marshall; }
	// The object whose registry counts a connection of this method: the bound
	// method's object for a binder, else the target.
	SignalTarget *get_instance() const { return binder ? binder->get_instance() : target; }

	~MethodImpl() {
		if (binder) {
			memdelete(binder);
		}
	}
};

// Holds a method of P..., X and a stored X; each call passes the stored value
// last. The value is kept by value even where X is a reference type.
template <class X, class... P>
class BindImpl : public BindImpl_Base<P...> {
	typedef typename std::remove_cv<typename std::remove_reference<X>::type>::type Value;

	MethodImpl<P..., X> method;
	Value value;

public:
	BindImpl(const MethodImpl<P..., X> &p_method, const Value &p_value) :
			method(p_method), value(p_value) {}

	SignalTarget *get_instance() const override { return method.get_instance(); }
	void call(P... p_args) override { method.call(std::forward<P>(p_args)..., value); }
	BindImpl_Base<P...> *copy() const override { return new ("") BindImpl(method, value); }
};

// The names the engine uses.
typedef MethodImpl<> Method;
template <class P1>
using Method1 = MethodImpl<P1>;
template <class P1, class P2>
using Method2 = MethodImpl<P1, P2>;
template <class P1, class P2, class P3>
using Method3 = MethodImpl<P1, P2, P3>;
template <class P1, class P2, class P3, class P4>
using Method4 = MethodImpl<P1, P2, P3, P4>;
template <class P1, class P2, class P3, class P4, class P5>
using Method5 = MethodImpl<P1, P2, P3, P4, P5>;
template <class P1, class P2, class P3, class P4, class P5, class P6>
using Method6 = MethodImpl<P1, P2, P3, P4, P5, P6>;

typedef BindImpl_Base<> Bind0to1_Base;
template <class P1>
using Bind1to2_Base = BindImpl_Base<P1>;
template <class P1, class P2>
using Bind2to3_Base = BindImpl_Base<P1, P2>;
template <class P1, class P2, class P3>
using Bind3to4_Base = BindImpl_Base<P1, P2, P3>;
template <class P1, class P2, class P3, class P4>
using Bind4to5_Base = BindImpl_Base<P1, P2, P3, P4>;
template <class P1, class P2, class P3, class P4, class P5>
using Bind5to6_Base = BindImpl_Base<P1, P2, P3, P4, P5>;

template <class X>
using Bind0to1 = BindImpl<X>;
template <class P1, class X>
using Bind1to2 = BindImpl<X, P1>;
template <class P1, class P2, class X>
using Bind2to3 = BindImpl<X, P1, P2>;
template <class P1, class P2, class P3, class X>
using Bind3to4 = BindImpl<X, P1, P2, P3>;
template <class P1, class P2, class P3, class P4, class X>
using Bind4to5 = BindImpl<X, P1, P2, P3, P4>;
template <class P1, class P2, class P3, class P4, class P5, class X>
using Bind5to6 = BindImpl<X, P1, P2, P3, P4, P5>;

#endif
