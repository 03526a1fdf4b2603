// What the web window tests share: a loopback server reached as 127.0.0.1
// and as localhost, a data folder for the run, and waits on page loads.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <string>

#include "support/loopback_http.h"
#include "support/loopback_https.h"
#include "support/qt/eventwait.h"
#include "web/browserbase.h"

namespace webtest {

// One folder for the whole process: the browser profile keeps it.
inline const std::string& DataFolder() {
  static QTemporaryDir dir;
  static const std::string path = dir.path().toStdString();
  return path;
}

inline std::string Host(const testsupport::LoopbackHttpServer& s, const char* host, const std::string& path) {
  return "http://" + std::string(host) + ":" + std::to_string(s.Port()) + path;
}

// Loads finished in the window's view since the last wait; WaitForUrl waits
// for a finished load whose URL ends in `suffix`.
class Loads {
 public:
  explicit Loads(web::TBrowserBase& w) : w_(w) {
    QObject::connect(w.View().page(), &QWebEnginePage::loadFinished, &w,
                     [this](bool) { urls_.push_back(w_.View().url().toString().toStdString()); });
  }
  void Clear() { urls_.clear(); }
  bool WaitForUrl(const std::string& suffix, int ms = testsupport::kHangMs) {
    bool found = testsupport::WaitFor(
        [&] {
          for (const std::string& u : urls_)
            if (u.ends_with(suffix)) return true;
          return false;
        },
        ms);
    urls_.clear();
    return found;
  }

 private:
  web::TBrowserBase& w_;
  std::vector<std::string> urls_;
};

// The result of a script in the page, as text.
inline QString Eval(web::TBrowserBase& w, const QString& script) {
  // The answer may come after the wait gave up: it finds only shared state.
  struct Answer {
    QString text;
    bool done = false;
  };
  auto answer = std::make_shared<Answer>();
  w.View().page()->runJavaScript(script, [answer](const QVariant& v) {
    answer->text = v.toString();
    answer->done = true;
  });
  testsupport::WaitFor([&] { return answer->done; });
  return answer->text;
}

// A page behind a certificate nobody trusts, and what a window made of it:
// the load's outcome, the certificate errors the page met, and what the
// reader sees.
inline const char* kUntrustedPage =
    "<html><head><title>Untrusted title</title></head><body>untrusted body</body></html>";

struct CertificateOutcome {
  bool finished = false;
  bool ok = true;
  std::vector<QWebEngineCertificateError::Type> errors;
  QString title;
  QString text;
};

// Records from now on the window's next finished load and its certificate
// errors, then reads the page it shows. `open` starts the navigation.
template <typename Open>
CertificateOutcome LoadBehindBadCertificate(web::TBrowserBase& w, Open open) {
  CertificateOutcome out;
  QWebEnginePage* page = w.View().page();
  QObject guard;
  QObject::connect(page, &QWebEnginePage::certificateError, &guard,
                   [&](const QWebEngineCertificateError& e) { out.errors.push_back(e.type()); });
  QObject::connect(page, &QWebEnginePage::loadFinished, &guard, [&](bool ok) {
    out.finished = true;
    out.ok = ok;
  });
  open();
  testsupport::WaitFor([&] { return out.finished; });
  out.title = Eval(w, "document.title");
  out.text = Eval(w, "document.documentElement.innerText");
  return out;
}

// The refusal: the load fails on the certificate before any request reaches
// the server, and the reader sees the engine's error page naming the fault,
// nothing of the page.
inline void ExpectRefused(const CertificateOutcome& seen, const testsupport::LoopbackHttpsServer& server) {
  ASSERT_TRUE(seen.finished);
  EXPECT_FALSE(seen.ok);
  EXPECT_EQ(seen.errors, std::vector{QWebEngineCertificateError::CertificateAuthorityInvalid});
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_TRUE(seen.text.contains("ERR_CERT_AUTHORITY_INVALID")) << seen.text.toStdString();
  EXPECT_FALSE(seen.title.contains("Untrusted")) << seen.title.toStdString();
  EXPECT_FALSE(seen.text.contains("untrusted body"));
}

}  // namespace webtest
