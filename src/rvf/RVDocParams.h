// Document parameters (the page a document was made for) and the layout
// block (the view's margins and, for a partial document, its cut paragraphs).
//
// Parameter lines, one per line in section kind 7: KEY "=" VALUE, keys
// "Units" "Orientation" "ZoomPercent" "ZoomMode" (integers), "PageWidth"
// "PageHeight" "LeftMargin" "RightMargin" "TopMargin" "BottomMargin" "HeaderY"
// "FooterY" (decimal numbers with "."), "MirrorMargins" ("0" is false).
//
// Layout block, little-endian signed 32-bit unless noted:
//   OFFSET SIZE DESCRIPTION
//   0      4    kind: 0 with margins, 1 without (any other: without)
//   4      4    N = bytes that follow: 25 for kind 0, + 16 with paragraph fields
//   8      4    LeftMargin          (kind 0 only; later offsets move back 25
//   12     4    RightMargin          bytes for kind 1)
//   16     4    TopMargin
//   20     4    BottomMargin
//   24     4    MinTextWidth
//   28     4    MaxTextWidth
//   32     1    BiDiMode
//   33     4    FirstParaCut        (present when N holds 16 more bytes)
//   37     4    LastParaCut
//   41     4    CutParaListNo
//   45     4    CutParaLevel
// A binary section puts the total length (N + 8) before the block; a
// hexadecimal section holds the block itself, from the kind field on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/streams.h"

namespace rvf {

enum TRVUnits : uint8_t { rvuInches, rvuCentimeters, rvuMillimeters, rvuPicas, rvuPixels, rvuPoints };
enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };
enum TRVZoomMode : uint8_t { rvzmFullPage, rvzmPageWidth, rvzmCustom };

class TRVDocParameters {
 public:
  TRVDocParameters() { Reset(); }

  long double PageWidth, PageHeight, LeftMargin, RightMargin, TopMargin, BottomMargin, HeaderY,
      FooterY;
  uint8_t Units, Orientation, ZoomMode;
  int32_t ZoomPercent;
  bool MirrorMargins;

  void Reset();
  void Assign(const TRVDocParameters& source) { *this = source; }
  bool AllDefault() const;
  int LineCount() const;
  void WriteLines(base::Stream& s) const;
  // Unknown keys and lines without "=" are ignored; a value that is not a
  // number throws ERichTextError.
  void ApplyLine(std::string_view line);
  static long double UnitsInInch(uint8_t units);
  int32_t LengthToTwips(long double value) const;
  long double TwipsToLength(int32_t twips) const;
};

// Shortest decimal text with "." that reads back as `v`, up to 15 digits.
std::string FloatToRVFText(long double v);

class TRVLayoutInfo {
 public:
  bool SectionRead = false;
  int32_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0, MinTextWidth = 0,
          MaxTextWidth = 0;
  uint8_t BiDiMode = 0;
  int32_t LastParaCut = 0, FirstParaCut = 0;
  int32_t CutParaListNo = -1, CutParaLevel = 0;

  // Throws ERichTextError "Invalid RVF format" for a short kind-0 block or a
  // block that runs past the data.
  void LoadFromBytes(std::string_view bytes, bool withTotal);
  void SaveToStream(base::Stream& s, bool withTotal, bool withoutMargins) const;
  void ReadHex(std::string_view line);
  void ReadBinary(std::string_view bytes) { LoadFromBytes(bytes, false); }
  void WriteHex(base::Stream& s, bool withoutMargins) const;
};

}  // namespace rvf
