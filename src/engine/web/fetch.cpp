#include "engine/web/fetch.h"

#include "core/encoding.h"
#include "core/text.h"

namespace Engine {

Fetch::Fetch(std::string url) : url_(std::move(url)), request_(WebRequest::Get(url_)) { request_->Send(); }

Fetch::Fetch(std::string url, Bytes postData, Map<std::string, std::string> headers) : url_(std::move(url)) {
  request_ = New<WebRequest>(url_, "POST");
  std::string type = "application/x-www-form-urlencoded";
  if (headers) {
    for (const auto& header : headers) {
      if (EqualsIgnoreCase(header.key, "Content-Type")) type = header.value;
      request_->SetRequestHeader(header.key, header.value);
    }
  }
  request_->SetUploadHandler(New<UploadHandler>(postData.IsNull() ? Bytes() : postData, type));
  request_->SetDownloadHandler(New<BufferingDownloadHandler>());
  request_->Send();
}

bool Fetch::IsDone() { return !request_ || request_->IsDone(); }

std::string Fetch::Error() const {
  if (!request_ || !request_->IsDone()) return {};
  if (request_->IsHttpError()) {
    const std::string& reason = request_->StatusText();
    return std::to_string(request_->ResponseCode()) + (reason.empty() ? "" : " " + reason);
  }
  return request_->Error();
}

Bytes Fetch::GetBytes() const {
  if (!request_ || !request_->IsDone() || request_->IsNetworkError() || !request_->GetDownloadHandler()) return Bytes();
  return request_->GetDownloadHandler()->GetData();
}

std::string Fetch::Text() const { return DecodeWithByteOrderMark(GetBytes().Span()); }

float Fetch::Progress() const { return request_ ? request_->DownloadProgress() : 0.0f; }

Map<std::string, std::string> Fetch::ResponseHeaders() const {
  if (request_ && request_->IsDone()) {
    if (Map<std::string, std::string> headers = request_->GetResponseHeaders()) return headers;
  }
  return Map<std::string, std::string>();
}

void Fetch::Dispose() {
  if (request_) request_->Dispose();
  request_ = nullptr;
}

}  // namespace Engine
