// The status window of "HTTPDOWNLOAD=": the URL, the bytes received so far
// and the rate, and Abort. The download loop reads the abort flag between
// blocks; the window's timer works out the rate once a second.
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace core {

// Kilobytes per second after `seconds` whole seconds (the current one
// counting too), rounded half to even.
int32_t DownloadRate(int64_t bytes, int32_t seconds);

class Tdownloadstatusfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tdownloadstatusfrm(QWidget* mainForm = nullptr);
  ~Tdownloadstatusfrm() override;

  void Forminit(const std::string& text);
  void Total(int64_t bytes);
  void Timer1Timer();
  void SpeedButton1Click();  // Abort

  bool AbortRequested() const { return abort_; }
  int64_t BytesSoFar() const { return bytes_; }
  int32_t Rate() const { return rate_; }

  QLabel* Label1 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QTimer Timer1;

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape does not hide the window while the download goes on; closing it
  // is the Abort.
  void reject() override {}
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* mainForm_;
  bool abort_ = false;
  int64_t bytes_ = 0;
  int32_t seconds_ = 0;
  int32_t rate_ = 0;
};

}  // namespace core
