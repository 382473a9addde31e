/*
 * Resolves the choices of a text popup, either from a list fixed at construction or by calling a
 * static method, looked up by class and method name at each request.
 */
#include "platform/string_popup_attribute.h"

#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"

namespace Orrin::Platform {

StringPopupAttribute::StringPopupAttribute(List<std::string> displayedOptions)
    : _displayedOptions(std::move(displayedOptions)) {}

StringPopupAttribute::StringPopupAttribute(std::string displayedGetFnc, std::string methodOwnPath)
    : displayedGetFnc(std::move(displayedGetFnc)), methodOwnPath(std::move(methodOwnPath)) {}

List<std::string> StringPopupAttribute::GetDisplayedOptions() {
  if (displayedGetFnc.empty()) return _displayedOptions ? _displayedOptions : List<std::string>();
  const ClassInfo* owner = Registry::FindClass(methodOwnPath);
  // A missing class and a missing method end alike, so CallStatic only runs on a class that has
  // the name.
  if (!owner || owner->FindMethods(displayedGetFnc).empty()) {
    LogError("No Such Method :" + displayedGetFnc + " for " + methodOwnPath);
    return List<std::string>();
  }
  return Reflect::CallStatic(*owner, displayedGetFnc).result.As<List<std::string>>();
}

}  // namespace Orrin::Platform
