#pragma once

#include "framework/DialogTemplate.h"

#include <vector>

// The program's dialog templates: the about box, archive parameters, next disk,
// settings and the folder picker.
std::vector<DialogTemplate> VeskDialogTemplates();

// Registers every template above with the framework, so that CDialog finds them by number.
void RegisterVeskDialogTemplates();
