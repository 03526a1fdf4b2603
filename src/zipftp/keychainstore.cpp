#include "zipftp/keychainstore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace zipftp {
namespace {

// The name the engine's secrets carry in the store.
const QString kService = QStringLiteral("Vantle book engine FTP widget");

struct Outcome {
  bool finished = false;
  QKeychain::Error error = QKeychain::OtherError;
  QString errorText;
  QByteArray data;
};

// Runs `job` to its end or for kWaitMs. The job deletes itself once it has
// finished (it may outlive a time-out), so everything is read from it in its
// finished signal.
Outcome RunJob(QKeychain::Job* job, bool read) {
  Outcome out;
  QEventLoop loop;
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&, read](QKeychain::Job* done) {
    out.finished = true;
    out.error = done->error();
    out.errorText = done->errorString();
    if (read && out.error == QKeychain::NoError) out.data = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
    loop.quit();
  });
  QTimer::singleShot(KeychainStore::kWaitMs, &loop, &QEventLoop::quit);
  job->start();
  if (!out.finished) loop.exec();
  return out;
}

}  // namespace

bool KeychainStore::Write(const std::string& key, const std::string& secret, std::string& reason) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  job->setBinaryData(QByteArray::fromStdString(secret));
  Outcome out = RunJob(job, false);
  if (!out.finished) {
    reason = "the secret store did not answer";
    return false;
  }
  switch (out.error) {
    case QKeychain::NoError:
      return true;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      reason = "there is no secret store on this computer";
      return false;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
      reason = "the secret store refused it";
      return false;
    default:
      reason = "the secret store failed (" + out.errorText.toStdString() + ")";
      return false;
  }
}

std::optional<std::string> KeychainStore::Read(const std::string& key) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(QString::fromStdString(key));
  Outcome out = RunJob(job, true);
  if (!out.finished || out.error != QKeychain::NoError) return std::nullopt;
  return out.data.toStdString();
}

}  // namespace zipftp
