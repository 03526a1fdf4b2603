// A running main form on a small real book, with the core's actions wired
// as the program wires them, message boxes recorded and the shell's opener
// replaced so that nothing is launched.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../screens/screenbook.h"
#include "support/qt/installedbook.h"
#include "base/cutting.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "book/actions.h"
#include "core/coreactions.h"
#include "platform/shell.h"
#include "support/qt/eventwait.h"

namespace coreactionstest {

using testsupport::WaitFor;

// Fields joined by the action language's separator.
inline std::string Param(std::initializer_list<std::string> fields) {
  std::string out;
  for (const auto& f : fields) {
    // The separator is written only once there is text before it, so the first field must not be
    // empty: its place would vanish and the later fields would move up by one. Empty fields
    // further on keep their place.
    if (!out.empty()) out += base::kParamSep;
    out += f;
  }
  return out;
}

// The default book for the action tests. Its template has NAME twice and in capitals, so replacing
// must reach more than the first match, and a lower-case search shows that case is ignored.
inline testsupport::BookBuilder SmallBook() {
  testsupport::BookBuilder b;
  b.Add("settings.dat", "BookTitle=Garden Book\r\nBookSubTitle=Roses\r\nBookVersion=1.2\r\nBookCopyright=(c) Ann\r\n")
      .Add("a.kzv", screentest::Jpeg(Qt::white))
      .Add("template.txt", "Dear NAME, hello NAME.\r\n")
      .Add("logo.ico", "ICO");
  return b;
}

// Members are destroyed in reverse order, so the form goes before the dialog recorder and the
// folder it works in. Keep form declared after both.
struct Book {
  testsupport::TempDir dir;
  testsupport::RecordingDialogs dialogs;
  std::unique_ptr<core::TForm1> form;
  std::vector<QString> opened;

  explicit Book(const testsupport::BookBuilder& book = SmallBook()) {
    form = std::make_unique<core::TForm1>(testsupport::InstallBook(book, dir));
    core::WireCoreActions(*form);
    // A failed start throws before the opener is set. The destructor does not run for a half-built
    // Book, so nothing holding its address may be installed earlier.
    if (!form->FormCreate()) throw std::runtime_error("start-up failed");
    platform::SetShellOpener([this](const QString& s) {
      opened.push_back(s);
      return true;
    });
  }
  // The opener holds a pointer to this object and must not outlive it.
  ~Book() { platform::SetShellOpener(nullptr); }

  const std::string& DataFolder() const { return form->Config.DataFolder; }
  std::string DataFile(const std::string& name) const { return base::JoinPath(DataFolder(), name); }
  void Click(int kind, const std::string& param, int pos = -1) { form->ProcessClickPara(kind, param, pos); }
  std::vector<QString> Texts() const {
    std::vector<QString> t;
    for (const auto& b : dialogs.boxes) t.push_back(b.text);
    return t;
  }
};

inline std::string Read(const std::string& path) {
  std::string s;
  // The outcome is not passed on, so a test that must tell a missing file from an empty one checks
  // for the file itself.
  base::ReadWholeFile(path, s);
  return s;
}


}  // namespace coreactionstest
