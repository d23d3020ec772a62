#pragma once
// Lists of texts and numbers: splitting a text into BSTRs, joining them,
// reading a list of integers, and a null-terminated list of owned names.
#include <cstddef>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/com/bstr.h"

// A growable list of owned BSTRs; items may be null.
class BstrList {
 public:
  BstrList() = default;
  ~BstrList() { Clear(); }
  BstrList(const BstrList&) = delete;
  BstrList& operator=(const BstrList&) = delete;

  size_t Count() const { return m_items.size(); }
  BSTR operator[](size_t i) const { return m_items[i]; }
  // Appends a copy of len units of text (null text: a null item).
  // Throws E_OUTOFMEMORY (HResultException) when the copy cannot be made.
  void Append(const OLECHAR* text, size_t len);
  void Clear();

 private:
  std::vector<BSTR> m_items;
};

using IntList = std::vector<int32_t>;

// Items separated by runs of space, LF, CR, TAB, ";" and ","; a leading
// separator gives one empty first item, a trailing one none.
// E_INVALIDARG for a null or empty text.
HRESULT SplitTokenList(const OLECHAR* text, BstrList& list);
// The same with one separator character.
HRESULT SplitByChar(const OLECHAR* text, BstrList& list, OLECHAR separator);
// Items separated by the exact separator text; empty items become null
// BSTRs, a separator at the very end adds none. E_INVALIDARG for a null text
// or an empty separator; S_FALSE when the list is empty afterwards.
HRESULT SplitByString(const OLECHAR* text, BstrList& list, const OLECHAR* separator);
// The items with the separator between them (null items count as empty).
// E_POINTER for a null out, E_INVALIDARG for an empty list.
HRESULT JoinBstrList(const BstrList& list, BSTR* out, const OLECHAR* separator);
// Integers with base detection, separated by anything but digits and "-":
// "1,2;3" gives 1, 2, 3; "1.5" gives 1, 5; "abc" gives 0. A "-" that starts
// no number is passed over. E_INVALIDARG for a null or empty text.
HRESULT ParseIntList(const OLECHAR* text, IntList& list);
// How the integer list's walk reads each number: with base detection (a
// leading 0 octal), or "0x" as hexadecimal and every other number decimal.
enum class IntListBase { Detect, HexOrDecimal };
// ParseIntList's walk with a choice of how numbers are read.
HRESULT ParseIntListWithBase(const OLECHAR* text, IntList& list, IntListBase base);

// Owned names whose array always ends in a null entry, so Names() can be
// handed out as a null-terminated list.
class StringList {
 public:
  StringList() : m_entries{nullptr} {}
  ~StringList();
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;

  size_t Count() const { return m_entries.empty() ? 0 : m_entries.size() - 1; }
  const OLECHAR* const* Names() const { return m_entries.data(); }
  const OLECHAR* operator[](size_t i) const { return m_entries[i]; }

 private:
  std::vector<OLECHAR*> m_entries;

  friend int32_t StringListAdd(StringList& list, const OLECHAR* text, int32_t length);
  friend void StringListClear(StringList& list);
  friend void StringListDestroy(StringList& list);
};

// Copies length units of text (negative: up to the terminating zero; the
// copy never runs past the terminator) before the null entry; returns the
// new entry's index, -1 for a null text. Allocation failure throws
// std::bad_alloc.
int32_t StringListAdd(StringList& list, const OLECHAR* text, int32_t length = -1);
// Frees every name and leaves only the null entry.
void StringListClear(StringList& list);
// Frees every name and the array (the list is then empty with no entry).
void StringListDestroy(StringList& list);
