// Owns the strings of one EXCEPINFO and frees each exactly once.
#pragma once

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include <optional>
#include <string>

namespace brimvale {

class ExcepInfo {
 public:
  ExcepInfo() noexcept : info_{} {}
  ExcepInfo(const ExcepInfo&) = delete;
  ExcepInfo& operator=(const ExcepInfo&) = delete;
  ~ExcepInfo() {
    SysFreeString(info_.bstrSource);
    SysFreeString(info_.bstrDescription);
    SysFreeString(info_.bstrHelpFile);
  }

  EXCEPINFO* receive() noexcept { return &info_; }

  // The description as UTF-8, after the object has filled in what it deferred; nullopt for
  // a null description.
  std::optional<std::string> description();

 private:
  EXCEPINFO info_;
};

}  // namespace brimvale
