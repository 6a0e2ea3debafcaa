// The conversion as the front ends call it: the Accounts table of an Access database into
// brimvale.csv beside it, through this build's own reader and files.
#pragma once

#include <string>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"

namespace brimvale {

// On Windows, COM must be initialised on the calling thread.
Result<Exported> BrimvaleToCSV(const std::string& databasePath);

}  // namespace brimvale
