// IObj, the root of every engine object, with the slot record and the slot owner that its handles go through.
#ifndef IOBJ_H
#define IOBJ_H

#include <stdint.h>

#include "types/error_list.h"
#include "types/signals/signal_target.h"
#include "types/string/rstring.h"

class Serializer;
class Deserializer;
class IObj;

// The plain integer type of object ids; OBJ_INVALID_ID means "no id".
typedef int ObjID;
enum {
	OBJ_INVALID_ID = -1,
};

// One slot of the object store: the object living in it and its strong count.
// Handles point at slots, never at objects, so that a weak handle can tell a
// released object from a live one by the generation in serial.
struct IObjShared {
	IObj *obj = nullptr; // null: the slot is free
	int refcount = 0; // strong handles naming this slot
	int32_t serial = 0; // odd while occupied, even while free
	bool needs_lock = false; // handles take the owner's lock around count changes
	// Set by the release that runs the object's predelete(), for its length:
	// a handle taken and dropped there brings the count to 0 again, and that
	// release must leave ending the object to the one already doing it.
	bool releasing = false;
};

// Who hands out and takes back slots: the object store in the program, any
// implementation in a test. There is one owner per process.
class IObjOwner {
	static IObjOwner *singleton;

public:
	static IObjOwner *get_singleton() { return singleton; }
	// The owner's slot lock; nothing when there is no owner.
	static void lock();
	static void unlock();

	virtual void _lock() = 0;
	virtual void _unlock() = 0;
	// A free slot now holding the object with count 0, or null (after the
	// owner's own report) when none can be given.
	virtual IObjShared *allocate_ishared(IObj *p_iobj) = 0;
	// Frees a slot whose count has reached 0.
	virtual void deallocate_ishared(IObjShared *p_iobj) = 0;

	// The first owner constructed is the owner; a second one is refused.
	IObjOwner();
	virtual ~IObjOwner();
};

// Declares a class's type name and its place in the type test: get_type answers
// the name, is_type the name and every ancestor's. Put it first in the class body.
#define IOBJ_TYPE_NAMED(m_name, m_class, m_inherits)                                   \
public:                                                                                \
	String get_type() const override { return m_name; }                                \
	static String get_type_static() { return m_name; }                                 \
	bool is_type(String p_type) const override {                                       \
		return p_type == m_name || m_inherits::is_type(p_type);                        \
	}                                                                                  \
                                                                                       \
private:

#define IOBJ_TYPE(m_class, m_inherits) IOBJ_TYPE_NAMED(#m_class, m_class, m_inherits)

// The base of every object that handles, the reflection and the object
// database deal with. Objects are made with memnew and handed at once to a
// strong handle (IRef), which destroys them when the last handle goes.
class IObj : public SignalTarget {
	friend class IRefBase;

	IObjShared *ishared = nullptr; // this object's slot while it has handles

public:
	static String get_type_static() { return "IObj"; }

	// The class name of the object ("IAPI", "Node", "Quorvel::Map" ...).
	virtual String get_type() const { return "IObj"; }
	// True for the object's own class name and every ancestor's, exactly as written.
	virtual bool is_type(String p_type) const { return p_type == "IObj"; }
	// The name the object is stored and re-created under; get_type() unless a
	// driver class stands for an abstract one.
	virtual String persist_as() const { return get_type(); }
	virtual Error serialize(Serializer *p_serializer, unsigned int p_usage) const = 0;
	virtual Error deserialize(Deserializer *p_deserializer) = 0;
	// Called once, when the object gets its first strong handle.
	virtual void init() {}
	// Called when the last strong handle lets go, before destruction; new strong
	// handles made here keep the object alive.
	virtual void predelete() {}
	// The object's id in the object database, OBJ_INVALID_ID when it has none.
	virtual int get_ID() const = 0;

	IObj() {}
	// A copy is a new object without a slot.
	IObj(const IObj &p_from) :
			SignalTarget(p_from) {}
	IObj &operator=(const IObj &) { return *this; }
	virtual ~IObj() {}
};

#endif
