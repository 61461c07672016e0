// Errors of the data file readers, returned as values: the messages the user sees, in the order
// they are shown, plus where the fault is so that tools can point at it.
#pragma once

#include <string>
#include <vector>

namespace rv {

struct LoadError {
  std::vector<std::string> messages;  // shown one after another in message boxes
  std::string file;                   // the file at fault, as the program named it
  int line = 0;                       // 1-based line number; 0 when not known
  std::string lineText;               // the offending line or value
  std::string detail;                 // what was wrong, for tools (not shown in the desktop)

  // "file:line: text" for tools.
  std::string where() const;
};

// Thrown inside the readers when a value is not a number; caught at the reader's top level.
struct ConversionError {
  std::string text;         // the offending value
  std::string what;         // the reader's own description
  bool outOfRange = false;  // a number, but not one the value may take
};

}  // namespace rv
