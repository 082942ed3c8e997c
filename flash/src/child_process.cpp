/*
 * Starts the running executable again in a child process and blocks until it ends, turning its
 * wait status into an exit code. Meanwhile the parent alternates between a non-blocking wait and a
 * look at the interruption, whose signal it relays once.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::flash {
namespace {

constexpr std::chrono::milliseconds kWaitPoll{20};

}  // namespace

int RunThisProgram(const std::vector<std::string> &arguments, console::Interruption *interruption) {
  // Built before fork: the child may only exec.
  std::vector<char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start a process for the next device");
  if (pid == 0) {
    execv("/proc/self/exe", argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run and flush twice.
    _exit(127);
  }
  // Polled: the interruption's listener runs under its lock, where the signal cannot be read.
  bool passedOn = false;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    // WNOHANG makes waitpid return 0 while the child still runs.
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("lost the process of a device");
    const int signalNumber = interruption != nullptr ? interruption->signalNumber() : 0;
    if (signalNumber != 0 && !passedOn) {
      kill(pid, signalNumber);
      passedOn = true;
    }
    std::this_thread::sleep_for(kWaitPoll);
  }
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace tarnwick::flash
