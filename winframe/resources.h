#pragma once

#include "winframe/zstring.h"

// Compiled-in resources: each program hands the framework one lookup
// function that maps (id, kind) to static data or null.
enum ResourceKind {
  kResCursor = 1,
  kResBitmap = 2,
  kResIcon = 3,
  kResMenu = 4,
  kResDialog = 5,
  kResString = 6,
  kResAccelerators = 9,
  kResRawData = 10,
};

using CompiledResourceLookup = const void* (*)(unsigned id, int kind);

/// Installs the program's lookup; null removes it.
void setResourceLookup(CompiledResourceLookup lookup);

/// The data of a resource, or null when the program has none (or no lookup).
const void* findResource(unsigned id, int kind);

/// String resource `id` as text; a missing string gives an empty text.
zString loadStringResource(unsigned id);
