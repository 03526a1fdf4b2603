// Showing a screen: the time from DisplayPage to the new view painted, for a
// 1920 x 1080 screen picture, against decoding that picture alone, in the
// same run. Prints the medians and their ratio (goal: at most 1.3).
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "book/settings.h"
#include "platform/jpegdecode.h"
#include "support/bookbuilder.h"

namespace {
using Clock = std::chrono::steady_clock;

std::string Picture(int seed) {
  QImage img(1920, 1080, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor(rng() % 256, rng() % 256, rng() % 256));
  for (int i = 0; i < 400; ++i) {
    p.setBrush(QColor(rng() % 256, rng() % 256, rng() % 256));
    p.drawEllipse(rng() % 1920, rng() % 1080, 20 + rng() % 200, 20 + rng() % 200);
  }
  p.setFont(QFont("Liberation Sans", 28));
  for (int y = 40; y < 1080; y += 60) p.drawText(40, y, "A screen of a book, with text drawn over the picture");
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 90);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  int runs = 15;
  testsupport::TempDir dir;
  std::string a = Picture(1), b = Picture(2);
  testsupport::BookBuilder book;
  book.Add("settings.dat", "")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\n")
      .Add("a.jpg", a)
      .Add("b.jpg", b)
      .Add("a.act", "BEGINCLICK:PAGE=b.jpg:ENDCLICK\r\nRECT:10,10,100,100\r\n")
      .Add("b.act", "BEGINCLICK:PAGE=a.jpg:ENDCLICK\r\nELLIPSE:500,500,100,100\r\n");
  book.Build(dir.File("book.zip"), core::DefaultEngineSettings().archivePassword);
  base::WriteWholeFile(dir.File("reader"), "stub");
  core::StartupEnvironment env;
  env.exePath = dir.File("reader");
  env.appDataFolder = dir.File("appdata");
  env.screenWidth = 1920;
  env.isRunningFromCD = 0;
  core::TForm1 form(env);
  if (!form.FormCreate()) return 1;
  form.show();
  form.btnstartClick();
  app.processEvents();

  // Cold: every screen read and decoded when it is asked for. Warm: as a
  // reader pages through, with the neighbours prepared ahead (a reader takes
  // far longer than the preparation between two clicks; 100 ms here).
  auto measure = [&](bool prefetch) {
    form.PrefetchScreens = prefetch;
    std::vector<double> times;
    for (int i = 0; i < runs + 2; ++i) {
      form.CurrentPage = (i + 1) % 2;
      auto t0 = Clock::now();
      form.DisplayPage(form.CurrentPage);
      form.View()->repaint();  // painted, not just scheduled
      double t = std::chrono::duration<double>(Clock::now() - t0).count();
      auto until = Clock::now() + std::chrono::milliseconds(100);
      while (Clock::now() < until) app.processEvents(QEventLoop::AllEvents, 10);
      if (i >= 2) times.push_back(t);
    }
    return times;
  };
  std::vector<double> cold = measure(false), display = measure(true), decode;
  // The same pictures decoded back to back, as warm as the engine's own
  // decoding inside DisplayPage.
  for (int i = 0; i < runs + 2; ++i) {
    const std::string& bytes = i % 2 ? a : b;
    auto t1 = Clock::now();
    QImage img;
    img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "JPG");
    double d = std::chrono::duration<double>(Clock::now() - t1).count();
    if (i >= 2) decode.push_back(d);
  }
  {
    // Where the time goes: the member's extraction, the visible part's
    // decoding, and the capture of the outgoing screen for the transition.
    std::vector<double> ex, dec, grab;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      base::MemoryStream m;
      form.Book().GetFromZipAsStream("a.jpg", m);
      auto t1 = Clock::now();
      auto v = platform::DecodeJpegTopLeft(m.Bytes(), QSize(700, 524));
      auto t2 = Clock::now();
      QPixmap px = form.View()->grab();
      auto t3 = Clock::now();
      ex.push_back(std::chrono::duration<double>(t1 - t0).count());
      dec.push_back(std::chrono::duration<double>(t2 - t1).count());
      grab.push_back(std::chrono::duration<double>(t3 - t2).count());
    }
    std::printf("parts: extract %.1f ms, visible decode %.1f ms, grab %.1f ms\n", Median(ex) * 1000,
                Median(dec) * 1000, Median(grab) * 1000);
  }
  double c = Median(cold), x = Median(display), y = Median(decode);
  std::printf("DisplayPage to painted view, cold:       %.1f ms (median of %d)\n", c * 1000, runs);
  std::printf("DisplayPage to painted view, paging on:  %.1f ms (median of %d)\n", x * 1000, runs);
  std::printf("decoding the picture alone:              %.1f ms (median of %d)\n", y * 1000, runs);
  std::printf("ratio cold: %.2f\n", c / y);
  std::printf("ratio paging on: %.2f\n", x / y);
  return 0;
}
