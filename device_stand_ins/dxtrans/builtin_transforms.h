#pragma once
// The transforms the factory knows from the start, by name (their ProgID
// is the prefix of dxtrans.h and the name).
#include <vector>

#include "device_stand_ins/dxtrans/dxtrans.h"

namespace dxtrans {

struct BuiltInTransform {
  const OLECHAR* name;
  CLSID clsid;
  IClassFactory* classObject;
};
const std::vector<BuiltInTransform>& BuiltInTransforms();

}  // namespace dxtrans
