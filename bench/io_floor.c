/* What any conversion of the benchmark database must spend on input and output alone, apart from
 * everything it does with the bytes:
 *   io_floor read DATABASE        reads the whole file in 128 KB pieces
 *   io_floor write SIZE TARGET    writes SIZE bytes in 64 KiB writes into a new file beside
 *                                 TARGET, flushes it to disk and renames it over TARGET, as the
 *                                 conversion writes brimvale.csv */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int readAll(const char* path) {
  static char buffer[131072];
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 1;
  unsigned long sum = 0;
  off_t at = 0;
  ssize_t n;
  while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
    at += n;
    sum += (unsigned char)buffer[0];
  }
  close(fd);
  printf("%lu\n", sum);
  return n < 0;
}

static int writeAll(unsigned long size, const char* target) {
  static char buffer[65536];
  memset(buffer, 'x', sizeof buffer);
  char aside[4096];
  snprintf(aside, sizeof aside, "%s.io_floor.tmp", target);
  int fd = open(aside, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return 1;
  for (unsigned long done = 0; done < size; done += sizeof buffer) {
    size_t piece = size - done < sizeof buffer ? size - done : sizeof buffer;
    if (write(fd, buffer, piece) != (ssize_t)piece) return 1;
  }
  if (fsync(fd) != 0 || close(fd) != 0) return 1;
  return rename(aside, target) != 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "read") == 0) return readAll(argv[2]);
  if (argc == 4 && strcmp(argv[1], "write") == 0) return writeAll(strtoul(argv[2], 0, 10), argv[3]);
  fprintf(stderr, "usage: io_floor read DATABASE | io_floor write SIZE TARGET\n");
  return 2;
}
