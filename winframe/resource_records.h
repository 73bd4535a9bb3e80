#pragma once

#include <cstdint>

// Record layouts of the compiled-in resources that a program's
// lookupResource returns: menus (kind 4), dialogs (kind 5) and accelerator
// tables (kind 9). The data is static and never changed by the framework.

/// Menu item kinds.
enum MenuItemKind { kMenuItem = 0, kMenuSeparator = 1, kMenuPopup = 2, kMenuEndPopup = 3, kMenuEnd = 4 };
/// Menu item state flags.
constexpr int32_t kMenuDisabled = 2;

/// One entry of a menu resource. A label may hold a tab: the text after it
/// is shown as the item's key hint. Popups carry command id -1.
struct MenuTemplate {
  int32_t commandId;
  const char* label;
  int32_t kind;
  int32_t flags;
};

/// Accelerator entry kinds: 0 takes the key from the first character of the
/// key text; 100 ends the table.
constexpr int32_t kAccelFromText = 0;
constexpr int32_t kAccelEnd = 100;
/// Accelerator modifier flags.
constexpr int32_t kAccelControl = 2;
constexpr int32_t kAccelAlt = 4;
constexpr int32_t kAccelShift = 8;

/// One entry of an accelerator table.
struct AcceleratorTable {
  int32_t keyCode;
  int32_t commandId;
  const char* keyText;
  int32_t kind;
  int32_t modifiers;
};

/// Control class numbers of dialog resources.
enum ControlClass { kCtlButton = 128, kCtlEdit = 129, kCtlStatic = 130, kCtlListBox = 131 };

/// One control of a dialog resource; positions in dialog units. A record
/// whose class number and class name are both 0 ends the list.
struct ControlTemplate {
  int32_t classNumber;
  const char* className;
  int32_t id;  // -1 none
  const char* text;
  uint32_t style;
  int32_t x, y, width, height;
};

/// The header of a dialog resource; a point size of 0 is the framework's
/// default dialog font (both grow by the resource incFontInDialogBy).
struct DialogTemplate {
  const ControlTemplate* controls;
  int32_t id;
  uint32_t style;
  int32_t x, y, width, height;
  const char* title;
  const char* fontFace;
  int32_t pointSize;
  int32_t menuId;  // -1 none
  const char* className;
};

/// The first entry of `table` (up to its end entry) that the key matches,
/// or -1: a key matches when it is the entry's key and the pressed
/// modifiers include every modifier the entry asks for. `key` is the
/// unshifted character of the pressed key (letters in lower case).
int matchAccelerator(const AcceleratorTable* table, int key, int32_t pressedModifiers);

/// The command ids of a menu resource's items with their nesting checked:
/// true when every popup is closed before the end entry and the end entry
/// is reached.
bool menuTemplateWellFormed(const MenuTemplate* menu);

