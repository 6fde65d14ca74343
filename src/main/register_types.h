// Registration of the engine's persistent types with the object store.
#ifndef REGISTER_TYPES_H
#define REGISTER_TYPES_H

// Registers every engine type that the object store creates by name, in one fixed
// order. Called by each application object's constructor; a type registered
// already is refused by the store and keeps its first registration.
void register_engine_types();

#endif
