// Document parameters and the layout block; layouts in RVDocParams.h.
#include "rvf/RVDocParams.h"

#include <charconv>
#include <cmath>

#include "base/keptview.h"
#include "base/numbers.h"
#include "rvf/RVError.h"
#include "rvf/RVFMisc.h"

namespace rvf {

namespace {
constexpr long double kDefPageWidth = 8.2677165354L, kDefPageHeight = 11.692913386L;
// The tolerance is tiny, so a length must match its default almost exactly to be left out of the
// file: 1.2500001 is still written.
bool Differs(long double a, long double b) { return std::fabs(a - b) > 1e-20L; }

// The index of a name is its case number in ApplyLine, and entry 0 stands for an unknown name. A
// new key needs a place here, a case there and a higher loop bound.
const char* const kKeys[] = {"",           "Units",       "Orientation",  "ZoomPercent",
                             "ZoomMode",   "PageWidth",   "PageHeight",   "LeftMargin",
                             "RightMargin", "TopMargin",  "BottomMargin", "HeaderY",
                             "FooterY",    "MirrorMargins"};

// The lengths are written and read with "." as the decimal separator
// whatever the process locale says (the engine runs under the reader's),
// so neither side may go through the C library's locale-bound conversions.
long double ParseFloat(std::string_view text) {
  // Only plain decimal numbers: no blanks, no "inf" or "nan".
  bool ok = !text.empty();
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) ok = false;
  // from_chars takes a minus sign but no plus sign.
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') {
    // With the plus gone, "+-5" would parse as -5, so a second sign is refused here.
    digits.remove_prefix(1);
    if (!digits.empty() && digits[0] == '-') ok = false;
  }
  long double v = 0;
  if (ok) {
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The whole text must be used up: "1.2.3" stops at the second point and is refused, as are
    // values out of range.
    ok = ec == std::errc() && end == digits.data() + digits.size() && std::isfinite(v);
  }
  if (!ok) throw ERichTextError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

int32_t ParseInteger(std::string_view text) {
  auto v = base::ParseInt(text);
  if (!v) throw ERichTextError("'" + std::string(text) + "' is not a valid integer value");
  return *v;
}
}  // namespace

// Lines are written only for values that differ from these, so reading a saved document has to
// start from this state. The same values are tested in LineCount and WriteLines, and all three
// must change together.
void TRVDocParameters::Reset() {
  PageWidth = kDefPageWidth;
  PageHeight = kDefPageHeight;
  LeftMargin = RightMargin = 1.25L;
  TopMargin = BottomMargin = 1;
  HeaderY = FooterY = 0.5L;
  Units = rvuInches;
  Orientation = poPortrait;
  ZoomMode = rvzmCustom;
  ZoomPercent = 100;
  MirrorMargins = false;
}

bool TRVDocParameters::AllDefault() const { return LineCount() == 0; }

std::string FloatToRVFText(long double v) {
  char buf[64];
  auto text = [&](int prec) {
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, prec);
    return std::string(buf, r.ptr);
  };
  // Enough digits for the whole part, so that the general form keeps
  // ordinary numbers out of exponent notation.
  int first = 1;
  long double mag = std::fabs(v);
  // For 100 this gives 3 digits. Starting from 1 would produce "1e+02", which also reads back as
  // 100 and would be returned in that form.
  if (mag >= 1 && mag < 1e15L) first = int(std::floor(std::log10(mag))) + 1;
  for (int prec = first; prec <= 15; ++prec) {
    std::string t = text(prec);
    long double back = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), back);
    if (ec == std::errc() && back == v) return t;
  }
  // No text of up to 15 digits gives the exact value back, so the result is rounded to 15.
  return text(15);
}

// Counts the lines WriteLines will produce, so each test here must have its twin there. AllDefault
// relies on the count as well.
int TRVDocParameters::LineCount() const {
  int n = 0;
  n += Units != rvuInches;
  n += Orientation != poPortrait;
  n += Differs(PageHeight, kDefPageHeight);
  n += Differs(PageWidth, kDefPageWidth);
  n += Differs(LeftMargin, 1.25L);
  n += Differs(RightMargin, 1.25L);
  n += Differs(TopMargin, 1);
  n += Differs(BottomMargin, 1);
  n += Differs(HeaderY, 0.5L);
  n += Differs(FooterY, 0.5L);
  n += ZoomPercent != 100;
  n += ZoomMode != rvzmCustom;
  n += MirrorMargins;
  return n;
}

void TRVDocParameters::WriteLines(base::Stream& s) const {
  auto line = [&](const char* key, const std::string& value) {
    WriteRVFTextLine(s, std::string(key) + "=" + value);
  };
  if (Units != rvuInches) line("Units", std::to_string(Units));
  if (Orientation != poPortrait) line("Orientation", std::to_string(Orientation));
  if (Differs(PageHeight, kDefPageHeight)) line("PageHeight", FloatToRVFText(PageHeight));
  if (Differs(PageWidth, kDefPageWidth)) line("PageWidth", FloatToRVFText(PageWidth));
  if (Differs(LeftMargin, 1.25L)) line("LeftMargin", FloatToRVFText(LeftMargin));
  if (Differs(RightMargin, 1.25L)) line("RightMargin", FloatToRVFText(RightMargin));
  if (Differs(TopMargin, 1)) line("TopMargin", FloatToRVFText(TopMargin));
  if (Differs(BottomMargin, 1)) line("BottomMargin", FloatToRVFText(BottomMargin));
  if (Differs(HeaderY, 0.5L)) line("HeaderY", FloatToRVFText(HeaderY));
  if (Differs(FooterY, 0.5L)) line("FooterY", FloatToRVFText(FooterY));
  if (ZoomPercent != 100) line("ZoomPercent", std::to_string(ZoomPercent));
  if (ZoomMode != rvzmCustom) line("ZoomMode", std::to_string(ZoomMode));
  if (MirrorMargins) line("MirrorMargins", "1");
}

// Splits at the first equals sign. Lines without one and unknown names are ignored, but a known
// numeric key with a malformed value throws and leaves its field unchanged.
void TRVDocParameters::ApplyLine(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
  int key = 0;
  for (int i = 1; i < 14; ++i)
    if (name == kKeys[i]) key = i;
  switch (key) {
    case 1: Units = uint8_t(ParseInteger(value)); break;
    case 2: Orientation = uint8_t(ParseInteger(value)); break;
    case 3: ZoomPercent = ParseInteger(value); break;
    case 4: ZoomMode = uint8_t(ParseInteger(value)); break;
    case 5: PageWidth = ParseFloat(value); break;
    case 6: PageHeight = ParseFloat(value); break;
    case 7: LeftMargin = ParseFloat(value); break;
    case 8: RightMargin = ParseFloat(value); break;
    case 9: TopMargin = ParseFloat(value); break;
    case 10: BottomMargin = ParseFloat(value); break;
    case 11: HeaderY = ParseFloat(value); break;
    case 12: FooterY = ParseFloat(value); break;
    // Anything but exactly "0" turns this on, an empty value included.
    case 13: MirrorMargins = value != "0"; break;
    default: break;
  }
}

// An unknown unit counts as inches, so conversions never divide by zero.
long double TRVDocParameters::UnitsInInch(uint8_t units) {
  switch (units) {
    case rvuCentimeters: return 2.54L;
    case rvuMillimeters: return 25.4L;
    case rvuPicas: return 6;
    case rvuPixels: return 96;  // the screen's pixels per inch
    case rvuPoints: return 72;
    default: return 1;
  }
}

// An inch has 1440 twips, so 2.54 in centimetres gives 1440. Ties go to the even number.
int32_t TRVDocParameters::LengthToTwips(long double value) const {
  return int32_t(base::RoundHalfEven(value * 1440 / UnitsInInch(Units)));
}

// The factor is a long double, so nothing is cut off as in integer division: 720 twips in points
// is 72 * 720 / 1440 = 36.
long double TRVDocParameters::TwipsToLength(int32_t twips) const {
  return UnitsInInch(Units) * twips / 1440;
}

// ------------------------------------------------------------ layout

namespace {
// Reads little-endian values from a view, whose bytes must outlive the reader. pos_ never passes
// the end, which keeps the unsigned subtractions in the checks from wrapping.
class LEReader {
 public:
  explicit LEReader(std::string_view b) : b_(b) {}
  template <base::TemporaryString T>
  explicit LEReader(T&&) = delete;  // keeps a view
  int32_t Int() {
    if (b_.size() - pos_ < 4) throw ERichTextError(kErrInvalidFormat);
    uint32_t v = 0;
    // Goes from the highest byte down, so the bytes 29 00 00 00 in hex give 41.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b_[pos_ + size_t(i)]);
    pos_ += 4;
    return static_cast<int32_t>(v);
  }
  uint8_t Byte() {
    if (pos_ >= b_.size()) throw ERichTextError(kErrInvalidFormat);
    return static_cast<uint8_t>(b_[pos_++]);
  }
  void Skip(int64_t n) {
    // Negative counts are refused first, since the cast would turn them into huge ones.
    if (n < 0 || uint64_t(n) > b_.size() - pos_) throw ERichTextError(kErrInvalidFormat);
    pos_ += size_t(n);
  }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};
}  // namespace

// Reads an optional total, which is ignored, then a kind, a byte count n and the data. n is
// reduced to what is still unread: kind 0 with 41 leaves 16 after the margins, just enough for the
// paragraph cut. Fields the data lacks keep their values.
void TRVLayoutInfo::LoadFromBytes(std::string_view bytes, bool withTotal) {
  LEReader r(bytes);
  if (withTotal) r.Int();
  int32_t kind = r.Int();
  int64_t n = r.Int();
  // Kind 0 begins with six 4-byte numbers and one byte, 25 in all, so a smaller count cannot be
  // right.
  if (kind == 0 && n < 25) throw ERichTextError(kErrInvalidFormat);
  if (kind == 0) {
    LeftMargin = r.Int();
    RightMargin = r.Int();
    TopMargin = r.Int();
    BottomMargin = r.Int();
    MinTextWidth = r.Int();
    MaxTextWidth = r.Int();
    BiDiMode = r.Byte();
    n -= 25;
  }
  if (n > 15) {
    FirstParaCut = r.Int();
    LastParaCut = r.Int();
    CutParaListNo = r.Int();
    CutParaLevel = r.Int();
    n -= 16;
  }
  // Extra data at the end is passed over, but a count that runs beyond the bytes throws.
  if (n > 0) r.Skip(n);
  // Set last, so a block that throws midway does not set it, although some fields may have changed
  // by then.
  SectionRead = true;
}

// The sizes must agree with LoadFromBytes: 25 for the margins and 16 for the paragraph cut. With
// both, n is 41 and the total 49, as it also covers the kind and the count.
void TRVLayoutInfo::SaveToStream(base::Stream& s, bool withTotal, bool withoutMargins) const {
  int32_t n = withoutMargins ? 0 : 25;
  // The list number and level are written only along with a nonzero cut.
  bool para = FirstParaCut != 0 || LastParaCut != 0;
  if (para) n += 16;
  if (withTotal) WriteInt32LE(s, n + 8);
  WriteInt32LE(s, withoutMargins ? 1 : 0);
  WriteInt32LE(s, n);
  if (!withoutMargins) {
    for (int32_t v : {LeftMargin, RightMargin, TopMargin, BottomMargin, MinTextWidth, MaxTextWidth})
      WriteInt32LE(s, v);
    s.WriteAll(&BiDiMode, 1);
  }
  if (para)
    for (int32_t v : {FirstParaCut, LastParaCut, CutParaListNo, CutParaLevel}) WriteInt32LE(s, v);
}

void TRVLayoutInfo::ReadHex(std::string_view line) {
  std::string bytes;
  if (!HexToBytes(line, bytes)) throw ERichTextError(kErrInvalidFormat);
  // Hex lines carry no total, which WriteHex matches by passing false too.
  LoadFromBytes(bytes, false);
}

void TRVLayoutInfo::WriteHex(base::Stream& s, bool withoutMargins) const {
  // The block is gathered in memory first, so that it can be turned into hex and written as a
  // single line.
  base::MemoryStream m;
  SaveToStream(m, false, withoutMargins);
  WriteRVFTextLine(s, StringToHex(m.Bytes()));
}

}  // namespace rvf
