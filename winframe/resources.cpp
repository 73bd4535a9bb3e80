/*
 * Keeps the one lookup the program installs in a file-level pointer, and every resource query goes
 * through it.
 */
#include "winframe/resources.h"

namespace {
CompiledResourceLookup gLookup = nullptr;
}

void setResourceLookup(CompiledResourceLookup lookup) { gLookup = lookup; }

const void* findResource(unsigned id, int kind) {
  return gLookup ? gLookup(id, kind) : nullptr;
}

zString loadStringResource(unsigned id) {
  return zString(static_cast<const char*>(findResource(id, kResString)));
}
