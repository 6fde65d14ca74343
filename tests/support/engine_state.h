// The engine's process-wide registries, put back after every test case so that no case depends on the ones run before it.
#ifndef TEST_SUPPORT_ENGINE_STATE_H
#define TEST_SUPPORT_ENGINE_STATE_H

class MemoryPoolStatic;

namespace test_support {

// Every test program runs the listener of engine_state.cpp. When a case starts
// it notes the engine's process-wide state; when the case ends it fails the
// case for every engine object left behind (a singleton naming another object
// than at the start: an application object, a renderer, a store, a
// configuration registry, a script manager, a service), then puts back every
// hook and registry: the driver factories, the error hook, the static pool, the
// image loaders, the random seed, the double-click memory, the datagram logger,
// the performance clocks and the SDL subsystems started during the case.
//
// So a case may install drivers, factories, loaders, a static pool or an error
// hook freely, and deletes what it makes. A new process-wide registry in the
// engine gets its row in engine_state.cpp, so that whole and shuffled runs of
// every test program stay green.

// For helpers that keep a service for the whole process (the scripting tests'
// object store, the network tests' resolver): p_object, just made, is the
// process's, and the singletons that name it are not counted as left behind.
void keep_for_process(const void *p_object);

// For the same helpers: the singletons that name p_object, which is about to
// be deleted, are expected to be empty at the end of the case.
void retire_from_process(const void *p_object);

// Makes p_pool the static pool until the case ends, when the pool before it is
// put back. p_pool passes blocks on to a pool that outlives it, so that blocks
// may cross between them.
void use_static_pool(MemoryPoolStatic *p_pool);

} // namespace test_support

#endif
