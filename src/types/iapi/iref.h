// IRef and WeakRef: the counted and the weak handle to an engine object, both pointing at the object's slot.
#ifndef IREF_H
#define IREF_H

#include "os/memory.h"
#include "types/iapi/iobj.h"
#include "types/typedefs.h"

// What both handle templates share: reaching the slot owner and the slot
// fields they may not touch directly. Count changes live here, outside the
// templates, so that a handle of an incomplete class can still be copied and
// destroyed.
class IRefBase {
protected:
	// The other handle's slot, whatever its template type.
	IObjShared *get_ishared(const IRefBase *p_other) const { return p_other->get_ishared(); }
	// The owner's slot for the object; null (reported) without an owner.
	IObjShared *allocate_ishared(IObj *p_iobj);
	// Returns the slot to the owner and clears the object's slot pointer.
	void deallocate_ishared(IObjShared *p_iobj);
	IObjShared *get_iobjshared(const IObj *p_iobj) const { return p_iobj ? p_iobj->ishared : nullptr; }
	// Only when the object has no slot yet.
	void set_iobjshared(IObj *p_iobj, IObjShared *p_slot) const {
		if (!p_iobj->ishared) {
			p_iobj->ishared = p_slot;
		}
	}

	// One strong count more on the slot (nothing for null).
	static void add_ref(IObjShared *p_slot);
	// One strong count less; at 0 the object is predeleted and, unless that
	// revived it, its slot freed and the object destroyed. Handles that
	// predelete() takes and drops again do not end the object a second time.
	void release(IObjShared *p_slot);
	// Gives the object a slot with count 1 and calls its init(), or shares
	// the slot it already has. Null (reported) when no slot can be had; the
	// object is then left to the caller.
	IObjShared *register_object(IObj *p_iobj);
	void report_bad_cast() const;
	void report_unchecked_null() const;

public:
	// Called with the object's address after the last strong handle destroyed
	// it, when set, on the thread that let go: the script bridge lets go of
	// what it kept alive for the object.
	static void (*freed_hook)(const void *p_object);

	virtual IObjShared *get_ishared() const = 0;
	virtual ~IRefBase() {}
};

// The strong handle. While a strong handle holds an object, the object lives;
// the last one to let go calls predelete() and destroys it. T derives from IObj.
// Copying costs one count change; nothing is allocated.
template <class T>
class IRef : public IRefBase {
	template <class T_Other>
	friend class IRef;

	IObjShared *shared = nullptr; // null: empty handle

	using IRefBase::get_ishared; // the other handle's slot, next to the override

	// Points at p_slot, counting it first and releasing the old slot after, so
	// that an object reachable only through the old one survives.
	void assign_slot(IObjShared *p_slot) {
		if (p_slot == shared) {
			return;
		}
		add_ref(p_slot);
		IObjShared *old = shared;
		shared = p_slot;
		release(old);
	}

	static T *cast_checked(IObjShared *p_slot) { return p_slot->obj ? dynamic_cast<T *>(p_slot->obj) : nullptr; }

public:
	IRef() {}
	// Gives a new object its slot (and calls init()), or shares the slot the
	// object already has. A null pointer gives an empty handle.
	IRef(T *p_iobj) {
		if (p_iobj) {
			shared = register_object(static_cast<IObj *>(p_iobj));
		}
	}
	IRef(const IRef &p_other) :
			IRefBase() {
		shared = p_other.shared;
		add_ref(shared);
	}
	// Conversion with the type test: empty, after a report, when the object is
	// not a T.
	template <class T_Other>
	IRef(const IRef<T_Other> &p_other) {
		IObjShared *slot = get_ishared(&p_other);
		if (!slot) {
			return;
		}
		if (!cast_checked(slot)) {
			report_bad_cast();
			return;
		}
		shared = slot;
		add_ref(shared);
	}
	~IRef() override { release(shared); }

	IRef &operator=(const IRef &p_other) {
		assign_slot(p_other.shared);
		return *this;
	}
	// Conversion with the type test: an object that is not a T is reported and
	// the handle keeps what it held.
	template <class T_Other>
	IRef &operator=(const IRef<T_Other> &p_other) {
		IObjShared *slot = get_ishared(&p_other);
		if (!slot) {
			clear();
			return *this;
		}
		if (!cast_checked(slot)) {
			report_bad_cast();
			return *this;
		}
		assign_slot(slot);
		return *this;
	}

	// A handle of T sharing the other's slot without the type test, for code
	// that knows the object's class.
	template <class T_Other>
	static IRef from_unchecked(const IRef<T_Other> &p_other) {
		IRef r;
		if (p_other.is_null()) {
			r.report_unchecked_null();
			return r;
		}
		r.shared = p_other.shared;
		add_ref(r.shared);
		return r;
	}

	void clear() {
		IObjShared *old = shared;
		shared = nullptr;
		release(old);
	}
	bool is_null() const { return shared == nullptr; }
	// True exactly when the handle holds an object.
	operator const void *() const { return shared; }

	// Both empty, or both holding the same object.
	template <class T_Other>
	bool operator==(const IRef<T_Other> &p_other) const {
		if (!shared || !p_other.shared) {
			return !shared && !p_other.shared;
		}
		return get_iobjshared(shared->obj) == get_iobjshared(p_other.shared->obj);
	}
	template <class T_Other>
	bool operator!=(const IRef<T_Other> &p_other) const { return !(*this == p_other); }

	// The object; null after a report on an empty handle.
	T *ptr() const {
		ERR_FAIL_COND_V(!shared, __null);
		return static_cast<T *>(shared->obj);
	}
	T *operator->() const { return ptr(); }

	IObjShared *get_ishared() const override { return shared; }
};

// The weak handle: observes an object without keeping it alive, and reads null
// once the object's slot has been released (also when the slot is reused).
// Copied field by field; no operation changes a count.
template <class T>
class WeakRef : public IRefBase {
	IObjShared *shared = nullptr;
	int32_t serial = 0;

	using IRefBase::get_ishared;

	bool alive() const { return shared && shared->serial == serial; }

public:
	WeakRef() {}
	WeakRef(const WeakRef &p_other) :
			IRefBase(), shared(p_other.shared), serial(p_other.serial) {}
	WeakRef &operator=(const WeakRef &p_other) {
		shared = p_other.shared;
		serial = p_other.serial;
		return *this;
	}
	WeakRef &operator=(const IRef<T> &p_ref) {
		shared = nullptr;
		serial = 0;
		IObjShared *slot = get_ishared(&p_ref);
		if (slot && slot->obj && get_iobjshared(slot->obj)) {
			shared = get_iobjshared(slot->obj);
			serial = shared->serial;
		}
		return *this;
	}

	bool is_null() const { return !alive(); }
	// The object while it lives, else null (no report). Make an IRef from it to
	// keep it beyond the current call.
	T *ptr() const { return alive() ? static_cast<T *>(shared->obj) : nullptr; }
	T *operator->() const { return ptr(); }
	IObjShared *get_ishared() const override { return alive() ? shared : nullptr; }
	~WeakRef() override {}
};

// A handle to an object just made with memnew, for creators that have no one
// to leave it to: when no slot can be had (the reports are the registration's)
// the object is destroyed here and the handle is empty.
template <class T>
IRef<T> iref_from_new(T *p_new) {
	IRef<T> ref(p_new);
	if (ref.is_null() && p_new) {
		memdelete(p_new);
	}
	return ref;
}

class IAPI;
typedef IRef<IObj> IObjRef;
typedef IRef<IAPI> IAPIRef;

#endif
