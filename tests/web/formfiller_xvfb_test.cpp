// The form filler with all twenty snippets under a window manager, on a
// small and a usual screen: every label stands whole and it and its Edit and
// Paste buttons can be scrolled into view. Saved as screenshots/formfiller-
// <screen>.png in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "support/qt/layoutcheck.h"
#include "support/qt/recording_dialogs.h"
#include "web/formfiller.h"
#include "webtest.h"

namespace {

// Whether `w` lies wholly in what `area` shows of it once scrolled to it,
// inside `window`.
bool ScrolledIntoView(QWidget& window, QScrollArea& area, QWidget& w) {
  if (!area.isVisible() || !area.viewport()->isAncestorOf(&w)) return false;
  area.ensureWidgetVisible(&w, 0, 0);
  const QRect shown(w.mapTo(area.viewport(), QPoint(0, 0)), w.size());
  return area.viewport()->rect().contains(shown) && window.rect().contains(QRect(w.mapTo(&window, QPoint(0, 0)), w.size()));
}

// Whether a label shows all of its text: on one line, or, wrapping, all of
// its lines with no word wider than the label.
bool LabelWhole(QLabel& label) {
  if (!label.wordWrap()) return testsupport::TextStandsWhole(label.text(), label.font(), label.contentsRect());
  if (label.height() < label.heightForWidth(label.width())) return false;
  for (const QString& word : label.text().split(' ', Qt::SkipEmptyParts))
    if (!testsupport::TextStandsWhole(word, label.font(), label.contentsRect())) return false;
  return true;
}

TEST(FormFillerScreens, TwentySnippetsCanAllBeReachedAndRead) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/form", "<html><body><h2>Order form</h2><p>Name<br><input size=40></p></body></html>");
  testsupport::RecordingDialogs dialogs;
  const std::string E7 = "\xE7";
  std::string spec = "shots";
  const char* kLabels[] = {"Your name", "Street and house number", "Town", "Postcode", "Country",
                           "E-mail", "Telephone during the day", "Mobile", "Company", "Department",
                           "Order number", "Customer number", "Card holder", "Delivery notes", "Website",
                           "Date of birth", "Second address line", "Fax", "VAT number", "Signature"};
  for (const char* label : kLabels) spec += E7 + label;

  web::Tformfillerfrm w(nullptr, webtest::DataFolder());
  w.FormInit(server.Url("/form"), "", "", spec);
  webtest::Loads loads(w);
  testsupport::ShootFramed(w, "formfiller");
  ASSERT_TRUE(loads.WaitForUrl("/form"));
  EXPECT_EQ(testsupport::LayoutProblems(w), std::vector<std::string>{});
  // The window stands in the screen's work area, and so does the panel.
  QScrollArea& area = *w.Panel2Scroll;
  const QRect panel(area.mapTo(&w, QPoint(0, 0)), area.size());
  EXPECT_TRUE(w.rect().contains(panel));
  EXPECT_TRUE(w.screen()->availableGeometry().contains(w.frameGeometry()));

  EXPECT_TRUE(testsupport::TextStandsWhole(w.Label1->text(), w.Label1->font(), w.Label1->contentsRect()));
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE(kLabels[n]);
    auto* label = w.Panel2->findChild<QLabel*>(QString("FILLLABEL%1").arg(n));
    auto* edit = w.Panel2->findChild<QToolButton*>(QString("FILLBUTTON%1").arg(n));
    auto* paste = w.Panel2->findChild<QToolButton*>(QString("FILLBUTTONPASTE%1").arg(n));
    ASSERT_TRUE(label && edit && paste);
    EXPECT_EQ(label->text(), kLabels[n]);
    EXPECT_TRUE(LabelWhole(*label));
    for (QWidget* part : std::initializer_list<QWidget*>{label, edit, paste})
      EXPECT_TRUE(ScrolledIntoView(w, area, *part)) << part->objectName().toStdString();
  }
  // The last pair, scrolled to, in a picture of its own.
  testsupport::ShootFramed(w, "formfiller-scrolled");
}

}  // namespace
