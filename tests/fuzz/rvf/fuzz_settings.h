// The settings a fuzz input's first byte picks for the control that reads
// it: string or integer tags, whether unknown styles, pictures and controls
// are converted or fail, and the two style read modes. Shared by the reader
// and the view targets, so that each can run on the other's corpus.
#pragma once

#include <cstdint>

#include "rvf/RichText.h"

namespace rvffuzz {

inline void ApplySettings(uint8_t pick, rvf::TCustomRichText& rich) {
  if (pick & 1) rich.Options |= rvf::rvoTagsArePChars;
  if (pick & 2) rich.RVFOptions &= ~uint32_t(rvf::rvfoConvUnknownStylesToZero);
  if (pick & 4) rich.RVFOptions &= ~uint32_t(rvf::rvfoIgnoreUnknownPicFmt | rvf::rvfoIgnoreUnknownCtrls);
  rich.RVFTextStylesReadMode = rvf::TRVFReaderStyleMode((pick >> 3) % 3);
  rich.RVFParaStylesReadMode = rvf::TRVFReaderStyleMode((pick >> 5) % 3);
}

}  // namespace rvffuzz
