/* Runs a command and says what it cost, to the microsecond (/usr/bin/time prints hundredths,
 * which is a tenth of a whole conversion's margin):
 *   run_timed OUT STDOUT COMMAND [ARGUMENT...]
 * writes "WALL CPU RSS" to OUT: wall and CPU (user + system) seconds, peak resident KB. The
 * command's standard output goes to STDOUT. Exits with the command's status. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(struct timeval t) {
  return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: run_timed OUT STDOUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    perror("run_timed: fork");
    return 2;
  }
  if (child == 0) {
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) {
      perror("run_timed: standard output");
      _exit(127);
    }
    close(out);
    execvp(argv[3], argv + 3);
    perror("run_timed: exec");
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    perror("run_timed: wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  FILE* report = fopen(argv[1], "w");
  if (report == NULL) {
    perror("run_timed: report");
    return 2;
  }
  fprintf(report, "%.6f %.6f %ld\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
          usage.ru_maxrss);
  fclose(report);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
