#pragma once
// Small helpers the updater's classes share: JSON values as text, host parts of URLs, scene paths, and the queue of
// the patch unpack worker. Host code only.

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/json.h"
#include "core/ref.h"
#include "core/sync.h"

namespace Engine {
class SceneObject;
}

namespace Orrin::HotUpdate {

/// A JSON value as the updater takes it for text: a string's own text, anything else in its JSON form.
std::string TextOf(const Json& value);

/// The host of a URL: the text between the first "//" and the next "/", port included; empty without "//".
std::string HostOf(std::string_view url);

/// Every address of `host` as text; throws when it has none.
std::vector<std::string> ResolveAll(const std::string& host);

/// The scene object at `path` ("Root/Child/Grandchild"; a leading "/" names a root object), or null.
Ref<Engine::SceneObject> FindByPath(std::string_view path);

/// Puts a PNG picture on the raw image of the login background, when the scene has one.
void ShowLoginPicture(const Bytes& png);

/// One archive waiting to be unpacked, and what to run once it is.
struct ZipData {
  Bytes Data;
  Callback<void()> callBack;
  /// Counts this archive when it cannot be unpacked, for whoever queued it; may be null.
  std::shared_ptr<std::atomic<int32_t>> failures;
};

/// The unpack worker's queue, guarded by its own lock. Shared between the component and its worker, so that the
/// worker never touches a component that is gone. Its waits let go of the script lock.
class UnpackQueue {
 public:
  /// Queues an archive and wakes the worker.
  void Push(ZipData item);
  /// Waits for an archive; false once the queue is closed.
  bool Pop(ZipData& item);
  /// Wakes the worker for good.
  void Close();

 private:
  Mutex lock_;
  /// Set while an archive may be waiting, and once the queue is closed.
  WaitEvent ready_{ResetMode::Manual};
  std::deque<ZipData> items_;
  bool closed_ = false;
};

}  // namespace Orrin::HotUpdate
