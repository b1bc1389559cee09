// OutputFile.h — how the command-line tools write a file: the path only ever names a complete
// one. The bytes go to a new file in the destination's folder; Commit flushes it to the disk and
// renames it over the destination in one step. Until then an existing file stays as it was.
//
// Where the path leads (decided once, by Open):
//   - a symbolic link: its target is written (a dangling link's target is created), the link stays;
//   - a regular file: replaced, keeping its permission bits;
//   - nothing yet: created with the usual permissions (0666 less the umask);
//   - anything else (a folder, a device such as /dev/null, a FIFO, a socket): refused. The formats
//     written here need a seekable file, and replacing a device node would be destructive.
//
// Open opens the destination's folder once and makes every later step relative to that folder:
// if the folder's path is pointed elsewhere meanwhile (renamed, or swapped for a link), the file
// still lands in the folder that was opened, and nothing in the other folder is touched. Open also
// makes every check that a commit could otherwise fail on (the folder can be opened and written,
// the name fits the file system, an existing file in a sticky folder may be replaced), so that a
// long render never fails at its end for a reason that was known at its start.
//
// The new file has no name while it is written (O_TMPFILE), so a process that dies then leaves
// nothing. A new destination takes the finished file under its own name in one step. Otherwise
// the file has a hidden name, ".vesknimbo-PID-N.tmp", beside the destination:
//   - replacing an existing file: the finished file is linked under that name and renamed over
//     the destination at once; SIGINT, SIGTERM and SIGHUP are held back for that instant;
//   - a file system without unnamed files, or no /proc with a kernel that lets only privileged
//     processes name an unnamed file: the file is written under that name from the start (or,
//     without /proc, from the call of WritablePath), and SIGINT, SIGTERM and SIGHUP remove it.
// A SIGKILL, a crash or a power cut inside those windows leaves the hidden file. Open removes the
// hidden files of its folder whose process PID has ended and which no process holds locked (the
// writer keeps an flock on its file, which dies with it).
//
// Opening makes the process ignore SIGXFSZ, so that a file-size limit fails the write with
// EFBIG (and the file is abandoned) instead of killing the process midway.
//
// Example:
//   OutputFile file;
//   if (!file.Open("take.wav", error)) ...;   // nothing written yet
//   write(file.Descriptor(), ...);             // or hand WritablePath() to a library
//   if (!file.Commit(error)) ...;             // take.wav now holds the whole file
#pragma once

#include <sys/types.h>

#include <string>

namespace vesk::tools {

class OutputFile {
public:
  // How the new file is named while it is written. kUnnamedWherePossible is what the tools use;
  // kHiddenName takes the fallback of file systems without unnamed files everywhere (for tests).
  enum class Naming { kUnnamedWherePossible, kHiddenName };

  OutputFile() = default;
  ~OutputFile();  // abandons a file that was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks where the path leads, opens its folder, removes abandoned hidden files there and creates
  // the new file. False with a one-line reason ("cannot write PATH: ..."); nothing is made then.
  bool Open(const std::string& path, std::string& error, Naming naming = Naming::kUnnamedWherePossible);
  // Only the checks that Open makes; creates and removes nothing.
  static bool Check(const std::string& path, std::string& error);

  // The new file, open for reading and writing; -1 when none is open.
  int Descriptor() const { return mFd; }
  // A name under which a library that takes only file names can open the new file for writing:
  // /proc/self/fd/N; without /proc the file's hidden name through the folder's path (given to the
  // file now if it has none), which unlike Descriptor follows that path as it is when the library
  // opens it. Empty when the file is not open or cannot be named.
  std::string WritablePath();

  // Flushes the file to the disk and puts it in place of the destination. False with a reason;
  // the new file is then abandoned.
  bool Commit(std::string& error);
  // Drops the new file; the destination is untouched.
  void Abandon();

  // The hidden name of a write in progress: ".vesknimbo-PID-N.tmp".
  static std::string HiddenName(pid_t pid, unsigned n);

private:
  struct Target {
    std::string path;   // the file to replace or create
    bool exists = false;
    mode_t mode = 0;    // permission bits of an existing file
    uid_t owner = 0;    // owner of an existing file
  };
  static bool Resolve(const std::string& path, Target& target, std::string& why);
  // Resolve, then open the destination's folder and check what a commit into it needs. The folder
  // descriptor is returned open on success; syncable tells whether fsync can be called on it.
  static bool Prepare(const std::string& path, Target& target, int& folderFd, bool& syncable, std::string& why);
  bool OpenUnnamed(std::string& error);
  bool OpenNamed(std::string& error);
  bool CanNameUnnamed() const;
  int LinkUnnamed(const std::string& name) const;
  // Links the unnamed file under a fresh hidden name, kept in mHidden; false with errno set.
  bool LinkUnderHiddenName();
  bool Fail(std::string& error, const std::string& why);
  void StopWatching();
  void Close();

  std::string mPath;         // as given, for messages
  std::string mFolder;       // the destination's folder, as a path (for WritablePath only)
  std::string mName;         // the destination's name in its folder
  std::string mHidden;       // the hidden name while the file has one
  int mFolderFd = -1;        // the destination's folder, opened once by Open
  bool mFolderSyncable = false;
  int mFd = -1;
  bool mWatched = false;     // the signal handlers remove mHidden
  bool mExisted = false;     // the destination existed when opened
  mode_t mMode = 0;          // permission bits of the committed file
};

// True when both paths name one existing file (same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b);

// The extension of the path's last name in lower case, with its dot (".wav" for "Take.WAV"),
// which tells the tools what format to write; empty when the name has none.
std::string LowerCaseExtension(const std::string& path);

}  // namespace vesk::tools
