#pragma once

// The help viewer's built-in resources: menu, dialogs, strings, icons,
// link cursor and accelerator keys, handed to the framework through one
// lookup function; and the fallback X resource lines of its widgets.

#include <cstddef>

#include "winframe/resource_records.h"

// Resource ids.
enum : unsigned {
  kResIdLinkCursor = 1234,
  kResIdFrameIcon = 300,
  kResIdAboutIcon = 103,
  kResIdMenu = 2005,
  kResIdSearchDialog = 2000,
  kResIdAboutBox = 100,
  kResIdAccelerators = 9006,
  kStringPrev = 62,
  kStringNext = 63,
  kStringBack = 64,
  kStringContents = 65,
  kStringSearch = 66,
  kStringCaption = 70,
};

// Command ids of the frame's menu and accelerators.
enum : int {
  kCmdOpen = 60,
  kCmdExit = 61,
  kCmdPreviousPage = 62,
  kCmdNextPage = 63,
  kCmdBack = 64,
  kCmdContents = 65,
  kCmdFindTopic = 66,
  kCmdAbout = 110,
};

// Sizes of the icon and cursor file images.
constexpr std::size_t kIconImageSize = 766;
constexpr std::size_t kCursorImageSize = 326;

// Static data of resource (id, kind), or null when the viewer has none.
const void* lookupResource(unsigned id, int kind);

// The 56 fallback resource lines and a terminating null.
extern const char* const FallbackResources[];
constexpr int kFallbackResourceCount = 56;
