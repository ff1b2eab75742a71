/* The floor the door's figures are measured against: the least a program on a pseudo-terminal can
 * do, a dynamically linked C program. It puts its terminal into raw mode, writes its first argument
 * (when given) as its first output, and then writes back whatever it reads, one read and one write
 * for each arrival, until the line hangs up. */
#include <string.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  struct termios raw;
  if (tcgetattr(0, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  if (argc > 1 && write(1, argv[1], strlen(argv[1])) < 0) return 1;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(0, buffer, sizeof buffer);
    if (got <= 0) return 0;
    if (write(1, buffer, (size_t)got) != got) return 1;
  }
}
