// OutputFile.cpp — the write-then-rename discipline of the command-line tools (Linux).
//
// Stages: Open resolves the path's links, opens the destination's folder and checks it, clears
// the folder of hidden files that dead writers left, then makes the new file in it (unnamed where
// it can). Commit flushes the file, gives it its permission bits and puts it in place, each step
// relative to the folder that Open opened, then flushes the folder.
#include "OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace vesk::tools {
namespace {

constexpr int kMostLinksFollowed = 40;  // as the kernel allows in one path
constexpr int kMostNameAttempts = 100;  // hidden names tried before giving up
constexpr char kHiddenPrefix[] = ".vesknimbo-";
constexpr char kHiddenSuffix[] = ".tmp";

// Numbers the hidden names of this process, so that two writes never pick the same one.
std::atomic<unsigned> gNextHiddenNumber{0};

// The hidden file of a write in progress, for the signal handler: its folder and its name there.
// One such write per process.
volatile sig_atomic_t gSignalFolderFd = -1;
char gSignalName[64] = {0};

extern "C" void RemoveHiddenAndExit(int signal) {
  if (gSignalFolderFd >= 0 && gSignalName[0] != '\0') unlinkat(gSignalFolderFd, gSignalName, 0);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void WatchSignals(int folderFd, const std::string& name) {
  if (name.size() >= sizeof gSignalName) return;
  std::memcpy(gSignalName, name.c_str(), name.size() + 1);
  gSignalFolderFd = folderFd;
  for (int s : kCleanupSignals) std::signal(s, RemoveHiddenAndExit);
}

void UnwatchSignals() {
  for (int s : kCleanupSignals) std::signal(s, SIG_DFL);
  gSignalFolderFd = -1;
  gSignalName[0] = '\0';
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

bool ProcAvailable() { return access("/proc/self/fd", X_OK) == 0; }

std::string NextHiddenName() { return OutputFile::HiddenName(getpid(), gNextHiddenNumber++); }

// The PID in a hidden name (".vesknimbo-PID-N.tmp"); false for any other name.
bool ParseHiddenName(const char* name, pid_t& pid) {
  const size_t prefix = sizeof kHiddenPrefix - 1, suffix = sizeof kHiddenSuffix - 1;
  if (std::strncmp(name, kHiddenPrefix, prefix) != 0) return false;
  const char* p = name + prefix;
  long value = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) value = value * 10 + (*p - '0');
  if (digits == 0 || digits > 9 || value <= 0 || *p++ != '-') return false;
  int counterDigits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) ++counterDigits;
  if (counterDigits == 0 || std::strlen(p) != suffix || std::strcmp(p, kHiddenSuffix) != 0) return false;
  pid = static_cast<pid_t>(value);
  return true;
}

// Removes the hidden file `name` if it is a regular file that no process holds locked. Writers
// lock their file for as long as they run; the lock goes with the process, however it ends.
void RemoveIfAbandoned(int folderFd, const char* name) {
  struct stat byName {};
  if (fstatat(folderFd, name, &byName, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(byName.st_mode)) return;
  const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // another user's file that we may not read: left to its owner
  struct stat opened {};
  const bool same = fstat(fd, &opened) == 0 && opened.st_dev == byName.st_dev && opened.st_ino == byName.st_ino;
  // A file system without locks answers with another error than EWOULDBLOCK: its writer is known
  // to be gone from its PID alone.
  if (same && (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)) unlinkat(folderFd, name, 0);
  close(fd);
}

// The hidden files that writers killed in a naming window left in this folder: those whose
// process has ended. A file of a live PID stays, whoever that process is now.
void RemoveAbandonedHiddenFiles(int folderFd) {
  const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;  // a folder that may be written but not listed
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return;
  }
  std::vector<std::string> abandoned;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    pid_t pid = 0;
    if (ParseHiddenName(entry->d_name, pid) && pid != self && kill(pid, 0) != 0 && errno == ESRCH)
      abandoned.push_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : abandoned) RemoveIfAbandoned(folderFd, name.c_str());
}

}  // namespace

std::string OutputFile::HiddenName(pid_t pid, unsigned n) {
  return kHiddenPrefix + std::to_string(pid) + "-" + std::to_string(n) + kHiddenSuffix;
}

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
      break;  // a new file (a missing folder shows when the folder is opened)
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
  target.owner = info.st_uid;
  return true;
}

bool OutputFile::Prepare(const std::string& path, Target& target, int& folderFd, bool& syncable,
                         std::string& why) {
  folderFd = -1;
  if (!Resolve(path, target, why)) return false;
  const std::string folder = FolderOf(target.path);
  syncable = true;
  folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 && errno == EACCES) {
    // A folder that may be written but not read: usable for every step but its flush.
    folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    syncable = false;
  }
  if (folderFd < 0) {
    why = std::strerror(errno);
    return false;
  }
  auto refuse = [&](const std::string& reason) {
    close(folderFd);
    folderFd = -1;
    why = reason;
    return false;
  };
  // What the commit needs of the folder: to add a name (write and search permission, a writable
  // file system), a name that fits, and leave to replace the file there.
  if (faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0) return refuse(std::strerror(errno));
  const long nameMax = fpathconf(folderFd, _PC_NAME_MAX);
  if (nameMax > 0 && static_cast<long>(BaseOf(target.path).size()) > nameMax)
    return refuse(std::strerror(ENAMETOOLONG));
  struct stat folderInfo {};
  if (target.exists && fstat(folderFd, &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0) {
    // In a sticky folder (such as /tmp) only the file's or the folder's owner may replace it.
    const uid_t me = geteuid();
    if (me != 0 && me != target.owner && me != folderInfo.st_uid)
      return refuse("it belongs to another user and its folder lets only the owner replace it");
  }
  return true;
}

bool OutputFile::Check(const std::string& path, std::string& error) {
  Target target;
  int folderFd = -1;
  bool syncable = false;
  std::string why;
  if (Prepare(path, target, folderFd, syncable, why)) {
    close(folderFd);
    return true;
  }
  error = "cannot write " + path + ": " + why;
  return false;
}

bool OutputFile::Open(const std::string& path, std::string& error, Naming naming) {
  Abandon();
  mPath = path;
  std::signal(SIGXFSZ, SIG_IGN);
  Target target;
  std::string why;
  if (!Prepare(path, target, mFolderFd, mFolderSyncable, why)) return Fail(error, why);
  mFolder = FolderOf(target.path);
  mName = BaseOf(target.path);
  mExisted = target.exists;
  mMode = target.exists ? target.mode : NewFileMode();
  RemoveAbandonedHiddenFiles(mFolderFd);
  return naming == Naming::kHiddenName ? OpenNamed(error) : OpenUnnamed(error);
}

bool OutputFile::OpenUnnamed(std::string& error) {
  mFd = openat(mFolderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (mFd < 0) {
    // Kernels or file systems without unnamed files.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return OpenNamed(error);
    return Fail(error, std::strerror(errno));
  }
  // Locked before it can have a name, so that no other writer ever takes it for abandoned.
  flock(mFd, LOCK_EX | LOCK_NB);
  if (CanNameUnnamed()) return true;
  close(mFd);
  mFd = -1;
  return OpenNamed(error);
}

// An unnamed file is named through /proc/self/fd, or without /proc by linkat's AT_EMPTY_PATH,
// which older kernels grant only to privileged processes. Asked to link onto ".", which exists, a
// kernel that grants it answers EEXIST and one that does not ENOENT, and no name is made: a file
// that was linked once and unlinked again could never be linked anew.
bool OutputFile::CanNameUnnamed() const {
  if (ProcAvailable()) return true;
  return linkat(mFd, "", mFolderFd, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST;
}

bool OutputFile::OpenNamed(std::string& error) {
  for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
    const std::string name = NextHiddenName();
    {
      SignalsHeld held;  // the name exists only once the handler knows it
      mFd = openat(mFolderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (mFd >= 0) {
        mHidden = name;
        WatchSignals(mFolderFd, mHidden);
        mWatched = true;
      }
    }
    if (mFd >= 0) {
      flock(mFd, LOCK_EX | LOCK_NB);
      return true;
    }
    if (errno != EEXIST) return Fail(error, std::strerror(errno));
  }
  return Fail(error, std::strerror(EEXIST));
}

int OutputFile::LinkUnnamed(const std::string& name) const {
  if (linkat(mFd, "", mFolderFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;  // ENOENT: the kernel wants privilege for that
  const std::string self = "/proc/self/fd/" + std::to_string(mFd);
  return linkat(AT_FDCWD, self.c_str(), mFolderFd, name.c_str(), AT_SYMLINK_FOLLOW);
}

bool OutputFile::LinkUnderHiddenName() {
  for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
    const std::string name = NextHiddenName();
    if (LinkUnnamed(name) == 0) {
      mHidden = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

std::string OutputFile::WritablePath() {
  if (mFd < 0) return {};
  if (ProcAvailable()) return "/proc/self/fd/" + std::to_string(mFd);
  if (mHidden.empty()) {
    // No /proc: the unnamed file takes its hidden name now, and keeps it until the commit.
    SignalsHeld held;
    if (!LinkUnderHiddenName()) return {};
    WatchSignals(mFolderFd, mHidden);
    mWatched = true;
  }
  return Join(mFolder, mHidden);
}

bool OutputFile::Commit(std::string& error) {
  if (mFd < 0) return Fail(error, "the file is not open");
  // On the disk before it takes the destination's name: after a crash the name holds either the
  // old file or the whole new one.
  if (fsync(mFd) != 0) return Fail(error, std::strerror(errno));
  if (fchmod(mFd, mMode) != 0) return Fail(error, std::strerror(errno));
  {
    SignalsHeld held;
    bool placed = false;
    if (mHidden.empty() && !mExisted) {
      // A new destination takes the file under its own name in one step. Something made there
      // meanwhile is replaced, as an existing file is, below.
      if (LinkUnnamed(mName) == 0) placed = true;
      else if (errno != EEXIST) return Fail(error, std::strerror(errno));
    }
    if (!placed) {
      // link() cannot replace a file: the unnamed file takes a hidden name, renamed over the old.
      if (mHidden.empty() && !LinkUnderHiddenName()) return Fail(error, std::strerror(errno));
      if (renameat(mFolderFd, mHidden.c_str(), mFolderFd, mName.c_str()) != 0) return Fail(error, std::strerror(errno));
      mHidden.clear();
    }
    StopWatching();
  }
  // The new name itself reaches the disk with the folder.
  if (mFolderSyncable) fsync(mFolderFd);
  Close();
  return true;
}

void OutputFile::Abandon() {
  if (!mHidden.empty()) {
    unlinkat(mFolderFd, mHidden.c_str(), 0);
    mHidden.clear();
  }
  StopWatching();
  Close();
}

void OutputFile::StopWatching() {
  if (mWatched) UnwatchSignals();
  mWatched = false;
}

void OutputFile::Close() {
  if (mFd >= 0) close(mFd);
  if (mFolderFd >= 0) close(mFolderFd);
  mFd = mFolderFd = -1;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string LowerCaseExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace vesk::tools
