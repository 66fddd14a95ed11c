// The controls of the forms toolkit (platform/forms.h), one kind per file
// under platform/controls/: labels, text boxes, list and combo boxes, check
// boxes, option buttons, frames, command buttons, pictures, images, shapes,
// lines, timers, menus, the grid and the common dialog. Each kind reads and
// writes its properties by name through one table of its own (see
// platform/property_table.h). This header gathers them all.
#pragma once

#include "platform/controls/check_box.h"
#include "platform/controls/colors.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/frame.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/line.h"
#include "platform/controls/list_box.h"
#include "platform/controls/list_control.h"
#include "platform/controls/menu.h"
#include "platform/controls/option_button.h"
#include "platform/controls/picture_box.h"
#include "platform/controls/shape.h"
#include "platform/controls/text_box.h"
#include "platform/controls/timer.h"
