/*
 * Gives the updater its text, address, scene and queue helpers. The queue hands archives from Push
 * to the worker waiting in Pop through a locked deque, with a manual-reset event to wake it and
 * Close to end it. The event may be set while the deque is empty, so Pop decides only by what it
 * reads under the lock.
 */
#include "updater/updater_paths.h"

#include "core/log.h"
#include "engine/assets/asset.h"
#include "engine/canvas/image.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/web/socket.h"

namespace Orrin::HotUpdate {

namespace {
constexpr const char* kLoginPicture = "StartupCanvas/Bg/Model/UILoginBg/imgLoginBg";
}

std::string TextOf(const Json& value) { return value.IsString() ? value.AsString() : value.Write(); }

// In "x//host:80/a" the double slash is at 1, the host starts at 3 and the next slash is at 10,
// which gives "host:80".
std::string HostOf(std::string_view url) {
  const size_t start = url.find("//");
  if (start == std::string_view::npos) return "";
  const size_t from = start + 2;
  const size_t end = url.find('/', from);
  return std::string(url.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

std::vector<std::string> ResolveAll(const std::string& host) {
  std::vector<std::string> addresses;
  for (const std::string& address : Engine::Dns::GetHostAddresses(host)) addresses.push_back(address);
  return addresses;
}

Ref<Engine::SceneObject> FindByPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t cut = path.find('/');
  // Without a slash cut is npos, and substr then takes the whole path as the root's name.
  Ref<Engine::SceneObject> root = Engine::Scene::FindObject(path.substr(0, cut));
  if (!root || cut == std::string_view::npos) return root;
  return root->Find(path.substr(cut + 1));
}

void ShowLoginPicture(const Bytes& png) {
  const Ref<Engine::SceneObject> target = FindByPath(kLoginPicture);
  if (!target) return;
  const Ref<Engine::RawImage> image = target->FindComponent<Engine::RawImage>();
  if (!image) return;
  try {
    image->SetTexture(Engine::Texture::FromPng(png));
    image->SetEnabled(true);
  } catch (const std::exception& failure) {
    LogError(std::string("updatehero1.png: ") + failure.what());
  }
}

void UnpackQueue::Push(ZipData item) {
  {
    Mutex::Guard hold(lock_);
    items_.push_back(std::move(item));
  }
  ready_.Set();
}

bool UnpackQueue::Pop(ZipData& item) {
  while (true) {
    {
      Mutex::Guard hold(lock_);
      // Tested before the items, so archives still queued at Close are not handed out.
      if (closed_) return false;
      if (!items_.empty()) {
        item = std::move(items_.front());
        items_.pop_front();
        return true;
      }
      // Reset under the lock: a push after it takes the lock first and sets the event again.
      ready_.Reset();
    }
    // Waits outside the lock, or Push could not get in to add an item.
    ready_.Wait();
  }
}

void UnpackQueue::Close() {
  {
    Mutex::Guard hold(lock_);
    closed_ = true;
  }
  ready_.Set();
}

}  // namespace Orrin::HotUpdate
