/*
 * Reads, writes, lists, copies, moves and deletes files through POSIX calls and std::filesystem,
 * and takes path texts apart. The throwing functions report through Fail, which raises IoError;
 * the Try forms run the same functions and turn only that exception into an empty result. Reading
 * text goes through ReadAllBytes and then the byte-order-mark decoder, while the text writers hand
 * their bytes on unchanged. The atomic writer depends on its order: write a temporary file, sync
 * it, close it, rename it, then sync the folder. The only state that outlives a call is the
 * counter that numbers temporary files.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/text.h"

namespace Orrin {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the process's umask
// Smallest first buffer for a read, used when the reported size is zero or small.
constexpr size_t kReadChunk = 64 * 1024;

// `what` completes the sentence "cannot ...", so callers pass a verb phrase. The path goes through
// ToValidUtf8 because file names may hold arbitrary bytes and the message is text.
[[noreturn]] void Fail(std::string_view what, std::string_view path, const std::error_code& error) {
  throw IoError("cannot " + std::string(what) + " \"" + ToValidUtf8(path) + "\": " + error.message());
}

// Takes an errno value. Callers must pass errno before any other call that could overwrite it.
[[noreturn]] void Fail(std::string_view what, std::string_view path, int error) {
  Fail(what, path, std::error_code(error, std::system_category()));
}

fs::path PathOf(std::string_view path) { return fs::path(std::string(path)); }

/// A file descriptor that closes itself.
class File {
 public:
  // Opening never throws: a failure leaves a negative descriptor, and the caller checks IsOpen and
  // reads errno. The path is copied because a string_view need not end in a null byte. O_CLOEXEC
  // keeps the descriptor from leaking into programs the process starts.
  File(std::string_view path, int flags, mode_t mode = kNewFileMode)
      : descriptor_(::open(std::string(path).c_str(), flags | O_CLOEXEC, mode)) {}
  ~File() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  // A copy would close the same descriptor twice, and the second close could hit an unrelated file
  // that had been given the same number.
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }
  /// Closes now, so that a failure to close (a full disk on some file systems) is seen; returns errno or 0.
  int Close() {
    // The descriptor is given up before the result is known, so the destructor does not close it
    // again even when close reports an error.
    const int result = ::close(std::exchange(descriptor_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int descriptor_;
};

/// Writes everything; returns errno or 0.
int WriteFully(int descriptor, std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than asked, so each round goes on from the count already written;
    // a signal that interrupts it before any byte is taken just repeats the round.
    const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<size_t>(result);
  }
  return 0;
}

std::span<const uint8_t> BytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

/// A name beside `path` that no other writer in this or another process picks.
std::string TemporaryBeside(std::string_view path) {
  // Atomic, so threads that write the same path at once get different numbers; the process id
  // keeps processes apart. Staying in the target's folder keeps the later rename within one file
  // system.
  static std::atomic<uint64_t> counter{0};
  return std::string(path) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// Syncing the file makes its content durable but not its name; the rename is recorded in the
// folder, which needs its own sync to outlast a power loss.
void SyncFolderOf(std::string_view path) {
  std::string_view folder = ParentPath(path);
  // A bare name such as "a.txt" has no parent part and lives in the current folder.
  if (folder.empty()) folder = ".";
  File directory(folder, O_RDONLY | O_DIRECTORY);
  // Some file systems cannot sync a folder; the rename itself has happened either way.
  if (directory.IsOpen()) ::fsync(directory.Descriptor());
}

std::vector<std::string> List(std::string_view folder, std::string_view pattern, SearchDepth depth, bool folders) {
  std::error_code error;
  std::vector<std::string> found;
  const auto consider = [&](const fs::directory_entry& entry) {
    // Errors from the type checks are dropped: an entry that vanishes during the walk is neither
    // folder nor file and is passed over. Both checks follow links, so a link to a folder is
    // listed as a folder.
    std::error_code typeError;
    const bool isFolder = entry.is_directory(typeError);
    const bool isFile = !isFolder && entry.is_regular_file(typeError);
    if ((folders ? isFolder : isFile) && MatchesPattern(entry.path().filename().string(), pattern)) {
      found.push_back(entry.path().string());
    }
  };
  if (depth == SearchDepth::AllFolders) {
    // Folders below that may not be read are skipped instead of ending the walk. Links to folders
    // are not entered, so a link that points upwards cannot make the walk endless.
    fs::recursive_directory_iterator walk(PathOf(folder), fs::directory_options::skip_permission_denied, error);
    if (error) Fail("list", folder, error);
    for (const auto end = fs::recursive_directory_iterator(); walk != end; walk.increment(error)) {
      if (error) Fail("list", folder, error);
      consider(*walk);
    }
    // An iterator that reports an error becomes equal to the end iterator, so the loop stops
    // without running its body again. This check is the one that sees a failed increment.
    if (error) Fail("list", folder, error);
  } else {
    fs::directory_iterator walk(PathOf(folder), error);
    if (error) Fail("list", folder, error);
    for (const auto end = fs::directory_iterator(); walk != end; walk.increment(error)) {
      if (error) Fail("list", folder, error);
      consider(*walk);
    }
    if (error) Fail("list", folder, error);
  }
  // The system returns entries in no fixed order; sorting by bytes gives callers the same list
  // each time.
  std::sort(found.begin(), found.end());
  return found;
}

struct stat StatOf(std::string_view path) {
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0) Fail("read the attributes of", path, errno);
  return info;
}

DateTime FromTimespec(const timespec& time) {
  constexpr int64_t kNanosecondsPerTick = 100;
  // A tick is 100 ns, so the remainder is cut off: 1,550 ns gives 15 ticks.
  return DateTime::FromUnixSeconds(time.tv_sec).AddTicks(time.tv_nsec / kNanosecondsPerTick);
}

// Only IoError becomes an empty optional; other exceptions, such as running out of memory, still
// reach the caller.
template <class Action>
auto Try(Action action) -> std::optional<decltype(action())> {
  try {
    return action();
  } catch (const IoError&) {
    return std::nullopt;
  }
}

template <class Action>
bool TryDo(Action action) {
  try {
    action();
    return true;
  } catch (const IoError&) {
    return false;
  }
}

}  // namespace

Bytes ReadAllBytes(std::string_view path) {
  File file(path, O_RDONLY);
  if (!file.IsOpen()) Fail("open", path, errno);
  struct stat info {};
  // A folder can be opened for reading without an error, so it is turned away here.
  if (::fstat(file.Descriptor(), &info) == 0 && S_ISDIR(info.st_mode)) Fail("read", path, EISDIR);
  Bytes bytes;
  // The size is a hint: files of the system report 0, and a file may grow while it is read.
  size_t filled = 0;
  bytes.Resize(std::max<size_t>(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0, kReadChunk));
  for (;;) {
    // The buffer must have room before each read, since a read of zero bytes would look like the
    // end of the file. A file of 100,000 bytes fills its buffer, which doubles to 200,000; the
    // next read returns 0 and the buffer shrinks back to 100,000.
    if (filled == bytes.Size()) bytes.Resize(bytes.Size() * 2);
    const ssize_t result = ::read(file.Descriptor(), bytes.Data() + filled, bytes.Size() - filled);
    if (result < 0) {
      if (errno == EINTR) continue;
      Fail("read", path, errno);
    }
    if (result == 0) break;
    filled += static_cast<size_t>(result);
  }
  bytes.Resize(filled);
  return bytes;
}

std::string ReadAllText(std::string_view path) { return DecodeWithByteOrderMark(ReadAllBytes(path).Span()); }

void WriteAllBytes(std::string_view path, std::span<const uint8_t> bytes) {
  // The old content is gone as soon as the file opens, so a failure further on leaves the file
  // empty or cut short.
  File file(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!file.IsOpen()) Fail("open", path, errno);
  if (const int error = WriteFully(file.Descriptor(), bytes)) Fail("write", path, error);
  if (const int error = file.Close()) Fail("write", path, error);
}

void WriteAllText(std::string_view path, std::string_view text) { WriteAllBytes(path, BytesOf(text)); }

void WriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes) {
  const std::string temporary = TemporaryBeside(path);
  // Removes the temporary file before throwing. The error arrives by value, so unlink cannot
  // change it by setting errno.
  const auto fail = [&](std::string_view what, int error) {
    ::unlink(temporary.c_str());
    Fail(what, path, error);
  };
  {
    // O_EXCL refuses a name that already exists, so this call never writes into a file it did not
    // create.
    File file(temporary, O_WRONLY | O_CREAT | O_EXCL);
    // Uses Fail and not the local fail: nothing was created here, and a file that already had this
    // name must stay.
    if (!file.IsOpen()) Fail("write", path, errno);
    if (const int error = WriteFully(file.Descriptor(), bytes)) fail("write", error);
    // The content must reach the disk before the rename; otherwise a crash could leave the new
    // name on a file with missing data.
    if (::fsync(file.Descriptor()) != 0) fail("write", errno);
    if (const int error = file.Close()) fail("write", error);
  }
  if (::rename(temporary.c_str(), std::string(path).c_str()) != 0) fail("replace", errno);
  SyncFolderOf(path);
}

void WriteFileAtomically(std::string_view path, std::string_view text) { WriteFileAtomically(path, BytesOf(text)); }

std::optional<Bytes> TryReadAllBytes(std::string_view path) {
  return Try([&] { return ReadAllBytes(path); });
}

std::optional<std::string> TryReadAllText(std::string_view path) {
  return Try([&] { return ReadAllText(path); });
}

bool TryWriteAllBytes(std::string_view path, std::span<const uint8_t> bytes) {
  return TryDo([&] { WriteAllBytes(path, bytes); });
}

bool TryWriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes) {
  return TryDo([&] { WriteFileAtomically(path, bytes); });
}

bool FileExists(std::string_view path) {
  struct stat info {};
  // Anything that is not a folder counts, devices and sockets included, whereas ListFiles takes
  // regular files only. A path that cannot be examined gives false as well.
  return ::stat(std::string(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat info {};
  return ::stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void CreateDirectories(std::string_view path) {
  std::error_code error;
  fs::create_directories(PathOf(path), error);
  if (error) Fail("create the folder", path, error);
}

std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern, SearchDepth depth) {
  return List(folder, pattern, depth, false);
}

std::vector<std::string> ListDirectories(std::string_view folder, std::string_view pattern, SearchDepth depth) {
  return List(folder, pattern, depth, true);
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy with one back-track point: the last star and where it began to match. Linear in practice.
  size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  // When a character does not fit, the last star takes one more and matching resumes after it.
  // "a.b.txt" against "*.txt": the star first takes nothing, then "a"; "." fits but "b" is not
  // "t", so the star grows to "a.b" and the rest fits.
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      // A '?' takes one character, not one byte.
      if (pattern[p] == '?') {
        DecodeUtf8(name, n);
      } else {
        ++n;
      }
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // The star grows by a whole UTF-8 character, so matching never resumes inside one.
      DecodeUtf8(name, resume);
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool DeleteFile(std::string_view path) {
  if (::unlink(std::string(path).c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  Fail("delete", path, errno);
}

bool DeleteDirectory(std::string_view path) {
  if (!DirectoryExists(path)) {
    // Tells a path that holds a file, which raises an error, from a missing path, which only gives
    // false.
    if (FileExists(path)) Fail("delete the folder", path, ENOTDIR);
    return false;
  }
  std::error_code error;
  // Links inside the folder are removed themselves; what they point to stays.
  fs::remove_all(PathOf(path), error);
  if (error) Fail("delete the folder", path, error);
  return true;
}

void CopyFile(std::string_view from, std::string_view to, IfExists ifExists) {
  std::error_code error;
  const auto options = ifExists == IfExists::Replace ? fs::copy_options::overwrite_existing : fs::copy_options::none;
  fs::copy_file(PathOf(from), PathOf(to), options, error);
  // The inner quotes close and reopen those that Fail puts around its path, giving: cannot copy
  // "a" to "b".
  if (error) Fail("copy", std::string(from) + "\" to \"" + std::string(to), error);
}

void MoveFile(std::string_view from, std::string_view to, IfExists ifExists) {
  const std::string source(from), target(to);
  if (!FileExists(from)) Fail("move", from, ENOENT);
  // rename silently replaces an existing file, so the refusal has to come before it.
  if (ifExists == IfExists::Fail && (FileExists(to) || DirectoryExists(to)))
    Fail("move", source + "\" to \"" + target, EEXIST);
  if (::rename(source.c_str(), target.c_str()) == 0) return;
  // EXDEV means that the two paths lie on different file systems, where rename cannot work; any
  // other error is final.
  if (errno != EXDEV) Fail("move", source + "\" to \"" + target, errno);
  // Another file system: copy, then delete the original.
  CopyFile(from, to, IfExists::Replace);
  // Deleted only after the copy succeeded, since CopyFile throws otherwise. If the deletion fails,
  // both files remain.
  DeleteFile(from);
}

int64_t FileSize(std::string_view path) {
  const struct stat info = StatOf(path);
  // The size the system reports for a folder is not that of its contents, so it is refused.
  if (S_ISDIR(info.st_mode)) Fail("read the size of", path, EISDIR);
  return static_cast<int64_t>(info.st_size);
}

DateTime LastWriteTime(std::string_view path) { return FromTimespec(StatOf(path).st_mtim); }

DateTime LastAccessTime(std::string_view path) { return FromTimespec(StatOf(path).st_atim); }

std::string JoinPath(std::string_view first, std::string_view second) {
  if (first.empty() || second.starts_with('/')) return std::string(second);
  // An empty second part adds no slash: "a" and "" give "a", not "a/".
  if (second.empty()) return std::string(first);
  std::string joined(first);
  if (!joined.ends_with('/')) joined += '/';
  joined += second;
  return joined;
}

std::string_view FileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FileNameWithoutExtension(std::string_view path) {
  const std::string_view name = FileName(path);
  // Removes only the last extension: "a/b.tar.gz" gives "b.tar". The result is a view into `path`
  // and is valid only as long as that text.
  return name.substr(0, name.size() - Extension(name).size());
}

std::string_view Extension(std::string_view path) {
  const std::string_view name = FileName(path);
  const size_t dot = name.rfind('.');
  // A point at the very end is no extension, so "name." keeps its point in
  // FileNameWithoutExtension.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

std::string_view ParentPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // Keeps the slash for a path directly below the root, since an empty result means that there is
  // no parent part.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

}  // namespace Orrin
