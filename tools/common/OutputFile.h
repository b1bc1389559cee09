// OutputFile.h — how the command-line tools write a file: the path only ever names a complete
// one. The bytes go to a new, unnamed file in the destination's folder; Commit flushes it to the
// disk and renames it over the destination in one step. Until then an existing file stays as it
// was, and a failed or interrupted write leaves nothing behind, not even a hidden file.
//
// Where the path leads:
//   - a symbolic link: its target is written (a dangling link's target is created), the link stays;
//   - a regular file: replaced, keeping its permission bits;
//   - nothing yet: created with the usual permissions (0666 less the umask);
//   - anything else (a folder, a device such as /dev/null, a FIFO, a socket): refused. The formats
//     written here need a seekable file, and replacing a device node would be destructive.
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
  OutputFile() = default;
  ~OutputFile();  // abandons a file that was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks where the path leads and creates the new file beside the destination. False with a
  // one-line reason ("cannot write PATH: ...").
  bool Open(const std::string& path, std::string& error);
  // Only the check of where the path leads, as Open makes it; creates nothing.
  static bool Check(const std::string& path, std::string& error);

  // The new file, open for reading and writing; -1 when none is open.
  int Descriptor() const { return mFd; }
  // A name under which a library that takes only file names can open the new file for writing.
  std::string WritablePath() const;
  // The file that Commit replaces: the path given to Open, or a symbolic link's target.

  // Flushes the file to the disk and puts it in place of the destination. False with a reason;
  // the new file is then abandoned.
  bool Commit(std::string& error);
  // Drops the new file; the destination is untouched.
  void Abandon();

private:
  struct Target {
    std::string path;   // the file to replace or create
    bool exists = false;
    mode_t mode = 0;    // permission bits of an existing file
  };
  static bool Resolve(const std::string& path, Target& target, std::string& why);
  bool OpenUnnamed(std::string& error);
  bool OpenNamed(std::string& error);
  bool Fail(std::string& error, const std::string& why);

  std::string mPath;         // as given, for messages
  std::string mDestination;  // where the file goes once committed
  std::string mFolder;       // the destination's folder
  std::string mTempPath;     // the hidden name, when the file system cannot make unnamed files
  int mFd = -1;
  mode_t mMode = 0;          // permission bits of the committed file
};

// True when both paths name one existing file (same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace vesk::tools
