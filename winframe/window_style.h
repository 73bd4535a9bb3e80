#pragma once

#include <cstdint>

// Window style bits (the numbering the programs' window descriptions use)
// and their translation into the Motif window-manager hints.

constexpr uint32_t kStylePopup = 0x80000000u;
constexpr uint32_t kStyleChild = 0x40000000u;
constexpr uint32_t kStyleVisible = 0x10000000u;
constexpr uint32_t kStyleCaption = 0x00C00000u;  // border and dialog frame
constexpr uint32_t kStyleBorder = 0x00800000u;
constexpr uint32_t kStyleDialogFrame = 0x00400000u;
constexpr uint32_t kStyleVScroll = 0x00200000u;
constexpr uint32_t kStyleHScroll = 0x00100000u;
constexpr uint32_t kStyleSysMenu = 0x00080000u;
constexpr uint32_t kStyleSizingBorder = 0x00040000u;
constexpr uint32_t kStyleMinimizeBox = 0x00020000u;
constexpr uint32_t kStyleMaximizeBox = 0x00010000u;
constexpr uint32_t kStyleGroup = 0x00020000u;    // controls: same bit as the minimise box
constexpr uint32_t kStyleTabStop = 0x00010000u;  // controls: same bit as the maximise box

// _MOTIF_WM_HINTS bits.
constexpr long kMwmHintsFunctions = 1;
constexpr long kMwmHintsDecorations = 2;
constexpr long kMwmFuncResize = 2;
constexpr long kMwmFuncMove = 4;
constexpr long kMwmFuncMinimize = 8;
constexpr long kMwmFuncMaximize = 16;
constexpr long kMwmFuncClose = 32;
constexpr long kMwmDecorBorder = 2;
constexpr long kMwmDecorResizeH = 4;
constexpr long kMwmDecorTitle = 8;
constexpr long kMwmDecorMenu = 16;
constexpr long kMwmDecorMinimize = 32;
constexpr long kMwmDecorMaximize = 64;

struct MwmHints {
  long flags = 0;
  long functions = 0;
  long decorations = 0;
};

/// The window-manager functions and decorations that a top-level window of
/// the given style asks for; a style without a maximise box gets no
/// maximise function or button.
MwmHints mwmHintsForStyle(uint32_t style);
