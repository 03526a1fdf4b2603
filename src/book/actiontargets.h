// The windows and operations that actions reach, one entry each, named after
// the entry routine of the window it opens. The dispatcher calls them with the
// action's arguments; each window's module fills its entry when it is built,
// and tests fill them to see the calls. An empty entry does nothing.
//
// Streams handed over belong to the dispatcher: they live until the entry
// returns (the modal window has closed) and are freed afterwards.
#pragma once

#include <functional>
#include <string>

#include "base/streams.h"

namespace book {

using Stream = base::MemoryStream;

struct ActionTargets {
  // Popups.
  std::function<void(const std::string& url, int pos, int mode)> PlayAudioFile;         // Thsaudiofrm
  std::function<void(Stream& audio, int pos, int mode)> PlayAudioStream;                 // Thsaudiofrm
  std::function<void(const std::string& path, int pos)> VideoFormInit;                   // Tbassvideofrm
  std::function<void(const std::string& param, int pos)> PreviewForminit;                // Tpreviewfrm
  std::function<void(const std::string& path, int pos)> FlashFormInit;                   // Tflashform
  // Twebintfrm: `kept` is the click's kept window, false a new one for an over.
  std::function<void(bool kept, const std::string& url, const std::string& urlCaption,
                     const std::string& closeFlag, const std::string& sizeFlag)> WebIntFormInit;
  std::function<void(const std::string& text, const std::string& colour, int pos)> EffectTextFormInit;
  std::function<void(Stream& image, const std::string& ext, int pos)> LoadImageStream;   // Timageform
  std::function<void(const std::string& path, int pos)> LoadImageFile;                  // Timageform
  std::function<void(Stream& doc, const std::string& ext, bool tall, int pos)> LoadDocument;  // Trtfrvffrm
  std::function<void(Stream& doc, Stream& audio, int pos, const std::string& colour, const std::string& ext)>
      LoadDocumentAndAudio;                                                              // Ttxtrvfaudiofrm
  std::function<void(const std::string& text, Stream& audio, int pos, const std::string& colour)>
      LoadTextAndAudio;                                                                  // Ttxtaudiofrm
  std::function<void(Stream& image, Stream& audio, int pos, const std::string& colour, const std::string& ext)>
      LoadImageAndAudio;                                                                 // Timageaudioform
  std::function<void(const std::string& url, const std::string& picture, const std::string& video,
                     const std::string& notes)> GuideMeFormInit;                         // Tguidemefrm
  std::function<void(const std::string& param, int pos)> MultiAudioFormInit;             // Tmultiaudiofrm
  std::function<void(const std::string& param, int pos)> UserMultiAudioFormInit;         // Tusermultiaudiofrm

  // Widgets.
  std::function<void(int n, int pos, const std::string& colour, const std::string& title)> RunWidget;  // trackers
  std::function<void(int pos)> CalendarFormInit;
  std::function<void(const std::string& path, const std::string& title, int pos, const std::string& options)>
      SpreadsheetForminit;                                                               // Txlsform
  // Twebsecretfrm
  std::function<void(const std::string& url, const std::string& tickerFolder, int pos, const std::string& screenMode,
                     const std::string& domains, const std::string& filterMode)> WebSecretFormInit;
  // Tweblinkfrm: returns the entered link ("" when none).
  std::function<std::string(int pos, const std::string& colour, const std::string& stored, const std::string& label)>
      WebLinkFormInit;
  std::function<void(const std::string& param, int pos)> TextMeUserFormInit;
  std::function<void(const std::string& param, int pos)> ImageTextForminit;
  std::function<void(const std::string& param, int pos)> FtpFormInit;
  std::function<void(const std::string& param, int pos)> ZipFormInit;
  std::function<void(const std::string& caption, const std::string& dbfPath, int pos, const std::string& colour,
                     const std::string& order)> TextDayFormInit;
  std::function<void(const std::string& param, int pos)> TextClipFormInit;               // Ttextclipfrm, kept
  std::function<void(const std::string& param, int pos)> JpgAnimatorFormInit;
  std::function<void(const std::string& url, int pos)> PayPalFormInit;
  std::function<void(const std::string& param, int pos)> ScriptFormInit;
  std::function<void(const std::string& param, int pos)> CheckListFormInit;
  std::function<void(const std::string& url, const std::string& urlCaption, const std::string& closeFlag,
                     const std::string& sections)> FormFillerFormInit;                   // kept, not modal

  // The core's own operations.
  std::function<void(const std::string& file, const std::string& text)> MakeFile;
  std::function<void(const std::string& source, const std::string& output, const std::string& prompt,
                     const std::string& search, const std::string& replacement, int pos)> SearchReplace;
  std::function<void(const std::string& search, const std::string& replacement, int pos)> AlterSearch;
  // Taddfilefromuserfrm: returns the reader's text.
  std::function<std::string(const std::string& prompt, const std::string& colour, int pos)> AddFileFromUser;
  std::function<void(const std::string& file, const std::string& text)> AddToFileUser;
  std::function<void(const std::string& name, const std::string& iconPath, const std::string& target)>
      CreateDesktopShortcut;
  std::function<void(bool add)> WindowsStartup;
  std::function<void()> SystemTray;
  std::function<void(const std::string& url, int pos)> WebCheck;
  std::function<void(const std::string& text)> CopyTextClip;
  std::function<void(const std::string& url)> HttpDownload;
};

}  // namespace book
