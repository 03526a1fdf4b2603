// bookinfo BOOK: prints what the engine reads from a book — where the archive
// is, every configuration value, and each screen with its hotspots.
#include <cstdio>
#include <string>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "book/actions.h"
#include "book/bookarchive.h"
#include "book/config.h"
#include "book/selfexe.h"
#include "book/settings.h"

namespace {

// Converts the book's CP1252 text to UTF-8 at the moment of printing. Strings stay in CP1252 until
// then, so file names such as the page names reach the archive unconverted.
std::string U(const std::string& cp1252) { return base::Cp1252ToUtf8(cp1252); }

void Line(const char* name, const std::string& value) { std::printf("%s=%s\n", name, U(value).c_str()); }
void Line(const char* name, long value) { std::printf("%s=%ld\n", name, value); }
// Overload choice matters here. A bare string literal would pick this version, because pointer to
// bool is a built-in conversion and beats building a std::string. An int argument would be
// ambiguous between long and bool, so callers cast numbers to long.
void Line(const char* name, bool value) { std::printf("%s=%s\n", name, value ? "true" : "false"); }

// Joins the set flags with commas: bold and underline give "bold,underline", and no flags give an
// empty string.
std::string Style(const book::FontStyle& s) {
  std::string out;
  auto add = [&](bool on, const char* n) {
    if (!on) return;
    if (!out.empty()) out += ',';
    out += n;
  };
  add(s.bold, "bold");
  add(s.italic, "italic");
  add(s.underline, "underline");
  return out;
}

// The suffix completes each key, so "Title" prints ColorTitle, SizeTitle, NameTitle and
// StyleTitle.
void Font(const char* suffix, const book::LabelFont& f) {
  std::string s(suffix);
  Line(("Color" + s).c_str(), static_cast<long>(f.color));
  Line(("Size" + s).c_str(), static_cast<long>(f.size));
  Line(("Name" + s).c_str(), f.name);
  Line(("Style" + s).c_str(), Style(f.style));
}

// Binary values are reported by size only, which keeps raw data out of the text output.
std::string Bytes(const std::string& b) { return b.empty() ? "none" : std::to_string(b.size()) + " bytes"; }

}  // namespace

// Exit status is 2 for wrong usage, 1 when the book cannot be read and 0 on success. Errors go to
// stderr, leaving stdout for the report.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bookinfo BOOK\n");
    return 2;
  }
  std::string path = argv[1];
  int appended = book::CheckAppendedArchive(path);
  if (appended == -3) {
    std::fprintf(stderr, "bookinfo: cannot open %s\n", path.c_str());
    return 1;
  }
  std::string dir = base::ExtractFilePath(path);
  // engine.ini is looked for beside the book. A bare file name has no directory part, so "."
  // stands in for it. The settings supply the archive password used below.
  book::EngineSettings settings = book::LoadEngineSettings(base::JoinPath(dir.empty() ? "." : dir, "engine.ini"));
  if (appended != 0) {
    std::fprintf(stderr, "bookinfo: %s carries no book archive\n", path.c_str());
    return 1;
  }
  // A plain archive starts with a local header; anything else carries the
  // archive behind other bytes.
  std::string head;
  {
    base::FileStream f(path, base::FileStream::Mode::Read);
    // Zeroed so that the comparison has defined bytes even if fewer than four are read.
    char sig[4] = {};
    f.Read(sig, 4);
    head.assign(sig, 4);
  }
  std::printf("archive: %s\n", head == std::string("PK\x03\x04", 4) ? "book.zip" : "appended");

  book::BookArchive book(path, settings.archivePassword);
  book::TConfig c;
  book::ConfigExtras extras;
  // Everything in c is loaded before the first value is printed, so a failure here leaves only the
  // archive line on stdout.
  try {
    if (!book::ReadConfig(book, c, extras)) {
      std::fprintf(stderr, "bookinfo: the book has no settings.dat\n");
      return 1;
    }
    book::ReadPageList(book, c);
    book::ReadStartAction(book, c);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bookinfo: %s\n", e.what());
    return 1;
  }

  Line("BookTitle", c.BookTitle);
  Line("BookSubTitle", c.BookSubTitle);
  Line("BookVersion", c.BookVersion);
  Line("BookCopyright", c.BookCopyright);
  // Shows only whether a password exists, not its text. The std::string wrapper keeps the call
  // away from the bool overload.
  Line("BookPassword", std::string(c.BookPassword.empty() ? "" : "(set)"));
  Line("BookMainBannerUrl", c.BookMainBannerUrl);
  Line("BookAboutBannerUrl", c.BookAboutBannerUrl);
  Line("BookAutoSlide", c.BookAutoSlide);
  Line("BookSlideDelay", static_cast<long>(c.BookSlideDelay));
  Line("BookMatchAudio", c.BookMatchAudio);
  Line("BookAutoPlayBGAudio", c.BookAutoPlayBGAudio);
  Font("Title", c.Title);
  Font("SubTitle", c.SubTitle);
  Font("Version", c.Version);
  Font("Copyright", c.Copyright);
  Line("AboutBanner", Bytes(c.AboutBanner));
  Line("AboutLogo", Bytes(c.AboutLogo));
  Line("AdListUrl", c.AdListUrl);
  Line("HotspotOutLine", c.HotspotOutLine);
  Line("HotspotInactiveColor", static_cast<long>(c.HotspotInactiveColor));
  Line("HotspotActiveColor", static_cast<long>(c.HotspotActiveColor));
  Line("HotspotToolTips", c.HotspotToolTips);
  Line("TransitionEffects", c.TransitionEffects);
  Line("BGAudio", c.BGAudioStream ? std::to_string(c.BGAudioStream->Size()) + " bytes" : std::string("none"));
  // Unlike the values above, this line is left out entirely when empty.
  if (!extras.exitUpUrl.empty()) Line("ExitUpURL", extras.exitUpUrl);

  try {
    // One session serves the reads for all screens.
    book::BookArchive::Session s(book);
    for (size_t i = 0; i < c.PageNames.size(); ++i) {
      const std::string& page = c.PageNames[i];
      // TocEntries and TocGroups are indexed in step with PageNames, so both must hold at least as
      // many entries.
      std::printf("screen %zu %s toc=\"%s\" group=\"%s\"\n", i, U(page).c_str(), U(c.TocEntries[i]).c_str(),
                  U(c.TocGroups[i]).c_str());
      std::string act;
      // Hotspots sit in an entry named after the page with the extension .act. If Read returns
      // false, the screen is still listed, just without hotspots.
      if (!s.Read(base::ChangeFileExt(page, ".act"), act)) continue;
      auto spots = book::ParseHotspots(base::SplitLines(act));
      for (size_t k = 0; k < spots.size(); ++k) {
        const auto& h = spots[k];
        auto a = book::GetActionParameters(h.action);
        // Hotspot numbers restart at 0 on each screen. The over and click pairs are kind/position,
        // followed by the parameter in quotes.
        std::printf("hotspot %zu %s %d %d %d %d over=%d/%d \"%s\" click=%d/%d \"%s\"\n", k,
                    h.shape == book::HotspotShape::Rect ? "RECT" : "ELLIPSE", h.left, h.top, h.width, h.height,
                    a.overKind, a.overPos, U(a.overParam).c_str(), a.clickKind, a.clickPos,
                    U(a.clickParam).c_str());
      }
    }
  } catch (const std::exception& e) {
    // Screens printed before the exception remain on stdout, so the exit status is what marks the
    // listing as incomplete.
    std::fprintf(stderr, "bookinfo: %s\n", e.what());
    return 1;
  }
  if (!c.StartAction.empty()) {
    // The start action goes through the same parser as hotspot actions, but only its click half is
    // printed.
    auto a = book::GetActionParameters(c.StartAction);
    std::printf("startaction: %d/%d \"%s\"\n", a.clickKind, a.clickPos, U(a.clickParam).c_str());
  }
  return 0;
}
