#!/usr/bin/env python3
"""brimvale.csv files read back with Python's csv module, a reader nobody here wrote.

  csv_roundtrip.py check DIR...
      Every brimvale.csv under DIR must start with the UTF-8 byte-order mark, read back with
      encoding='utf-8-sig' and newline='' as the header and records of exactly 16 fields, and
      hold exactly the texts of its reference beside it: expected.csv (read the same way) or
      fields.json (the field texts the reader handed out, which give the 16 cells by the
      column rules). A directory with error.txt holds a failed run and is skipped. A file
      without a reference fails.

  csv_roundtrip.py convert-fixtures CLI DATA OUT
      Converts each database of DATA that has a .expected.csv with the command-line program,
      each in its own directory under OUT, next to its expected.csv.
"""

import csv
import json
import os
import shutil
import subprocess
import sys

HEADER = ["ACCOUNT", "BALANCE", "BONUS", "GROUP", "FIRST NAME", "LAST NAME", "EXPIRE DATE",
          "POINTS", "PHONE", "COMMENTS", "BIRTHDAY", "EMAIL", "ID NUMBER", "SEX", "ADDRESS",
          "CENTER NAME"]
BOM = b"\xef\xbb\xbf"


def read_records(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return list(csv.reader(f, strict=True))


def cells(texts):
    """The 16 cells of a record from the texts of its fields, by the column rules."""
    text = lambda name: texts.get(name, "")
    address = ",".join(t for t in (text("Address"), text("City"), text("Country")) if t)
    return [text("Username"), text("LeftCash"), "", text("AccountGroup"), text("FirstName"),
            text("LastName"), text("Expires"), text("Points") or text("CollectPoints"),
            text("Phone") or text("Mobile"), text("Comment"), text("Birthday"), text("Email"), "",
            text("Gender"), address, ""]


def check_file(path):
    """Returns a list of problems with one brimvale.csv."""
    directory = os.path.dirname(path)
    with open(path, "rb") as f:
        if not f.read(3) == BOM:
            return ["does not start with the byte-order mark"]
    try:
        records = read_records(path)
    except (UnicodeDecodeError, csv.Error) as error:
        return [f"cannot be read: {error}"]

    problems = [f"record {n} has {len(r)} fields" for n, r in enumerate(records) if len(r) != 16]
    if not records or records[0] != HEADER:
        problems.append("the header differs")

    if os.path.exists(os.path.join(directory, "expected.csv")):
        expected = read_records(os.path.join(directory, "expected.csv"))
    elif os.path.exists(os.path.join(directory, "fields.json")):
        with open(os.path.join(directory, "fields.json"), encoding="utf-8") as f:
            expected = [HEADER] + [cells(texts) for texts in json.load(f)]
    else:
        return problems + ["no expected.csv or fields.json beside it"]

    if len(records) != len(expected):
        problems.append(f"{len(records) - 1} records read back, {len(expected) - 1} written")
    for n, (got, want) in enumerate(zip(records, expected)):
        if got != want:
            field = next(i for i in range(16) if i >= len(got) or got[i] != want[i])
            problems.append(f"record {n}, field {field + 1}: read back "
                            f"{got[field] if field < len(got) else None!r}, written {want[field]!r}")
            if len(problems) > 10:
                break
    return problems


def check(directories):
    checked = failed = records = 0
    for top in directories:
        for directory, _, files in sorted(os.walk(top)):
            if "brimvale.csv" not in files or "error.txt" in files:
                continue
            path = os.path.join(directory, "brimvale.csv")
            problems = check_file(path)
            checked += 1
            if problems:
                failed += 1
                for problem in problems:
                    print(f"{path}: {problem}")
            else:
                records += len(read_records(path)) - 1
    print(f"{checked} files read back, {records} records, {failed} with problems")
    if checked == 0:
        print("no brimvale.csv found under " + " ".join(directories))
        return 1
    return 1 if failed else 0


def convert_fixtures(cli, data, out):
    shutil.rmtree(out, ignore_errors=True)
    failures = 0
    for name in sorted(os.listdir(data)):
        if not name.endswith(".expected.csv"):
            continue
        database = name[: -len(".expected.csv")]
        directory = os.path.join(out, database)
        os.makedirs(directory)
        shutil.copy(os.path.join(data, database), directory)
        # A front end whose Accounts is linked finds its back end beside it: a copy of accounts.*
        # under the name the link gives.
        if database.startswith("linked_front."):
            extension = database.split(".")[-1]
            shutil.copy(os.path.join(data, "accounts." + extension),
                        os.path.join(directory, "linked_back." + extension))
        shutil.copy(os.path.join(data, name), os.path.join(directory, "expected.csv"))
        run = subprocess.run([cli, os.path.join(directory, database)], capture_output=True,
                             text=True, check=False)
        if run.returncode != 0:
            failures += 1
            print(f"{database}: exit status {run.returncode}: {run.stderr.strip()}")
            with open(os.path.join(directory, "error.txt"), "w", encoding="utf-8") as f:
                f.write(run.stderr)
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "check":
        return check(argv[2:])
    if len(argv) == 5 and argv[1] == "convert-fixtures":
        return convert_fixtures(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
