// What the user reads when a run fails. A failure that our own reader found leads with what is
// wrong and what to do about it; the Access Database Engine is offered only where an engine could
// read what our reader cannot. What a failure says is decided by its kind, from one table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "brimvale/core/error.h"
#include "brimvale/host/export_accounts.h"

namespace brimvale {

struct FailureAdvice {
  Failure kind;
  // What is wrong, in the user's words. Empty: the message says it all and is shown as it is.
  std::string_view lead;
  // What the user can do about it (empty where the lead says it, or only an engine can help).
  std::string_view whatToDo;
  // An Access Database Engine may read what our reader cannot: where the system has one to
  // offer, the message says where to get it.
  bool engineReads;
};

// One row per kind of failure, in the order of the Failure enumeration.
inline constexpr std::array<FailureAdvice, 10> failureAdvice{{
    {Failure::other, "", "", false},
    {Failure::fileAccess, "The database file cannot be opened.",
     "Check that the file is there and that you may read it, close any program that has it "
     "open, and convert again.",
     false},
    {Failure::notDatabase, "This file is not an Access database.",
     "Convert the Brimvale database itself: an .mdb or .accdb file.", false},
    {Failure::damaged, "The database is damaged.",
     "Repair it in Access (Database Tools, Compact and Repair Database) and convert again.", false},
    {Failure::unsupported, "The database holds something that access2csv's own reader cannot read.",
     "", true},
    // The reader's text says which password is needed and that it is to be given; the window
    // asks for it, the command line adds how.
    {Failure::passwordNeeded, "", "", false},
    {Failure::passwordWrong, "The password is wrong.", "Upper and lower case count.", false},
    {Failure::noTable, "The database has no Accounts table that access2csv can read.",
     "Convert the Brimvale database that holds the accounts.", false},
    {Failure::missingColumns, "The Accounts table lacks columns that the import reads.",
     "Convert the Brimvale database itself; where a column was renamed in Access, give it back "
     "its name, spelt as the message shows, upper and lower case included.",
     false},
    {Failure::cancelled, "", "", false},
}};

constexpr bool rowsInKindOrder() {
  for (std::size_t i = 0; i < failureAdvice.size(); ++i) {
    if (static_cast<std::size_t>(failureAdvice[i].kind) != i) return false;
  }
  return true;
}
// Cancelled is the last kind: a kind added after it needs its row here.
static_assert(rowsInKindOrder() &&
              failureAdvice.size() == static_cast<std::size_t>(Failure::cancelled) + 1);

constexpr const FailureAdvice& adviceFor(Failure kind) {
  return failureAdvice[static_cast<std::size_t>(kind)];
}

// The text shown for `failure` of a run through `reader`. Through ADO alone, the message as it
// is. Otherwise, for a kind with a lead: the lead, the message on the next line unless it only
// repeats the lead, then a blank line and what to do, and, for a kind that an engine may read,
// a blank line and `engineOffer` (where the system has one to offer: how to get it).
std::string userFailureText(const Error& failure, Reader reader, std::string_view engineOffer);

// userFailureText with this system's offer of an engine: what the window and the command line
// show.
std::string shownFailureText(const Error& failure, Reader reader);

}  // namespace brimvale
