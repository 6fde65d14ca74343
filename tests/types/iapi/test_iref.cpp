// Handles: registration, sharing, release with predelete and revival, weak handles, conversions, the owner and its lock bracket.
#include <gtest/gtest.h>

#include "types/iapi/iapi_test_support.h"

using iapi_test::LifeLog;
using iapi_test::Other;
using iapi_test::PlainObj;
using iapi_test::Probe;
using iapi_test::StoreTest;
using test_support::ReportCapture;

namespace {

// The report carries the return expression after macro expansion, and __null is what GCC and Clang
// put for NULL, so this text depends on the compiler.
const char *const EMPTY_ARROW = "Condition ' !shared ' failed. returned: __null";
const char *const BAD_CAST = "Invalid Type Assignment (safe cast failed)";

// A Probe that owns a handle to another object.
class Holder : public Probe {
	IOBJ_TYPE(Holder, Probe);

public:
	IAPIRef held;
	explicit Holder(LifeLog *p_log) :
			Probe(p_log) {}
};

// A Probe that hands itself, as a strong handle, to code that lets it go again
// while it is being released (as saving itself on the way out does).
class SelfSaver : public Probe {
	IOBJ_TYPE(SelfSaver, Probe);

public:
	int handles_taken = 0;

	void predelete() override {
		Probe::predelete();
		// Bounded so that a release that re-enters ends rather than recursing.
		if (handles_taken < 3) {
			// Counted before the handle is made, since dropping that handle could re-enter the
			// release, which must then find the higher count.
			handles_taken++;
			IAPIRef self(this);
		}
	}
	explicit SelfSaver(LifeLog *p_log) :
			Probe(p_log) {}
};

// The slot one strong handle had, and its serial while the handle held it;
// the handle is dropped before hold_once returns.
struct HeldOnce {
	IObjShared *slot;
	int32_t serial;
};

template <class T>
HeldOnce hold_once(T *p_obj) {
	IRef<T> handle(p_obj);
	// The members are read while handle still holds the object. Leaving the function drops the
	// last handle, so the release has run by the time the caller sees the result.
	return HeldOnce{ handle.get_ishared(), handle.get_ishared()->serial };
}

} // namespace

typedef StoreTest IRefTest;

TEST_F(IRefTest, EmptyHandlesReportNothingButTheArrow) {
	ReportCapture capture;
	IRef<Probe> a(nullptr);
	IRef<Probe> b;
	EXPECT_TRUE(a.is_null());
	EXPECT_FALSE(a);
	IRef<Probe> c(a);
	c = b;
	c.clear();
	EXPECT_TRUE(a == b);
	EXPECT_FALSE(a != b);
	EXPECT_TRUE(capture.texts().empty());

	EXPECT_EQ(a.operator->(), nullptr);
	EXPECT_EQ(capture.single(), EMPTY_ARROW);
	capture.clear();
	// ptr() on an empty strong handle reports through the same check as the arrow, unlike
	// WeakRef::ptr(), which gives null silently.
	EXPECT_EQ(b.ptr(), nullptr);
	EXPECT_EQ(capture.single(), EMPTY_ARROW);
}

TEST_F(IRefTest, FirstHandleInitialisesAndSecondSharesTheSlot) {
	LifeLog log;
	Probe *p = memnew(Probe(&log));
	{
		IRef<Probe> a(p);
		EXPECT_EQ(log.inits, 1);
		IRef<Probe> b(p); // from the pointer again: the same slot
		EXPECT_EQ(log.inits, 1);
		EXPECT_EQ(a.get_ishared(), b.get_ishared());
		EXPECT_EQ(a.get_ishared()->refcount, 2);
		EXPECT_TRUE(a == b);
		EXPECT_EQ(a.ptr(), p);
		a.clear();
		EXPECT_EQ(log.destroyed, 0);
		EXPECT_EQ(b.get_ishared()->refcount, 1);
	}
	EXPECT_EQ(log.predeletes, 1);
	EXPECT_EQ(log.destroyed, 1);
}

TEST_F(IRefTest, LastHandleRunsPredeleteThenFreesTheSlot) {
	LifeLog log;
	Probe *p = memnew(Probe(&log));
	IObjShared *slot;
	int32_t serial_before;
	{
		IRef<Probe> a(p);
		slot = a.get_ishared();
		serial_before = slot->serial - 1; // taking the slot added one
		p->set_ID(42);
		EXPECT_EQ(slot->obj, p);
	}
	EXPECT_EQ(log.predeletes, 1);
	EXPECT_EQ(log.destroyed, 1);
	EXPECT_EQ(slot->obj, nullptr);
	// One step for taking the slot and one for freeing it, counted from before the handle existed.
	EXPECT_EQ(slot->serial, serial_before + 2);
	EXPECT_EQ(slot->refcount, 0);
}

TEST_F(IRefTest, PredeleteRunsWhileTheObjectIsIntact) {
	LifeLog log;
	Probe *p = memnew(Probe(&log));
	p->set_ID(7);
	IRef<Probe> a(p);
	IObjShared *slot = a.get_ishared();
	a.clear();
	// The probe recorded this during predelete: the id was still readable, so the destructor had
	// not run yet.
	EXPECT_EQ(log.predelete_id, 7);
	EXPECT_EQ(log.destroyed, 1);
	EXPECT_EQ(slot->obj, nullptr);
}

TEST_F(IRefTest, PredeleteMayReviveTheObject) {
	LifeLog log;
	IAPIRef rescued;
	Probe *p = memnew(Probe(&log));
	p->revive_into = &rescued;
	HeldOnce held = hold_once(p);
	EXPECT_EQ(log.predeletes, 1);
	EXPECT_EQ(log.destroyed, 0);
	ASSERT_FALSE(rescued.is_null());
	EXPECT_EQ(rescued.get_ishared(), held.slot);
	// An unchanged serial shows that the slot was not freed and taken again: the object kept its
	// place although its last handle had already gone.
	EXPECT_EQ(held.slot->serial, held.serial);
	EXPECT_EQ(held.slot->refcount, 1);

	rescued.clear();
	// Revival is no second registration, so init does not run again, but the second release runs
	// predelete once more before the object is destroyed.
	EXPECT_EQ(log.inits, 1);
	EXPECT_EQ(log.predeletes, 2);
	EXPECT_EQ(log.destroyed, 1);
}

// The count passes through 0, 1 and 0 again inside the release. The end of the inner handle must
// not start a second release, so predelete and the destructor run once and the serial moves by
// one.
TEST_F(IRefTest, HandleTakenAndDroppedInPredeleteDoesNotEndTheObjectAgain) {
	LifeLog log;
	HeldOnce held = hold_once(memnew(SelfSaver(&log)));
	EXPECT_EQ(log.predeletes, 1);
	EXPECT_EQ(log.destroyed, 1);
	EXPECT_EQ(held.slot->obj, nullptr);
	EXPECT_EQ(held.slot->refcount, 0);
	EXPECT_EQ(held.slot->serial, held.serial + 1) << "the slot is freed once";
}

TEST_F(IRefTest, WeakHandleTurnsNullWithTheLastStrongOne) {
	LifeLog log;
	WeakRef<Probe> weak;
	EXPECT_TRUE(weak.is_null());
	EXPECT_EQ(weak.ptr(), nullptr);
	IObjShared *slot;
	{
		IRef<Probe> a(memnew(Probe(&log)));
		weak = a;
		EXPECT_FALSE(weak.is_null());
		EXPECT_EQ(weak.ptr(), a.ptr());
		EXPECT_EQ(weak.get_ishared(), a.get_ishared());
		EXPECT_EQ(a.get_ishared()->refcount, 1); // weak handles count nothing
		slot = a.get_ishared();
	}
	ReportCapture capture;
	EXPECT_TRUE(weak.is_null());
	EXPECT_EQ(weak.ptr(), nullptr);
	EXPECT_EQ(weak.get_ishared(), nullptr);

	// The same slot, now given to another object: the weak handle stays null.
	IRef<Probe> b(memnew(Probe(&log)));
	// The slot's serial is now two above what it was when weak was set, which tells this object
	// from the earlier one at the same address.
	ASSERT_EQ(b.get_ishared(), slot);
	EXPECT_TRUE(weak.is_null());
	EXPECT_EQ(weak.operator->(), nullptr);
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(IRefTest, WeakHandleCopiesAndStrongHandleFromIt) {
	LifeLog log;
	IRef<Probe> a(memnew(Probe(&log)));
	WeakRef<Probe> weak;
	weak = a;
	WeakRef<Probe> copy(weak);
	// Built from a plain pointer, the strong handle finds the slot the object already has: the
	// count is 2 for a and again, with nothing added by the weak handles.
	IRef<Probe> again(copy.ptr());
	EXPECT_EQ(again.get_ishared()->refcount, 2);
	EXPECT_EQ(log.inits, 1);
	weak = IRef<Probe>();
	EXPECT_TRUE(weak.is_null());
	EXPECT_FALSE(copy.is_null());
}

TEST_F(IRefTest, SelfAssignmentChangesNothing) {
	LifeLog log;
	IRef<Probe> a(memnew(Probe(&log)));
	IRef<Probe> b(a);
	a = a;
	a = b;
	IAPIRef as_api(a);
	a = as_api; // converting, same object
	// One count each for a, b and as_api; the three assignments above neither added nor lost one.
	EXPECT_EQ(a.get_ishared()->refcount, 3);
	EXPECT_EQ(log.inits, 1);
	EXPECT_EQ(log.predeletes, 0);
}

TEST_F(IRefTest, AssignmentKeepsAnObjectReachableOnlyThroughTheOldOne) {
	LifeLog log_a;
	LifeLog log_b;
	Holder *a = memnew(Holder(&log_a));
	IRef<Holder> handle(a);
	a->held = IAPIRef(memnew(Probe(&log_b)));
	IObjShared *slot_b = a->held.get_ishared();

	IAPIRef target(handle);
	// Leaves target as the one handle on A. In the next line the source handle sits inside A, so B
	// has to be counted before A is let go, or B would end together with A's member.
	handle.clear();
	target = a->held; // B is held only by A, which this drops
	EXPECT_EQ(log_a.destroyed, 1);
	EXPECT_EQ(log_b.destroyed, 0);
	EXPECT_EQ(target.get_ishared(), slot_b);
	// Counted by target alone: the count of a->held went away with A.
	EXPECT_EQ(slot_b->refcount, 1);
}

TEST_F(IRefTest, ConversionsTestTheClassHierarchy) {
	LifeLog log;
	IObjRef generic(IAPIRef(memnew(Probe(&log))));
	ReportCapture capture;

	IRef<Probe> probe(generic);
	EXPECT_FALSE(probe.is_null());
	EXPECT_TRUE(capture.texts().empty());

	IRef<Other> other(generic);
	EXPECT_TRUE(other.is_null());
	EXPECT_EQ(capture.single(), BAD_CAST);
	capture.clear();

	IRef<Other> kept(IAPIRef(memnew(Other)));
	IObjShared *kept_slot = kept.get_ishared();
	// A failed cast in an assignment leaves the target as it was, while assigning an empty handle,
	// further down, is no failure and clears it.
	kept = generic;
	EXPECT_EQ(capture.single(), BAD_CAST);
	EXPECT_EQ(kept.get_ishared(), kept_slot);
	capture.clear();

	IObjRef empty;
	IRef<Probe> from_empty(empty);
	EXPECT_TRUE(from_empty.is_null());
	kept = empty;
	EXPECT_TRUE(kept.is_null());
	EXPECT_TRUE(capture.texts().empty());
	// These are generic and probe; the refused conversions took no count.
	EXPECT_EQ(generic.get_ishared()->refcount, 2);
}

TEST_F(IRefTest, FromUncheckedSharesWithoutTheTest) {
	LifeLog log;
	IAPIRef api(memnew(Probe(&log)));
	IRef<Probe> probe = IRef<Probe>::from_unchecked(api);
	EXPECT_EQ(probe.get_ishared(), api.get_ishared());
	EXPECT_EQ(api.get_ishared()->refcount, 2);

	ReportCapture capture;
	// An empty source breaks the precondition: it is reported, and the result is a null handle.
	IRef<Probe> none = IRef<Probe>::from_unchecked(IAPIRef());
	EXPECT_TRUE(none.is_null());
	EXPECT_EQ(capture.single(), "Condition ' p_other.is_null() ' failed.");
}

TEST_F(IRefTest, EqualityComparesObjects) {
	IAPIRef a(memnew(Probe));
	IAPIRef b(memnew(Probe));
	IObjRef a_generic(a);
	EXPECT_TRUE(a == a_generic);
	EXPECT_FALSE(a == b);
	EXPECT_TRUE(a != b);
	EXPECT_FALSE(a == IAPIRef());
	EXPECT_FALSE(IAPIRef() == a);
}

TEST_F(IRefTest, TypeTestFollowsTheClassChainExactly) {
	IRef<Probe> p(memnew(Probe));
	EXPECT_EQ(iapi_test::str(p->get_type()), "Probe");
	EXPECT_TRUE(p->is_type("Probe"));
	EXPECT_TRUE(p->is_type("IAPI"));
	EXPECT_TRUE(p->is_type("IObj"));
	EXPECT_FALSE(p->is_type("iapi"));
	EXPECT_FALSE(p->is_type("Other"));
	EXPECT_EQ(iapi_test::str(p->persist_as()), "Probe");
	EXPECT_EQ(iapi_test::str(Probe::get_type_static()), "Probe");
	EXPECT_EQ(iapi_test::str(IObj::get_type_static()), "IObj");

	IRef<iapi_test::Nameless> n(memnew(iapi_test::Nameless));
	EXPECT_EQ(iapi_test::str(n->get_type()), "Probe");
}

TEST_F(IRefTest, ObjectThatIsNotAnIAPIIsRefusedAndLeftToTheCaller) {
	PlainObj *plain = memnew(PlainObj);
	ReportCapture capture;
	{
		IObjRef ref(plain);
		EXPECT_TRUE(ref.is_null());
	}
	std::vector<std::string> expected = { "Condition ' !p_iobj->is_type(\"IAPI\") ' failed. returned: __null",
		"Can't register object!" };
	EXPECT_EQ(capture.texts(), expected);
	memdelete(plain); // still ours
}

TEST(IRefNoOwner, RegistrationWithoutAnOwnerFails) {
	// A store left registered by an earlier test would accept the object, so the test stops here
	// if there is one.
	ASSERT_EQ(IObjOwner::get_singleton(), nullptr);
	LifeLog log;
	Probe *p = memnew(Probe(&log));
	ReportCapture capture;
	{
		IAPIRef ref(p);
		EXPECT_TRUE(ref.is_null());
	}
	std::vector<std::string> expected = { "Condition ' IObjOwner::get_singleton()==__null ' failed. returned: __null",
		"Can't register object!" };
	EXPECT_EQ(capture.texts(), expected);
	EXPECT_EQ(log.inits, 0);
	EXPECT_EQ(log.destroyed, 0);
	memdelete(p);
}

namespace {

// An owner with a few slots that counts its lock calls.
class CountingOwner : public IObjOwner {
public:
	IObjShared slots[4];
	int locks = 0;
	int unlocks = 0;
	int deallocations = 0;

	void _lock() override { locks++; }
	void _unlock() override { unlocks++; }
	// Takes the first slot without an object and leaves the count at 0, as the handle that asked
	// adds its own. Null means that all four are taken, which a handle reports as a failed
	// registration.
	IObjShared *allocate_ishared(IObj *p_iobj) override {
		for (IObjShared &s : slots) {
			if (!s.obj) {
				s.obj = p_iobj;
				s.serial++;
				s.refcount = 0;
				s.needs_lock = false;
				return &s;
			}
		}
		return nullptr;
	}
	void deallocate_ishared(IObjShared *p_slot) override {
		deallocations++;
		p_slot->serial++;
		p_slot->obj = nullptr;
	}
};

} // namespace

TEST(IRefOwner, HandlesWorkWithAnyOwner) {
	CountingOwner owner;
	ASSERT_EQ(IObjOwner::get_singleton(), &owner);
	LifeLog log;
	{
		IAPIRef a(memnew(Probe(&log)));
		IAPIRef b(a);
		EXPECT_EQ(a.get_ishared(), &owner.slots[0]);
	}
	// Two handles share one slot, so it comes back once, when the second of them ends.
	EXPECT_EQ(owner.deallocations, 1);
	EXPECT_EQ(log.destroyed, 1);
	EXPECT_EQ(owner.locks, 0); // no slot asks for the lock
}

TEST(IRefOwner, SlotsThatNeedTheLockBracketEveryCountChange) {
	CountingOwner owner;
	LifeLog log;
	IAPIRef a(memnew(Probe(&log)));
	// Set after the first handle was made, so that its own count is not bracketed and the tally
	// starts at zero.
	a.get_ishared()->needs_lock = true;
	{
		IAPIRef b(a); // one increment
		EXPECT_EQ(owner.locks, 1);
		EXPECT_EQ(owner.unlocks, 1);
	} // one decrement
	EXPECT_EQ(owner.locks, 2);
	EXPECT_EQ(owner.unlocks, 2);
	a.clear();
	// One pair for the copy, one for the end of the copy and one for the end of a: three in all,
	// although this last release also destroys the object.
	EXPECT_EQ(owner.locks, 3);
	EXPECT_EQ(owner.unlocks, 3);
	EXPECT_EQ(log.destroyed, 1);
}

TEST(IRefOwner, SecondOwnerIsRefusedAndLeavesTheFirstInCharge) {
	CountingOwner first;
	ReportCapture capture;
	{
		CountingOwner second;
		EXPECT_EQ(capture.single(), "Condition ' singleton && singleton!=this ' failed.");
		EXPECT_EQ(IObjOwner::get_singleton(), &first);
	}
	// Destroying the refused owner does not unregister the first.
	EXPECT_EQ(IObjOwner::get_singleton(), &first);
}

TEST(IRefOwner, ReleasingWithoutAnOwnerStillDestroysTheObject) {
	LifeLog log;
	// The slots must outlive the owner's registration, as they would in a
	// store that was torn down.
	alignas(CountingOwner) unsigned char room[sizeof(CountingOwner)];
	CountingOwner *owner = new (room) CountingOwner;
	// On the heap, so that its end can be placed after the owner's destructor rather than at the
	// end of the scope.
	IAPIRef *ref = new IAPIRef(memnew(Probe(&log)));
	owner->~CountingOwner();
	ReportCapture capture;
	delete ref;
	EXPECT_EQ(capture.single(), "Condition ' IObjOwner::get_singleton()==__null ' failed.");
	EXPECT_EQ(log.destroyed, 1);
}
