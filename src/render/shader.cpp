// Shader: the abstract shader resource; the interface lives in the header, the work in the driver's class.
#include "render/shader.h"
