/*
 * Turns text into one nested form by recursive descent. A single cursor moves forward through the
 * text and is shared by all the reading methods, with a line count beside it for error messages.
 * Blanks and comments are skipped before each form, so the reading of a form starts on a character
 * that belongs to it. The first error throws and ends the reading.
 */
#include "ai/tree/form.h"

#include "core/errors.h"

namespace BehaviourTree {
namespace {

class FormReader {
 public:
  explicit FormReader(std::string_view text) : text_(text) {}

  Form ReadOnly() {
    SkipBlank();
    if (AtEnd()) Fail("the file holds no form");
    Form form = Read(0);
    SkipBlank();
    if (!AtEnd()) Fail("text after the closing parenthesis");
    return form;
  }

 private:
  Form Read(size_t depth) {
    // The outermost form has depth 0, so depth 64 is still read and depth 65 is refused.
    if (depth > kMaxFormDepth) Fail("nested too deeply");
    Form form;
    // Noted before any items are read, since they may move the line count on; an unclosed list can
    // thus name the line where it opened.
    form.line = line_;
    char c = text_[at_];
    if (c == '(') {
      ++at_;
      form.kind = Form::Kind::List;
      for (;;) {
        SkipBlank();
        if (AtEnd()) Fail("a parenthesis opened on line " + std::to_string(form.line) + " is not closed");
        if (text_[at_] == ')') {
          ++at_;
          return form;
        }
        form.items.push_back(Read(depth + 1));
      }
    }
    if (c == ')') Fail("unexpected ')'");
    if (c == '"') return ReadText(form);
    // The first character is neither blank nor delimiter here, so the word has at least one
    // character. A delimiter ends it without being consumed: ab(c) reads as the word ab, then a
    // list.
    size_t start = at_;
    while (!AtEnd() && !IsDelimiter(text_[at_])) ++at_;
    form.atom = std::string(text_.substr(start, at_ - start));
    return form;
  }

  Form ReadText(Form& form) {
    form.kind = Form::Kind::Text;
    ++at_;
    for (;;) {
      // A text cannot span lines, which is why this loop does not count them.
      if (AtEnd() || text_[at_] == '\n') Fail("a quoted text is not closed");
      char c = text_[at_++];
      if (c == '"') return form;
      if (c == '\\') {
        if (AtEnd()) Fail("a quoted text is not closed");
        char escaped = text_[at_++];
        switch (escaped) {
          case 'n': form.atom += '\n'; break;
          case 't': form.atom += '\t'; break;
          case '"':
          case '\\': form.atom += escaped; break;
          default: Fail(std::string("unknown escape \\") + escaped);
        }
        continue;
      }
      form.atom += c;
    }
  }

  void SkipBlank() {
    while (!AtEnd()) {
      char c = text_[at_];
      if (c == ';') {
        while (!AtEnd() && text_[at_] != '\n') ++at_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        if (c == '\n') ++line_;
        ++at_;
      } else {
        return;
      }
    }
  }

  static bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '"' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  [[noreturn]] void Fail(const std::string& what) const {
    throw Orrin::FormatError("line " + std::to_string(line_) + ": " + what);
  }

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

Form ReadForm(std::string_view text) { return FormReader(text).ReadOnly(); }

}  // namespace BehaviourTree
