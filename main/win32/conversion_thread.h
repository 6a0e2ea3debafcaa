// One conversion on a thread of its own, so that the window keeps answering while it runs.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <thread>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"
#include "brimvale/core/run_control.h"

namespace access2csv {

using BackgroundJob = std::function<brimvale::Result<brimvale::Exported>(brimvale::RunControl&)>;

// The thread runs the job and, once it has its result, posts `done` to the window (both
// parameters zero); it touches nothing else of the window. The window's thread never waits for
// a run, except when the owner goes with the run still going: it then asks the run to stop and
// waits for it to end.
class ConversionThread {
 public:
  ConversionThread(BackgroundJob job, HWND window, UINT done);
  ~ConversionThread();
  ConversionThread(const ConversionThread&) = delete;
  ConversionThread& operator=(const ConversionThread&) = delete;

  // What the run has done so far; `cancel` asks it to stop before its next record.
  const brimvale::RunControl& control() const { return control_; }
  void cancel() { control_.cancel(); }

  // After `done` has arrived: the run's result, once its thread has ended.
  brimvale::Result<brimvale::Exported> finish();

 private:
  brimvale::RunControl control_;
  std::optional<brimvale::Result<brimvale::Exported>> result_;
  std::thread thread_;  // last, so that it starts once the rest is in place
};

}  // namespace access2csv
