// The engine reaching up into the framework: the layout check refuses it.
#include "framework/Wnd.h"
