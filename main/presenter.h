// The three click handlers, written once over what both windows can do.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"
#include "brimvale/core/run_control.h"

namespace access2csv {

enum class BoxIcon { error, information };

// One run of the conversion, bound to its arguments, for the window to run.
using ConversionWork = std::function<brimvale::Result<brimvale::Exported>()>;

// A run that has taken this long shows how far it got.
inline constexpr std::chrono::milliseconds progressDelay{1000};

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

  // Runs `work` and gives its result. A window that keeps answering runs it on another thread
  // meanwhile: its controls disabled, what the user gives them dropped, progress shown from
  // `control` after progressDelay; a close during the run asks `control` to stop, and the window
  // closes once the run has ended (the result is then of Failure::cancelled). This default runs
  // it on the calling thread under the wait cursor.
  virtual brimvale::Result<brimvale::Exported> runConversion(const ConversionWork& work,
                                                             brimvale::RunControl& control);

  // The password dialog: modal, masked, OK and Cancel. `failure` says why it is asked for:
  // Failure::passwordNeeded the first time, Failure::passwordWrong (with its message, which the
  // dialog shows) after a password was refused. Nothing when the user cancels. This default,
  // for a window without the dialog, shows the failure's message in the error box instead.
  virtual std::optional<std::string> askPassword(const brimvale::Error& failure);

 protected:
  ~MainView() = default;
};

// The conversion as a window runs it: the database's path, the password that the user gave
// (none at first), and the control through which the window watches the run and stops it.
using ControlledConversion = std::function<brimvale::Result<brimvale::Exported>(
    const std::string& databasePath, const std::optional<std::string>& password,
    brimvale::RunControl& control)>;

// The conversion by the path alone, for a window that neither asks for a password nor stops a
// run.
using Conversion =
    std::function<brimvale::Result<brimvale::Exported>(const std::string& databasePath)>;

void onBrowse(MainView& view);
// Converts the path box's database; asks for its password while the conversion says that one
// is needed or wrong, and forgets it when the run is over. A cancelled password dialog or run
// ends without a message.
void onConvert(MainView& view, const ControlledConversion& convert);
void onConvert(MainView& view, const Conversion& convert);
void onQuit(MainView& view);

// What a window shows of a run's progress: "12,345 of 200,000 accounts", or "12,345 accounts"
// where the table keeps no count or has already been passed.
std::string progressText(std::size_t records, std::optional<std::size_t> countHint);
// The window's title during a run: the progress, then the window's own title.
std::string progressTitle(std::size_t records, std::optional<std::size_t> countHint);

// A box cannot show NUL characters: they appear as U+2400 (SYMBOL FOR NULL).
std::string boxText(std::string_view text);

}  // namespace access2csv
