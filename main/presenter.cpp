/*
 * Carries out the window's clicks through the MainView interface. A convert click reads the path,
 * has the view run the conversion, and then shows a box or asks for a password and runs again. The
 * path-only onConvert wraps its function and goes through the same loop. MainView's defaults run
 * the work on the calling thread and give no password, so there a needed password ends the loop
 * after one box.
 */
#include "main/presenter.h"

#include <initializer_list>
#include <utility>

#include "brimvale/core/layout_columns.h"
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

// The password goes with the run: overwritten before its storage is given back.
class Forgotten {
 public:
  explicit Forgotten(std::optional<std::string>& secret) : secret_(secret) {}
  ~Forgotten() { forget(secret_); }
  Forgotten(const Forgotten&) = delete;
  Forgotten& operator=(const Forgotten&) = delete;

  // Overwrites the current characters only: the optional keeps its value, now all NUL, until it is
  // assigned or destroyed.
  static void forget(std::optional<std::string>& secret) {
    if (!secret) return;
    volatile char* bytes = secret->data();  // volatile: the stores are not left out
    for (std::size_t i = 0; i < secret->size(); ++i) bytes[i] = '\0';
  }

 private:
  // A reference, so that the wipe at the end of the scope reaches the password given last, not the
  // one present at construction.
  std::optional<std::string>& secret_;
};

std::string withSeparators(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where the digits left are a multiple of three: in 12345 that is i = 2,
    // with three left. The test i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += thousandsSeparator;
    text += digits[i];
  }
  return text;
}

// `form` with each "{name}" replaced by its value.
std::string filledIn(std::string_view form,
                     std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string text(form);
  for (const auto& [name, value] : values) {
    const std::string field = "{" + std::string(name) + "}";
    // Replaces the first occurrence only; a field that the form lacks is skipped.
    if (const std::size_t at = text.find(field); at != std::string::npos) {
      text.replace(at, field.size(), value);
    }
  }
  return text;
}

// "Exported to brimvale.csv!", and after it, as a sentence of its own, which of the layout's
// columns the table lacked (what they would have given is empty in the file).
std::string successMessage(const brimvale::Exported& exported) {
  std::string text(successText);
  if (exported.missingColumns.empty()) return text;
  std::string warning = brimvale::missingColumnsWarning(exported.missingColumns);
  if (warning[0] >= 'a' && warning[0] <= 'z')
    warning[0] = static_cast<char>(warning[0] - 'a' + 'A');
  text += "\n\n";
  text += warning;
  text += '.';
  return text;
}

}  // namespace

brimvale::Result<brimvale::Exported> MainView::runConversion(const ConversionWork& work,
                                                             brimvale::RunControl&) {
  // Ends once the work has returned, so the wait cursor is gone before the caller shows a box.
  const BusyScope busy(*this);
  return work();
}

std::optional<std::string> MainView::askPassword(const brimvale::Error& failure) {
  // The member showBox hides the free function of that name here, so both texts go through boxText
  // by hand.
  showBox(boxText(errorTitle), boxText(failure.message), BoxIcon::error);
  return std::nullopt;
}

void onBrowse(MainView& view) {
  if (const std::optional<std::string> chosen = view.chooseDatabaseFile()) {
    view.setPathText(*chosen);
  }
}

void onConvert(MainView& view, const ControlledConversion& convert) {
  const std::string path = view.pathText();
  if (path.empty()) {
    showBox(view, errorTitle, noFileText, BoxIcon::error);
    return;
  }
  std::optional<std::string> password;
  // Declared after the password, so it is destroyed first, while the string still exists; each
  // return below passes through the wipe.
  const Forgotten forgotten(password);
  for (;;) {
    // Made anew for each attempt, so that nothing recorded in the control of a refused run carries
    // over.
    brimvale::RunControl control;
    const brimvale::Result<brimvale::Exported> result =
        view.runConversion([&] { return convert(path, password, control); }, control);
    if (result) {
      showBox(view, successTitle, successMessage(*result), BoxIcon::information);
      return;
    }
    const brimvale::Failure kind = result.error().kind;
    if (kind == brimvale::Failure::cancelled) return;  // the user stopped it: nothing to say
    if (kind != brimvale::Failure::passwordNeeded && kind != brimvale::Failure::passwordWrong) {
      showBox(view, errorTitle, result.error().message, BoxIcon::error);
      return;
    }
    // Wiped before the assignment below, which may free the old storage with the refused password
    // still in it.
    Forgotten::forget(password);
    password = view.askPassword(result.error());
    if (!password) return;
  }
}

void onConvert(MainView& view, const Conversion& convert) {
  // The adapter drops the password and the control, but a passwordNeeded failure from it still
  // leads to askPassword.
  onConvert(view,
            ControlledConversion([&](const std::string& path, const std::optional<std::string>&,
                                     brimvale::RunControl&) { return convert(path); }));
}

void onQuit(MainView& view) {
  view.close();
}

std::string progressText(std::size_t records, std::optional<std::size_t> countHint) {
  // The count is only a hint: 200 of 200 is still shown, but at 201 the count is left out.
  if (countHint && records <= *countHint) {
    return filledIn(progressOfCount,
                    {{"records", withSeparators(records)}, {"count", withSeparators(*countHint)}});
  }
  return filledIn(progressRecords, {{"records", withSeparators(records)}});
}

std::string progressTitle(std::size_t records, std::optional<std::size_t> countHint) {
  return filledIn(progressTitleForm, {{"progress", progressText(records, countHint)},
                                      {"title", std::string(windowTitle)}});
}

std::string boxText(std::string_view text) {
  std::string shown;
  // A lower bound: each NUL grows to three bytes.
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
