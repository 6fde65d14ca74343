// Registration of the engine's persistent types with the object store.
#ifndef REGISTER_TYPES_H
#define REGISTER_TYPES_H

// Registers every engine type that the object store creates by name, in one fixed
// order. Called by each application object's constructor; a type registered
// already is refused by the store and keeps its first registration.
void register_engine_types();

// Gives the store the creation checks of the engine's types whose creation
// function checks its parameters and does nothing else, so that no save
// stores what their creation would refuse on loading. Made at start-up, with
// the store, and again (changing nothing) by register_engine_types.
void register_creation_checks();

#endif
