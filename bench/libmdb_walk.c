/* The yardstick of the benchmark: libmdb's bare walk over a table's rows, fetching each row and
 * reading no value. Prints the number of rows.
 *   libmdb_walk DATABASE TABLE */
#include <mdbtools.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: libmdb_walk DATABASE TABLE\n");
    return 2;
  }
  MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
  if (!mdb) return 1;
  MdbTableDef* table = mdb_read_table_by_name(mdb, argv[2], MDB_TABLE);
  if (!table) {
    mdb_close(mdb);
    return 1;
  }
  mdb_read_columns(table);
  mdb_rewind_table(table);
  unsigned long rows = 0;
  while (mdb_fetch_row(table)) rows++;
  printf("%lu\n", rows);
  mdb_free_tabledef(table);
  mdb_close(mdb);
  return 0;
}
