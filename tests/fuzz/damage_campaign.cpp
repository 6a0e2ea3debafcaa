// Damaged copies of a database, each converted by the command-line program in a process of its
// own, counted by what came of them. Kinds of damage: bytes changed at random, a page zeroed, a
// page copied over another, two pages swapped, the file cut short. What may come of a copy:
//   exact         exit 0 and the undamaged file's output, byte for byte
//   error         exit 1 with a message
//   values        exit 0, as many records, other values, and the damage hit record data
//                 (the bytes of the table's rows or of long values: nothing can tell such a
//                 change from an edit)
// and what must never: a crash, a hang, exit 0 with another number of records, exit 0 with
// other values where no record data was hit, an output that the strict reader rejects, or a
// failed run that changed the earlier brimvale.csv beside the database or left a file behind.
//
//   damage_campaign --cli PROGRAM --database FILE --expected FILE --out DIR
//                   [--count N] [--seed S] [--kinds flip,zero,copy,swap,cut] [--timeout SEC]
//                   [--passwords FILE]
// Prints a table by kind and exits 1 when anything that must never happen did. --passwords
// names a list of "file<TAB>password" lines: the database's password, if it has a line there,
// goes to the program in ACCESS2CSV_PASSWORD, and an encrypted database's record data is found
// in its decrypted pages. A database that is not there skips the campaign (exit 77).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

extern char** environ;

#include "brimvale/core/database_file.h"
#include "brimvale/mdb/bytes.h"
#include "brimvale/mdb/data_page.h"
#include "brimvale/mdb/database.h"
#include "brimvale/mdb/file_format.h"
#include "brimvale/mdb/office_encryption.h"
#include "brimvale/mdb/pages.h"
#include "tests/fuzz/csv_dialect.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

enum class Outcome {
  exact,
  error,
  values,
  crash,
  hang,
  otherCount,
  valuesUnhit,
  malformed,
  earlierLost
};
constexpr const char* outcomeNames[] = {"exact",        "error",         "values (hit data)",
                                        "crash",        "hang",          "other record count",
                                        "other values", "malformed csv", "earlier export lost"};
constexpr int outcomeCount = 9;

// What each copy's folder holds before its run, as a user's last good export would.
const std::string earlierExport =
    "\xEF\xBB\xBF"
    "earlier export\n";

// Whether a failed run left the folder as it found it: the database, the earlier export and the
// two files that hold the program's output streams.
bool untouched(const fs::path& dir) {
  return readBytes(dir / "brimvale.csv") == earlierExport &&
         std::distance(fs::directory_iterator(dir), fs::directory_iterator()) == 4;
}

bool mustNever(Outcome outcome) {
  return outcome != Outcome::exact && outcome != Outcome::error && outcome != Outcome::values;
}

// The byte ranges of record data in the undamaged file: the rows of the Accounts table's data
// pages and of every long value page, and the names of its columns (a changed name is a
// renamed column, which nothing can tell from one the user renamed).
// `plain` is the file with its pages decrypted (the file itself where it is not encrypted);
// the catalog is read from the file with its password.
std::vector<std::pair<std::size_t, std::size_t>> recordData(
    const std::string& file, const std::string& bytes, const std::optional<std::string>& password) {
  using namespace brimvale::mdb;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const std::span fileData(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  auto database =
      Database::open(std::make_unique<brimvale::MemoryDatabaseFile>(fileData), password);
  if (!database) return ranges;
  const auto catalog = (*database)->catalog();
  if (!catalog) return ranges;
  std::uint32_t accounts = 0;
  for (const CatalogEntry& entry : *catalog) {
    if (entry.name == "Accounts") accounts = entry.definitionPage;
  }
  const Format& format = (*database)->format();
  if (accounts != 0 && (std::size_t{accounts} + 1) * format.pageSize <= bytes.size()) {
    const Bytes definition = data.subspan(accounts * format.pageSize, format.pageSize);
    const std::size_t columns = le16(definition, format.tableColumns);
    std::size_t at = format.tableRealIndexStart +
                     le32(definition, format.tableRealIndexes) * format.realIndexEntry +
                     columns * format.columnEntry;
    const std::size_t namesStart = at;
    for (std::size_t c = 0; c < columns && at + format.columnNameLength <= definition.size(); ++c) {
      at += format.columnNameLength +
            (format.columnNameLength == 1 ? definition[at] : le16(definition, at));
    }
    const std::size_t base = std::size_t{accounts} * format.pageSize;
    ranges.emplace_back(base + namesStart, base + std::min(at, definition.size()));
  }
  for (std::size_t page = 1; (page + 1) * format.pageSize <= bytes.size(); ++page) {
    const Bytes content = data.subspan(page * format.pageSize, format.pageSize);
    const DataPage dataPage(content, format);
    if (!dataPage.isDataPage()) continue;
    if (!dataPage.isLongValuePage() && dataPage.owner() != accounts) continue;
    const auto rows = dataPage.rowCount();
    for (std::uint16_t row = 0; rows && row < *rows; ++row) {
      const auto slot = dataPage.row(row);
      if (!slot || slot->bytes.empty()) continue;
      const auto start = static_cast<std::size_t>(slot->bytes.data() - data.data());
      ranges.emplace_back(start, start + slot->bytes.size());
    }
  }
  return ranges;
}

// How far a changed byte of an encrypted or encoded file reaches into its decoded page: AES
// changes the whole 16-byte block and, chained, the next one; RC4 only the byte itself.
struct Encryption {
  std::string plain;      // the file with every page but the first decrypted or decoded
  std::size_t reach = 1;  // bytes from the start of a changed byte's block
  std::size_t block = 1;
};

std::optional<Encryption> decoded(const std::string& file,
                                  const std::optional<std::string>& password) {
  using namespace brimvale::mdb;
  const std::span data(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  brimvale::MemoryDatabaseFile memory(data);
  const auto header = readDatabaseHeader(memory, password);
  if (!header || header->pageKey == 0) return std::nullopt;
  Encryption out{file, 1, 1};
  const std::size_t pageSize = header->format.pageSize;
  if (header->cipher) {
    const auto kind = readOfficeEncryption(data.first(pageSize));
    const bool rc4 = kind && std::holds_alternative<BinaryEncryption>(*kind) &&
                     std::get<BinaryEncryption>(*kind).kind == BinaryEncryption::Kind::rc4CryptoApi;
    if (!rc4) out = Encryption{file, 32, 16};
  }
  Pages pages(memory, *header);
  std::vector<std::uint8_t> page;
  for (std::uint32_t number = 1; number < pages.count(); ++number) {
    if (!pages.readRun(number, 1, page)) return std::nullopt;
    std::copy_n(page.begin(), pageSize, out.plain.begin() + std::ptrdiff_t{number} * pageSize);
  }
  return out;
}

// The password of `database` in a "file<TAB>password" list; none where it has no line there
// or an empty password.
std::optional<std::string> passwordOf(const fs::path& list, const fs::path& database) {
  std::istringstream lines(readBytes(list));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto tab = line.find('\t');
    if (tab == std::string::npos || line.substr(0, tab) != database.filename().string()) continue;
    if (tab + 1 == line.size()) return std::nullopt;
    return line.substr(tab + 1);
  }
  return std::nullopt;
}

struct Damage {
  std::string bytes;
  std::vector<std::size_t> changed;  // offsets whose bytes differ from the undamaged file's
};

// `plain` is the undamaged file decrypted: page types are read from it.
Damage damage(const std::string& original, const std::string& plain, const std::string& kind,
              std::size_t pageSize, std::mt19937_64& random) {
  Damage out{original, {}};
  std::string& bytes = out.bytes;
  const std::size_t pages = bytes.size() / pageSize;
  const auto pick = [&](std::size_t below) {
    return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
  };
  if (kind == "flip") {
    // In the pages that hold something: definitions, rows, long values and usage maps.
    std::vector<std::size_t> used;
    for (std::size_t page = 0; page < pages; ++page) {
      const auto type = static_cast<unsigned char>(plain[page * pageSize]);
      if (type == 0x01 || type == 0x02 || type == 0x05) used.push_back(page);
    }
    const std::size_t changes = 1 + pick(8);
    for (std::size_t i = 0; i < changes && !used.empty(); ++i) {
      bytes[used[pick(used.size())] * pageSize + pick(pageSize)] = static_cast<char>(pick(256));
    }
  } else if (kind == "zero") {
    const std::size_t page = 1 + pick(pages - 1);
    std::memset(bytes.data() + page * pageSize, 0, pageSize);
  } else if (kind == "copy") {
    const std::size_t from = 1 + pick(pages - 1);
    const std::size_t to = 1 + pick(pages - 1);
    bytes.replace(to * pageSize, pageSize, original.substr(from * pageSize, pageSize));
  } else if (kind == "swap") {
    const std::size_t a = 1 + pick(pages - 1);
    const std::size_t b = 1 + pick(pages - 1);
    bytes.replace(a * pageSize, pageSize, original.substr(b * pageSize, pageSize));
    bytes.replace(b * pageSize, pageSize, original.substr(a * pageSize, pageSize));
  } else if (kind == "cut") {
    bytes.resize(pick(bytes.size()));
  }
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (i >= bytes.size()) {
      out.changed.push_back(i);  // cut off: counted by its first byte
      break;
    }
    if (bytes[i] != original[i]) out.changed.push_back(i);
  }
  return out;
}

struct Run {
  bool hung = false;
  int signal = 0;
  int status = 0;
};

// The environment of each run: ours without a password, and the database's if it has one.
std::vector<std::string> runEnvironment(const std::optional<std::string>& password) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "ACCESS2CSV_PASSWORD=", 20) != 0) entries.emplace_back(*entry);
  }
  if (password) entries.push_back("ACCESS2CSV_PASSWORD=" + *password);
  return entries;
}

Run runProgram(const std::string& program, const fs::path& database, const fs::path& dir,
               std::chrono::seconds timeout, std::vector<std::string>& environment) {
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Never a terminal on standard input: the program must not wait for a typed password.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(database.c_str()),
                          nullptr};
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return Run{.hung = true};
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (WIFSIGNALED(status)) return Run{.signal = WTERMSIG(status)};
  return Run{.status = WEXITSTATUS(status)};
}

std::string argument(int argc, char** argv, const std::string& name, std::string fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return argv[i + 1];
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argument(argc, argv, "--cli", "");
  const fs::path source = argument(argc, argv, "--database", "");
  const fs::path expectedPath = argument(argc, argv, "--expected", "");
  const fs::path out = argument(argc, argv, "--out", "");
  const int count = std::stoi(argument(argc, argv, "--count", "100"));
  const auto seed = std::stoull(argument(argc, argv, "--seed", "1"));
  const std::string kindList = argument(argc, argv, "--kinds", "flip,zero,copy,swap,cut");
  const std::chrono::seconds timeout(std::stoi(argument(argc, argv, "--timeout", "20")));
  const fs::path passwords = argument(argc, argv, "--passwords", "");
  if (cli.empty() || source.empty() || expectedPath.empty() || out.empty()) {
    std::cerr << "usage: damage_campaign --cli PROGRAM --database FILE --expected FILE --out DIR"
                 " [--count N] [--seed S] [--kinds LIST] [--timeout SEC]\n";
    return 2;
  }
  std::vector<std::string> kinds;
  for (std::size_t start = 0; start <= kindList.size();) {
    const std::size_t comma = std::min(kindList.find(',', start), kindList.size());
    kinds.push_back(kindList.substr(start, comma - start));
    start = comma + 1;
  }
  if (!passwords.empty() && !fs::exists(source)) {
    std::cout << source << " is not there: its damaged copies not tried\n";
    return 77;
  }
  const std::optional<std::string> password =
      passwords.empty() ? std::nullopt : passwordOf(passwords, source);
  std::vector<std::string> environment = runEnvironment(password);
  const std::string original = readBytes(source);
  const std::string expected = readBytes(expectedPath);
  if (original.empty() || expected.empty()) {
    std::cerr << "cannot read " << source << " or " << expectedPath << '\n';
    return 2;
  }
  const std::size_t pageSize = original[0x14] == 0 ? 2048 : 4096;
  const auto encryption = decoded(original, password);
  const std::string& plain = encryption ? encryption->plain : original;
  const auto dataRanges = recordData(original, plain, password);
  if (dataRanges.empty()) {
    std::cerr << source << ": no record data found (a password missing?)\n";
    return 2;
  }
  // A changed byte changes what its block decrypts to (and, chained, the next block's byte).
  const std::size_t block = encryption ? encryption->block : 1;
  const std::size_t reach = encryption ? encryption->reach : 1;
  const auto hitsRecordData = [&](const std::vector<std::size_t>& changed) {
    for (const std::size_t at : changed) {
      const std::size_t from = at / block * block;
      for (const auto& [start, end] : dataRanges) {
        if (from < end && from + reach > start) return true;
      }
    }
    return false;
  };
  const auto expectedParsed = fuzz_support::readStrictCsv(std::string_view(expected).substr(3));
  if (!expectedParsed) {
    std::cerr << expectedPath << ": " << expectedParsed.error() << '\n';
    return 2;
  }
  const std::size_t expectedRecords = expectedParsed->size() - 1;

  fs::remove_all(out);
  fs::create_directories(out);
  // The undamaged file first: it must convert exactly (a password missing or wrong would make
  // every copy a harmless-looking error).
  {
    const fs::path dir = out / "undamaged";
    fs::create_directories(dir);
    writeBytes(dir / source.filename(), original);
    const Run run = runProgram(cli, dir / source.filename(), dir, timeout, environment);
    if (run.hung || run.signal != 0 || run.status != 0 ||
        readBytes(dir / "brimvale.csv") != expected) {
      std::cerr << source << ": the undamaged file does not convert to " << expectedPath << ": "
                << readBytes(dir / "stderr.txt");
      return 2;
    }
    fs::remove_all(dir);
  }
  std::mt19937_64 random(seed);
  std::map<std::string, std::array<int, outcomeCount>> table;
  int failures = 0;
  for (int n = 0; n < count; ++n) {
    const std::string& kind = kinds[static_cast<std::size_t>(n) % kinds.size()];
    const Damage damaged = damage(original, plain, kind, pageSize, random);
    const fs::path dir = out / ("copy-" + std::to_string(n));
    fs::create_directories(dir);
    const fs::path database = dir / source.filename();
    writeBytes(database, damaged.bytes);
    writeBytes(dir / "brimvale.csv", earlierExport);
    const Run run = runProgram(cli, database, dir, timeout, environment);
    const std::string output = readBytes(dir / "brimvale.csv");
    Outcome outcome;
    if (run.hung) {
      outcome = Outcome::hang;
    } else if (run.signal != 0) {
      outcome = Outcome::crash;
    } else if (run.status != 0) {
      if (run.status != 1 || readBytes(dir / "stderr.txt").empty()) {
        outcome = Outcome::crash;
      } else {
        outcome = untouched(dir) ? Outcome::error : Outcome::earlierLost;
      }
    } else if (output == expected) {
      outcome = Outcome::exact;
    } else {
      std::string_view body(output);
      body.remove_prefix(std::min<std::size_t>(3, body.size()));
      const auto records = fuzz_support::readStrictCsv(body);
      if (!output.starts_with("\xEF\xBB\xBF") || !records || !fuzz_support::isValidUtf8(body)) {
        outcome = Outcome::malformed;
      } else if (records->size() - 1 != expectedRecords) {
        outcome = Outcome::otherCount;
      } else {
        outcome = hitsRecordData(damaged.changed) ? Outcome::values : Outcome::valuesUnhit;
      }
    }
    ++table[kind][static_cast<int>(outcome)];
    if (mustNever(outcome)) {
      ++failures;
      std::cerr << dir << ": " << outcomeNames[static_cast<int>(outcome)] << " (" << kind << ")\n";
    } else {
      fs::remove_all(dir);
    }
  }

  std::cout << source.filename().string() << ": " << count << " damaged copies, seed " << seed
            << (encryption ? ", encrypted"
                : password ? ", with a password"
                           : "")
            << '\n';
  for (const auto& [kind, counts] : table) {
    std::cout << "  " << kind << ":";
    for (int i = 0; i < outcomeCount; ++i) {
      if (counts[static_cast<std::size_t>(i)] != 0 || !mustNever(static_cast<Outcome>(i))) {
        std::cout << "  " << outcomeNames[i] << " " << counts[static_cast<std::size_t>(i)];
      }
    }
    std::cout << '\n';
  }
  std::cout << "  must never happen: " << failures << '\n';
  return failures == 0 ? 0 : 1;
}
