// One conversion on a thread of its own, so that the window keeps answering while it runs.
#pragma once

#include <windows.h>

#include <optional>
#include <thread>

#include "brimvale/core/conversion.h"
#include "brimvale/core/error.h"
#include "brimvale/core/run_control.h"
#include "main/presenter.h"

namespace access2csv {

// The thread runs the work and, once it has its result, posts `done` to the window (both
// parameters zero); it touches nothing else of the window. Should the owner go before the run
// has ended, it asks the run to stop through `control` and waits for it.
class ConversionThread {
 public:
  ConversionThread(ConversionWork work, brimvale::RunControl& control, HWND window, UINT done);
  ~ConversionThread();
  ConversionThread(const ConversionThread&) = delete;
  ConversionThread& operator=(const ConversionThread&) = delete;

  // After `done` has arrived: the run's result, once its thread has ended.
  brimvale::Result<brimvale::Exported> finish();

 private:
  brimvale::RunControl& control_;
  std::optional<brimvale::Result<brimvale::Exported>> result_;
  std::thread thread_;  // last, so that it starts once the rest is in place
};

}  // namespace access2csv
