#pragma once
// Files and folders. Paths are UTF-8 texts with "/" between their parts.
//
// Failures raise `IoError` naming the operation, the path and the system's reason ("cannot read \"a.txt\": No such
// file or directory"); each `Try` form returns an empty optional or false instead. A file that must survive a crash
// is written with `WriteFileAtomically`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/date_time.h"

namespace Orrin {

/// The whole content of a file.
Bytes ReadAllBytes(std::string_view path);
/// The whole content as text: in the encoding its byte-order mark names, without the mark, else UTF-8; malformed
/// sequences become U+FFFD.
std::string ReadAllText(std::string_view path);
/// Creates or truncates the file and writes `bytes`.
void WriteAllBytes(std::string_view path, std::span<const uint8_t> bytes);
/// Writes `text` as it is (UTF-8, no byte-order mark).
void WriteAllText(std::string_view path, std::string_view text);
/// Replaces the file's content in one step: the bytes go to a new file beside it, reach the disk, and that file is
/// renamed over the old one. Readers and a crash at any moment see the old content or the new, never a mix.
void WriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes);
void WriteFileAtomically(std::string_view path, std::string_view text);

std::optional<Bytes> TryReadAllBytes(std::string_view path);
std::optional<std::string> TryReadAllText(std::string_view path);
bool TryWriteAllBytes(std::string_view path, std::span<const uint8_t> bytes);
bool TryWriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes);

/// True for an existing file (or a link to one), false for folders and missing paths.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
/// Creates the folder and any missing folders above it; nothing when it exists.
void CreateDirectories(std::string_view path);

enum class SearchDepth {
  TopOnly,     // the folder itself
  AllFolders,  // the folder and every folder below it
};
/// Paths of the files (or the folders) in `folder` whose names match `pattern`, sorted: `folder` joined with each
/// name. In the pattern `*` stands for any run of characters and `?` for one.
std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern = "*",
                                   SearchDepth depth = SearchDepth::TopOnly);
std::vector<std::string> ListDirectories(std::string_view folder, std::string_view pattern = "*",
                                         SearchDepth depth = SearchDepth::TopOnly);
/// True when `name` matches a pattern of `*` and `?`.
bool MatchesPattern(std::string_view name, std::string_view pattern);

/// Deletes a file; false when there was none.
bool DeleteFile(std::string_view path);
/// Deletes a folder with everything in it; false when there was none.
bool DeleteDirectory(std::string_view path);

enum class IfExists { Fail, Replace };
/// Copies a file; an existing target raises `IoError` unless `ifExists` says to replace it.
void CopyFile(std::string_view from, std::string_view to, IfExists ifExists = IfExists::Fail);
/// Moves or renames a file, across file systems too.
void MoveFile(std::string_view from, std::string_view to, IfExists ifExists = IfExists::Fail);

int64_t FileSize(std::string_view path);
/// When the file or folder was last written and last read, in UTC.
DateTime LastWriteTime(std::string_view path);
DateTime LastAccessTime(std::string_view path);

/// `first` and `second` with one "/" between them; `second` alone when it is absolute or `first` is empty.
std::string JoinPath(std::string_view first, std::string_view second);
template <class... More>
std::string JoinPath(std::string_view first, std::string_view second, std::string_view third, More&&... more) {
  return JoinPath(JoinPath(first, second), third, more...);
}
/// The part after the last "/": "b.txt" for "a/b.txt".
std::string_view FileName(std::string_view path);
/// "b" for "a/b.txt".
std::string_view FileNameWithoutExtension(std::string_view path);
/// The file name's extension with its point, ".txt" for "a/b.txt"; empty when it has none.
std::string_view Extension(std::string_view path);
/// The part before the last "/": "a" for "a/b.txt", "/" for "/b", empty for "b".
std::string_view ParentPath(std::string_view path);

}  // namespace Orrin
