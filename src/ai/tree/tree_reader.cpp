// Reading a tree file into a Tree: the forms of docs/ai-trees.md, checked against the agent class.

#include <limits>
#include <optional>

#include "ai/tree/form.h"
#include "ai/tree/tree.h"
#include "core/errors.h"
#include "core/number.h"

namespace BehaviourTree {

// Builds the tree by recursive descent over the forms, checking names, argument counts and types
// on the way so that a run need not. The class comes first because every later lookup goes through
// it. The event and parameter names are set only while a handler is being read.
class TreeReader {
 public:
  TreeReader(Tree& tree, const Tree::ClassLookup& findClass) : tree_(tree), findClass_(findClass) {}

  void Read(const Form& file) {
    // The size is tested before the second item is looked at, so a bare (tree) gets this message
    // too.
    if (!file.Heads("tree") || file.items.size() < 2 || file.items[1].kind != Form::Kind::Atom) {
      Fail(file, "a tree file is (tree <agent class> ...)");
    }
    const std::string& className = file.items[1].atom;
    tree_.class_ = findClass_(className);
    if (!tree_.class_) Fail(file.items[1], "unknown agent class '" + className + "'");
    for (size_t i = 2; i < file.items.size(); ++i) {
      const Form& item = file.items[i];
      if (item.Heads("on")) {
        ReadHandler(item);
      } else {
        // Handlers may stand before or after the root, in any number.
        if (tree_.hasRoot_) Fail(item, "a tree has one root node; join them in a sequence or a selector");
        tree_.root_ = ReadNode(item);
        tree_.hasRoot_ = true;
      }
    }
    // Composites inside handlers are counted as well, although event runs leave their slots
    // unused.
    tree_.slotCount_ = slots_;
  }

 private:
  using Kind = ValueType::Kind;

  /// (on <event> [$parameter...] node...)
  void ReadHandler(const Form& form) {
    if (form.items.size() < 2 || form.items[1].kind != Form::Kind::Atom) Fail(form, "(on <event> ...) names an event");
    const std::string& name = form.items[1].atom;
    const EventInfo* event = tree_.class_->FindEvent(name);
    if (!event) Fail(form.items[1], "unknown event '" + name + "' of " + tree_.class_->Name());
    parameters_.clear();
    size_t at = 2;
    // Names are bound by position: the first $name stands for the event's parameter 0. Fewer names
    // than parameters are accepted, more are refused.
    for (; at < form.items.size() && IsParameterName(form.items[at]); ++at) {
      if (parameters_.size() == event->parameters.size()) {
        Fail(form.items[at], name + " has " + std::to_string(event->parameters.size()) + " parameter(s)");
      }
      parameters_.push_back(form.items[at].atom);
    }
    // Set before the bodies are read, because operands and calls inside them take their parameter
    // types from it.
    event_ = event;
    if (at == form.items.size()) Fail(form, "(on " + name + " ...) has no behaviour");
    // A second (on ...) form for the same event finds the same handler and adds its bodies after
    // the earlier ones, so they run in file order.
    Tree::Handler& handler = tree_.handlers_[name];
    handler.event = event;
    for (; at < form.items.size(); ++at) handler.bodies.push_back(ReadNode(form.items[at]));
    // With the names cleared, a $name in a root node that follows is reported as unknown.
    event_ = nullptr;
    parameters_.clear();
  }

  // Appends the node after its children and returns its index. The node is built in a local
  // variable because reading children grows the node list, which would invalidate a reference into
  // it. In a sequence of two actions the actions get indices 0 and 1 and the sequence 2.
  uint32_t ReadNode(const Form& form) {
    if (!form.IsList() || form.items.empty() || form.items[0].kind != Form::Kind::Atom) {
      Fail(form, "a node is a parenthesised list that starts with its kind or a method name");
    }
    const std::string& head = form.items[0].atom;
    Tree::Node node;
    if (head == "sequence" || head == "selector") {
      node.kind = head == "sequence" ? Tree::Node::Kind::Sequence : Tree::Node::Kind::Selector;
      if (form.items.size() < 2) Fail(form, head + " needs at least one child");
      // Taken before the children are read, so an outer composite has a lower slot than those
      // inside it.
      node.slot = static_cast<uint32_t>(slots_++);
      for (size_t i = 1; i < form.items.size(); ++i) node.children.push_back(ReadNode(form.items[i]));
    } else if (head == "check") {
      ReadCheck(form, node);
    } else if (head == "on" || head == "tree") {
      Fail(form, "(" + head + " ...) cannot stand inside a node");
    } else {
      node.kind = Tree::Node::Kind::Action;
      node.call = ReadCall(form);
    }
    tree_.nodes_.push_back(std::move(node));
    return static_cast<uint32_t>(tree_.nodes_.size() - 1);
  }

  /// (check <operand> <comparison> <operand>)
  void ReadCheck(const Form& form, Tree::Node& node) {
    using Compare = Tree::Compare;
    static const std::pair<const char*, Compare> kComparisons[] = {
        {"==", Compare::Equal},     {"!=", Compare::NotEqual}, {"<", Compare::Less},
        {"<=", Compare::LessEqual}, {">", Compare::Greater},   {">=", Compare::GreaterEqual}};
    // The word check is itself an item, which makes four with the three named here.
    if (form.items.size() != 4) Fail(form, "(check <left> <comparison> <right>) takes three items");
    node.kind = Tree::Node::Kind::Check;
    bool known = false;
    for (const auto& [word, compare] : kComparisons) {
      if (form.items[2].Is(word)) {
        node.compare = compare;
        known = true;
      }
    }
    if (!known) Fail(form.items[2], "unknown comparison '" + form.items[2].atom + "'");

    const Form& left = form.items[1];
    const Form& right = form.items[3];
    // Both types are found before either side is read, because a literal takes the type of the
    // side across from it. When a call on the left returns a float, the literal 30 on the right is
    // read as a float too.
    auto leftType = TypeOfOperand(left);
    auto rightType = TypeOfOperand(right);
    if (!leftType && !rightType) Fail(form, "a check compares a call or an event parameter");
    node.left = ReadOperand(left, leftType ? *leftType : *rightType);
    node.right = ReadOperand(right, rightType ? *rightType : *leftType);

    const ValueType& a = node.left.type;
    const ValueType& b = node.right.type;
    bool ordered = a.IsNumber() && b.IsNumber();
    // Numbers of different kinds may meet, since the run compares them by value; other types must
    // be of the same kind.
    bool comparable = ordered || a.kind == b.kind;
    if (!comparable) Fail(form, "cannot compare " + a.Name() + " with " + b.Name());
    if (!ordered && node.compare != Compare::Equal && node.compare != Compare::NotEqual) {
      Fail(form, a.Name() + " values are only compared with == and !=");
    }
  }

  /// The type an operand has by itself: a call's result or a parameter's type; nothing for a literal.
  std::optional<ValueType> TypeOfOperand(const Form& form) {
    if (form.IsList()) {
      const MethodInfo* method = MethodOf(form);
      // A status says how a node went and a void method returns nothing, so neither can be a side
      // of a check.
      if (method->result.kind == Kind::Void || method->result.kind == Kind::Status) {
        Fail(form, form.items[0].atom + " gives no value to compare");
      }
      return method->result;
    }
    if (IsParameterName(form)) {
      uint32_t index = ParameterIndex(form);  // fails outside an event's behaviour
      return event_->parameters[index];
    }
    return std::nullopt;
  }

  Tree::Operand ReadOperand(const Form& form, const ValueType& type) {
    Tree::Operand operand;
    operand.type = type;
    if (form.IsList()) {
      operand.source = Tree::Operand::Source::Call;
      operand.index = ReadCall(form);
    } else if (IsParameterName(form)) {
      operand.source = Tree::Operand::Source::Parameter;
      operand.index = ParameterIndex(form);
    } else {
      // The source keeps its default, Constant.
      operand.constant = ReadLiteral(form, type);
    }
    return operand;
  }

  /// (<method> <argument>...)
  uint32_t ReadCall(const Form& form) {
    Tree::Call call;
    call.method = MethodOf(form);
    const auto& parameters = call.method->parameters;
    // The first item is the method's name. MethodOf has already refused an empty list, so the
    // subtraction cannot wrap.
    if (form.items.size() - 1 != parameters.size()) {
      Fail(form, call.method->name + " takes " + std::to_string(parameters.size()) + " argument(s), not " +
                     std::to_string(form.items.size() - 1));
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
      const Form& argument = form.items[i + 1];
      if (IsParameterName(argument)) {
        uint32_t index = ParameterIndex(argument);
        if (!Fits(event_->parameters[index], parameters[i])) {
          Fail(argument, argument.atom + " is " + event_->parameters[index].Name() + ", but argument " +
                             std::to_string(i + 1) + " of " + call.method->name + " is " + parameters[i].Name());
        }
        // The binding says which argument to replace at run time, and the empty value holds its
        // place so that later arguments keep their positions. A call with arguments $v and 5,
        // where $v is the event's first parameter, stores an empty value and 5, with the binding
        // (0, 0).
        call.bindings.emplace_back(static_cast<uint32_t>(i), index);
        call.arguments.emplace_back();
      } else {
        call.arguments.push_back(ReadLiteral(argument, parameters[i]));
      }
    }
    tree_.calls_.push_back(std::move(call));
    return static_cast<uint32_t>(tree_.calls_.size() - 1);
  }

  const MethodInfo* MethodOf(const Form& form) {
    if (form.items.empty() || form.items[0].kind != Form::Kind::Atom) Fail(form, "a call starts with a method name");
    const MethodInfo* method = tree_.class_->FindMethod(form.items[0].atom);
    if (!method) Fail(form.items[0], "unknown method '" + form.items[0].atom + "' of " + tree_.class_->Name());
    return method;
  }

  /// An event parameter can feed a parameter of the same kind, any integer an integer, an integer a float.
  static bool Fits(const ValueType& from, const ValueType& to) {
    if (from.IsInteger() && to.IsInteger()) return true;
    if (from.IsInteger() && to.kind == Kind::Float) return true;
    return from.kind == to.kind && from.kind != Kind::Enum;
  }

  Value ReadLiteral(const Form& form, const ValueType& type) {
    if (form.IsList()) Fail(form, "a " + type.Name() + " argument is a literal or an event parameter");
    if (form.kind == Form::Kind::Text) {
      // The reverse holds as well: a bare word where a text is expected falls through to the
      // failure below, so texts must be quoted.
      if (type.kind != Kind::Text) Fail(form, "a quoted text where " + type.Name() + " is expected");
      return form.atom;
    }
    const std::string& word = form.atom;
    switch (type.kind) {
      case Kind::Bool:
        if (word == "true") return true;
        if (word == "false") return false;
        break;
      case Kind::Int:
        if (auto n = ReadInteger(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
          return *n;
        break;
      case Kind::UInt:
        // The range is that of the 32-bit parameter: 4294967295 is accepted, -1 and 4294967296 are
        // not.
        if (auto n = ReadInteger(word, 0, std::numeric_limits<uint32_t>::max())) return *n;
        break;
      case Kind::Enum:
        // A member's name is tried first, then a plain number, which need not match any member.
        if (const int64_t* member = type.enumeration->Find(word)) return *member;
        if (auto n = ReadInteger(word, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
          return *n;
        break;
      case Kind::Float:
        if (auto n = Orrin::TryParse<double>(word)) return *n;
        break;
      default: break;
    }
    Fail(form, "'" + word + "' is no " + type.Name());
  }

  // Gives nothing both for a word that is no integer and for one outside low to high, bounds
  // included; the caller reports the two alike.
  static std::optional<int64_t> ReadInteger(const std::string& word, int64_t low, int64_t high) {
    std::optional<int64_t> value = Orrin::TryParse<int64_t>(word);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
  }

  bool IsParameterName(const Form& form) const {
    // A lone $ is too short to be a name and is treated as a literal.
    return form.kind == Form::Kind::Atom && form.atom.size() > 1 && form.atom[0] == '$';
  }

  uint32_t ParameterIndex(const Form& form) {
    // The position in this list is the event parameter's index. When a name is given twice, the
    // first one is found.
    for (size_t i = 0; i < parameters_.size(); ++i) {
      if (parameters_[i] == form.atom) return static_cast<uint32_t>(i);
    }
    Fail(form, "unknown parameter '" + form.atom + "'");
  }

  [[noreturn]] static void Fail(const Form& form, const std::string& what) {
    throw Orrin::FormatError("line " + std::to_string(form.line) + ": " + what);
  }

  Tree& tree_;
  // Held by reference, so the lookup must outlive the reader; Tree::Read keeps the reader only for
  // one statement.
  const Tree::ClassLookup& findClass_;
  size_t slots_ = 0;
  const EventInfo* event_ = nullptr;  // while reading an event's behaviour
  std::vector<std::string> parameters_;
};

// The text is parsed in full before a tree is made, so malformed text is reported ahead of unknown
// names. An error in either stage throws past the return, and a caller never receives a half-read
// tree.
Orrin::Ref<Tree> Tree::Read(std::string_view text, const ClassLookup& findClass) {
  Form file = ReadForm(text);
  auto tree = Orrin::New<Tree>();
  TreeReader(*tree, findClass).Read(file);
  return tree;
}

}  // namespace BehaviourTree
