#pragma once
// What a responder that takes typing answers to the window: the host's text and keys reach
// the first responder (or the nearest one up its chain) through this, whatever kind of field
// it is (window.h, sendEvent).
#include <cstddef>
#include <string_view>

namespace melvo::platform {

class TextInput {
 public:
  virtual ~TextInput() = default;
  // Inserts the text (UTF-8) at the insertion point (the end of the text) as one change, as
  // a keyboard's key or a paste does: its delegate is asked once, and what shows changes once,
  // at a cost linear in the text's length. Editing begins first when needed. Answers the
  // characters (code points) that went in: all of them, or 0 when the change was refused.
  virtual size_t insertText(std::string_view utf8) = 0;
  // Deletes the character before the insertion point; false when there is none or the change
  // was refused.
  virtual bool deleteBackward() = 0;
  // The return key: a field submits (a search bar searches), a text view begins a new line.
  virtual bool insertReturn() = 0;
};

namespace text_input {
// The number of characters (code points) in the UTF-8 text; a malformed byte counts as one.
size_t characterCount(std::string_view utf8);
}  // namespace text_input

}  // namespace melvo::platform
