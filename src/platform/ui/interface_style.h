#pragma once
// The interface style the kit draws its own colours in (the platform's light and dark
// appearance) and those colours: what a field, a cell, a table, a text with no colour of its own,
// a knob and a bar take when the screen gives them none. The style in force is the override when
// one is set, else the device's appearance. The platform keeps an override per window and
// controller; here one holds for the whole process, as the system's theme does (its mode switch
// sets it with the rest of the kit's appearance).
//
// Colours the kit draws (a field's fill, a knob, separators, bars) follow the style at each
// drawing; those a view holds as values (a cell's and a table's background, a label's or field's
// text colour) are the style's when the view is made, or when a screen restores the default
// (setTextColor with none).
#include "platform/graphics/color.h"

namespace melvo::platform {

// The platform's raw values.
enum class UserInterfaceStyle { Unspecified = 0, Light = 1, Dark = 2 };

// The style in force, never Unspecified.
UserInterfaceStyle userInterfaceStyle();
UserInterfaceStyle overrideUserInterfaceStyle();
// Unspecified follows the device's appearance again.
void setOverrideUserInterfaceStyle(UserInterfaceStyle style);

// The platform's system colours in one style.
struct KitColors {
  Color label;              // a text with no colour of its own
  Color secondaryLabel;     // a Value1 cell's detail text
  Color background;         // a plain table and every cell
  Color groupedBackground;  // a grouped table
  Color fieldFill;          // a rounded field with no background of its own
  Color fieldBorder;        // the rounded field's edge
  Color separator;          // a table's separators
  Color selectedCell;       // a selected cell's grey
  Color bar;                // a blurred bar's tint
  Color barHairline;        // the line between a bar and the content
  Color opaqueBar;          // a tab bar that is not translucent
  Color switchOff;          // a switch's track when off
  Color track;              // a slider's or progress view's empty track
  Color thumb;              // a switch's or slider's knob with no tint of its own
};

// The colours of the style (Unspecified counts as Light).
const KitColors& kitColors(UserInterfaceStyle style);
// The colours of the style in force.
const KitColors& kitColors();

}  // namespace melvo::platform
