#pragma once
// One file download of the download engine: the task record that the caller files with `HttpDownload`, its states,
// and the handler that hears its body and its end.
//
// A task is made and filed on the caller's thread and then run on a download thread, which writes its `State`,
// `Size` and `Length` while the caller may read them (and set `State` to Canceling), so those three are atomic.

#include <atomic>
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/reflect.h"

namespace Orrin::Base {

class Task;

/// Where a task is in its life. The values reach scripts.
enum class TASK_STATE : int32_t {
  Ready = 0,
  Downloading = 1,
  Finished = 2,
  /// A request to stop, which the running download turns into Canceled at its next read.
  Canceling = 3,
  Canceled = 4,
  Error = 5,
};

/// Receives a task's events, always on the thread that runs the task and never on the main thread.
class DownloadHandler {
  ORRIN_INTERFACE(DownloadHandler);

 public:
  virtual ~DownloadHandler() = default;
  /// `length` new body bytes at data[0] onward. `data` is the download thread's read buffer, reused for the next
  /// read, so the handler copies what it keeps. `Length` already counts these bytes: the first of them belongs at
  /// offset StartPos + Length - length of the resource.
  virtual void OnDataStream(const Ref<Task>& task, const Bytes& data, int32_t length) = 0;
  /// The body is complete; `State` is already Finished.
  virtual void OnFinished(const Ref<Task>& task) = 0;
  /// The task failed with a `WEB_REQ_CODE` and its text; `State` is already Error (Canceled for TaskCanceled).
  virtual void OnError(const Ref<Task>& task, int32_t errorcode, const std::string& errordesc) = 0;
};

/// One download: a URL, the byte range asked for, and the progress of its response.
class Task : public Object {
  ORRIN_CLASS(Task, Object);

 public:
  /// `State` Ready, `Length` and `Size` 0. An `endPos` below `startPos` asks for everything from `startPos` on.
  Task(const std::string& url, const std::string& path, const Ref<DownloadHandler>& handler, uint32_t id,
       int64_t startPos, int64_t endPos);
  ~Task() override;

  /// The id given by the manager; the first is 1.
  PROPERTY uint32_t GetID();
  PROPERTY void SetID(uint32_t value);
  /// Absolute URL, "http" or "https".
  PROPERTY std::string GetUrl();
  PROPERTY void SetUrl(const std::string& value);
  /// The caller's destination; carried for it, never used by the engine.
  PROPERTY std::string GetPath();
  PROPERTY void SetPath(const std::string& value);
  /// Byte count of this response's body, once its head is parsed; 0 before. With a range it is the size of the
  /// part, not of the whole resource.
  PROPERTY int64_t GetSize();
  PROPERTY void SetSize(int64_t value);
  /// Body bytes delivered so far.
  PROPERTY int64_t GetLength();
  PROPERTY void SetLength(int64_t value);
  /// First byte offset asked for.
  PROPERTY int64_t GetStartPos();
  PROPERTY void SetStartPos(int64_t value);
  /// Last byte offset asked for; below `StartPos` means "to the end".
  PROPERTY int64_t GetEndPos();
  PROPERTY void SetEndPos(int64_t value);
  PROPERTY Ref<DownloadHandler> GetHandler();
  PROPERTY void SetHandler(const Ref<DownloadHandler>& value);
  PROPERTY TASK_STATE GetState();
  PROPERTY void SetState(TASK_STATE value);

 private:
  HOST_ONLY std::atomic<uint32_t> id_;
  HOST_ONLY std::string url_;
  HOST_ONLY std::string path_;
  HOST_ONLY std::atomic<int64_t> size_{0};
  HOST_ONLY std::atomic<int64_t> length_{0};
  HOST_ONLY std::atomic<int64_t> startPos_;
  HOST_ONLY std::atomic<int64_t> endPos_;
  HOST_ONLY Ref<DownloadHandler> handler_;
  HOST_ONLY std::atomic<TASK_STATE> state_{TASK_STATE::Ready};
};

}  // namespace Orrin::Base
