// The window that shows a changed update page when the engine closes. It
// shows the page's own text and opens its links in the desktop's browser;
// it runs no scripts and loads nothing but the page itself.
#pragma once

#include <QDialog>
#include <string>

class QTextBrowser;

namespace core {

class Texitupwebfrm : public QDialog {
  Q_OBJECT
 public:
  // Fetches `url` and shows it.
  explicit Texitupwebfrm(const std::string& url, QWidget* parent = nullptr);
  QTextBrowser* wb = nullptr;
};

}  // namespace core
