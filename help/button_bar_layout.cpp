/*
 * Maps the screen width to one of three fixed size sets, switching at widths 700 and 900.
 */
#include "help/button_bar_layout.h"

ButtonBarSizes ButtonBarSizesFor(int screenWidth) {
  if (screenWidth < 700) return ButtonBarSizes{52, 18, -12, 23};
  if (screenWidth < 900) return ButtonBarSizes{62, 20, -14, 25};
  return ButtonBarSizes{80, 24, 0, 29};
}
