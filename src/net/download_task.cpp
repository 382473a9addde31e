/*
 * Holds one download's settings and progress behind accessors, each of which passes its HOOK
 * before it touches the field. The id, the range, the counters and the state are atomic, so the
 * thread running the task and its caller can exchange them without a lock. The URL, the path and
 * the handler are plain members, so they have to be settled before the task is filed.
 */
#include "net/download_task.h"

namespace Orrin::Base {

Task::Task(const std::string& url, const std::string& path, const Ref<DownloadHandler>& handler, uint32_t id,
           int64_t startPos, int64_t endPos)
    : id_(id), url_(url), path_(path), startPos_(startPos), endPos_(endPos), handler_(handler) {}

Task::~Task() = default;

uint32_t Task::GetID() {
  HOOK(GetID);
  return id_.load();
}

void Task::SetID(uint32_t value) {
  HOOK(SetID, value);
  id_.store(value);
}

std::string Task::GetUrl() {
  HOOK(GetUrl);
  return url_;
}

void Task::SetUrl(const std::string& value) {
  HOOK(SetUrl, value);
  url_ = value;
}

std::string Task::GetPath() {
  HOOK(GetPath);
  return path_;
}

void Task::SetPath(const std::string& value) {
  HOOK(SetPath, value);
  path_ = value;
}

int64_t Task::GetSize() {
  HOOK(GetSize);
  return size_.load();
}

void Task::SetSize(int64_t value) {
  HOOK(SetSize, value);
  size_.store(value);
}

int64_t Task::GetLength() {
  HOOK(GetLength);
  return length_.load();
}

// Atomic for the store alone: the download reads, adds and stores, which relies on one thread
// advancing the count.
void Task::SetLength(int64_t value) {
  HOOK(SetLength, value);
  length_.store(value);
}

int64_t Task::GetStartPos() {
  HOOK(GetStartPos);
  return startPos_.load();
}

void Task::SetStartPos(int64_t value) {
  HOOK(SetStartPos, value);
  startPos_.store(value);
}

int64_t Task::GetEndPos() {
  HOOK(GetEndPos);
  return endPos_.load();
}

void Task::SetEndPos(int64_t value) {
  HOOK(SetEndPos, value);
  endPos_.store(value);
}

Ref<DownloadHandler> Task::GetHandler() {
  HOOK(GetHandler);
  return handler_;
}

void Task::SetHandler(const Ref<DownloadHandler>& value) {
  HOOK(SetHandler, value);
  handler_ = value;
}

TASK_STATE Task::GetState() {
  HOOK(GetState);
  return state_.load();
}

void Task::SetState(TASK_STATE value) {
  HOOK(SetState, value);
  state_.store(value);
}

}  // namespace Orrin::Base
