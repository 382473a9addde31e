#pragma once
// UpdateInfo: the typed view of the version description "update.json", which says where the client's content lives:
// the mirrors of the description itself, the file catalogue, the bundle files and the server lists, the content
// version and the version under store review. Member names are those of the published document, "downdload" too.

#include <cstdint>
#include <optional>
#include <string>

#include "core/list.h"
#include "core/reflect.h"

namespace Orrin::Base {

class UpdateInfo : public Object {
  ORRIN_CLASS(UpdateInfo, Object);

 public:
  /// Every property at its default: null texts and lists, 0 for numbers.
  UpdateInfo() = default;

  /// Reads the document; unknown members are ignored and missing ones keep their defaults. `FormatError` for a
  /// text that is no JSON object or a member whose value does not fit its property.
  static Ref<UpdateInfo> FromJson(const std::string& text);

  /// The content set's version.
  PROPERTY int64_t GetVersion();
  PROPERTY void SetVersion(int64_t value);
  /// The remote version description; may hold "$platform" and "$version".
  PROPERTY std::optional<std::string> GetUpdateUrl();
  PROPERTY void SetUpdateUrl(const std::optional<std::string>& value);
  PROPERTY std::optional<std::string> GetPatchUrl();
  PROPERTY void SetPatchUrl(const std::optional<std::string>& value);
  /// The game-server list outside review mode.
  PROPERTY std::optional<std::string> GetServerInfoUrl();
  PROPERTY void SetServerInfoUrl(const std::optional<std::string>& value);
  /// Where the application package is offered.
  PROPERTY std::optional<std::string> GetDowndloadUrl();
  PROPERTY void SetDowndloadUrl(const std::optional<std::string>& value);
  /// The second store address.
  PROPERTY std::optional<std::string> GetDowndloadUrlChina();
  PROPERTY void SetDowndloadUrlChina(const std::optional<std::string>& value);
  /// The remote file catalogue; ends in "/resource/<number>/files.txt".
  PROPERTY std::optional<std::string> GetFilesUrl();
  PROPERTY void SetFilesUrl(const std::optional<std::string>& value);
  /// The catalogue used in place of `FilesUrl` in review mode.
  PROPERTY std::optional<std::string> GetReviewFilesUrl();
  PROPERTY void SetReviewFilesUrl(const std::optional<std::string>& value);
  /// The bundle files' base URL, ending in "/", with "$platform" and "$file_ver".
  PROPERTY std::optional<std::string> GetResourceUrl();
  PROPERTY void SetResourceUrl(const std::optional<std::string>& value);
  PROPERTY List<int64_t> GetReinstallVersions();
  PROPERTY void SetReinstallVersions(const List<int64_t>& value);
  /// Mirrors of the remote version description; the first two also name the bundle mirrors.
  PROPERTY List<std::string> GetUpdate_Urls();
  PROPERTY void SetUpdate_Urls(const List<std::string>& value);
  PROPERTY List<std::string> GetMustReinstallVersions();
  PROPERTY void SetMustReinstallVersions(const List<std::string>& value);
  /// The build under store review, -1 for none.
  PROPERTY int64_t GetReviewingVersion();
  PROPERTY void SetReviewingVersion(int64_t value);
  /// The game-server list in review mode.
  PROPERTY std::optional<std::string> GetReviewingServerInfoUrl();
  PROPERTY void SetReviewingServerInfoUrl(const std::optional<std::string>& value);

 private:
  HOST_ONLY int64_t version_ = 0;
  HOST_ONLY std::optional<std::string> updateUrl_;
  HOST_ONLY std::optional<std::string> patchUrl_;
  HOST_ONLY std::optional<std::string> serverInfoUrl_;
  HOST_ONLY std::optional<std::string> downdloadUrl_;
  HOST_ONLY std::optional<std::string> downdloadUrlChina_;
  HOST_ONLY std::optional<std::string> filesUrl_;
  HOST_ONLY std::optional<std::string> reviewFilesUrl_;
  HOST_ONLY std::optional<std::string> resourceUrl_;
  HOST_ONLY List<int64_t> reinstallVersions_ = nullptr;
  HOST_ONLY List<std::string> updateUrls_ = nullptr;
  HOST_ONLY List<std::string> mustReinstallVersions_ = nullptr;
  HOST_ONLY int64_t reviewingVersion_ = 0;
  HOST_ONLY std::optional<std::string> reviewingServerInfoUrl_;
};

}  // namespace Orrin::Base
