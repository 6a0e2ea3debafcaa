// What became of each database of a run, and the report file that lists it: a CSV that a
// spreadsheet or a script reads, one line per database given, in the order given.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace cli {

struct Outcome {
  // converted: as asked; warning: converted, with something the user should see in `message`;
  // failed: not converted, `message` says why.
  enum class Status { converted, warning, failed };

  std::string database;  // as given
  Status status = Status::failed;
  std::size_t records = 0;  // written; 0 when failed
  std::string output;       // the file written (or "standard output"); empty when failed
  std::string message;      // on one line
};

std::string_view statusName(Outcome::Status status);

// The report: UTF-8 without a byte-order mark, the header
// "database,status,records,output,message", then one line per outcome; each line ends with LF,
// and fields are quoted as in brimvale.csv.
std::string reportText(std::span<const Outcome> outcomes);

}  // namespace cli
