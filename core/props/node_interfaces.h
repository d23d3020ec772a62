#pragma once
// The interfaces of property nodes handed to hosts: IKAttributes (the
// attributes of one node, slots 3 to 23) and IKNode (name, text, path,
// children, XML and clone, slots 24 to 41). Methods are declared in slot order.
// Strings in are plain wide strings; strings out are new BSTRs the caller frees.
#include "platform/com/unknown.h"

struct IKAttributes : IUnknown {
  virtual HRESULT AttributesGetCount(LONG* count) = 0;
  virtual HRESULT AttributesGetByIndex(LONG index, BSTR* name, BSTR* value) = 0;
  virtual HRESULT AttributesRemove(LPCOLESTR path) = 0;
  virtual HRESULT AttributesRemoveAll() = 0;
  virtual HRESULT AttributesSet(LPCOLESTR path, LPCOLESTR text) = 0;
  virtual HRESULT AttributesSetBool(LPCOLESTR path, BOOL value) = 0;
  virtual HRESULT AttributesSetInt(LPCOLESTR path, LONG value) = 0;
  virtual HRESULT AttributesSetDouble(LPCOLESTR path, double value) = 0;
  virtual HRESULT AttributesGetOrDefault(LPCOLESTR path, BOOL* found, BSTR* text) = 0;
  virtual HRESULT AttributesGet(LPCOLESTR path, BSTR* text) = 0;
  virtual HRESULT AttributesGetInt(LPCOLESTR path, LONG* value) = 0;
  virtual HRESULT AttributesGetBool(LPCOLESTR path, BOOL* value) = 0;
  virtual HRESULT AttributesGetDouble(LPCOLESTR path, double* value) = 0;
  virtual HRESULT AttributesSetString(LPCOLESTR list, LONG mode) = 0;
  virtual HRESULT AttributesGetAll(BSTR* text) = 0;
  virtual HRESULT AttributesCopyGet(IKAttributes** copy) = 0;
  virtual HRESULT AttributesCopyFrom(IKAttributes* source, LONG mode) = 0;
  virtual HRESULT AttributesInfoGetCount(LONG* count) = 0;
  virtual HRESULT AttributesInfoGetByIndex(LONG index, BSTR* name) = 0;
  virtual HRESULT AttributesInfoGet(LPCOLESTR name, LONG kind, BSTR* text) = 0;
  virtual HRESULT AttributesSelectFromGet(LPCOLESTR name, LPCOLESTR value, LPCOLESTR valueAttribute, BSTR* text) = 0;

 protected:
  ~IKAttributes() = default;
};

struct IKNode : IKAttributes {
  virtual HRESULT NodeNameGet(BSTR* name) = 0;
  virtual HRESULT NodeNameSet(LPCOLESTR name) = 0;
  virtual HRESULT NodeValueGet(BSTR* text) = 0;
  virtual HRESULT NodeValueSet(LPCOLESTR text) = 0;
  virtual HRESULT NodePathGet(BSTR* path, IUnknown* relativeTo) = 0;
  virtual HRESULT NodeParentGet(IKNode** parent) = 0;
  virtual HRESULT NodeDetach() = 0;
  virtual HRESULT NodeChildGetCount(LONG* count) = 0;
  virtual HRESULT NodeChildGetByIndex(LONG index, BSTR* name, IKNode** child) = 0;
  virtual HRESULT NodeChildAdd(LPCOLESTR path, LPCOLESTR text, IKNode** child) = 0;
  virtual HRESULT NodeChildGet(LPCOLESTR path, BOOL create, IKNode** child) = 0;
  virtual HRESULT NodeChildRemove(LPCOLESTR path) = 0;
  virtual HRESULT NodeClear(BOOL attributes) = 0;
  virtual HRESULT NodeXmlSet(LPCOLESTR xml, BOOL takeRootName) = 0;
  virtual HRESULT NodeXmlGet(BSTR* xml) = 0;
  virtual HRESULT NodeClone(IKNode** clone) = 0;
  // Slot 40 is reserved and answers E_NOTIMPL.
  virtual HRESULT NodeReserved(void* first, void* second) = 0;
  virtual HRESULT NodeTypeInfoGet(LPCOLESTR attributeName, BSTR* text) = 0;

 protected:
  ~IKNode() = default;
};

inline constexpr IID IID_IKAttributes = {0x4F366001, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IKNode = {0x4F366002, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};

template <>
struct InterfaceId<IKAttributes> {
  static constexpr const IID& value = IID_IKAttributes;
};
template <>
struct InterfaceId<IKNode> {
  static constexpr const IID& value = IID_IKNode;
};
