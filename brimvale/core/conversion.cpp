#include "brimvale/core/conversion.h"

#include "brimvale/core/csv_writer.h"
#include "brimvale/core/layout_columns.h"
#include "brimvale/core/record_cells.h"

namespace brimvale {
namespace {

std::unexpected<Error> cancelled() {
  return fail("the conversion was cancelled", Failure::cancelled);
}

}  // namespace

Result<Exported> convertAccounts(const std::string& databasePath,
                                 const ConversionPlatform& platform, RunControl* control,
                                 const ConversionRules& rules) {
  RunControl unwatched;
  RunControl& run = control ? *control : unwatched;
  if (run.cancelRequested()) return cancelled();
  // Declared first, so torn down last: after the output file has been closed.
  auto table = platform.openAccounts(databasePath);
  if (!table) return std::unexpected(table.error());
  run.setCountHint((*table)->countHint());

  // The table's columns are judged before the output is opened, so that a table that cannot be
  // converted leaves an earlier export as it was.
  RecordCells cells(**table);
  std::vector<std::string> missing = cells.missingColumns();
  if (cells.columnsFound() == 0) {
    return std::unexpected(noLayoutColumnsError((*table)->fieldNames()));
  }
  if (!missing.empty() && rules.requireEveryColumn) {
    return std::unexpected(missingColumnsError(missing));
  }

  const std::string outputPath = platform.outputPath(databasePath);
  auto file = platform.createFile(outputPath);
  if (!file) return std::unexpected(wrapError("failed to create CSV file", file.error()));

  // The mark goes straight to the file, ahead of the buffer. A file without it would read as
  // another encoding, so unlike any later byte its loss is not left to a later write to show.
  const auto mark = (*file)->write(byteOrderMark);
  if (!mark) return std::unexpected(wrapError("failed to write CSV header", mark.error()));
  if (*mark < byteOrderMark.size()) {
    return std::unexpected(wrapError("failed to write CSV header", "short write"));
  }

  CsvWriter csv(**file);
  if (auto header = csv.writeRecord(csvHeader); !header) {
    return std::unexpected(wrapError("failed to write CSV header", header.error()));
  }

  // A reader that cannot tell where the table ends, or cannot advance, ends the run with an
  // error: taking either for the end of data would report a partial file as a success.
  std::size_t records = 0;
  for (;;) {
    const auto atEnd = (*table)->isEOF();
    if (!atEnd) return std::unexpected(wrapError("failed to read Accounts table", atEnd.error()));
    if (*atEnd) break;
    // Output written aside is removed with the file: the earlier export stays as it was.
    if (run.cancelRequested()) return cancelled();
    if (auto row = csv.writeRecord(cells.read(**table)); !row) {
      return std::unexpected(wrapError("failed to write CSV data", row.error()));
    }
    run.setRecordsWritten(++records);
    if (auto next = (*table)->moveNext(); !next) {
      return std::unexpected(wrapError("failed to read Accounts table", next.error()));
    }
  }
  if (auto rest = csv.flush(); !rest) {
    return std::unexpected(wrapError("failed to write CSV data", rest.error()));
  }
  // Only a complete file may take the place of an earlier export, and only when still wanted.
  if (run.cancelRequested()) return cancelled();
  if (auto done = (*file)->commit(); !done) {
    return std::unexpected(wrapError("failed to write CSV data", done.error()));
  }
  return Exported{.records = records,
                  .outputPath = outputPath,
                  .columnsFound = cells.columnsFound(),
                  .missingColumns = std::move(missing)};
}

}  // namespace brimvale
