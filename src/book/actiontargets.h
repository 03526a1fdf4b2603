// The windows and operations that actions reach, one entry each, named after
// the entry routine of the window it opens. The dispatcher cuts the action's
// parameter into its record (actionparams.h) and calls the entry with it and
// with what it resolved (member streams, data-folder paths). Each window's
// module fills its entry when it is wired, and tests fill them to see the
// calls. An empty entry does nothing.
//
// Streams handed over belong to the dispatcher: they live until the entry
// returns (the modal window has closed) and are freed afterwards.
#pragma once

#include <functional>
#include <string>

#include "base/streams.h"
#include "book/actionparams.h"

namespace book {

using Stream = base::MemoryStream;

struct ActionTargets {
  // Popups.
  std::function<void(const std::string& url, int pos, int mode)> PlayAudioFile;         // Thsaudiofrm
  std::function<void(Stream& audio, int pos, int mode)> PlayAudioStream;                 // Thsaudiofrm
  // The path is a private copy, valid only until the entry returns.
  std::function<void(const std::string& path, int pos)> VideoFormInit;                   // Tbassvideofrm
  std::function<void(const std::string& param, int pos)> PreviewForminit;                // Tpreviewfrm
  std::function<void(const std::string& path, int pos)> FlashFormInit;                   // Tflashform, as the video
  // Twebintfrm: `kept` is the click's kept window, false a new one for an over.
  std::function<void(bool kept, const WebIntParam& p)> WebIntFormInit;
  std::function<void(const TextParam& p, int pos)> EffectTextFormInit;                   // Teffecttextfrm
  std::function<void(Stream& image, const std::string& ext, int pos)> LoadImageStream;   // Timageform
  std::function<void(const std::string& path, int pos)> LoadImageFile;                  // Timageform, as the video
  std::function<void(Stream& doc, const DocumentParam& p, int pos)> LoadDocument;        // Trtfrvffrm
  std::function<void(Stream& doc, Stream& audio, const DocumentAudioParam& p, int pos)>
      LoadDocumentAndAudio;                                                              // Ttxtrvfaudiofrm
  std::function<void(Stream& audio, const TextAudioParam& p, int pos)> LoadTextAndAudio; // Ttxtaudiofrm
  std::function<void(Stream& image, Stream& audio, const ImageAudioParam& p, int pos)>
      LoadImageAndAudio;                                                                 // Timageaudioform
  // Tguidemefrm: the url is web-link substituted; the other three members are
  // in the data folder.
  std::function<void(const GuideMeParam& p)> GuideMeFormInit;
  std::function<void(const std::string& param, int pos)> MultiAudioFormInit;             // Tmultiaudiofrm
  std::function<void(const std::string& param, int pos)> UserMultiAudioFormInit;         // Tusermultiaudiofrm

  // Widgets.
  std::function<void(const WidgetParam& p, int pos)> RunWidget;                          // trackers, p.Valid()
  std::function<void(int pos)> CalendarFormInit;
  // Txlsform: `path` is the data-folder path of p.file, "" for a new sheet.
  std::function<void(const std::string& path, const SpreadsheetParam& p, int pos)> SpreadsheetForminit;
  // Twebsecretfrm: the url is web-link substituted.
  std::function<void(const SecretBrowserParam& p, int pos)> WebSecretFormInit;
  // Tweblinkfrm: returns the entered link ("" when none).
  std::function<std::string(const WebLinkParam& p, const std::string& stored, int pos)> WebLinkFormInit;
  std::function<void(const std::string& param, int pos)> TextMeUserFormInit;
  std::function<void(const std::string& param, int pos)> ImageTextForminit;
  std::function<void(const std::string& param, int pos)> FtpFormInit;
  std::function<void(const std::string& param, int pos)> ZipFormInit;
  // Ttextdayfrm: `dbfPath` is the extracted table; its memo lies beside it.
  std::function<void(const TextDayParam& p, const std::string& dbfPath, int pos)> TextDayFormInit;
  std::function<void(const std::string& param, int pos)> TextClipFormInit;               // Ttextclipfrm, kept
  std::function<void(const std::string& param, int pos)> JpgAnimatorFormInit;
  std::function<void(const PayPalParam& p, int pos)> PayPalFormInit;                     // Tpaypalform
  std::function<void(const std::string& param, int pos)> ScriptFormInit;
  std::function<void(const std::string& param, int pos)> CheckListFormInit;
  std::function<void(const FormFillerParam& p)> FormFillerFormInit;                      // kept, not modal
  // Texitupwebfrm, at close: shows `page`, the changed update page as
  // downloaded from `url`; returns once the reader has closed it.
  std::function<void(const std::string& url, const std::string& page)> ExitUpWebFormInit;

  // The core's own operations.
  std::function<void(const MakeFileParam& p)> MakeFile;
  std::function<void(const SearchReplaceParam& p, int pos)> SearchReplace;
  std::function<void(const AlterSearchParam& p, int pos)> AlterSearch;
  // Taddfilefromuserfrm: returns the reader's text.
  std::function<std::string(const AddToFileUserParam& p, int pos)> AddFileFromUser;
  std::function<void(const std::string& file, const std::string& text)> AddToFileUser;
  // The icon is extracted to `iconPath`; `target` is never empty.
  std::function<void(const std::string& name, const std::string& iconPath, const std::string& target)>
      CreateDesktopShortcut;
  std::function<void(bool add)> WindowsStartup;
  std::function<void()> SystemTray;
  std::function<void(const std::string& url, int pos)> WebCheck;
  std::function<void(const std::string& text)> CopyTextClip;
  std::function<void(const std::string& url)> HttpDownload;
};

}  // namespace book
