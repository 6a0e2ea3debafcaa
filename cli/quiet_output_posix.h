// Keeps libmdb's own messages off the terminal while it works: it prints its complaints about
// damaged files straight to the standard streams, and the user is to see our one line only.
#pragma once

namespace cli {

class QuietOutput {
 public:
  QuietOutput();
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;
  ~QuietOutput();  // puts the streams back

 private:
  int savedOut_;
  int savedErr_;
};

}  // namespace cli
