// Running actions: each click and over kind cuts its parameter into its
// record (book/actionparams.h), resolves the members it names, and calls the
// window or operation it names, pausing the book's audio around the media
// popups that a click opens.
#include <QApplication>

#include "base/filenames.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "ui/boundedtext.h"
#include "ui/showonly.h"

namespace core {
using namespace ::book;
using namespace ::ui;
namespace {

std::string LowerExt(const std::string& name) { return base::LowerCase(base::ExtractFileExt(name)); }

// Pauses the book's audio for the lifetime of the object.
struct Paused {
  TForm1& f;
  // The constructor pauses and the destructor resumes, so the pause ends with the enclosing block
  // on every way out, a break or an exception included. A target that returns while its sound is
  // still playing gets the book's audio back at once.
  explicit Paused(TForm1& form) : f(form) { f.PauseAudio(); }
  ~Paused() { f.ResumeAudio(); }
};

// An empty target makes the action a silent no-op. The arguments are evaluated before the test, so
// members are still read and extracted when no target is set. The target's result is dropped;
// cases that need one call the target directly.
template <typename F, typename... Args>
void Call(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

}  // namespace

void TForm1::PauseAudio() {
  if (services_.pauseAudio) services_.pauseAudio();
}

void TForm1::ResumeAudio() {
  if (services_.resumeAudio) services_.resumeAudio();
}

// Nothing returned means the reader has already been told, so callers just stop without a message
// of their own.
std::optional<std::string> TForm1::ProcessUrl(const std::string& url) const {
  std::optional<std::string> built = WithStoredLink(url, StoredWebLink);
  if (!built) platform::InfoBox(kNoWebLinkText);
  return built;
}

int TForm1::PageIndexOf(const std::string& name) const { return base::IndexOf(Config.PageNames, name); }

bool TForm1::StreamMember(const std::string& name, Stream& out) {
  bool ok = GetFromZipAsStream(base::ExtractFileName(name), out);
  // Rewound even when the read failed, so the receiver starts at the first byte and not at the end
  // of what was appended.
  out.SetPosition(0);
  return ok;
}

// The member goes into the data folder under its bare name; names that could
// leave the folder are refused.
bool TForm1::ExtractMember(const std::string& name, std::string& path) {
  // A refused name returns before `path` is touched. Otherwise `path` is set before the read, and
  // since GetFromZip keeps an existing file, a second call for the same member reuses the copy
  // already on disk.
  auto bare = base::SafeBareName(name);
  if (!bare) return false;
  path = base::JoinPath(Config.DataFolder, *bare);
  return GetFromZip(*bare, path);
}

void TForm1::GlobalHint() {
  if (Config.HotspotToolTips && view_) view_->ie->setToolTip("Click here and see what happens!");
}

void TForm1::ProcessClickPara(int kind, const std::string& param, int pos) {
  ActionTargets& t = Targets;
  // A member read into a new stream, rewound.
  auto member = [this](const std::string& name) {
    Stream s;
    // The result is dropped: after a failed read the target is still called, with a stream that
    // may hold nothing.
    StreamMember(name, s);
    return s;
  };
  switch (kind) {
    case ckFileAudio:
    case ckAudioNoCtrl: {
      int mode = kind == ckFileAudio ? 0 : 1;
      SourceParam p = CutSource(param);
      Paused paused(*this);
      if (p.isUrl) {
        Call(t.PlayAudioFile, p.source, pos, mode);
      } else {
        // This stream dies at the end of the block, so a target that plays on after returning
        // needs its own copy of the bytes.
        Stream audio = member(p.source);
        Call(t.PlayAudioStream, audio, pos, mode);
      }
      break;
    }
    case ckFileVideo: {
      Paused paused(*this);
      // Declared after `paused` and so destroyed before it: the file object is gone by the time
      // the book's audio resumes.
      ShownFile video(book_, param);
      if (video.Ok()) Call(t.VideoFormInit, video.Path(), pos);
      break;
    }
    case ckFileFlash: {
      Paused paused(*this);
      Call(t.PreviewForminit, param, pos);
      break;
    }
    case ckUrlExt:
      if (auto url = ProcessUrl(param)) platform::ShellOpen(platform::ToQ(*url));
      break;
    case ckUrlInt: {
      WebIntParam p = CutWebInt(param);
      auto url = ProcessUrl(p.url);
      // Leaving here keeps the window from opening on an address whose stored link is absent.
      if (!url) break;
      p.url = *url;
      Call(t.WebIntFormInit, true, p);
      break;
    }
    case ckPage: {
      int i = PageIndexOf(param);
      // An unknown screen name gives a negative index and is ignored. GoToPage still applies the
      // password rule, so an action cannot bypass it.
      if (i >= 0) GoToPage(i);
      break;
    }
    case ckText: Call(t.EffectTextFormInit, CutText(param), pos); break;
    case ckFilePdf: {
      SourceParam p = CutSource(param);
      std::string path;
      if (p.isUrl) platform::ShellOpen(platform::ToQ(p.source));
      else if (ExtractMember(p.source, path)) platform::ShellOpen(platform::PathToQ(path));
      break;
    }
    case ckFileImage: {
      Stream image = member(param);
      // The stream carries no file name, so the extension goes along in lower case to tell the
      // target the picture's format.
      Call(t.LoadImageStream, image, LowerExt(param), pos);
      break;
    }
    case ckFile: {
      auto bare = base::SafeBareName(param);
      if (!bare) break;
      // Unlike ckAny, this kind opens a file already on disk, looked for with the program's folder
      // and the data folder, and extracts nothing from the archive.
      std::string found = platform::SearchPath(*bare, base::ExtractFilePath(Environment().exePath), Config.DataFolder);
      if (!found.empty()) platform::ShellOpen(platform::PathToQ(found));
      break;
    }
    case ckAny: {
      std::string path;
      if (ExtractMember(param, path)) platform::ShellOpen(platform::PathToQ(path));
      break;
    }
    case ckRvf: {
      DocumentParam p = CutDocument(param);
      Stream doc = member(p.document);
      Call(t.LoadDocument, doc, p, pos);
      break;
    }
    case ckRunWidget: {
      WidgetParam p = CutWidget(param);
      if (p.Valid()) Call(t.RunWidget, p, pos);
      break;
    }
    case ckCalendar: Call(t.CalendarFormInit, pos); break;
    case ckTextRvfAudio: {
      DocumentAudioParam p = CutDocumentAudio(param);
      Paused paused(*this);
      Stream doc = member(p.document), audio = member(p.audio);
      Call(t.LoadDocumentAndAudio, doc, audio, p, pos);
      break;
    }
    case ckTextAudio: {
      TextAudioParam p = CutTextAudio(param);
      Paused paused(*this);
      Stream audio = member(p.audio);
      Call(t.LoadTextAndAudio, audio, p, pos);
      break;
    }
    case ckImageAudio: {
      ImageAudioParam p = CutImageAudio(param);
      Paused paused(*this);
      Stream image = member(p.image), audio = member(p.audio);
      Call(t.LoadImageAndAudio, image, audio, p, pos);
      break;
    }
    case ckMakeFile: Call(t.MakeFile, CutMakeFile(param)); break;
    case ckSearchReplace: Call(t.SearchReplace, CutSearchReplace(param), pos); break;
    case ckAlterSearch: Call(t.AlterSearch, CutAlterSearch(param), pos); break;
    case ckAddToFileUser: {
      AddToFileUserParam p = CutAddToFileUser(param);
      // A file listed as done is not asked for again. The target is tested here because its
      // returned text is needed, which Call would discard.
      if (base::IndexOf(AddToFileUserDone, p.file) >= 0 || !t.AddFileFromUser) break;
      std::string text = t.AddFileFromUser(p, pos);
      if (!text.empty()) Call(t.AddToFileUser, p.file, text);
      break;
    }
    case ckDesktopIcon: {
      DesktopIconParam p = CutDesktopIcon(param);
      std::string iconPath;
      // The tests run left to right, so the icon is extracted only when both names are present.
      // Without a target of its own the shortcut points at this program.
      if (p.name.empty() || p.iconMember.empty() || !ExtractMember(p.iconMember, iconPath)) break;
      Call(t.CreateDesktopShortcut, p.name, iconPath, p.target.empty() ? Environment().exePath : p.target);
      break;
    }
    case ckStartWindows: Call(t.WindowsStartup, CutYes(param)); break;
    case ckSystemTray:
      // Only a yes acts here, while ckStartWindows hands both answers to its target.
      if (CutYes(param)) Call(t.SystemTray);
      break;
    case ckWebFileCheck: Call(t.WebCheck, param, pos); break;
    case ckVedivivBrowser: {
      GuideMeParam p = CutGuideMe(param);
      auto url = ProcessUrl(p.url);
      if (!url) break;
      p.url = *url;
      std::string ignored;
      // The URL is settled first, so a refused one leaves no files behind. A member that cannot be
      // extracted does not stop the window, which receives the names in `p` and not these paths.
      for (const std::string* m : {&p.picture, &p.video, &p.notes})
        if (!m->empty()) ExtractMember(*m, ignored);
      Paused paused(*this);
      Call(t.GuideMeFormInit, p);
      break;
    }
    case ckSpreadsheet: {
      SpreadsheetParam p = CutSpreadsheet(param);
      Call(t.SpreadsheetForminit, base::JoinPath(Config.DataFolder, p.file), p, pos);
      break;
    }
    // The empty path takes the place of the data folder file that ckSpreadsheet passes to the same
    // target.
    case ckNewSpreadsheet: Call(t.SpreadsheetForminit, std::string(), CutNewSpreadsheet(param), pos); break;
    case ckWebLink: {
      if (!t.WebLinkFormInit) break;
      std::string result = t.WebLinkFormInit(CutWebLink(param), StoredWebLink, pos);
      // An empty result keeps the link stored before; a new one is what later ProcessUrl calls put
      // in.
      if (!result.empty()) StoredWebLink = result;
      break;
    }
    case ckSecretBrowser: {
      SecretBrowserParam p = CutSecretBrowser(param);
      auto url = ProcessUrl(p.url);
      if (!url) break;
      p.url = *url;
      Call(t.WebSecretFormInit, p, pos);
      break;
    }
    case ckCopyTextClip: Call(t.CopyTextClip, CutCopyTextClip(param)); break;
    case ckTextMeUser: Call(t.TextMeUserFormInit, param, pos); break;
    case ckImageText: Call(t.ImageTextForminit, param, pos); break;
    case ckFtp: Call(t.FtpFormInit, param, pos); break;
    case ckZip: Call(t.ZipFormInit, param, pos); break;
    case ckTextDay: {
      TextDayParam p = CutTextDay(param);
      std::string dbf, dbt;
      // The table needs both its files: "tips.dbf" and its memo file "tips.dbt". Both land in the
      // data folder under the same base name, so passing the .dbf path alone is enough to locate
      // the pair.
      bool a = ExtractMember(base::ChangeFileExt(p.table, ".dbf"), dbf);
      bool b = ExtractMember(base::ChangeFileExt(p.table, ".dbt"), dbt);
      if (a && b && base::FileExists(dbf) && base::FileExists(dbt)) Call(t.TextDayFormInit, p, dbf, pos);
      break;
    }
    case ck7TextClip: Call(t.TextClipFormInit, param, pos); break;
    case ckHttpDownload: Call(t.HttpDownload, param); break;
    case ckJpgAnimator: Call(t.JpgAnimatorFormInit, param, pos); break;
    case ckPaypal: Call(t.PayPalFormInit, CutPayPal(param), pos); break;
    case ckScript: Call(t.ScriptFormInit, param, pos); break;
    case ckCheckList: Call(t.CheckListFormInit, param, pos); break;
    case ckFormFiller: Call(t.FormFillerFormInit, CutFormFiller(param)); break;
    case ckMultiAudio: {
      Paused paused(*this);
      Call(t.MultiAudioFormInit, param, pos);
      break;
    }
    case ckUserMultiAudio: {
      Paused paused(*this);
      Call(t.UserMultiAudioFormInit, param, pos);
      break;
    }
    default:
      break;  // -1, 11 and unknown codes do nothing
  }
}

void TForm1::ProcessOverPara(int kind, const std::string& param, int pos) {
  // During a slideshow, hovering must not open windows or jump to another screen, so only the
  // general hint is set.
  if (SlideShowDown) {
    GlobalHint();
    return;
  }
  ActionTargets& t = Targets;
  switch (kind) {
    case okFileAudio: {
      // Over actions take the whole parameter as the member name, with no URL form, and do not
      // pause the book's audio.
      Stream audio;
      StreamMember(param, audio);
      Call(t.PlayAudioStream, audio, pos, 0);
      break;
    }
    case okFileVideo: {
      ShownFile video(book_, param);
      if (video.Ok()) Call(t.VideoFormInit, video.Path(), pos);
      break;
    }
    case okFileFlash: {
      ShownFile film(book_, param);
      if (film.Ok()) Call(t.FlashFormInit, film.Path(), pos);
      break;
    }
    case okUrlExt: platform::ShellOpen(platform::ToQ(param)); break;
    case okUrlInt: Call(t.WebIntFormInit, false, WebIntParam{param, {}, {}, {}}); break;
    case okPage: {
      int i = PageIndexOf(param);
      if (i >= 0) GoToPage(i);
      else GlobalHint();
      break;
    }
    case okText: Call(t.EffectTextFormInit, CutOverText(param), pos); break;
    case okFilePdf:
    // The over code is passed on unchanged as a click kind, so okFilePdf and okAny must keep the
    // same numbers as ckFilePdf and ckAny.
    case okAny: ProcessClickPara(kind, param, pos); break;
    case okFileImage: {
      ShownFile picture(book_, param);
      if (picture.Ok()) Call(t.LoadImageFile, picture.Path(), pos);
      break;
    }
    case okFile: {
      auto bare = base::SafeBareName(param);
      // A refused name becomes an empty result and so ends like a file not found, with the general
      // hint.
      std::string found = bare ? platform::SearchPath(*bare, base::ExtractFilePath(Environment().exePath),
                                                      Config.DataFolder)
                               : std::string();
      if (found.empty()) GlobalHint();
      else platform::ShellOpen(platform::PathToQ(found));
      break;
    }
    case okToolTip:
      if (view_) view_->ie->setToolTip(platform::PlainToolTip(LabelText(param)));
      break;
    default:
      GlobalHint();
      break;
  }
}

}  // namespace core
