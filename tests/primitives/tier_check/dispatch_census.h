#pragma once
// Every dispatch table of the families linked into this program, found
// through the program's own symbol table: each object of external linkage
// (families declare their tables in their headers; tables of internal
// linkage are the tests' own) the size of a table, whose first word points
// to a text and whose six slots point into code. The tables need no
// registration of their own, so a family cannot forget one.
#include <string>
#include <vector>

namespace tier_check {

struct LinkedTable {
  std::string symbol;  // as the linker knows it
  std::string name;    // the table's own name
  const void* address;
  bool hasRealSlot;  // a slot of tiers 1 to 5 holds a build other than tier 0's
};

// The tables; sets *error (and returns what it found so far) when the program cannot be read.
std::vector<LinkedTable> LinkedDispatchTables(std::string* error);

}  // namespace tier_check
