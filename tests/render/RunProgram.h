// RunProgram.h — test helper: runs the renderer as a person would and collects what it says.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace vesk::render::test {

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  std::string out;
  std::string err;
};

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts VESK_RENDER_PROGRAM with args; stdout and stderr go to files in scratchDir. A
// fileSizeLimit above 0 becomes the program's RLIMIT_FSIZE. -1 when it could not start.
inline pid_t StartRenderer(const std::vector<std::string>& args, const std::string& scratchDir,
                           rlim_t fileSizeLimit = 0) {
  const std::string outPath = scratchDir + "/.stdout", errPath = scratchDir + "/.stderr";
  std::vector<std::string> all = {VESK_RENDER_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe between fork and exec.
  if (fileSizeLimit > 0) {
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(127);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  execve(argv[0], argv.data(), environ);
  _exit(127);
}

// Waits for a program that StartRenderer started and collects what it said.
inline ProgramResult FinishRenderer(pid_t pid, const std::string& scratchDir) {
  const std::string outPath = scratchDir + "/.stdout", errPath = scratchDir + "/.stderr";
  ProgramResult result;
  if (pid < 0) {
    result.err = "could not start " VESK_RENDER_PROGRAM;
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = ReadFileText(outPath);
  result.err = ReadFileText(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

inline ProgramResult RunRenderer(const std::vector<std::string>& args, const std::string& scratchDir,
                                 rlim_t fileSizeLimit = 0) {
  return FinishRenderer(StartRenderer(args, scratchDir, fileSizeLimit), scratchDir);
}

}  // namespace vesk::render::test
