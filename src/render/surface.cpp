// Surface: the out-of-line destructor that anchors the class's virtual table here.
#include "render/surface.h"

Surface::~Surface() {}
