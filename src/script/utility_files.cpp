// Utility: files, folders and zip archives.

#include <filesystem>
#include <fstream>

#include "base/file_ed.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/device/application.h"
#include "script/host_links.h"
#include "script/utility.h"
#include "script/zip_streams.h"

namespace Orrin::Script {

namespace {

// A bit, not a whole value: `ReadForZip` masks with it, so an access of 3 may read and one of 2 is
// refused.
constexpr int32_t kReadAccess = 1;
constexpr int32_t kAllSubfolders = 1;
// Bit 11 of a zip entry's flags (1 << 11), which marks the entry's name as UTF-8.
constexpr int32_t kUtf8Name = 2048;

/// A path the zip way: forward slashes, no drive letter, no leading slash.
std::string ZipEntryName(std::string_view path) {
  // The order of the steps matters. "C:\data\a.txt" becomes "C:/data/a.txt", then "/data/a.txt",
  // then "data/a.txt". Slashes are unified first because the loop strips only forward ones, and
  // the drive goes before the loop because it hides the slash behind it.
  std::string name = Replace(path, "\\", "/");
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  return name;
}

/// The whole file, opened for reading as `fileAccess` allows.
Bytes ReadForZip(const std::string& path, int32_t fileAccess) {
  if ((fileAccess & kReadAccess) == 0) throw IoError(path + ": opened without read access");
  return ReadAllBytes(path);
}

int64_t ModifiedSeconds(const std::string& path) { return LastWriteTime(path).ToUnixSeconds(); }

/// `folder` less any closing separators, so that "a", "a/" and "a\" name the same tree.
std::string WithoutClosingSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

/// The target of an archive entry below `saveFolder`, or nothing when the entry would land outside it.
std::optional<std::filesystem::path> TargetInside(const std::filesystem::path& saveFolder, std::string_view name) {
  const std::filesystem::path entry(name);
  // Joining an absolute path to a folder with `/` would drop the folder altogether, so such names
  // are refused before the join.
  if (entry.is_absolute()) return std::nullopt;
  const std::filesystem::path base = saveFolder.lexically_normal();
  // The ".." parts are resolved on the text alone, without the disk. "a/../b.txt" therefore stays
  // inside and is accepted.
  const std::filesystem::path target = (base / entry).lexically_normal();
  const std::filesystem::path inside = target.lexically_relative(base);
  // For the folder "save" the entry "../x" gives the target "x", which is "../x" seen from "save",
  // and is refused. A lone "." means that the entry names the save folder itself.
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
  return target;
}

}  // namespace

std::string Utility::GetPersistentDataPath() {
  HOOK_STATIC(GetPersistentDataPath);
  return Engine::Application::PersistentDataPath();
}

bool Utility::FileIsExist(const std::optional<std::string>& path) {
  HOOK_STATIC(FileIsExist, path);
  return path && !path->empty() && FileExists(*path);
}

Bytes Utility::ReadAllBytes(const std::string& path) {
  HOOK_STATIC(ReadAllBytes, path);
  // A missing file gives null bytes here, while `ReadTextFile` gives an empty string for one.
  if (!FileIsExist(path)) return nullptr;
  // The qualifier is needed: inside this class the bare name means this method, which would call
  // itself without end.
  return Orrin::ReadAllBytes(path);
}

std::optional<std::string> Utility::ReadTextFile(const std::string& path) {
  HOOK_STATIC(ReadTextFile, path);
  if (!FileIsExist(path)) return std::string();
  return Common::FileEd::ReadAllText(path);
}

bool Utility::WriteTextFile(const std::optional<std::string>& path, const std::string& text) {
  HOOK_STATIC(WriteTextFile, path, text);
  if (!path || path->empty()) return false;
  try {
    // Any failure to write is printed and reported as false, so scripts need not catch anything.
    WriteFileAtomically(*path, text);
    return true;
  } catch (const std::exception& failure) {
    Links::PrintError(failure.what());
    return false;
  }
}

void Utility::SearchFiles(const std::string& path, const std::string& pattern, OUT List<std::string>& files) {
  HOOK_STATIC(SearchFiles, path, pattern, files);
  // The caller's list is replaced before the search, so its old contents are gone even if nothing
  // matches or the listing throws.
  files = List<std::string>();
  // `path` is appended to the package path with no separator put between them.
  for (std::string& file : ListFiles(Engine::Application::PackagePath() + path, pattern, SearchDepth::AllFolders))
    files.Add(std::move(file));
}

List<std::string> Utility::GetFiles(const std::string& path) {
  HOOK_STATIC(GetFiles, path);
  List<std::string> files;
  for (std::string& file : ListFiles(path)) files.Add(std::move(file));
  return files;
}

List<std::string> Utility::GetFiles(const std::string& path, const std::string& pattern, int32_t searchOption) {
  HOOK_STATIC(GetFiles, path, pattern, searchOption);
  List<std::string> files;
  // The folder searched is the parent of `path`, not `path` itself. If it does not exist the list
  // is empty and no error is raised.
  const std::string folder(ParentPath(path));
  if (!DirectoryExists(folder)) return files;
  const SearchDepth depth = searchOption == kAllSubfolders ? SearchDepth::AllFolders : SearchDepth::TopOnly;
  for (std::string& file : ListFiles(folder, pattern, depth)) files.Add(std::move(file));
  return files;
}

bool Utility::IsLegacyRuntime() {
  HOOK_STATIC(IsLegacyRuntime);
  return false;
}

// ---- zip archives ------------------------------------------------------------------------------------------------

bool Utility::DecompressFile(const Ref<ZipInputStream>& zipStream, const std::string& zipFilePath,
                             const std::string& savePath) {
  HOOK_STATIC(DecompressFile, zipStream, zipFilePath, savePath);
  try {
    const int32_t count = zipStream->EntryCount();
    for (int32_t index = 0; index < count; ++index) {
      const std::string name = zipStream->EntryName(index);
      // Entries without a file name are logged and skipped, so a folder is created only when a
      // file below it is unpacked.
      if (FileName(name).empty()) {
        LogWarning("decompressPath fileName is empty:" + name);
        continue;
      }
      // The target is checked before anything is made, so that a climbing name creates no folder outside.
      const std::optional<std::filesystem::path> target = TargetInside(savePath, name);
      // An entry refused here is passed over without a log line, and the method can still return
      // true.
      if (!target) continue;
      CreateDirectories(target->parent_path().string());
      std::ofstream file(*target, std::ios::binary | std::ios::trunc);
      // The inner `try` gives failures in reading or writing an entry their own log text. Either
      // way the first failure ends the run, and files already unpacked stay on disk.
      try {
        if (!file) throw IoError(target->string() + ": cannot be written");
        zipStream->CopyEntry(index, [&](std::span<const uint8_t> chunk) {
          file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
          // A stream does not throw by default, so its state is tested after each chunk; the
          // exception leaves through `CopyEntry` and stops the copying.
          if (!file) throw IoError(target->string() + ": writing failed");
        });
      } catch (const std::exception& failure) {
        LogError(std::string("DecompressFile read Exception:") + failure.what());
        return false;
      }
    }
    return true;
  } catch (const std::exception& failure) {
    LogError(std::string("DecompressFile Exception:") + failure.what());
    return false;
  }
}

void Utility::CreateZip(const std::string& zipFilePath, const std::string& password, const std::string& root,
                        const List<std::string>& files, int32_t compressionLevel, int32_t fileAccess,
                        int32_t fileShare) {
  HOOK_STATIC(CreateZip, zipFilePath, password, root, files, compressionLevel, fileAccess, fileShare);
  Ref<ZipOutputStream> writer = New<ZipOutputStream>(zipFilePath, compressionLevel, password);
  Bytes buffer = Bytes::Zeroed(4096);
  for (const std::string& file : files) CompressFile(root, writer, buffer, file, fileAccess, fileShare);
  // Finishing comes after the last entry. If reading a file throws, this is not reached.
  writer->Finish();
}

void Utility::CompressFile(const std::string& root, const Ref<ZipOutputStream>& zipStream, Bytes buffer,
                           const std::string& filePath, int32_t fileAccess, int32_t fileShare) {
  HOOK_STATIC(CompressFile, root, zipStream, buffer, filePath, fileAccess, fileShare);
  const std::string full = JoinPath(root, filePath);
  // A listed file that does not exist is left out of the archive without an error.
  if (!FileExists(full)) return;
  // The full path serves for reading, but the entry is named after `filePath`, so names in the
  // archive are relative to `root`.
  zipStream->PutEntry(ZipEntryName(filePath), ReadForZip(full, fileAccess), ModifiedSeconds(full), kUtf8Name);
}

void Utility::CreateZip(const std::string& zipFilePath, const std::string& password, const std::string& folder,
                        int32_t compressionLevel, int32_t fileAccess, int32_t fileShare) {
  HOOK_STATIC(CreateZip, zipFilePath, password, folder, compressionLevel, fileAccess, fileShare);
  Ref<ZipOutputStream> writer = New<ZipOutputStream>(zipFilePath, compressionLevel, password);
  const std::string tree = WithoutClosingSeparator(folder);
  // The offset is the folder's length plus one for the separator. "save/" is trimmed to "save",
  // the offset is 5, and "save/a/b.txt" is stored as "a/b.txt". Untrimmed, the offset would be 6
  // and cut into the name.
  CompressFolder(tree, writer, static_cast<int32_t>(tree.size()) + 1, fileAccess, fileShare);
  writer->Finish();
}

void Utility::CompressFolder(const std::string& folder, const Ref<ZipOutputStream>& zipStream, int32_t folderOffset,
                             int32_t fileAccess, int32_t fileShare) {
  HOOK_STATIC(CompressFolder, folder, zipStream, folderOffset, fileAccess, fileShare);
  constexpr int32_t kShareReadWrite = 3;
  for (const std::string& file : ListFiles(folder)) {
    // A negative offset counts as 0, and one beyond the path is cut to its length, since `substr`
    // throws for a start past the end.
    const size_t offset = std::min(static_cast<size_t>(std::max(folderOffset, 0)), file.size());
    zipStream->PutEntry(ZipEntryName(std::string_view(file).substr(offset)), ReadForZip(file, fileAccess),
                        ModifiedSeconds(file), 0);
  }
  // The offset is passed down unchanged, so deeper names stay relative to the top folder. The
  // caller's `fileAccess` covers the top folder's files only. Only files become entries, so an
  // empty folder leaves no trace.
  for (const std::string& subfolder : ListDirectories(folder))
    CompressFolder(subfolder, zipStream, folderOffset, kReadAccess, kShareReadWrite);
}

void Utility::SetZipDefaultCodePage(int32_t codePage) {
  HOOK_STATIC(SetZipDefaultCodePage, codePage);
  // One setting for the whole program, not for a single stream.
  ZipInputStream::defaultCodePage = codePage;
}

}  // namespace Orrin::Script
