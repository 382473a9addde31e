#pragma once
// StringPopupAttribute: for the content editor, a text field chosen from a list of texts, given as they are or by
// a static method that returns them. It does nothing at run time.

#include <string>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Platform {

class NO_HOOKS StringPopupAttribute : public Object {
  ORRIN_CLASS(StringPopupAttribute, Object);

 public:
  /// The choices as they are.
  explicit StringPopupAttribute(List<std::string> displayedOptions);
  /// The choices from the static method `displayedGetFnc` of the class named `methodOwnPath`.
  StringPopupAttribute(std::string displayedGetFnc, std::string methodOwnPath);

  /// The choices; empty, with "No Such Method :" logged, when the method does not exist.
  List<std::string> GetDisplayedOptions();

  List<std::string> _displayedOptions;
  std::string displayedGetFnc;
  std::string methodOwnPath;
};

}  // namespace Orrin::Platform
