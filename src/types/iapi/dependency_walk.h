// The walk behind IAPI::get_dependency_list, for a class that knows which of its properties can hold an object.
#ifndef DEPENDENCY_WALK_H
#define DEPENDENCY_WALK_H

#include "types/iapi/iapi.h"

// Whether the walk reads a property's value at all.
typedef bool (*DependencyFilter)(const IAPI::PropertyInfo &p_property);

// Appends the dependencies of p_object as IAPI::get_dependency_list does,
// reading only the properties p_filter accepts (every one when it is null):
// a property whose value can never hold an object may cost much to compute.
void walk_dependencies(IAPI *p_object, List<int> *p_list, DependencyFilter p_filter);

#endif
