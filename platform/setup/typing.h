// A line of text typed on the setup's screens: a name, a folder, an address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr uint8_t backspaceCode = 8, enterCode = 13;

// A printable character goes on the end while the text is shorter than
// `longest`, and Backspace takes the last one away; any other code changes
// nothing.
inline void typeInto(std::string& text, uint8_t code, size_t longest) {
  if (code == backspaceCode && !text.empty()) text.pop_back();
  if (code >= ' ' && code <= '~' && text.size() < longest) text += char(code);
}

}  // namespace platform
