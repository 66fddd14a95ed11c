// The widget of each control kind, and how it is drawn from the model: one
// function makes the widget for a control, another brings it up to date.
// Widgets show; they never change the model (the forms backend sends the
// user's input to the model and redraws).
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <memory>

#include "platform/forms/control.h"
#include "platform/forms/font.h"
#include "platform/forms/units.h"

namespace velto::platform::qt {

inline constexpr double kTwipsPerPixelF = kTwipsPerPixel;

// Twips to (logical) pixels, rounded.
int Pixels(double twips);
// A model colour (&HBBGGRR or a system colour &H80000000 + index).
QColor ToQColor(std::int32_t color);
QFont ToQFont(const Font& font);

// The widget for `control` inside `parent`; nullptr for kinds that show
// nothing of their own (timers, menus, the common dialog).
QWidget* MakeView(Control& control, QWidget* parent);
// Draws the control's state into its widget (geometry, visibility, texts,
// check marks, selections, items, cells).
void UpdateView(Control& control, QWidget& view);

}  // namespace velto::platform::qt
