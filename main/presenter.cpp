#include "main/presenter.h"

#include "main/window_texts.h"

namespace access2csv {
namespace {

void showBox(MainView& view, std::string_view title, std::string_view text, BoxIcon icon) {
  view.showBox(boxText(title), boxText(text), icon);
}

// The wait cursor for exactly as long as the conversion runs.
class BusyScope {
 public:
  explicit BusyScope(MainView& view) : view_(view) { view_.setBusy(true); }
  ~BusyScope() { view_.setBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MainView& view_;
};

}  // namespace

void onBrowse(MainView& view) {
  if (const std::optional<std::string> chosen = view.chooseDatabaseFile()) {
    view.setPathText(*chosen);
  }
}

void onConvert(MainView& view, const Conversion& convert) {
  const std::string path = view.pathText();
  if (path.empty()) {
    showBox(view, errorTitle, noFileText, BoxIcon::error);
    return;
  }
  const brimvale::Result<brimvale::Exported> result = [&] {
    const BusyScope busy(view);
    return convert(path);
  }();
  if (result) {
    showBox(view, successTitle, successText, BoxIcon::information);
  } else {
    showBox(view, errorTitle, result.error().message, BoxIcon::error);
  }
}

void onQuit(MainView& view) {
  view.close();
}

std::string boxText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      shown += "\xE2\x90\x80";  // U+2400
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace access2csv
