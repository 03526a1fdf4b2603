// Running actions: each click and over kind cuts its parameter and calls the
// window or operation it names, pausing the book's audio around the media
// popups that a click opens.
#include <QApplication>

#include "base/cutting.h"
#include "base/filenames.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "ui/showonly.h"

namespace core {
namespace {

using base::SplitTail;
using base::TakeField;

std::string Lower(const std::string& s) { return base::LowerCase(s); }
bool IsHttp(const std::string& source) { return Lower(source).find("http://") != std::string::npos; }
std::string LowerExt(const std::string& name) { return Lower(base::ExtractFileExt(name)); }

// Pauses the book's audio for the lifetime of the object.
struct Paused {
  TForm1& f;
  explicit Paused(TForm1& form) : f(form) { f.PauseAudio(); }
  ~Paused() { f.ResumeAudio(); }
};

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

std::string TForm1::ProcessUrl(const std::string& url) const {
  if (StoredWebLink.empty()) return url;
  return base::ReplaceAll(url, "]]WEBLINK]]", StoredWebLink, true);
}

int TForm1::PageIndexOf(const std::string& name) const { return base::IndexOf(Config.PageNames, name); }

bool TForm1::StreamMember(const std::string& name, Stream& out) {
  bool ok = GetFromZipAsStream(base::ExtractFileName(name), out);
  out.SetPosition(0);
  return ok;
}

// The member goes into the data folder under its bare name; names that could
// leave the folder are refused.
bool TForm1::ExtractMember(const std::string& name, std::string& path) {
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
  switch (kind) {
    case ckFileAudio:
    case ckAudioNoCtrl: {
      int mode = kind == ckFileAudio ? 0 : 1;
      Paused paused(*this);
      if (IsHttp(param)) {
        Call(t.PlayAudioFile, param, pos, mode);
      } else {
        Stream audio;
        StreamMember(param, audio);
        Call(t.PlayAudioStream, audio, pos, mode);
      }
      break;
    }
    case ckFileVideo: {
      Paused paused(*this);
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
      platform::ShellOpen(platform::ToQ(ProcessUrl(param)));
      break;
    case ckUrlInt: {
      std::string rest = param;
      auto f1 = SplitTail(rest, "");
      auto f2 = SplitTail(f1.tail, "");
      auto f3 = SplitTail(f2.tail, "");
      auto f4 = SplitTail(f3.tail, "");
      Call(t.WebIntFormInit, true, ProcessUrl(f1.head), f2.head, f3.head, f4.head);
      break;
    }
    case ckPage: {
      int i = PageIndexOf(param);
      if (i >= 0) GoToPage(i);
      break;
    }
    case ckText: {
      auto s = SplitTail(param, "YELLOW");
      Call(t.EffectTextFormInit, s.head, s.tail, pos);
      break;
    }
    case ckFilePdf: {
      if (IsHttp(param)) {
        platform::ShellOpen(platform::ToQ(param));
      } else {
        std::string path;
        if (ExtractMember(param, path)) platform::ShellOpen(platform::PathToQ(path));
      }
      break;
    }
    case ckFileImage: {
      Stream image;
      StreamMember(param, image);
      Call(t.LoadImageStream, image, LowerExt(param), pos);
      break;
    }
    case ckFile: {
      auto bare = base::SafeBareName(param);
      if (!bare) break;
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
      auto s = SplitTail(param, "TALL:NO");
      Stream doc;
      StreamMember(s.head, doc);
      Call(t.LoadDocument, doc, LowerExt(s.head), s.tail == "TALL:YES", pos);
      break;
    }
    case ckRunWidget: {
      std::string rest = param;
      std::string n = TakeField(rest, ';');
      TakeField(rest, ';');
      std::string colour = TakeField(rest, ';');
      std::string title = TakeField(rest, ';');
      int which = base::StrToIntDef(n, 4);
      if (which >= 0 && which <= 4) Call(t.RunWidget, which, pos, colour, title);
      break;
    }
    case ckCalendar:
      Call(t.CalendarFormInit, pos);
      break;
    case ckTextRvfAudio: {
      std::string rest = param;
      std::string document = TakeField(rest);
      auto s = SplitTail(rest, "YELLOW");
      Paused paused(*this);
      Stream doc, audio;
      StreamMember(document, doc);
      StreamMember(s.head, audio);
      Call(t.LoadDocumentAndAudio, doc, audio, pos, s.tail, LowerExt(document));
      break;
    }
    case ckTextAudio: {
      std::string rest = param;
      std::string text = TakeField(rest);
      auto s = SplitTail(rest, "YELLOW");
      Paused paused(*this);
      Stream audio;
      StreamMember(s.head, audio);
      Call(t.LoadTextAndAudio, text, audio, pos, s.tail);
      break;
    }
    case ckImageAudio: {
      std::string rest = param;
      std::string image = TakeField(rest);
      auto s = SplitTail(rest, "YELLOW");
      Paused paused(*this);
      Stream img, audio;
      StreamMember(image, img);
      StreamMember(s.head, audio);
      Call(t.LoadImageAndAudio, img, audio, pos, s.tail, LowerExt(image));
      break;
    }
    case ckMakeFile: {
      std::string rest = param;
      std::string file = base::ExtractFileName(TakeField(rest));
      Call(t.MakeFile, file, base::ReplaceAll(rest, "|", "\r\n"));
      break;
    }
    case ckSearchReplace: {
      std::string rest = param;
      std::string source = base::ExtractFileName(TakeField(rest));
      std::string output = base::ExtractFileName(TakeField(rest));
      std::string prompt = TakeField(rest);
      if (prompt == "NONE") prompt.clear();
      std::string search = TakeField(rest);
      Call(t.SearchReplace, source, output, prompt, search, rest, pos);
      break;
    }
    case ckAlterSearch: {
      std::string rest = param;
      std::string search = TakeField(rest);
      Call(t.AlterSearch, search, rest, pos);
      break;
    }
    case ckAddToFileUser: {
      std::string rest = param;
      std::string file = base::ExtractFileName(TakeField(rest));
      auto s = SplitTail(rest, "YELLOW");
      if (base::IndexOf(AddToFileUserDone, file) >= 0) break;
      if (!t.AddFileFromUser) break;
      std::string text = t.AddFileFromUser(s.head, s.tail, pos);
      if (!text.empty()) Call(t.AddToFileUser, file, text);
      break;
    }
    case ckDesktopIcon: {
      std::string rest = param;
      std::string name = TakeField(rest);
      std::string icon = TakeField(rest);
      if (name.empty() || icon.empty()) break;
      std::string iconPath;
      if (!ExtractMember(base::ChangeFileExt(base::ExtractFileName(icon), ".ico"), iconPath)) break;
      Call(t.CreateDesktopShortcut, name, iconPath, rest.empty() ? Environment().exePath : rest);
      break;
    }
    case ckStartWindows:
      Call(t.WindowsStartup, param == "YES");
      break;
    case ckSystemTray:
      if (param == "YES") Call(t.SystemTray);
      break;
    case ckWebFileCheck:
      Call(t.WebCheck, param, pos);
      break;
    case ckVedivivBrowser: {
      std::string rest = param;
      std::string url = ProcessUrl(TakeField(rest));
      std::string picture = TakeField(rest);
      std::string video = TakeField(rest);
      std::string notes = rest;
      std::string ignored;
      for (const std::string* m : {&picture, &video, &notes})
        if (!m->empty()) ExtractMember(*m, ignored);
      Paused paused(*this);
      Call(t.GuideMeFormInit, url, picture, video, notes);
      break;
    }
    case ckSpreadsheet: {
      std::string rest = param;
      std::string file = base::ExtractFileName(TakeField(rest));
      std::string title = TakeField(rest);
      Call(t.SpreadsheetForminit, base::JoinPath(Config.DataFolder, file), title, pos, rest);
      break;
    }
    case ckNewSpreadsheet:
      Call(t.SpreadsheetForminit, std::string(), param, pos, std::string());
      break;
    case ckWebLink: {
      std::string rest = param;
      std::string label = TakeField(rest);
      if (!t.WebLinkFormInit) break;
      std::string result = t.WebLinkFormInit(pos, rest, StoredWebLink, label);
      if (!result.empty()) StoredWebLink = result;
      break;
    }
    case ckSecretBrowser: {
      std::string rest = param;
      std::string url = ProcessUrl(TakeField(rest));
      std::string folder, filter, domains, screen;
      if (rest.find(base::kParamSep) == std::string::npos) {
        folder = rest;
      } else {
        folder = TakeField(rest);
        filter = TakeField(rest);
        domains = TakeField(rest);
        screen = rest;
      }
      Call(t.WebSecretFormInit, url, folder, pos, screen, domains, filter);
      break;
    }
    case ckCopyTextClip:
      Call(t.CopyTextClip, base::ReplaceAll(param, "|", "\r\n"));
      break;
    case ckTextMeUser: Call(t.TextMeUserFormInit, param, pos); break;
    case ckImageText: Call(t.ImageTextForminit, param, pos); break;
    case ckFtp: Call(t.FtpFormInit, param, pos); break;
    case ckZip: Call(t.ZipFormInit, param, pos); break;
    case ckTextDay: {
      std::string rest = param;
      std::string caption = TakeField(rest);
      std::string table = base::ExtractFileName(TakeField(rest));
      std::string order = TakeField(rest);
      std::string dbf, dbt;
      bool a = ExtractMember(base::ChangeFileExt(table, ".dbf"), dbf);
      bool b = ExtractMember(base::ChangeFileExt(table, ".dbt"), dbt);
      if (a && b && base::FileExists(dbf) && base::FileExists(dbt))
        Call(t.TextDayFormInit, caption, dbf, pos, rest, order);
      break;
    }
    case ck7TextClip: Call(t.TextClipFormInit, param, pos); break;
    case ckHttpDownload: Call(t.HttpDownload, param); break;
    case ckJpgAnimator: Call(t.JpgAnimatorFormInit, param, pos); break;
    case ckPaypal: Call(t.PayPalFormInit, param, pos); break;
    case ckScript: Call(t.ScriptFormInit, param, pos); break;
    case ckCheckList: Call(t.CheckListFormInit, param, pos); break;
    case ckFormFiller: {
      std::string rest = param;
      std::string url = TakeField(rest);
      std::string f2 = TakeField(rest);
      std::string f3 = TakeField(rest);
      Call(t.FormFillerFormInit, url, f2, f3, rest);
      break;
    }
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
  if (SlideShowDown) {
    GlobalHint();
    return;
  }
  ActionTargets& t = Targets;
  switch (kind) {
    case okFileAudio: {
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
    case okUrlExt:
      platform::ShellOpen(platform::ToQ(param));
      break;
    case okUrlInt:
      Call(t.WebIntFormInit, false, param, std::string(), std::string(), std::string());
      break;
    case okPage: {
      int i = PageIndexOf(param);
      if (i >= 0) GoToPage(i);
      else GlobalHint();
      break;
    }
    case okText:
      Call(t.EffectTextFormInit, param, std::string("YELLOW"), pos);
      break;
    case okFilePdf:
    case okAny:
      ProcessClickPara(kind, param, pos);
      break;
    case okFileImage: {
      ShownFile picture(book_, param);
      if (picture.Ok()) Call(t.LoadImageFile, picture.Path(), pos);
      break;
    }
    case okFile: {
      auto bare = base::SafeBareName(param);
      std::string found = bare ? platform::SearchPath(*bare, base::ExtractFilePath(Environment().exePath),
                                                      Config.DataFolder)
                               : std::string();
      if (found.empty()) GlobalHint();
      else platform::ShellOpen(platform::PathToQ(found));
      break;
    }
    case okToolTip:
      if (view_) view_->ie->setToolTip(platform::ToQ(param));
      break;
    default:
      GlobalHint();
      break;
  }
}

}  // namespace core
