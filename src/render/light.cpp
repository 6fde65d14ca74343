// Light: the out-of-line destructor that anchors the class's virtual table here.
#include "render/light.h"

Light::~Light() {}
