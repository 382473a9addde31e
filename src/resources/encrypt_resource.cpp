/*
 * Runs bundle reads on one background thread and reports each result through the request that
 * asked for it. RequestLoad queues a request and wakes Run, which takes requests in order and
 * hands them to Serve. Serve reads the file unless bytes were supplied, checks the CRC-32,
 * deciphers if asked, and stores the bytes or an error. A poller must watch the error as well as
 * the done flag, since Serve does not set the flag for a bundle it refuses or cannot decipher.
 */
#include "resources/encrypt_resource.h"

#include <chrono>

#include "base/base_loader.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/native_asset_loader.h"
#include "engine/device/application.h"
#include "engine/java/java.h"

namespace Orrin::Base {

namespace {

struct DecryptorSlot {
  Mutex lock;
  DecryptorHandler handler;
};

// The slot is built on the first call, which C++ makes thread-safe, so a decryptor can be
// installed before a worker exists.
DecryptorSlot& Installed() {
  static DecryptorSlot slot;
  return slot;
}

/// Milliseconds on the wall clock, for the timing lines of the reader.
class Stopwatch {
 public:
  void Restart() { start_ = std::chrono::steady_clock::now(); }
  int64_t Milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

EncryptResourceLoader::EncryptResourceLoader(const std::string& name, const std::string& path, bool encry)
    : isEncry(encry), assetBundleName(name), path_(path) {}

bool EncryptResourceLoader::GetIsDone() {
  HOOK(GetIsDone);
  // Acquire pairs with the release in SetIsDone: a thread that reads true also sees the writes
  // made before the flag was set.
  return done_.load(std::memory_order_acquire);
}

void EncryptResourceLoader::SetIsDone(bool value) {
  HOOK(SetIsDone, value);
  done_.store(value, std::memory_order_release);
}

std::optional<std::string> EncryptResourceLoader::GetError() {
  HOOK(GetError);
  Mutex::Guard hold(lock_);
  return error_;
}

void EncryptResourceLoader::SetError(const std::optional<std::string>& value) {
  HOOK(SetError, value);
  Mutex::Guard hold(lock_);
  error_ = value;
}

Bytes EncryptResourceLoader::GetBytes() {
  HOOK(GetBytes);
  Mutex::Guard hold(lock_);
  return bytes_;
}

void EncryptResourceLoader::SetBytes(const Bytes& value) {
  HOOK(SetBytes, value);
  Mutex::Guard hold(lock_);
  bytes_ = value;
}

std::string EncryptResourceLoader::GetAssetBundlePath() {
  HOOK(GetAssetBundlePath);
  Mutex::Guard hold(lock_);
  return path_;
}

void EncryptResourceLoader::SetAssetBundlePath(const std::string& value) {
  HOOK(SetAssetBundlePath, value);
  Mutex::Guard hold(lock_);
  path_ = value;
}

void EncryptResourceLoader::Dispose() {
  HOOK(Dispose);
  done_.store(false, std::memory_order_release);
  Mutex::Guard hold(lock_);
  path_.clear();
  error_.reset();
  bytes_ = nullptr;
}

// m_StreamingPathLength is computed from m_StreamingAssetsPath, which works because the class
// declares the path first; members are initialised in declaration order.
EncryptResourceWorker::EncryptResourceWorker(int32_t stride)
    : m_BitX(stride > 0),
      m_intBitX(stride),
      m_StreamingAssetsPath(BaseLoader::GetStreamAssetRelativePath()),
      m_StreamingPathLength(static_cast<int32_t>(m_StreamingAssetsPath.size()) + 1) {
  // The package reader reads through the activity's asset manager. Without one it is still set up, on the
  // package's own folder, so that the desktop reads packaged bundles all the same.
  Ref<Engine::JavaObject> assets;
  try {
    if (const Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity()) {
      assets = activity->Call("getAssets", {}, Engine::JavaType::Object).AsObject();
    }
  } catch (const std::exception& failure) {
    LogWarning(std::string("EncryptResourceWorker::") + failure.what());
  }
  // This has a try block of its own: when the activity lookup above throws, assets stays null and
  // the package reader is still set up.
  try {
    AndroidAssetLoader::SetupAssetManager(Any(assets), Engine::Application::PackagePath());
  } catch (const std::exception& failure) {
    LogWarning(std::string("EncryptResourceWorker::") + failure.what());
  }
  // Started last, because Run may use the queue, the event and the package reader at once.
  thread_ = Thread([this] { Run(); });
}

EncryptResourceWorker::~EncryptResourceWorker() {
  const HookErrorsLogged hookErrors;
  {
    Mutex::Guard hold(queueLock_);
    m_Abort = true;
    m_QueueToLoad.clear();
  }
  wake_.Set();
  // A thread cannot join itself, so the wait is skipped when the worker is destroyed on the
  // reader's own thread.
  if (!thread_.IsCurrent()) thread_.Join();
}

void EncryptResourceWorker::RequestLoad(const Ref<EncryptResourceLoader>& loader) {
  HOOK(RequestLoad, loader);
  {
    Mutex::Guard hold(queueLock_);
    m_QueueToLoad.push_back({loader, std::make_shared<Engine::RealPace>()});
  }
  wake_.Set();
}

void EncryptResourceWorker::Close() {
  HOOK(Close);
  {
    Mutex::Guard hold(queueLock_);
    m_Abort = true;
    m_QueueToLoad.clear();
  }
  wake_.Set();
  if (!thread_.IsCurrent()) thread_.Join();
}

void EncryptResourceWorker::SetDecryptor(DecryptorHandler value) {
  HOOK_STATIC(SetDecryptor, value);
  DecryptorSlot& slot = Installed();
  Mutex::Guard hold(slot.lock);
  slot.handler = std::move(value);
}

// Returns a copy, so the slot's lock is free while the decryptor runs; a replacement installed
// meanwhile takes effect with the next request.
DecryptorHandler EncryptResourceWorker::CurrentDecryptor() {
  DecryptorSlot& slot = Installed();
  Mutex::Guard hold(slot.lock);
  return slot.handler;
}

void EncryptResourceWorker::Run() {
  for (;;) {
    Queued next;
    {
      Mutex::Guard hold(queueLock_);
      // Queue and flag are tested again after each wake. Several Set calls can merge into one
      // wake, yet no request is missed, because the thread waits only when the queue is empty. A
      // Set that lands between Unlock and Wait leaves the event signalled, so Wait returns at
      // once.
      while (m_QueueToLoad.empty() && !m_Abort) {
        queueLock_.Unlock();
        wake_.Wait();
        queueLock_.Lock();
      }
      if (m_Abort) return;
      next = std::move(m_QueueToLoad.front());
      m_QueueToLoad.pop_front();
    }
    Serve(next.request);
  }
}

Bytes EncryptResourceWorker::ReadFile(const std::string& path) {
  const std::string prefix = m_StreamingAssetsPath + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return ReadAllBytes(path);
  // The length counts the slash: with the folder "a/b" it is 4, so "a/b/ui/x" gives "ui/x".
  const std::string name = path.substr(static_cast<size_t>(m_StreamingPathLength));
  const int32_t length = AndroidAssetLoader::GetStreamAssetLength(name);
  Bytes bytes = Bytes::Zeroed(static_cast<size_t>(length));
  AndroidAssetLoader::GetStreamAssetContent(name, bytes, length);
  // Inverting a byte twice restores it. With stride 3, an 8-byte file has offsets 0, 3 and 6
  // flipped, 0x0F becoming 0xF0. The m_BitX test also keeps out a stride of 0, with which the loop
  // would never advance.
  if (m_BitX) {
    for (size_t i = 0; i < bytes.Size(); i += static_cast<size_t>(m_intBitX))
      bytes[i] = static_cast<uint8_t>(~bytes[i]);
  }
  return bytes;
}

void EncryptResourceWorker::Serve(const Ref<EncryptResourceLoader>& request) {
  Stopwatch watch;
  Bytes bytes = request->GetBytes();
  const std::string path = request->GetAssetBundlePath();
  if (!bytes) {
    if (request->isEncry) {
      LogWarning("cost time,开始加载文本数据");
      watch.Restart();
    }
    try {
      bytes = ReadFile(path);
    } catch (const std::exception& failure) {
      LogError(Format("Loading asset bundle at path[{0}] error! {1}", path, failure.what()));
    }
    if (request->isEncry) LogWarning(Format("cost time,文本数据加载完成:{0} ms", watch.Milliseconds()));
  }
  // The sum is taken before deciphering but after ReadFile has undone the inversion. Null bytes
  // skip the check.
  if (bytes && request->checkSum != 0) {
    if (const uint32_t crc = Engine::Crc32(bytes.Span()); crc != request->checkSum) {
      const std::string error = Format("its CRC-32 {0} is not the catalogue's {1}", crc, request->checkSum);
      LogError(Format("Loading asset bundle at path[{0}] error! {1}", path, error));
      request->SetError(error);
      return;
    }
  }
  // For a plain bundle, a failed read still ends as done, with null bytes and no error, so the
  // poller has to test the bytes.
  if (!request->isEncry) {
    request->SetBytes(bytes);
    request->SetIsDone(true);
    return;
  }
  LogWarning("cost time,开始解文本数据");
  watch.Restart();
  try {
    const DecryptorHandler decryptor = CurrentDecryptor();
    // Both throws land in the catch below, which turns them into the request's error just like an
    // exception from the decryptor.
    if (!decryptor) throw StateError("no bundle decryptor is installed");
    if (!bytes) throw IoError("the bundle could not be read");
    // Bytes first, flag second: in the other order a poller could pick up the enciphered input, or
    // null, as the result.
    request->SetBytes(decryptor(bytes, request->assetBundleName));
    request->SetIsDone(true);
    LogWarning(Format("cost time,解文本数据完成{0} ms", watch.Milliseconds()));
  } catch (const std::exception& failure) {
    request->SetError(std::string(failure.what()));
    LogError(Format("decrypt asset bundle {0} error! {1} |{2} |{3} |{4}", request->assetBundleName, path,
                    m_StreamingAssetsPath, failure.what(), ""));
  }
}

void AndroidAssetLoader::SetupAssetManager(const Any& assetManager, const std::string& dataPath) {
  HOOK_STATIC(SetupAssetManager, assetManager, dataPath);
  Engine::NativeAssetLoader::SetupAssetManager(assetManager.IsNull() ? Ref<Object>() : assetManager.AsObject(),
                                               dataPath);
}

int32_t AndroidAssetLoader::GetStreamAssetLength(const std::string& name) {
  HOOK_STATIC(GetStreamAssetLength, name);
  return Engine::NativeAssetLoader::GetStreamAssetLength(name);
}

int32_t AndroidAssetLoader::GetStreamAssetContent(const std::string& name, Bytes buffer, int32_t count) {
  HOOK_STATIC(GetStreamAssetContent, name, buffer, count);
  return Engine::NativeAssetLoader::GetStreamAssetContent(name, buffer, count);
}

}  // namespace Orrin::Base
