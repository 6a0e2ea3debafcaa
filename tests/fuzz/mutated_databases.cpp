// Damaged copies of a real database through the contained conversion, the way damage reaches
// users: random bytes changed near the start of the file. Each run ends in one of: the exact
// expected output, another complete output (the damage hit data), a clear error, a crash that
// the containment caught, or a hang that it stopped. Every successful run leaves brimvale.csv
// with fields.json (the texts the reader handed out) for the round-trip check.
//
//   mutated_databases --database F --expected CSV --out DIR [--count N] [--seed S]
//                     [--max-bytes B] [--window W] [--limit SECONDS] [--keep DIR]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "brimvale/core/conversion.h"
#include "brimvale/mdb/mdb_account_table.h"
#include "brimvale/posix/contained_run.h"
#include "brimvale/posix/output_file.h"
#include "tests/fuzz/field_texts_json.h"
#include "tests/fuzz/recording_table.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;
using brimvale::Result;

namespace {

struct Options {
  fs::path database;
  fs::path expected;
  fs::path out;
  fs::path keep;  // where inputs that crashed or hung are copied; empty for nowhere
  int count = 400;
  std::uint64_t seed = 1;
  int maxBytes = 200;
  std::size_t window = 64 * 1024;
  int limitSeconds = 10;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--database")
      options.database = value;
    else if (name == "--expected")
      options.expected = value;
    else if (name == "--out")
      options.out = value;
    else if (name == "--keep")
      options.keep = value;
    else if (name == "--count")
      options.count = std::stoi(value);
    else if (name == "--seed")
      options.seed = std::stoull(value);
    else if (name == "--max-bytes")
      options.maxBytes = std::stoi(value);
    else if (name == "--window")
      options.window = std::stoul(value);
    else if (name == "--limit")
      options.limitSeconds = std::stoi(value);
    else
      return std::nullopt;
  }
  if (argc % 2 == 0 || options.database.empty() || options.expected.empty() ||
      options.out.empty()) {
    return std::nullopt;
  }
  return options;
}

// 1 to maxBytes bytes changed at random places within the window.
std::string mutate(std::string bytes, std::mt19937_64& random, const Options& options) {
  const std::size_t window = std::min(options.window, bytes.size());
  const int changes = std::uniform_int_distribution<int>(1, options.maxBytes)(random);
  for (int i = 0; i < changes; ++i) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, window - 1)(random);
    bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
  }
  return bytes;
}

// The run as the program does it, with the reader's texts kept for the check.
Result<std::size_t> convertRecording(const fs::path& database, const fs::path& fieldsJson) {
  std::vector<fuzz_support::FieldTexts> records;
  const brimvale::ConversionPlatform platform{
      .openAccounts =
          [&](const std::string& path) -> Result<std::unique_ptr<brimvale::AccountTable>> {
        auto table = brimvale::openMdbAccounts(path);
        if (!table) return std::unexpected(table.error());
        return std::make_unique<fuzz_support::RecordingTable>(std::move(*table), records);
      },
      .createFile = brimvale::posix::createOutputFile};
  const auto exported = brimvale::convertAccounts(database.string(), platform);
  const Result<std::size_t> result =
      exported ? Result<std::size_t>(exported->records) : std::unexpected(exported.error());
  if (result) {
    records.resize(*result);
    if (!fuzz_support::writeFieldTextsJson(fieldsJson.string(), records)) {
      return brimvale::fail("cannot write " + fieldsJson.string());
    }
  }
  return result;
}

void quietStandardError() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

enum class Outcome { exact, otherOutput, clearError, crashContained, hangStopped, memoryCap };

constexpr const char* outcomeNames[] = {"exact output",    "other output", "clear error",
                                        "crash contained", "hang stopped", "memory cap"};

Outcome classify(const Result<std::size_t>& result, const fs::path& output,
                 const std::string& expected) {
  if (result)
    return testing_support::readBytes(output) == expected ? Outcome::exact : Outcome::otherOutput;
  const std::string& message = result.error().message;
  if (!message.starts_with(brimvale::damagedDatabaseMessage)) return Outcome::clearError;
  if (message.find("no progress") != std::string::npos) return Outcome::hangStopped;
  if (message.find("out of memory") != std::string::npos) return Outcome::memoryCap;
  return Outcome::crashContained;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: mutated_databases --database F --expected CSV --out DIR [--count N] "
                 "[--seed S] [--max-bytes B] [--window W] [--limit SECONDS] [--keep DIR]\n";
    return 2;
  }
  const std::string original = testing_support::readBytes(options->database);
  const std::string expected = testing_support::readBytes(options->expected);
  if (original.empty() || expected.empty()) {
    std::cerr << "cannot read " << options->database << " or " << options->expected << '\n';
    return 2;
  }
  fs::remove_all(options->out);
  fs::create_directories(options->out);
  if (!options->keep.empty()) fs::create_directories(options->keep);

  std::mt19937_64 random(options->seed);
  std::map<Outcome, int> tally;
  bool faulty = false;
  for (int i = 0; i < options->count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", i);
    const fs::path dir = options->out / name;
    fs::create_directories(dir);
    const fs::path database = dir / options->database.filename();
    const std::string damaged = mutate(original, random, *options);
    if (!testing_support::writeBytes(database, damaged)) {
      std::cerr << "cannot write " << database << '\n';
      return 2;
    }
    const fs::path output = dir / "brimvale.csv";
    const Result<std::size_t> result = brimvale::runContained(
        [&] {
          // libmdb prints a complaint per damaged row; in the child, nothing needs them.
          quietStandardError();
          return convertRecording(database, dir / "fields.json");
        },
        {.noProgressLimit = std::chrono::seconds(options->limitSeconds),
         .watchedFile = output.string()});
    const Outcome outcome = classify(result, output, expected);
    ++tally[outcome];

    if (!result) {
      // A failed run's file is whatever reached it; the check reads only finished ones.
      testing_support::writeBytes(dir / "error.txt", result.error().message + "\n");
      if (result.error().message.empty()) {
        std::cerr << database << ": a failure without a message\n";
        faulty = true;
      }
    }
    if (outcome == Outcome::crashContained || outcome == Outcome::hangStopped ||
        outcome == Outcome::memoryCap) {
      std::cout << outcomeNames[static_cast<int>(outcome)] << ": " << database << ": "
                << result.error().message << '\n';
      if (!options->keep.empty()) {
        fs::copy_file(
            database,
            options->keep / (std::string(name) + "-" + options->database.filename().string()),
            fs::copy_options::overwrite_existing);
      }
    } else {
      fs::remove(database);
    }
  }

  std::cout << options->count << " mutated copies of " << options->database.filename().string()
            << ":";
  for (int o = 0; o <= static_cast<int>(Outcome::memoryCap); ++o) {
    std::cout << (o == 0 ? " " : ", ") << tally[static_cast<Outcome>(o)] << ' ' << outcomeNames[o];
  }
  std::cout << '\n';
  return faulty ? 1 : 0;
}
