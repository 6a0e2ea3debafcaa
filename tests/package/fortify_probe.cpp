// Built with the project's flags, never run: a read into a buffer whose size the compiler knows,
// which a fortified build sends through glibc's checked __read_chk. The programs themselves
// have no such call, so this is where the build shows that fortification is on.
#include <unistd.h>

int fortifyProbe(int fd, unsigned long count) {
  char buffer[16] = {};
  return static_cast<int>(::read(fd, buffer, count)) + buffer[0];
}
