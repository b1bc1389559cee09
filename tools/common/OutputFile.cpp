// OutputFile.cpp — the write-then-rename discipline of the command-line tools (Linux).
//
// The new file is made with O_TMPFILE: it has no name until Commit links it into the folder, so a
// process that dies at any point before (a signal, a file-size limit, a crash) leaves nothing
// behind. File systems without unnamed files get a hidden name beside the destination instead,
// removed on failure and on SIGINT, SIGTERM and SIGHUP.
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vesk::tools {
namespace {

constexpr int kMostLinksFollowed = 40;  // as the kernel allows in one path

// The hidden file of a write in progress, for the signal handler. One such write per process.
char gTempPathForSignal[4096] = {0};

extern "C" void RemoveTempAndExit(int signal) {
  if (gTempPathForSignal[0] != '\0') unlink(gTempPathForSignal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void WatchSignals(const std::string& tempPath) {
  if (tempPath.size() >= sizeof gTempPathForSignal) return;
  std::memcpy(gTempPathForSignal, tempPath.c_str(), tempPath.size() + 1);
  for (int s : kCleanupSignals) std::signal(s, RemoveTempAndExit);
}

void UnwatchSignals() {
  for (int s : kCleanupSignals) std::signal(s, SIG_DFL);
  gTempPathForSignal[0] = '\0';
}

// Holds back the cleanup signals while a file is being named, so that an interruption lands
// before the hidden name exists or after the rename, never between.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &mPrevious);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t mPrevious;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

const char* KindOf(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(std::string& error, const std::string& why) {
  error = "cannot write " + mPath + ": " + why;
  Abandon();
  return false;
}

bool OutputFile::Resolve(const std::string& path, Target& target, std::string& why) {
  if (path.empty() || path.back() == '/') {
    why = "not a file name";
    return false;
  }
  // Follow symbolic links to the file that will be replaced.
  target.path = path;
  struct stat info {};
  for (int hops = 0;; ++hops) {
    if (lstat(target.path.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
      }
      break;  // a new file (a missing folder shows when the file is made)
    }
    if (!S_ISLNK(info.st_mode)) {
      target.exists = true;
      break;
    }
    if (hops == kMostLinksFollowed) {
      why = std::strerror(ELOOP);
      return false;
    }
    std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t n = readlink(target.path.c_str(), link.data(), link.size() - 1);
    if (n <= 0) {
      why = std::strerror(n < 0 ? errno : ENOENT);
      return false;
    }
    const std::string next(link.data(), static_cast<size_t>(n));
    target.path = next[0] == '/' ? next : Join(FolderOf(target.path), next);
  }
  const std::string through = target.path == path ? "" : " (a link to " + target.path + ")";
  if (target.exists && S_ISDIR(info.st_mode)) {
    why = std::strerror(EISDIR);
    return false;
  }
  if (target.exists && !S_ISREG(info.st_mode)) {
    why = std::string("it is ") + KindOf(info.st_mode) + through + ", not a regular file";
    return false;
  }
  const std::string base = BaseOf(target.path);
  if (base.empty() || base == "." || base == "..") {
    why = "not a file name";
    return false;
  }
  target.mode = info.st_mode & 07777;
  return true;
}

bool OutputFile::Check(const std::string& path, std::string& error) {
  Target target;
  std::string why;
  if (Resolve(path, target, why)) return true;
  error = "cannot write " + path + ": " + why;
  return false;
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  Abandon();
  mPath = path;
  std::signal(SIGXFSZ, SIG_IGN);
  Target target;
  std::string why;
  if (!Resolve(path, target, why)) return Fail(error, why);
  mDestination = target.path;
  mFolder = FolderOf(target.path);
  mMode = target.exists ? target.mode : NewFileMode();
  return OpenUnnamed(error);
}

bool OutputFile::OpenUnnamed(std::string& error) {
  // Naming an unnamed file later goes through /proc/self/fd.
  if (access("/proc/self/fd", X_OK) != 0) return OpenNamed(error);
  mFd = open(mFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (mFd >= 0) return true;
  // Kernels or file systems without unnamed files.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return OpenNamed(error);
  return Fail(error, std::strerror(errno));
}

bool OutputFile::OpenNamed(std::string& error) {
  std::string name = Join(mFolder, "." + BaseOf(mDestination) + ".XXXXXX");
  mFd = mkostemp(name.data(), O_CLOEXEC);
  if (mFd < 0) return Fail(error, std::strerror(errno));
  mTempPath = name;
  WatchSignals(mTempPath);
  return true;
}

std::string OutputFile::WritablePath() const {
  if (mFd < 0) return {};
  return mTempPath.empty() ? "/proc/self/fd/" + std::to_string(mFd) : mTempPath;
}

bool OutputFile::Commit(std::string& error) {
  if (mFd < 0) return Fail(error, "the file is not open");
  // On the disk before it takes the destination's name: after a crash the name holds either the
  // old file or the whole new one.
  if (fsync(mFd) != 0) return Fail(error, std::strerror(errno));
  if (fchmod(mFd, mMode) != 0) return Fail(error, std::strerror(errno));
  {
    SignalsHeld held;
    if (mTempPath.empty()) {
      // Link the unnamed file under a hidden name, then rename that over the destination.
      const std::string self = "/proc/self/fd/" + std::to_string(mFd);
      std::string hidden;
      int linked = -1;
      for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
        hidden = Join(mFolder, "." + BaseOf(mDestination) + "." + std::to_string(getpid()) + "-" +
                                   std::to_string(attempt));
        linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST) break;
      }
      if (linked != 0) return Fail(error, std::strerror(errno));
      if (std::rename(hidden.c_str(), mDestination.c_str()) != 0) {
        const int why = errno;
        unlink(hidden.c_str());
        return Fail(error, std::strerror(why));
      }
    } else {
      if (std::rename(mTempPath.c_str(), mDestination.c_str()) != 0) return Fail(error, std::strerror(errno));
      mTempPath.clear();
      UnwatchSignals();
    }
  }
  // The rename itself reaches the disk with the folder.
  const int folder = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  close(mFd);
  mFd = -1;
  return true;
}

void OutputFile::Abandon() {
  if (mFd >= 0) {
    close(mFd);
    mFd = -1;
  }
  if (!mTempPath.empty()) {
    unlink(mTempPath.c_str());
    mTempPath.clear();
    UnwatchSignals();
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace vesk::tools
