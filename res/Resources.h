#pragma once

// Hands every resource of the program to the framework's resource table:
// strings, menu, accelerators, toolbar, bitmaps, icons and dialog templates.
// Call once at start-up, before the first window; calling again does no harm.
void RegisterVeskResources();
