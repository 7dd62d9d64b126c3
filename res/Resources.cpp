#include "res/Resources.h"

void RegisterVeskResources() {}
