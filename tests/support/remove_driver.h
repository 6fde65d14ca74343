// Takes an installed driver away (file access, mutex, ...), for the tests of what runs without one.
#ifndef TEST_SUPPORT_REMOVE_DRIVER_H
#define TEST_SUPPORT_REMOVE_DRIVER_H

namespace test_support {

// Clears the driver hook create_func of the interface class: what creates
// one of it from then on gets nothing, until the case ends and the hook is
// put back (support/engine_state.h).
template <class Interface>
void remove_driver() {
	// The hook is protected: only a derived class reaches it.
	struct Hook : Interface {
		static void clear() { Interface::create_func = nullptr; }
	};
	Hook::clear();
}

} // namespace test_support

#endif
