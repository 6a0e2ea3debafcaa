// Random Accounts tables, full of what CSV makes hard, through the real run into real files:
// DIR/table-NN/brimvale.csv with fields.json (the texts of each record) for the round-trip check.
//
//   roundtrip_tables DIR [tables] [seed]
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "brimvale/core/conversion.h"
#include "brimvale/core/utf16.h"
#include "brimvale/posix/output_file.h"
#include "tests/core/scripted_table.h"
#include "tests/fuzz/field_texts_json.h"

namespace fs = std::filesystem;

namespace {

// These names serve as the keys of each generated row, so they also become the field names in
// fields.json.
constexpr const char* columns[] = {"Username", "LeftCash", "AccountGroup",  "FirstName", "LastName",
                                   "Expires",  "Points",   "CollectPoints", "Phone",     "Mobile",
                                   "Comment",  "Birthday", "Email",         "Gender",    "Address",
                                   "City",     "Country"};

// Pieces that the dialect quotes for, or that a CSV reader trips over.
const std::vector<std::u16string> pieces = {
    u",",
    u"\"",
    u"\"\"",
    u"\r\n",
    u"\n",
    u"\r",
    u"\\.",
    u"\\",
    u" ",
    u"\t",
    u"\u00A0",
    u"\u0085",
    u"\u1680",
    u"\u2000",
    u"\u200A",
    u"\u2028",
    u"\u2029",
    u"\u202F",
    u"\u205F",
    u"\u3000",
    u"\uFEFF",
    u"caf\u00E9",
    u"\u4E2D\u6587",
    u"\U0001F600",
    std::u16string(1, u'\0'),
    u"0",
    u"-1.5e+06",
    u"2024-03-15 00:00:00 +0000 UTC",
    u"12 Main St",
    u"O'Brien",
    u"'",
    u";",
    u"#",
    u"=SUM(A1)",
};

// Joins 0 to 8 random parts, so the text may be empty. Two of the four draws fall to the default
// case, which makes about half the parts come from `pieces`. All draws share one engine, so
// adding, removing or reordering one changes everything generated after it for the same seed.
std::u16string randomText(std::mt19937_64& random) {
  std::u16string text;
  const int parts = std::uniform_int_distribution<int>(0, 8)(random);
  for (int p = 0; p < parts; ++p) {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0:
        // Any code unit, unpaired surrogates included: the reader turns those into U+FFFD.
        text += static_cast<char16_t>(std::uniform_int_distribution<int>(0, 0xFFFF)(random));
        break;
      case 1:
        text.append(std::uniform_int_distribution<int>(1, 12)(random),
                    static_cast<char16_t>(std::uniform_int_distribution<int>(0x20, 0x7E)(random)));
        break;
      default:
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
  }
  // Now and then a field longer than the writer's buffer.
  if (std::uniform_int_distribution<int>(0, 60)(random) == 0) text.append(5000, u'x');
  return text;
}

testing_support::Row randomRecord(std::mt19937_64& random) {
  testing_support::Row row;
  for (const char* column : columns) {
    // A column may be missing, empty or hold text.
    const int kind = std::uniform_int_distribution<int>(0, 5)(random);
    // A missing column leaves no key in the row, and so none in fields.json, while an empty one is
    // stored there as "".
    if (kind == 0) continue;
    // Kinds 2 to 5 hold text. The conversion to UTF-8 happens here, before the row is used, so the
    // table and fields.json start from the same strings, replaced surrogates included.
    row[column] = kind == 1 ? std::string() : brimvale::utf16ToUtf8(randomText(random));
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: roundtrip_tables DIR [tables] [seed]\n";
    return 2;
  }
  const fs::path out = argv[1];
  const int tables = argc > 2 ? std::stoi(argv[2]) : 20;
  std::mt19937_64 random(argc > 3 ? std::stoull(argv[3]) : 1);
  // Deletes DIR with everything in it. The numbers are parsed first, so an argument that std::stoi
  // or std::stoull cannot read throws before anything is removed.
  fs::remove_all(out);

  std::size_t total = 0;
  for (int t = 0; t < tables; ++t) {
    const fs::path dir = out / ("table-" + std::to_string(t));
    fs::create_directories(dir);
    // Zero rows is a valid draw and tests a run without records.
    std::vector<testing_support::Row> rows(std::uniform_int_distribution<int>(0, 200)(random));
    for (auto& row : rows) row = randomRecord(random);

    testing_support::TableLog log;
    const brimvale::ConversionPlatform platform{
        .openAccounts =
            [&](const std::string&) -> brimvale::Result<std::unique_ptr<brimvale::AccountTable>> {
          // The path is ignored and the table is built from `rows`. Both `rows` and `log` are
          // captured by reference, so they must outlive the conversion below.
          return std::make_unique<testing_support::ScriptedTable>(rows, log);
        },
        .createFile = brimvale::posix::createOutputFile};
    // No accounts.mdb is ever created: its path only tells the run which directory the output
    // belongs in.
    const auto written = brimvale::convertAccounts((dir / "accounts.mdb").string(), platform);
    if (!written || written->records != rows.size()) {
      std::cerr << dir << ": " << (written ? "record count differs" : written.error().message)
                << '\n';
      return 1;
    }
    // Written only after the run has succeeded with the right count, from the rows themselves and
    // not from what the run read.
    if (!fuzz_support::writeFieldTextsJson((dir / "fields.json").string(), rows)) return 1;
    total += rows.size();
  }
  std::cout << tables << " tables, " << total << " records written\n";
  return 0;
}
