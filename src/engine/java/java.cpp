/*
 * Carries typed values and calls between engine code and whichever backend stands for the Java
 * side. Static makers build the values, setting a type tag and the member that goes with it; the
 * readers check the tag and raise a ClassCastException on a mismatch. Objects and classes do no
 * lookup themselves: each call fetches the installed backend and hands it the object or the class
 * name. All threads share that backend behind `backendLock`, and a desktop one is made on first
 * use when none is installed.
 */
#include "engine/java/java.h"

#include <mutex>

#include "core/format.h"
#include "engine/java/desktop_java.h"

namespace Engine {
namespace {

// Guards the pointer `installed` only. Calls into the backend run without it, so a backend has to
// do its own locking.
std::mutex backendLock;
std::shared_ptr<JavaBackend> installed;

// The types that fit an int without loss. Boolean is left out although it shares the same storage,
// because Java does not convert between the two.
bool IsIntLike(JavaType type) {
  return type == JavaType::Byte || type == JavaType::Char || type == JavaType::Short || type == JavaType::Int;
}

}  // namespace

// These names are also parts of the lookup keys that `JavaSignature` builds. Changing "int" here
// would stop keys such as "get(int)" from matching.
std::string_view JavaTypeName(JavaType type) {
  switch (type) {
    case JavaType::Void: return "void";
    case JavaType::Boolean: return "boolean";
    case JavaType::Byte: return "byte";
    case JavaType::Char: return "char";
    case JavaType::Short: return "short";
    case JavaType::Int: return "int";
    case JavaType::Long: return "long";
    case JavaType::Float: return "float";
    case JavaType::Double: return "double";
    case JavaType::String: return "String";
    case JavaType::Object: return "Object";
    case JavaType::Array: return "array";
  }
  return "?";
}

// ---- values

JavaValue JavaValue::Boolean(bool value) {
  JavaValue made;
  made.type_ = JavaType::Boolean;
  made.integer_ = value ? 1 : 0;
  return made;
}

// `Name` serves as both the maker and the enum member, so the two must be spelled alike. Widening
// to 64 bits keeps the sign: Byte -1 stays -1, while Char is unsigned and its highest value is
// 65535.
#define ORRIN_JAVA_INTEGER(Name, CType)    \
  JavaValue JavaValue::Name(CType value) { \
    JavaValue made;                        \
    made.type_ = JavaType::Name;           \
    made.integer_ = value;                 \
    return made;                           \
  }
ORRIN_JAVA_INTEGER(Byte, int8_t)
ORRIN_JAVA_INTEGER(Char, char16_t)
ORRIN_JAVA_INTEGER(Short, int16_t)
ORRIN_JAVA_INTEGER(Int, int32_t)
ORRIN_JAVA_INTEGER(Long, int64_t)
#undef ORRIN_JAVA_INTEGER

JavaValue JavaValue::Float(float value) {
  JavaValue made;
  made.type_ = JavaType::Float;
  // Every float is exact as a double, so `AsFloat` gets back the same number.
  made.real_ = value;
  return made;
}

JavaValue JavaValue::Double(double value) {
  JavaValue made;
  made.type_ = JavaType::Double;
  made.real_ = value;
  return made;
}

JavaValue JavaValue::String(std::string value) {
  JavaValue made;
  made.type_ = JavaType::String;
  made.text_ = std::move(value);
  return made;
}

// `text_` stays empty, so `AsString` gives the same result as for an empty string. Only `IsNull`
// tells the two apart.
JavaValue JavaValue::NullString() {
  JavaValue made;
  made.type_ = JavaType::String;
  made.isNull_ = true;
  return made;
}

JavaValue JavaValue::Object(Ref<JavaObject> value) {
  JavaValue made;
  made.type_ = JavaType::Object;
  // Must come before the move, which empties `value`. `ToString` relies on this flag before it
  // follows `object_`.
  made.isNull_ = !value;
  made.object_ = std::move(value);
  return made;
}

JavaValue JavaValue::Array(JavaType elementType, std::vector<JavaValue> items) {
  JavaValue made;
  made.type_ = JavaType::Array;
  made.elementType_ = elementType;
  // Copies of the value share this vector, which is const so that no copy can change another's
  // items. It is set even for an empty array, so `Items` can follow the pointer once the type is
  // checked. The items are not compared with `elementType`.
  made.items_ = std::make_shared<const std::vector<JavaValue>>(std::move(items));
  return made;
}

void JavaValue::WrongType(JavaType wanted) const {
  // Reading an Int 7 as a boolean gives the message "int 7 cannot be read as boolean".
  throw JavaException("java.lang.ClassCastException", std::string(JavaTypeName(type_)) + " " + ToString() +
                                                          " cannot be read as " + std::string(JavaTypeName(wanted)));
}

bool JavaValue::AsBoolean() const {
  if (type_ != JavaType::Boolean) WrongType(JavaType::Boolean);
  return integer_ != 0;
}

int32_t JavaValue::AsInt() const {
  // A Long is refused even when its number would fit, so the cast below cannot lose digits.
  if (!IsIntLike(type_)) WrongType(JavaType::Int);
  return static_cast<int32_t>(integer_);
}

int64_t JavaValue::AsLong() const {
  if (!IsIntLike(type_) && type_ != JavaType::Long) WrongType(JavaType::Long);
  return integer_;
}

float JavaValue::AsFloat() const {
  if (type_ != JavaType::Float) WrongType(JavaType::Float);
  return static_cast<float>(real_);
}

double JavaValue::AsDouble() const {
  if (type_ != JavaType::Double && type_ != JavaType::Float) WrongType(JavaType::Double);
  return real_;
}

std::string JavaValue::AsString() const {
  if (type_ != JavaType::String) WrongType(JavaType::String);
  return text_;
}

Ref<JavaObject> JavaValue::AsObject() const {
  // A null String may be read as a null object, as null fits either type in Java. A String with
  // text still raises the exception.
  if (type_ == JavaType::String && isNull_) return nullptr;
  if (type_ != JavaType::Object) WrongType(JavaType::Object);
  return object_;
}

const std::vector<JavaValue>& JavaValue::Items() const {
  if (type_ != JavaType::Array) WrongType(JavaType::Array);
  // The reference lasts only while some value still shares the vector, so keep the array value for
  // as long as the items are in use.
  return *items_;
}

std::string JavaValue::ToString() const {
  switch (type_) {
    case JavaType::Void: return "void";
    case JavaType::Boolean: return integer_ ? "true" : "false";
    case JavaType::Long: return std::to_string(integer_) + "L";
    case JavaType::Byte:
    case JavaType::Short:
    case JavaType::Int: return std::to_string(integer_);
    case JavaType::Char: return "'\\u" + Format("{0:X4}", integer_) + "'";
    case JavaType::Float: return Format("{0}", static_cast<float>(real_)) + "F";
    case JavaType::Double: return Format("{0}", real_) + "D";
    // Quotes inside the text are not escaped: the result is for people to read, not for parsing
    // back.
    case JavaType::String: return isNull_ ? "null" : "\"" + text_ + "\"";
    case JavaType::Object: return isNull_ ? "null" : object_.Get()->ClassName();
    case JavaType::Array: {
      std::string text = "{";
      // The text starts as "{", of length 1, so the first item gets no comma. Items 1 and 2 give
      // "{1" and then "{1, 2}".
      for (const JavaValue& item : *items_) text += (text.size() > 1 ? ", " : "") + item.ToString();
      return text + "}";
    }
  }
  return "?";
}

bool JavaValue::operator==(const JavaValue& other) const {
  // There is no widening in comparisons: Int 7 and Long 7 differ, and so do a null String and an
  // empty one.
  if (type_ != other.type_ || isNull_ != other.isNull_) return false;
  switch (type_) {
    case JavaType::Float:
    case JavaType::Double: return real_ == other.real_;
    case JavaType::String: return text_ == other.text_;
    case JavaType::Object: return object_ == other.object_;
    // The element type counts too, so an empty int array is not equal to an empty String array.
    // The items are compared one by one with this same operator.
    case JavaType::Array: return elementType_ == other.elementType_ && *items_ == *other.items_;
    default: return integer_ == other.integer_;
  }
}

// ---- classes, objects, proxies

JavaValue JavaObject::Call(const std::string& method, const JavaArguments& arguments, JavaType result) {
  // The temporary shared pointer keeps the backend alive until the call returns, even if another
  // thread installs a new one meanwhile.
  return Java::Backend()->Call(*this, method, arguments, result);
}

JavaValue JavaObject::Get(const std::string& field, JavaType type) { return Java::Backend()->Get(*this, field, type); }

void JavaObject::Set(const std::string& field, const JavaValue& value) { Java::Backend()->Set(*this, field, value); }

JavaValue JavaProxy::Invoke(const std::string& method, const JavaArguments& arguments) {
  ThrowNoSuchMethod(InterfaceName(), method, arguments);
}

Ref<JavaClass> JavaClass::Find(const std::string& name) {
  // The class is checked once, here. The object made below keeps only the name, so its later calls
  // go to whichever backend is installed by then.
  if (name.empty() || !Java::Backend()->HasClass(name)) throw JavaException("java.lang.ClassNotFoundException", name);
  return Ref<JavaClass>(new JavaClass(name));
}

JavaValue JavaClass::CallStatic(const std::string& method, const JavaArguments& arguments, JavaType result) {
  return Java::Backend()->CallStatic(name_, method, arguments, result);
}

JavaValue JavaClass::GetStatic(const std::string& field, JavaType type) {
  return Java::Backend()->GetStatic(name_, field, type);
}

Ref<JavaObject> JavaClass::New(const JavaArguments& arguments) { return Java::Backend()->NewObject(name_, arguments); }

void Java::SetBackend(std::shared_ptr<JavaBackend> backend) {
  std::lock_guard guard(backendLock);
  // Installing null drops the current backend, and the next `Backend()` makes a fresh desktop one.
  installed = std::move(backend);
}

std::shared_ptr<JavaBackend> Java::Backend() {
  std::lock_guard guard(backendLock);
  // Made under the lock, so threads that arrive together get the same backend.
  if (!installed) installed = std::make_shared<DesktopJava>();
  return installed;
}

Ref<JavaObject> Java::CurrentActivity() {
  return Backend()->GetStatic(kPlayerClass, "currentActivity", JavaType::Object).AsObject();
}

// `getInt` with a String and an int gives "getInt(String, int)", and no arguments give "getInt()".
// Keys in class definitions must match this exactly, including the space after the comma. A null
// String still counts as String, and an array is "array" whatever it holds.
std::string JavaSignature(const std::string& method, const JavaArguments& arguments) {
  std::string signature = method + "(";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) signature += ", ";
    signature += JavaTypeName(arguments[i].Type());
  }
  return signature + ")";
}

void ThrowNoSuchMethod(const std::string& className, const std::string& method, const JavaArguments& arguments) {
  throw JavaException("java.lang.NoSuchMethodError", className + "." + JavaSignature(method, arguments));
}

void ThrowNoSuchField(const std::string& className, const std::string& field) {
  throw JavaException("java.lang.NoSuchFieldError", className + "." + field);
}

}  // namespace Engine
