// Skeleton: the out-of-line destructor that anchors the class's virtual table here.
#include "render/skeleton.h"

Skeleton::~Skeleton() {}
