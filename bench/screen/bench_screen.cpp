// Showing a screen of a 1920 x 1080 picture in the reader's view, against
// the peer: libjpeg decoding the same visible part alone (the top-left of the
// view's size, cropped as the engine crops it) from bytes already in memory,
// in the same run. The peer is timed twice: between the cold clicks, after
// the same pause in the event loop as each click (what the cold ratio is
// taken against: both then start with the caches and the processor in the
// same state), and over and over in a loop of its own (hot caches, for
// reference). The engine's own decoding of the same part from memory is
// timed in that loop too. Two figures, each said with what it includes:
//   cold    DisplayPage with nothing prepared: the archive session, decryption,
//           inflation and CRC of the screen's members, decoding, the new view,
//           the capture of the outgoing screen, and the first frame of the
//           container painted (the new view under the transition's cover)
//   paging  the same, with the screen prepared ahead on a worker thread while
//           the reader looks at the previous one (100 ms between clicks here):
//           extraction and decoding are outside the timed window
//   jump    a click on a hotspot that jumps to a screen that is not a
//           neighbour (two screens lie between), 100 ms after the screen with
//           the hotspot was shown: from the click to the first frame painted
// The transition then animates for 350 ms; it is not in either figure.
// Prints medians and the ratios to the peer (goal: cold at most 1.3). For the
// encrypted book it also times the decryption of the picture's member alone
// with the engine's cipher: that method feeds every plain byte back into its
// keys, so it runs as one serial chain, and no design shows such a screen
// sooner than that.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <sys/resource.h>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "book/settings.h"
#include "platform/jpeg/jpegdecode.h"
#include "platform/base/tradcipher.h"

#include <csetjmp>
#include <jpeglib.h>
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

double Median(std::vector<double> v);

// How much two busy threads of this process get done at once, against one:
// about 2 on an idle machine with free cores, 1 where they take turns. The
// cold figure overlaps extraction with decoding on two threads.
volatile unsigned long spinSink;
double ThreadOverlap() {
  auto spin = [] {
    // One chain of dependent steps, which the compiler can neither fold nor
    // spread over vector lanes.
    unsigned long x = spinSink;
    for (unsigned long i = 0; i < 50000000UL; ++i) x = x * 6364136223846793005UL + i;
    spinSink = x;
  };
  std::vector<double> one, two;
  for (int r = 0; r < 3; ++r) {
    auto t0 = Clock::now();
    spin();
    one.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    t0 = Clock::now();
    std::thread other(spin);
    spin();
    other.join();
    two.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return 2 * Median(one) / Median(two);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The peer: the visible part and nothing else, straight through libjpeg.
struct PeerError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
void PeerExit(j_common_ptr c) { std::longjmp(reinterpret_cast<PeerError*>(c->err)->jump, 1); }

bool DecodeVisiblePart(const std::string& bytes, int w, int h, QImage& out) {
  jpeg_decompress_struct cinfo;
  PeerError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = PeerExit;
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  JDIMENSION x = 0, width = static_cast<JDIMENSION>(w);
  jpeg_crop_scanline(&cinfo, &x, &width);
  out = QImage(static_cast<int>(width), h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = out.scanLine(y);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}
}  // namespace

namespace {
struct Figures {
  std::vector<double> cold, paging, jump;
  std::vector<double> peerBeside;  // the peer, timed between the cold clicks
  double decryptAlone = 0;         // seconds; for an encrypted book
  size_t storedBytes = 0;
  QSize visible;
};

// Both figures on a book of the two screens, encrypted with `password` (none
// when empty), in a form of its own; with `parts`, where the cold time goes.
Figures RunBook(QApplication& app, const std::string& a, const std::string& b, const std::string& password, int runs,
                bool parts) {
  testsupport::TempDir dir;
  testsupport::BookBuilder book;
  // a and b are neighbours; a's second hotspot jumps to d and d's back to
  // a, over the screens between.
  book.Add("settings.dat", "")
      .Add("pageorder.dat", "a.jpg\r\nb.jpg\r\nc.jpg\r\nd.jpg\r\n")
      .Add("a.jpg", a)
      .Add("b.jpg", b)
      .Add("c.jpg", a)
      .Add("d.jpg", b)
      .Add("a.act", "BEGINCLICK:PAGE=b.jpg:ENDCLICK\r\nRECT:10,10,100,100\r\n"
                    "BEGINCLICK:PAGE=d.jpg:ENDCLICK\r\nRECT:200,10,100,100\r\n")
      .Add("b.act", "BEGINCLICK:PAGE=a.jpg:ENDCLICK\r\nELLIPSE:500,500,100,100\r\n")
      .Add("d.act", "BEGINCLICK:PAGE=a.jpg:ENDCLICK\r\nRECT:200,10,100,100\r\n");
  book.Build(dir.File("book.zip"), password);
  base::WriteWholeFile(dir.File("reader"), "stub");
  core::StartupEnvironment env;
  env.exePath = dir.File("reader");
  env.appDataFolder = dir.File("appdata");
  env.screenWidth = 1920;
  env.isRunningFromCD = 0;
  core::TForm1 form(env);
  Figures f;
  if (!form.FormCreate()) return f;
  form.show();
  form.btnstartClick();
  app.processEvents();

  // Cold: every screen read and decoded when it is asked for. Paging: as a
  // reader pages through, with the neighbours prepared ahead.
  QWidget* container = form.FormContainer1;
  auto measure = [&](bool prefetch) {
    form.PrefetchScreens = prefetch;
    std::vector<double> times;
    for (int i = 0; i < runs + 2; ++i) {
      form.CurrentPage = (i + 1) % 2;
      auto t0 = Clock::now();
      form.DisplayPage(form.CurrentPage);
      container->repaint();  // painted, not just scheduled
      double t = std::chrono::duration<double>(Clock::now() - t0).count();
      auto settle = [&] {
        auto until = Clock::now() + std::chrono::milliseconds(prefetch ? 100 : 400);
        while (Clock::now() < until) app.processEvents(QEventLoop::AllEvents, 10);
        // The outgoing view goes as it does in the reader's event loop
        // (deleted later; outside a running loop only when asked).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      };
      settle();
      if (i >= 2) times.push_back(t);
      if (!prefetch) {
        // The peer on the picture shown, after the same pause as a click.
        const QSize visible = form.View()->ie->size();
        auto p0 = Clock::now();
        QImage img;
        if (!DecodeVisiblePart(form.CurrentPage == 0 ? a : b, visible.width(), visible.height(), img)) return times;
        double d = std::chrono::duration<double>(Clock::now() - p0).count();
        if (i >= 2) f.peerBeside.push_back(d);
        img = QImage();
        settle();
      }
    }
    return times;
  };
  f.cold = measure(false);
  f.paging = measure(true);
  // Jumps between a and d by their hotspots, as a reader clicks them.
  form.PrefetchScreens = true;
  form.CurrentPage = 0;
  form.DisplayPage(0);
  for (int i = 0; i < runs + 2; ++i) {
    auto until = Clock::now() + std::chrono::milliseconds(100);
    while (Clock::now() < until) app.processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::TForm2* view = form.View();
    const int from = form.CurrentPage;
    auto t0 = Clock::now();
    view->ieClick(view->ie->PictureOffset() + QPoint(250, 60));
    container->repaint();
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    if (form.CurrentPage == from) return f;  // the hotspot did not jump
    if (i >= 2) f.jump.push_back(t);
  }
  f.visible = form.View()->ie->size();
  if (parts) {
    std::vector<double> ex, dec, grab, prep, decrypt;
    for (int i = 0; i < runs; ++i) {
      auto tp = Clock::now();
      core::PrepareScreen(form.Book(), "a.jpg", f.visible);
      prep.push_back(std::chrono::duration<double>(Clock::now() - tp).count());
      auto t0 = Clock::now();
      base::MemoryStream m;
      form.Book().GetFromZipAsStream("a.jpg", m);
      auto t1 = Clock::now();
      auto v = platform::DecodeJpegTopLeft(m.Bytes(), f.visible);
      auto t2 = Clock::now();
      QPixmap px = form.View()->grab();
      auto t3 = Clock::now();
      ex.push_back(std::chrono::duration<double>(t1 - t0).count());
      dec.push_back(std::chrono::duration<double>(t2 - t1).count());
      grab.push_back(std::chrono::duration<double>(t3 - t2).count());
    }
    // The picture's member decrypted alone, as stored, with the engine's
    // cipher: the floor of any design for an encrypted book.
    {
      book::BookArchive::Session s(form.Book());
      const int at = s.Zip().FindFirst("a.jpg");
      std::string stored(static_cast<size_t>(s.Zip().EntryStoredSize(at)), '\0');
      for (size_t k = 0; k < stored.size(); ++k) stored[k] = a[k % a.size()];
      for (int i = 0; i < runs; ++i) {
        std::string bytes = stored;
        auto t0 = Clock::now();
        platform::TradCipher cipher(password);
        cipher.Decrypt(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        decrypt.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      }
      f.decryptAlone = Median(decrypt);
      f.storedBytes = stored.size();
    }
    std::printf("parts of cold: PrepareScreen %.1f ms (extraction overlapping decoding); apart: extract %.1f ms "
                "(decryption on its own thread, inflation and check beside it), engine's decode %.1f ms; grab of the "
                "outgoing view %.1f ms\n",
                Median(prep) * 1000, Median(ex) * 1000, Median(dec) * 1000, Median(grab) * 1000);
  }
  return f;
}
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  int runs = 15;
  std::string a = Picture(1), b = Picture(2);
  Figures enc = RunBook(app, a, b, book::DefaultEngineSettings().archivePassword, runs, true);
  // The same book without a password: what the rest of the road costs when
  // no decryption lies on it. Decryption with the traditional method feeds
  // every plain byte back into the keys, so it cannot be split or overlapped
  // with itself; it bounds the cold figure of an encrypted book from below.
  Figures plain = RunBook(app, a, b, "", runs, false);
  if (enc.cold.empty() || plain.cold.empty()) return 1;
  // The peer in a loop of its own, and the engine's decoding of the same part
  // from memory beside it.
  std::vector<double> peer, engine;
  const QSize visible = enc.visible;
  for (int i = 0; i < runs + 2; ++i) {
    const std::string& bytes = i % 2 ? a : b;
    auto t1 = Clock::now();
    QImage img;
    if (!DecodeVisiblePart(bytes, visible.width(), visible.height(), img)) return 1;
    auto t2 = Clock::now();
    platform::JpegView v = platform::DecodeJpegTopLeft(bytes, visible);
    auto t3 = Clock::now();
    if (!v.ok || v.visible.size() != visible) return 1;
    if (i >= 2) {
      peer.push_back(std::chrono::duration<double>(t2 - t1).count());
      engine.push_back(std::chrono::duration<double>(t3 - t2).count());
    }
  }
  const double c = Median(enc.cold), x = Median(enc.paging), u = Median(plain.cold);
  const double pe = Median(enc.peerBeside), pu = Median(plain.peerBeside), y = Median(peer), e = Median(engine);
  std::printf("view %dx%d of a 1920x1080 picture (%zu KB), medians of %d\n", visible.width(), visible.height(),
              a.size() / 1024, runs);
  std::printf("peer:   libjpeg decoding the same visible part from memory, between the cold clicks: %.1f ms "
              "(password book) and %.1f ms (plain book); in a loop of its own: %.1f ms\n",
              pe * 1000, pu * 1000, y * 1000);
  std::printf("engine: its own decoding of the same part from memory, in that loop:  %.1f ms, ratio %.2f\n", e * 1000,
              e / y);
  std::printf("cold:   DisplayPage to first frame painted, nothing prepared (archive session, decryption, inflation, "
              "check, decoding, new view, capture of the outgoing one, first frame of the transition)\n");
  std::printf("        book without a password: %.1f ms, ratio %.2f [goal <= 1.3] (%.2f to the peer's loop)\n",
              u * 1000, u / pu, u / y);
  std::printf("        book with a password:    %.1f ms, ratio %.2f (%.2f to the peer's loop)\n", c * 1000, c / pe,
              c / y);
  const double floor = enc.decryptAlone / pe;
  std::printf("        floor of the password book: decrypting the picture's member alone (%zu KB as stored) with "
              "the engine's cipher, one serial chain: %.1f ms, ratio %.2f on its own%s; the cold figure is %.1f ms "
              "above it\n",
              enc.storedBytes / 1024, enc.decryptAlone * 1000, floor,
              floor > 1.3 ? " (1.3 is out of reach for such a book)" : "", (c - enc.decryptAlone) * 1000);
  std::printf("paging: DisplayPage to first frame painted, prepared ahead (password book): %.1f ms, ratio %.2f\n",
              x * 1000, x / pe);
  if (!enc.jump.empty()) {
    const double j = Median(enc.jump);
    std::printf("jump:   a hotspot's click to a screen two screens away, to the first frame painted (password "
                "book): %.1f ms, ratio %.2f\n",
                j * 1000, j / pe);
  }
  std::printf("two threads of this process do %.1fx the work of one here (2.0: free cores; the cold figure needs "
              "them)\n", ThreadOverlap());
  return 0;
}
