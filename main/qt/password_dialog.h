// The Qt window's password dialog: modal, masked, OK and Cancel, centred on its owner.
#pragma once

#include <optional>
#include <string>

#include "brimvale/core/error.h"

class QWidget;

namespace access2csv {

// Asks for the database's password; shows `failure`'s message when it says that the last one
// was wrong. The typed password, or nothing when the user cancelled.
std::optional<std::string> showQtPasswordDialog(QWidget* owner, const brimvale::Error& failure);

}  // namespace access2csv
