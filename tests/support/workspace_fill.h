// Scratch memory of a conversion workspace set to one byte value: a
// conversion made once to size the workspace's blocks, then again after
// this, shows whether any byte it writes depends on what the scratch held.
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/conversion_workspace.h"

inline void FillBlock(CHeapBlob& block, uint8_t value) {
  if (block.m_pData) std::memset(block.m_pData, value, block.m_cbCapacity);
}

inline void FillWorkspaceScratch(ConversionWorkspace& workspace, uint8_t value) {
  for (CHeapBlob& b : workspace.workBuffers) FillBlock(b, value);
  FillBlock(workspace.fieldCopy, value);
  FillBlock(workspace.fieldTarget, value);
  for (ResizeContext& c : workspace.resizeContexts) {
    for (CHeapBlob& b : c.workBlocks) FillBlock(b, value);
    for (ResizeLane& lane : c.lanes)
      for (CHeapBlob& b : lane.blocks) FillBlock(b, value);
  }
}
