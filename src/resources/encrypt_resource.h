#pragma once
// The encrypted-bundle reader. Bundles packed inside the application package, and bundles of the enciphered sets,
// cannot be handed to the engine by path: a read request (`EncryptResourceLoader`) goes to `EncryptResourceWorker`,
// whose one thread reads the file (packaged files through the native package reader, with their inverted bytes put
// right) and deciphers it where asked; the bundle manager polls the request once per frame and opens the bundle
// from memory. The decryptor is installed by the script host at start-up.
//
// A request is shared without a lock between the worker and the main thread: the worker writes the bytes and the
// error before it sets the done flag, and the main thread touches the bytes only after it has seen that flag.
//
// Bytes that differ from the CRC-32 the request carries are refused like bytes that do not decipher: a damaged
// stored or packaged file never reaches the decryptor, let alone the scripts.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "core/thread.h"
#include "engine/scene/time.h"

namespace Orrin::Base {

/// Turns a bundle's enciphered bytes into plain ones; called on the reader's thread with the bytes and the bundle
/// name. It throws to say that the bytes do not decipher.
using DecryptorHandler = Callback<Bytes(Bytes, std::string)>;

/// One read request: created on the main thread, filled by the reader's thread.
class EncryptResourceLoader : public Object {
  ORRIN_CLASS(EncryptResourceLoader, Object);

 public:
  /// Not done, no error and no bytes: the file at `path` is read.
  EncryptResourceLoader(const std::string& name, const std::string& path, bool encry);

  /// True once `bytes` holds the result; set last by the reader.
  PROPERTY SCRIPT_NAME(isDone) bool GetIsDone();
  PROPERTY SCRIPT_NAME(isDone) void SetIsDone(bool value);
  /// Why deciphering failed; null otherwise.
  PROPERTY SCRIPT_NAME(error) std::optional<std::string> GetError();
  PROPERTY SCRIPT_NAME(error) void SetError(const std::optional<std::string>& value);
  /// On entry null (read the file) or bytes already downloaded (only decipher them); when done, the bundle bytes.
  PROPERTY SCRIPT_NAME(bytes) Bytes GetBytes();
  PROPERTY SCRIPT_NAME(bytes) void SetBytes(const Bytes& value);
  /// The file to read: a packaged path or a file path.
  PROPERTY SCRIPT_NAME(assetBundlePath) std::string GetAssetBundlePath();
  PROPERTY SCRIPT_NAME(assetBundlePath) void SetAssetBundlePath(const std::string& value);

  /// Forgets the path, the error and the bytes and clears the done flag; the name stays.
  void Dispose();

  /// The bytes must go through the decryptor.
  bool isEncry = false;
  /// The bundle name, handed to the decryptor.
  std::string assetBundleName;
  /// The CRC-32 that the bytes must have, read or given, before they go to the decryptor or the bundle manager: the
  /// one the bundle's catalogue row states for its file. 0 leaves them unchecked. Set before the request is queued.
  HOST_ONLY uint32_t checkSum = 0;

 private:
  HOST_ONLY Mutex lock_;  // guards the texts and the bytes, held only to copy them
  HOST_ONLY std::atomic<bool> done_{false};
  HOST_ONLY std::optional<std::string> error_;
  HOST_ONLY Bytes bytes_ = nullptr;
  HOST_ONLY std::string path_;
};

/// The reader: one thread serving requests in queue order.
class EncryptResourceWorker : public Object {
  ORRIN_CLASS(EncryptResourceWorker, Object);

 public:
  /// Packaged files hold every `stride`-th byte inverted, from the first; 0 or less for none. Starts the thread.
  explicit EncryptResourceWorker(int32_t stride);
  /// Closes and waits for the thread.
  ~EncryptResourceWorker() override;

  /// Queues a request and wakes the reader. Main thread.
  void RequestLoad(const Ref<EncryptResourceLoader>& loader);
  /// Stops the reader: queued requests are dropped unfinished, one in progress is still completed. Waits for the
  /// thread to end.
  void Close();

  /// Installs the decryptor; any thread.
  PROPERTY static void SetDecryptor(DecryptorHandler value);

  /// Whether packaged files are inverted, and by what stride.
  bool m_BitX = false;
  int32_t m_intBitX = 0;
  /// The streaming-assets folder and its length plus the "/" after it.
  std::string m_StreamingAssetsPath;
  int32_t m_StreamingPathLength = 0;

 private:
  HOST_ONLY void Run();
  HOST_ONLY void Serve(const Ref<EncryptResourceLoader>& request);
  /// The request's file, packaged or on disk; null when it could not be read.
  HOST_ONLY Bytes ReadFile(const std::string& path);
  HOST_ONLY static DecryptorHandler CurrentDecryptor();

  HOST_ONLY Mutex queueLock_;
  HOST_ONLY WaitEvent wake_{ResetMode::Auto};
  /// A stepped clock keeps to the wall clock's pace while a request waits or is read.
  struct Queued {
    Ref<EncryptResourceLoader> request;
    std::shared_ptr<Engine::RealPace> pace;
  };
  HOST_ONLY std::deque<Queued> m_QueueToLoad;
  HOST_ONLY bool m_Abort = false;  // under queueLock_
  HOST_ONLY Thread thread_;
};

/// The native reader of files inside the application package, by their names relative to its streaming-assets
/// folder.
class AndroidAssetLoader : public Object {
  ORRIN_CLASS(AndroidAssetLoader, Object);

 public:
  static constexpr const char* NativeAssetLoaderDLL = "NativeAssetLoader";

  /// Points the reader at the package in `dataPath`; the asset manager handle may be null on the desktop.
  static void SetupAssetManager(const Any& assetManager, const std::string& dataPath);
  /// `IoError` when the file cannot be read.
  static int32_t GetStreamAssetLength(const std::string& name);
  /// Fills the first `count` bytes of `buffer` with the file's; `IoError` when it cannot be read.
  static int32_t GetStreamAssetContent(const std::string& name, Bytes buffer, int32_t count);
};

}  // namespace Orrin::Base
