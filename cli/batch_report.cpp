/*
 * Builds the whole report in memory as one string. The header and every outcome go through the
 * same joining and quoting, so a row's fields must keep the header's order.
 */
#include "cli/batch_report.h"

#include "brimvale/core/csv_writer.h"

namespace cli {
namespace {

void appendLine(std::string& text, std::span<const std::string_view> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ',';
    brimvale::appendField(text, fields[i]);
  }
  text += '\n';
}

}  // namespace

std::string_view statusName(Outcome::Status status) {
  switch (status) {
    case Outcome::Status::converted:
      return "converted";
    case Outcome::Status::warning:
      return "warning";
    // Leaves the switch, so the return below also answers for a value outside the enumeration.
    case Outcome::Status::failed:
      break;
  }
  return "failed";
}

std::string reportText(std::span<const Outcome> outcomes) {
  std::string text;
  const std::string_view header[] = {"database", "status", "records", "output", "message"};
  appendLine(text, header);
  for (const Outcome& outcome : outcomes) {
    // Needs a name of its own: the row holds views, and a view of a temporary string would dangle
    // before appendLine reads it.
    const std::string records = std::to_string(outcome.records);
    const std::string_view fields[] = {outcome.database, statusName(outcome.status), records,
                                       outcome.output, outcome.message};
    appendLine(text, fields);
  }
  return text;
}

}  // namespace cli
