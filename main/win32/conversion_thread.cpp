#include "main/win32/conversion_thread.h"

#include <exception>
#include <new>
#include <utility>

namespace access2csv {
namespace {

// An exception must not end the program from another thread: it ends the run as a failure.
brimvale::Result<brimvale::Exported> runCaught(const ConversionWork& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return brimvale::fail("there is not enough memory for the conversion");
  } catch (const std::exception& e) {
    return brimvale::fail(e.what());
  } catch (...) {
    return brimvale::fail("the conversion stopped with an unknown failure");
  }
}

}  // namespace

ConversionThread::ConversionThread(ConversionWork work, brimvale::RunControl& control, HWND window,
                                   UINT done)
    : control_(control), thread_([this, work = std::move(work), window, done] {
        result_ = runCaught(work);
        PostMessageW(window, done, 0, 0);
      }) {}

ConversionThread::~ConversionThread() {
  if (!thread_.joinable()) return;
  control_.cancel();
  thread_.join();
}

brimvale::Result<brimvale::Exported> ConversionThread::finish() {
  // Posting was the thread's last step: this waits for its return only.
  if (thread_.joinable()) thread_.join();
  return std::move(*result_);
}

}  // namespace access2csv
