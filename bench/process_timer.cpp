// Runs a command once, its output thrown away, and prints how long it took as
// "WALL CPU" in microseconds: the wall time from just before the process is
// made until it has ended, and the processor time (user and system) of it
// and its children. Pinned with taskset, the timer's processors are the
// command's; nothing but the command itself lies inside the measured time,
// which a shell's timing of a pipeline would not give for runs of a few
// milliseconds. Exits with the command's status (127 where it cannot run).
//
//   geseco_process_timer COMMAND [ARGUMENT...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

extern char** environ;

namespace {

long long Microseconds(const timeval& t) {
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

long long Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: geseco_process_timer COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const long long start = Now();
  const int failed = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    std::fprintf(stderr, "geseco_process_timer: cannot run %s\n", argv[1]);
    return 127;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("geseco_process_timer: wait4");
    return 127;
  }
  const long long wall = Now() - start;
  std::printf("%lld %lld\n", wall, Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
