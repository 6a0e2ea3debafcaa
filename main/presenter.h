// The three click handlers, written once over what both windows can do.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"

namespace access2csv {

enum class BoxIcon { error, information };

// What the handlers need of a window. Texts are UTF-8.
class MainView {
 public:
  virtual std::string pathText() = 0;
  virtual void setPathText(const std::string& path) = 0;
  // The file-open dialog: the chosen file's full path, or nothing when it was not accepted.
  virtual std::optional<std::string> chooseDatabaseFile() = 0;
  // A modal box owned by the window; returns once the user has dismissed it.
  virtual void showBox(std::string_view title, std::string_view text, BoxIcon icon) = 0;
  // The wait cursor while a conversion blocks the window.
  virtual void setBusy(bool busy) = 0;
  virtual void close() = 0;

 protected:
  ~MainView() = default;
};

using Conversion =
    std::function<brimvale::Result<brimvale::Exported>(const std::string& databasePath)>;

void onBrowse(MainView& view);
void onConvert(MainView& view, const Conversion& convert);
void onQuit(MainView& view);

// A box cannot show NUL characters: they appear as U+2400 (SYMBOL FOR NULL).
std::string boxText(std::string_view text);

}  // namespace access2csv
