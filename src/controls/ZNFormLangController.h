// The language controller of the base form lives with the language packs in the runtime layer
// (runtime/LanguageController.h); this header stays for the units that include it by this name.
#pragma once

#include "runtime/LanguageController.h"
