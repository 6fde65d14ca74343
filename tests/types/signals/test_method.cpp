// Methods and binders as values: calls of every arity, bound last arguments, copies and clearing.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "types/signals/signals.h"
#include "types/signals/signals_test_support.h"

using namespace signals_test;

namespace {

using MethodTest = SignalsFixture;

// A class with its own virtual table in front of the SignalTarget base, as the
// engine's objects are laid out.
class Shape {
public:
	virtual ~Shape() {}
	virtual void hit(int p_value) { calls.push_back("Shape.hit(" + std::to_string(p_value) + ")"); }
};

class Ball : public Shape, public SignalTarget {
public:
	// Logs under its own class name, so a call that missed the override would show up as
	// Shape.hit.
	void hit(int p_value) override { calls.push_back("Ball.hit(" + std::to_string(p_value) + ")"); }
	void look(int p_value) const { calls.push_back("Ball.look(" + std::to_string(p_value) + ")"); }
};

} // namespace

TEST_F(MethodTest, EmptyMethodCallsNothing) {
	Method m;
	m.call();
	Method2<int, bool> m2;
	m2.call(1, true);
	EXPECT_TRUE(calls.empty());
	EXPECT_EQ(m.get_binder(), nullptr);
	EXPECT_EQ(m.get_target(), nullptr);
	EXPECT_EQ(m.get_marshall(), MethodMarshall());
}

TEST_F(MethodTest, MemberMethodsOfEveryArityCallTheirObject) {
	Recorder r("r");
	Method(&r, &Recorder::on0).call();
	Method1<int>(&r, &Recorder::on1).call(1);
	Method2<int, const std::string &>(&r, &Recorder::on2).call(2, "two");
	Method3<int, const std::string &, bool>(&r, &Recorder::on3).call(3, "three", true);
	// std::to_string prints a double with six decimals, which is why 0.5 is expected as 0.500000.
	Method4<int, const std::string &, bool, double>(&r, &Recorder::on4).call(4, "four", false, 0.5);
	Method5<unsigned long, unsigned long, bool, bool, int>(&r, &Recorder::on5).call(5, 55, true, false, -5);
	Method6<unsigned long, unsigned long, bool, bool, int, std::string>(&r, &Recorder::on6).call(6, 66, false, true, -6, "six");
	std::vector<std::string> expected = {
		"r.on0()",
		"r.on1(1)",
		"r.on2(2,two)",
		"r.on3(3,three,true)",
		"r.on4(4,four,false,0.500000)",
		"r.on5(5,55,true,false,-5)",
		"r.on6(6,66,false,true,-6,six)",
	};
	EXPECT_EQ(calls, expected);
	EXPECT_EQ(blocks(), 0) << "a plain method allocates nothing";
}

TEST_F(MethodTest, TargetIsTheInstanceAsItsSignalTargetBase) {
	Ball b;
	Method1<int> m(&b, &Ball::hit);
	EXPECT_EQ(m.get_target(), static_cast<SignalTarget *>(&b));
	// The casts to void * compare raw addresses. Without them the compiler would convert &b to its
	// SignalTarget base and the two would be equal.
	EXPECT_NE((void *)m.get_target(), (void *)&b) << "the target base sits behind the virtual table pointer";
	EXPECT_EQ(m.get_instance(), m.get_target());
}

TEST_F(MethodTest, VirtualMemberIsCalledThroughTheVirtualTable) {
	Ball b;
	// The member pointer names Shape::hit, but calling through a pointer to a virtual member picks
	// the object's override.
	Method1<int>(&b, &Shape::hit).call(7);
	EXPECT_EQ(calls, std::vector<std::string>{ "Ball.hit(7)" });
}

TEST_F(MethodTest, ConstMemberFunctionCanBeCalled) {
	Ball b;
	Method1<int>(&b, &Ball::look).call(3);
	EXPECT_EQ(calls, std::vector<std::string>{ "Ball.look(3)" });
}

TEST_F(MethodTest, MarshallsAreEqualExactlyForTheSameObjectAndMember) {
	Recorder a("a"), b("b");
	MethodMarshall a_on1 = Method1<int>(&a, &Recorder::on1).get_marshall();
	EXPECT_EQ(a_on1, Method1<int>(&a, &Recorder::on1).get_marshall());
	EXPECT_NE(a_on1, Method1<int>(&a, &Recorder::other1).get_marshall());
	EXPECT_NE(a_on1, Method1<int>(&b, &Recorder::on1).get_marshall());
	// The free function yields the same key from an object and a member without a Method being
	// built first.
	EXPECT_EQ(a_on1, _method_marshallize(&a, &Recorder::on1));
}

TEST_F(MethodTest, BindersOfEveryArityPassTheStoredValueLast) {
	Recorder r("r");
	{
		// The inner braces end the life of s before the counts are read, so the later zero covers
		// this reference as well as the copies held by binders and arguments.
		CountedSlot s = CountedSlot::make(9);
		Method(Method1<CountedSlot>(&r, &Recorder::slot0), s).call();
		Method1<int>(Method2<int, CountedSlot>(&r, &Recorder::slot1), s).call(1);
		Method2<int, const std::string &>(Method3<int, const std::string &, CountedSlot>(&r, &Recorder::slot2), s)
				.call(2, "two");
		Method3<int, const std::string &, bool>(
				Method4<int, const std::string &, bool, CountedSlot>(&r, &Recorder::slot3), s)
				.call(3, "three", false);
		Method4<int, const std::string &, bool, double>(
				Method5<int, const std::string &, bool, double, CountedSlot>(&r, &Recorder::slot4), s)
				.call(4, "four", true, 0.25);
		Method5<unsigned long, unsigned long, bool, bool, int>(
				Method6<unsigned long, unsigned long, bool, bool, int, CountedSlot>(&r, &Recorder::slot5), s)
				.call(5, 55, false, true, 10);
	}
	std::vector<std::string> expected = {
		"r.slot0(#9)",
		"r.slot1(1,#9)",
		"r.slot2(2,two,#9)",
		"r.slot3(3,three,false,#9)",
		"r.slot4(4,four,true,0.250000,#9)",
		"r.slot5(5,55,false,true,10,#9)",
	};
	EXPECT_EQ(calls, expected);
	EXPECT_EQ(CountedSlot::references_alive, 0);
	EXPECT_EQ(blocks(), 0) << "every binder is freed with its method";
}

TEST_F(MethodTest, BinderMethodReachesTheBoundObjectWithoutATargetOfItsOwn) {
	Ball b;
	Method m(Method1<int>(&b, &Ball::hit), 4);
	EXPECT_NE(m.get_binder(), nullptr);
	// A method made from a binder has no target itself; get_instance follows the binder to the
	// object. Code that needs the receiver must use get_instance, since get_target is null here.
	EXPECT_EQ(m.get_target(), nullptr);
	EXPECT_EQ(m.get_binder()->get_instance(), static_cast<SignalTarget *>(&b));
	EXPECT_EQ(m.get_instance(), static_cast<SignalTarget *>(&b));
	m.call();
	EXPECT_EQ(calls, std::vector<std::string>{ "Ball.hit(4)" });
}

TEST_F(MethodTest, NestedBindersReachTheInnermostObjectAndPassValuesInOrder) {
	Recorder r("r");
	Method2<int, const std::string &> inner(&r, &Recorder::on2);
	// Each binding fills the last open parameter: the string goes first, leaving an int, and then
	// 12 fills that, leaving a method with no arguments.
	Method1<int> middle(inner, std::string("bound"));
	Method outer(middle, 12);
	EXPECT_EQ(outer.get_instance(), static_cast<SignalTarget *>(&r));
	outer.call();
	EXPECT_EQ(calls, std::vector<std::string>{ "r.on2(12,bound)" });
}

TEST_F(MethodTest, BinderStoresItsOwnCopyOfAReferenceTypedValue) {
	Recorder r("r");
	Method m;
	{
		std::string text = "kept";
		// The parameter type is a const reference. Had the binder kept the reference, it would see
		// the later change and then refer to a string destroyed at the closing brace.
		m = Method(Method1<const std::string &>(&r, &Recorder::log), text);
		text = "changed";
	}
	m.call();
	EXPECT_EQ(calls, std::vector<std::string>{ "r.kept" });
}

TEST_F(MethodTest, CopyOfABinderMethodIsDeep) {
	Recorder r("r");
	CountedSlot s = CountedSlot::make(3);
	// The original lives on the heap so that it can be destroyed while its copy is still in use.
	Method *original = memnew(Method(Method1<CountedSlot>(&r, &Recorder::slot0), s));
	Method copy(*original);
	EXPECT_NE(copy.get_binder(), original->get_binder());
	EXPECT_EQ(s.refcount(), 3) << "ours and one in each binder";
	memdelete(original);
	// Deleting the original releases just its own binder's reference. A copy sharing that binder
	// would be left with a freed one when called below.
	EXPECT_EQ(s.refcount(), 2);
	copy.call();
	EXPECT_EQ(calls, std::vector<std::string>{ "r.slot0(#3)" });
}

TEST_F(MethodTest, AssignmentReplacesTheOldBinder) {
	Recorder r("r");
	Method m(Method1<int>(&r, &Recorder::on1), 1);
	// The block count is measured with one binder in place, so an assignment that failed to free
	// the old binder would show up as a higher count.
	long with_one_binder = blocks();
	m = Method(Method1<int>(&r, &Recorder::on1), 2);
	EXPECT_EQ(blocks(), with_one_binder);
	m.call();
	// Assigning a plain method must free the binder and also take over the target, which was null
	// while a binder was held.
	m = Method(&r, &Recorder::on0);
	EXPECT_EQ(m.get_binder(), nullptr);
	EXPECT_EQ(m.get_target(), static_cast<SignalTarget *>(&r));
	m.call();
	EXPECT_EQ(calls, (std::vector<std::string>{ "r.on1(2)", "r.on0()" }));
	EXPECT_EQ(blocks(), 0);
}

TEST_F(MethodTest, SelfAssignmentKeepsTheBinder) {
	Recorder r("r");
	Method m(Method1<int>(&r, &Recorder::on1), 5);
	// The alias makes source and destination the same object. Freeing the old binder before
	// copying from the source would lose the stored 5.
	Method &same = m;
	m = same;
	m.call();
	EXPECT_EQ(calls, std::vector<std::string>{ "r.on1(5)" });
}

TEST_F(MethodTest, ClearMakesTheMethodCallNothingButKeepsTarget) {
	Recorder r("r");
	Method plain(&r, &Recorder::on0);
	MethodMarshall marshall = plain.get_marshall();
	plain.clear();
	plain.call();
	EXPECT_EQ(plain.get_target(), static_cast<SignalTarget *>(&r));
	// A cleared plain method keeps its target and marshall, so neither tells whether a call will
	// do anything.
	EXPECT_EQ(plain.get_marshall(), marshall);

	Method bound(Method1<int>(&r, &Recorder::on1), 1);
	// For a bound method, clearing frees the binder at once, as the block count shows while the
	// method is still in scope.
	bound.clear();
	bound.call();
	EXPECT_EQ(bound.get_binder(), nullptr);
	EXPECT_TRUE(calls.empty());
	EXPECT_EQ(blocks(), 0);
}

TEST_F(MethodTest, ArgumentsByValueAreCopiedForTheCall) {
	Recorder r("r");
	CountedSlot s = CountedSlot::make(1);
	// The fixture resets references_alive but not copies_made, so only the difference from this
	// starting value means anything.
	int copies_before = CountedSlot::copies_made;
	Method1<CountedSlot>(&r, &Recorder::slot0).call(s);
	// At least one copy is required because the handler takes its slot by value; further copies on
	// the way are allowed as long as they are all released.
	EXPECT_GE(CountedSlot::copies_made, copies_before + 1);
	EXPECT_EQ(s.refcount(), 1) << "every copy made for the call is gone";
	EXPECT_EQ(calls, std::vector<std::string>{ "r.slot0(#1)" });
}
