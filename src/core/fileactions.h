// The click actions that write the reader's files: append a line to a file
// once per run ("MAKEFILE=", "ADDTOFILEUSER="), and search and replace in a
// file from the book or one the reader names ("SEARCHREPLACE=",
// "ALTERSEARCH="). Every name from the book or a URL is reduced to a bare
// name and lands in the book's data folder.
//
// Promises:
//  - a name in the done list (ignoring letter case) disables that kind of
//    action for that file for the rest of the run; only a write that
//    succeeded puts it there;
//  - appended text is written as it is (Windows-1252) followed by CR LF;
//  - a changed file is saved whole under its final name or not at all.
#pragma once

#include <string>

#include "base/strings.h"

namespace core {

class TForm1;

// Appends `text` + CR LF to `folder`/`file` unless the file is in `done`;
// shows the outcome. True when the line was written.
bool AppendOnce(const std::string& folder, const std::string& file, const std::string& text,
                base::StringList& done);

void MakeFile(TForm1& form, const std::string& file, const std::string& text);
void AddToFileUser(TForm1& form, const std::string& file, const std::string& text);

// Every occurrence of `search` replaced, ignoring letter case. False when
// the text did not change.
bool ReplaceIgnoringCase(const std::string& text, const std::string& search, const std::string& replacement,
                         std::string& result);

void ProcessSearchReplace(TForm1& form, const std::string& source, const std::string& output, int pos,
                          const std::string& replacement, const std::string& search, const std::string& prompt);
void ProcessAlterSearch(TForm1& form, const std::string& search, const std::string& replacement, int pos);

// Saves `bytes` at `path` through a temporary file renamed into place.
bool SaveWhole(const std::string& path, const std::string& bytes);

}  // namespace core
