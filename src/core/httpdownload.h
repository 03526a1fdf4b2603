// "HTTPDOWNLOAD=": one file from a URL into a folder the reader chooses,
// with the status window, while the main form is disabled.
//
// Promises:
//  - the file is received under a private temporary name in the chosen
//    folder and takes its final name only when it arrived whole, with no
//    error status, and is not a "404 not found" page: an abort, a drop, a
//    server error or a full disk never leaves a partial file there and never
//    touches a file already there;
//  - the reader started it and can abort it (Abort, or closing the status
//    window), so it has neither a deadline nor a size cap: the status window
//    shows what has come so far;
//  - the final name is the URL's last part as a bare name; a URL without
//    one saves nothing.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace core {

constexpr const char* kChooseDownloadFolderText =
    "You are about to download a file from the internet.\r\nPlease select the folder where the file shall be saved.";

// The folder dialog, run through the dialogs seam; "" when cancelled. The
// instruction stands above the folders, whole, line by line (a title bar
// would cut it); the caption is kFolderDialogCaption.
constexpr const char* kFolderDialogCaption = "Browse for Folder";
QString ChooseFolder(QWidget* parent, const QString& instruction);

// Downloads `url` into `folder`, showing the status window over `mainForm`
// and the outcome in a message box.
void DownloadInto(QWidget& mainForm, const std::string& url, const std::string& folder);

// The whole action: the folder dialog, then DownloadInto.
void ProcessHTTPDownload(QWidget& mainForm, const std::string& url);

}  // namespace core
