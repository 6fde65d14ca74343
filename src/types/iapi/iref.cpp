// The handles' slot bookkeeping: registration, counting and the release that destroys the object.
#include "types/iapi/iref.h"

#include "os/memory.h"
#include "types/no_raise_scope.h"

void (*IRefBase::freed_hook)(const void *p_object) = nullptr;

IObjShared *IRefBase::allocate_ishared(IObj *p_iobj) {
	ERR_FAIL_COND_V(IObjOwner::get_singleton()==__null, __null);
	return IObjOwner::get_singleton()->allocate_ishared(p_iobj);
}

void IRefBase::deallocate_ishared(IObjShared *p_iobj) {
	ERR_FAIL_COND(IObjOwner::get_singleton()==__null);
	IObj *obj = p_iobj->obj;
	IObjOwner::get_singleton()->deallocate_ishared(p_iobj);
	if (obj) {
		obj->ishared = nullptr;
	}
}

void IRefBase::add_ref(IObjShared *p_slot) {
	if (!p_slot) {
		return;
	}
	bool locked = p_slot->needs_lock;
	if (locked) {
		IObjOwner::lock();
	}
	p_slot->refcount++;
	if (locked) {
		IObjOwner::unlock();
	}
}

void IRefBase::release(IObjShared *p_slot) {
	if (!p_slot) {
		return;
	}
	bool locked = p_slot->needs_lock;
	if (locked) {
		IObjOwner::lock();
	}
	int remaining = --p_slot->refcount;
	if (locked) {
		IObjOwner::unlock();
	}
	if (remaining > 0) {
		return;
	}
	IObj *obj = p_slot->obj;
	if (!obj || p_slot->releasing) {
		return;
	}
	// Run by handles' destructors: the object's predelete and destructor may
	// reach scripts, and no script error may leave.
	NoRaiseScope no_raise;
	// The object is held through predelete(): handles it takes there (to save
	// itself, to emit a signal with itself) count from 0 and back without
	// ending it; only this release does, once.
	p_slot->releasing = true;
	obj->predelete();
	p_slot->releasing = false;
	if (p_slot->refcount > 0) {
		return; // predelete() made new strong handles: the object lives on
	}
	deallocate_ishared(p_slot);
	memdelete(obj);
	if (freed_hook) {
		freed_hook(obj);
	}
}

IObjShared *IRefBase::register_object(IObj *p_iobj) {
	IObjShared *slot = get_iobjshared(p_iobj);
	if (slot) {
		add_ref(slot);
		return slot;
	}
	slot = allocate_ishared(p_iobj);
	if (!slot) {
		ERR_PRINT("Can't register object!");
		return nullptr;
	}
	add_ref(slot);
	set_iobjshared(p_iobj, slot);
	// The count is already 1, so init() may make and drop handles to the object.
	p_iobj->init();
	return slot;
}

void IRefBase::report_bad_cast() const {
	ERR_PRINT("Invalid Type Assignment (safe cast failed)");
}

void IRefBase::report_unchecked_null() const {
	ERR_PRINT("Condition ' p_other.is_null() ' failed.");
}
