// Draws the sample book's pictures: the title page's art and banners, and one
// picture per screen with its hotspots drawn where its ".act" member puts
// them. A screen may carry an action in its JPEG comment.
//
// make_pictures SOURCE_DIR OUTPUT_DIR
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "base/strings.h"
#include "book/actions.h"

namespace {

// Draws pictures in memory with Qt and writes them as JPEG files to the output directory. main
// makes the fixed art first, then passes each row of the screen table to DrawScreen, which reads
// that screen's ".act" member from the source directory and frames its hotspots. Label turns a
// hotspot's action into the words inside the frame and takes screen numbers from the row order of
// the table. Each picture leaves through Save, which ends the process when a write fails.
struct Screen {
  const char* name;
  const char* title;
  std::vector<const char*> body;
  QColor top, bottom;
  const char* comment;  // JPEG comment, or nullptr
};

// Row order matters: Label shows a row's position, counted from one, as the screen number.
// "page07" is the tenth row, so a hotspot leading there reads "Go to screen 10". Names stay in
// lower case, because Label lowers the target before comparing. Each body string is drawn as one
// line without wrapping, so long text has to be split by hand.
const std::vector<Screen> kScreens = {
    {"page01", "Welcome", {"This is the sample book of the Vantle engine.", "Each screen is a picture; the framed",
                           "areas are hotspots. Point at one, then click."},
     QColor(250, 245, 225), QColor(225, 210, 160), nullptr},
    {"page02", "Moving around", {"The bar on the right moves between screens:", "first, previous, next and last,",
                                 "and T opens the table of screens."},
     QColor(225, 240, 250), QColor(160, 200, 230), nullptr},
    {"page03", "Hotspots", {"Rectangles and ellipses; where two overlap,", "the one listed first wins.",
                            "The next screen's password: vantle"},
     QColor(235, 250, 225), QColor(180, 220, 160), nullptr},
    {"page04", "A locked screen", {"You typed this screen's password.", "It will not be asked again in this run."},
     QColor(250, 230, 230), QColor(220, 170, 170), nullptr},
    {"page05", "Screen audio", {"This screen carries its own audio.", "The book also has background audio."},
     QColor(240, 230, 250), QColor(190, 170, 220), nullptr},
    {"page06", "Pictures and text", {"Popups show pictures and text", "over the screen."},
     QColor(250, 250, 230), QColor(210, 210, 150), nullptr},
    {"page09", "Audio popups", {"An audio popup with its buttons, one without,", "and a text that comes with audio."},
     QColor(235, 235, 250), QColor(175, 175, 220), nullptr},
    {"docs", "Documents", {"Documents in the rich-text view: RVF and RTF,", "a text with audio, and pictures with audio or text."},
     QColor(240, 245, 235), QColor(190, 205, 170), nullptr},
    {"media", "Video, Flash and playlists", {"A short video, a Flash movie in the preview,", "a Flash popup that closes when its movie ends,", "and two playlists of three tones."},
     QColor(235, 245, 255), QColor(160, 190, 225), nullptr},
    {"page07", "Picture marker", {"This picture carries an action of its own", "in its JPEG comment."},
     QColor(230, 250, 245), QColor(150, 210, 195),
     "MODE:0:ENDMODE BEGINCLICK:TEXT=This text comes from the picture itself.|It shows on the first visit "
     "only.\xE7YELLOW:ENDCLICK"},
    {"page10", "Trackers", {"Keep your own people, notes, things, dates and", "web sites here; they stay between runs.",
                            "A new tip shows every time you ask."},
     QColor(245, 250, 230), QColor(200, 215, 150), nullptr},
    {"zipftp", "Your own files", {"A ZIP tool for your own archives, and an FTP upload", "to your own server: files this book provides,",
                                  "or files you pick on your computer."},
     QColor(235, 245, 240), QColor(165, 200, 185), nullptr},
    {"page11", "Little helpers", {"A checklist that keeps your ticks, text clips, a diary,", "your own web link, a calendar and a picture show."},
     QColor(240, 240, 250), QColor(180, 185, 220), nullptr},
    {"sheet", "Spreadsheets", {"A budget with formulas and styles, a price list", "from a CSV file, and a sheet of your own."},
     QColor(230, 245, 235), QColor(160, 205, 175), nullptr},
    {"webpages", "Web windows", {"Web pages in windows of the engine: a page from", "the book, a page that keeps you there, a form",
                               "filler, a script inserter, a payment page and a guided tour."},
     QColor(230, 240, 250), QColor(165, 190, 225), nullptr},
    {"page08", "The end", {"Thank you for reading.", "The W button opens this screen's web link."},
     QColor(245, 235, 225), QColor(200, 180, 150), nullptr},
};

// Encodes into a memory buffer rather than straight to disk, so that the comment can be spliced
// into the finished bytes. With a null comment the encoder's output is returned unchanged.
std::string Jpeg(const QImage& img, const char* comment) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 88);
  std::string out(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (comment) {
    // A COM segment right after SOI: FF FE, a big-endian length that counts
    // itself, then the text as stored bytes.
    std::string text(comment);
    // The two extra bytes are the length field itself. A text of 300 bytes gives 302, or 0x012E,
    // stored as 01 then 2E. The field has 16 bits, so the text may be at most 65,533 bytes long.
    size_t len = text.size() + 2;
    std::string seg = "\xFF\xFE";
    seg += static_cast<char>(len >> 8);
    seg += static_cast<char>(len & 0xFF);
    seg += text;
    // Offset 2 skips the SOI marker FF D8, which has to stay first in a JPEG.
    out.insert(2, seg);
  }
  return out;
}

// Returns only after a successful write, so callers have nothing to check. A failure exits with
// code 1 and leaves the files already written in place.
void Save(const std::string& dir, const std::string& name, const QImage& img, const char* comment = nullptr) {
  if (!base::WriteWholeFile(base::JoinPath(dir, name), Jpeg(img, comment))) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", name.c_str());
    std::exit(1);
  }
}

// The gradient line runs from (0, 0) to (0, h), so the colour changes from top to bottom only: a
// is the top edge, b the bottom one.
QImage Gradient(int w, int h, QColor a, QColor b) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.fillRect(img.rect(), g);
  return img;
}

// White bold text centred on a picture.
QImage Lettered(QImage img, int pointSize, const QString& text) {
  // img is the function's own copy. QImage shares pixels until one side is painted on, so drawing
  // here leaves the caller's picture as it was.
  QPainter p(&img);
  p.setPen(Qt::white);
  p.setFont(QFont("Liberation Sans", pointSize, QFont::Bold));
  p.drawText(img.rect(), Qt::AlignCenter, text);
  return img;
}

// The order of the tests is the order of preference: a tooltip's text wins over whatever the click
// does, and a page link comes next. The last resort is the keyword of the click action. Stored
// text is converted from code page 1252, since QString::fromStdString expects UTF-8.
QString Label(const std::string& action) {
  auto a = book::GetActionParameters(action);
  if (a.overKind == book::okToolTip) return QString::fromStdString(base::Cp1252ToUtf8(a.overParam));
  if (a.clickKind == book::ckPage) {
    // A target whose bare name is "PAGE03" is lowered to "page03", matches the third row at i = 2
    // and gives "Go to screen 3". A target found in no row falls through to the tests below.
    std::string n = base::NameWithoutExt(a.clickParam);
    // Screens are numbered as the reader meets them, not by their file names.
    for (size_t i = 0; i < kScreens.size(); ++i)
      if (base::LowerCase(n) == kScreens[i].name) return "Go to screen " + QString::number(i + 1);
  }
  if (a.clickKind == book::ckMakeFile) return "Write a note file";
  if (a.overKind == book::okFileFlash) return "Point here: a Flash popup";
  if (a.clickKind == book::ckCopyTextClip) return "Copy a greeting";
  if (a.overKind == book::okToolTip) return QString::fromStdString(base::Cp1252ToUtf8(a.overParam));
  return QString::fromStdString(base::Cp1252ToUtf8(book::ClickKeyword(a.clickKind)));
}

void DrawScreen(const std::string& src, const std::string& out, const Screen& s) {
  QImage img = Gradient(700, 524, s.top, s.bottom);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QFont title("Liberation Sans", 30, QFont::Bold);
  p.setFont(title);
  p.setPen(QColor(40, 40, 60));
  p.drawText(QRect(30, 30, 640, 60), Qt::AlignLeft | Qt::AlignVCenter, s.title);
  p.setFont(QFont("Liberation Sans", 15));
  // The baseline grid for the body is 30 pixels a line from y = 100, so three lines fill the
  // picture down to y = 190. Hotspots placed higher than that would cover the text.
  int y = 100;
  for (const char* line : s.body) {
    p.drawText(QRect(30, y, 640, 30), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += 30;
  }
  std::string act;
  base::ReadWholeFile(base::JoinPath(src, std::string(s.name) + ".act"), act);
  p.setFont(QFont("Liberation Sans", 11, QFont::Bold));
  // Frames are painted in the order the parser returns them, so where two overlap the later one
  // lies on top in the picture.
  for (const auto& h : book::ParseHotspots(base::SplitLines(act))) {
    // The member's numbers are taken as pixels of the 700 by 524 picture, without scaling. If that
    // size changes, the hotspots need new coordinates to keep their place in the scene.
    QRectF r(h.left, h.top, h.width, h.height);
    QPainterPath path;
    if (h.shape == book::HotspotShape::Rect) path.addRoundedRect(r, 6, 6);
    else path.addEllipse(r);
    // An alpha of 150 out of 255 lightens the background under the label but lets the gradient
    // show through.
    p.fillPath(path, QColor(255, 255, 255, 150));
    p.setPen(QPen(QColor(60, 60, 90), 1));
    p.drawPath(path);
    // The label keeps 8 pixels free at each side and 4 above and below: a hotspot of 100 by 40
    // leaves 84 by 32 for the wrapped text. It is drawn with the same pen as the outline.
    p.drawText(r.adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextWordWrap, Label(h.action));
  }
  // The bottom-left pixel sets the view's background around the picture.
  p.end();
  Save(out, std::string(s.name) + ".jpg", img, s.comment);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pictures SOURCE_DIR OUTPUT_DIR\n");
    return 2;
  }
  // Has to come before the application object, which picks its platform plugin when constructed.
  // The last argument replaces a value already in the environment, so the tool runs without a
  // display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  std::string src = argv[1], out = argv[2];

  QImage art = Gradient(794, 554, QColor(255, 250, 235), QColor(215, 195, 150));
  {
    // The inner block ends the painter before the picture is encoded.
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
      // Nine discs go from large and faint to small and denser. The first has alpha 40, centre
      // (640, 90) and radius 120; the last, at i = 8, has alpha 120, centre (320, 330) and radius
      // 40.
      p.setBrush(QColor(255, 255, 255, 40 + 10 * i));
      p.drawEllipse(QPointF(640 - 40 * i, 90 + 30 * i), 120 - 10 * i, 120 - 10 * i);
    }
  }
  Save(out, "br_softart.jpg", art);

  QImage banner = Lettered(Gradient(468, 60, QColor(40, 70, 120), QColor(20, 35, 70)), 16,
                           "Vantle books: read, click, explore");
  // One image serves both banner names, so a change to it shows in both files.
  Save(out, "br_mainbanner.jpg", banner);
  Save(out, "br_aboutbanner.jpg", banner);

  QImage logo = Lettered(Gradient(64, 64, QColor(230, 120, 40), QColor(160, 60, 20)), 30, "V");
  Save(out, "br_logo.jpg", logo);

  // The picture the picture popup shows.
  QImage photo = Gradient(320, 220, QColor(120, 170, 230), QColor(250, 240, 210));
  {
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 90));
    p.drawEllipse(QPointF(250, 60), 30, 30);
    p.setBrush(QColor(70, 130, 80));
    // The outline starts at the bottom-left corner, crosses to the right edge in two curves that
    // meet at (220, 150), then drops to the bottom-right corner. Closing it along the bottom edge
    // makes a filled area instead of a ribbon.
    QPainterPath hills;
    hills.moveTo(0, 220);
    hills.cubicTo(80, 120, 160, 200, 220, 150);
    hills.cubicTo(260, 120, 300, 140, 320, 130);
    hills.lineTo(320, 220);
    hills.closeSubpath();
    p.drawPath(hills);
    // Text is drawn with the pen, which was switched off for the sun and the hills; without this
    // line the caption would not appear.
    p.setPen(Qt::white);
    p.setFont(QFont("Liberation Sans", 12, QFont::Bold));
    // The picture is shown by several windows, which close in ways of their
    // own: it names itself and says nothing of them.
    p.drawText(QRect(10, 190, 300, 24), Qt::AlignLeft, "A green valley");
  }
  Save(out, "photo.jpg", photo);

  for (const auto& s : kScreens) DrawScreen(src, out, s);
  return 0;
}
