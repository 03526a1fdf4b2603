#include "trackers/tableengine.h"

#include <QCoreApplication>
#include <QLocale>

#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace trackers {

void QtEngineGui::ShowHalt(const std::string& caption, const std::string& text) {
  platform::CurrentDialogs().Message(platform::BoxKind::Error, platform::ToQ(caption), platform::ToQ(text));
}

void QtEngineGui::ShowNotice(const std::string& text) {
  platform::CurrentDialogs().Message(platform::BoxKind::Plain, QCoreApplication::applicationName(),
                                     platform::ToQ(text));
}

void QtEngineGui::PumpEvents() { QCoreApplication::processEvents(); }

dbase::Locale SystemLocale() {
  dbase::Locale l;
  QLocale system = QLocale::system();
  l.shortDateFormat = platform::FromQ(system.dateFormat(QLocale::ShortFormat));
  QString sep;
  for (QChar c : system.dateFormat(QLocale::ShortFormat))
    if (!c.isLetter()) {
      sep = c;
      break;
    }
  l.dateSeparator = sep.isEmpty() ? '/' : char(sep.at(0).toLatin1());
  return l;
}

TableEngine::TableEngine() : engine(gui, clock, SystemLocale()) {
  // Another program appending to the same table holds the append lock only
  // for a moment: wait for it a little before telling the reader.
  engine.settings.retryCount = 5;
  engine.settings.retryWait = 1;
}

}  // namespace trackers
