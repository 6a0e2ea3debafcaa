// A view that records what the handlers ask of it, for tests that need no window.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "main/presenter.h"

namespace access2csv {

class FakeView final : public MainView {
 public:
  std::string path;
  std::deque<std::optional<std::string>> dialogAnswers;  // one per dialog shown
  std::vector<std::string> events;
  // One per password dialog shown; without them the view has no dialog of its own.
  std::optional<std::deque<std::optional<std::string>>> passwordAnswers;

  std::string pathText() override {
    events.push_back("read path");
    return path;
  }
  void setPathText(const std::string& text) override {
    events.push_back("set path " + text);
    path = text;
  }
  std::optional<std::string> chooseDatabaseFile() override {
    events.push_back("dialog");
    std::optional<std::string> answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
  void showBox(std::string_view title, std::string_view text, BoxIcon icon) override {
    events.push_back(std::string(icon == BoxIcon::error ? "error box " : "information box ") +
                     std::string(title) + " | " + std::string(text));
  }
  void setBusy(bool busy) override { events.push_back(busy ? "busy" : "not busy"); }
  void close() override { events.push_back("close"); }
  std::optional<std::string> askPassword(const brimvale::Error& failure) override {
    if (!passwordAnswers) return MainView::askPassword(failure);
    events.push_back("password dialog | " + failure.message);
    std::optional<std::string> answer = passwordAnswers->front();
    passwordAnswers->pop_front();
    return answer;
  }
};

}  // namespace access2csv
