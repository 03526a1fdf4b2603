/*
 * Fills a list of audio entries and plays them one after another. LoadList makes the rows;
 * btnplayClick turns the current row into a stream and starts the timer, whose tick either lets
 * the stream run on or selects the row NextRow gives and calls btnplayClick again. Release ends
 * timer and stream, and runs before a new stream, on stop, on closing and on destruction.
 * Subclasses choose rows through StartRow and NextRow and follow the state through the On hooks.
 */
#include "media/playlistform.h"

#include <QHeaderView>
#include <map>

#include "base/filenames.h"
#include "book/bookarchive.h"
#include "media/formats/playlist.h"
#include "platform/base/ZipArchive.h"
#include "platform/qtext.h"
#include "ui/waitcursor.h"

namespace media {

PlaylistForm::PlaylistForm(const ui::WindowContext& context, bool ticks)
    : QDialog(context.mainForm), context_(context), ticks_(ticks) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  lv = new QTreeWidget(this);
  lv->setColumnCount(2);
  lv->setHeaderLabels({"Audio File", "Duration"});
  lv->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  lv->setColumnWidth(0, 324);
  lv->setColumnWidth(1, 70);
  lv->setRootIsDecorated(false);
  lv->setSelectionMode(QAbstractItemView::SingleSelection);
  lv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setUniformRowHeights(true);  // keeps a list of thousands of rows quick
  btnplay = new QPushButton("Play", this);
  btnpause = new QPushButton("Pause", this);
  btnresume = new QPushButton("Resume", this);
  btnstop = new QPushButton("Stop", this);
  connect(btnplay, &QPushButton::clicked, this, &PlaylistForm::btnplayClick);
  connect(btnpause, &QPushButton::clicked, this, &PlaylistForm::btnpauseClick);
  connect(btnresume, &QPushButton::clicked, this, &PlaylistForm::btnresumeClick);
  connect(btnstop, &QPushButton::clicked, this, &PlaylistForm::btnstopClick);
  connect(lv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row, int) {
    lv->setCurrentItem(row);
    btnplayClick();
  });
  connect(&Timer1, &QTimer::timeout, this, &PlaylistForm::Timer1Timer);
}

// Members are destroyed in reverse order, so memory_ would go before stream_; Release drops the
// stream while its bytes still exist.
PlaylistForm::~PlaylistForm() { Release(); }

bool PlaylistForm::IsUrlRow(const QTreeWidgetItem* row) { return IsPlaylistUrl(platform::FromQ(row->text(0))); }

void PlaylistForm::LoadList(const std::string& member) {
  setWindowTitle(platform::ToQ("Playlist " + base::NameWithoutExt(base::ExtractFileName(member))));
  std::string text;
  std::map<std::string, std::string> durations;
  if (context_.archive) {
    ui::WaitCursor wait;
    try {
      // One archive session for the list and every duration.
      book::BookArchive::Session session(*context_.archive);
      auto safe = base::SafeBareName(member);
      if (safe && session.Read(*safe, text)) {
        for (const PlaylistEntry& e : ParsePlaylist(text)) {
          // A URL gets a fixed text instead of a measured time, and a caption already in the map
          // is not read again when the list repeats it.
          if (e.url || durations.count(e.caption)) continue;
          std::string bytes;
          auto name = base::SafeBareName(e.caption);
          std::optional<double> s;
          if (name && session.Read(*name, bytes)) s = AudioSeconds(bytes);
          durations[e.caption] = s ? DurationText(*s) : kUnknownDuration;
        }
      }
    } catch (const platform::ArchiveError&) {
      // An ArchiveError while measuring also drops the list text, so the form then opens with no
      // rows.
      text.clear();
    }
  }
  QList<QTreeWidgetItem*> rows;
  for (const PlaylistEntry& e : ParsePlaylist(text)) {
    auto* row = new QTreeWidgetItem({platform::ToQ(e.caption), e.url ? QString(kUrlDuration)
                                                                     : platform::ToQ(durations[e.caption])});
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (ticks_) {
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(0, Qt::Checked);
    }
    rows.append(row);
  }
  lv->addTopLevelItems(rows);
  SetButtons(true, false, false, false);
  if (lv->topLevelItemCount() > 0) lv->setCurrentItem(lv->topLevelItem(0));
}

void PlaylistForm::SetButtons(bool play, bool pause, bool resume, bool stop) {
  btnplay->setEnabled(play);
  btnpause->setEnabled(pause);
  btnresume->setEnabled(resume);
  btnstop->setEnabled(stop);
}

// topLevelItem gives nullptr past the last row, which ends the list; a row that is not in the list
// has index -1 and ends it too.
QTreeWidgetItem* PlaylistForm::NextRow(QTreeWidgetItem* current) {
  int i = lv->indexOfTopLevelItem(current);
  return i >= 0 ? lv->topLevelItem(i + 1) : nullptr;
}

void PlaylistForm::btnplayClick() {
  QTreeWidgetItem* row = StartRow(lv->currentItem());
  // Without a row to start from, the call changes nothing: whatever plays now goes on.
  if (!row) return;
  Release();
  playing_ = platform::FromQ(row->text(0));
  playingUrl_ = IsUrlRow(row);
  if (playingUrl_) {
    stream_ = platform::AudioStream::FromUrl(playing_);
  } else {
    memory_.Clear();
    auto name = base::SafeBareName(playing_);
    if (name) context_.GetFromZipAsStream(*name, memory_);
    stream_ = platform::AudioStream::FromMemory(memory_.Bytes().data(), memory_.Bytes().size());
  }
  // The hook runs when the new stream exists but has not started, so it can already ask for the
  // length.
  OnStarted(playingUrl_);
  stream_->Play(true);
  // No real position is -1, so the first poll that finds the stream playing at 0 counts as
  // movement.
  lastPosition_ = -1;
  still_.start();
  SetButtons(false, true, false, true);
  // Timer1Timer takes the current row for the one playing, so the user must not select another
  // until the stop.
  lv->setEnabled(false);
  Timer1.start(100);
}

void PlaylistForm::btnpauseClick() {
  if (stream_) stream_->Pause();
  SetButtons(false, false, true, true);
  OnPaused();
}

void PlaylistForm::btnresumeClick() {
  if (stream_) stream_->Play(false);
  // Restarted so that the pause itself is not counted as time without movement.
  still_.start();
  SetButtons(false, true, false, true);
  OnResumed();
}

void PlaylistForm::btnstopClick() {
  Release();
  SetButtons(true, false, false, false);
  lv->setEnabled(true);
  OnStopped();
}

// still_ measures the time since the position last changed. With stallMs at 15000, a stream that
// stays at position 4000 is left alone up to 15000 ms and treated as ended on the first poll after
// that.
void PlaylistForm::Timer1Timer() {
  platform::AudioState state = stream_ ? stream_->IsActive() : platform::AudioState::Stopped;
  if (state == platform::AudioState::Playing) {
    int64_t pos = stream_->Position();
    if (pos != lastPosition_) {
      lastPosition_ = pos;
      still_.start();
    }
  } else if (state == platform::AudioState::Paused) {
    still_.start();
  }
  bool stalled = state == platform::AudioState::Playing && still_.elapsed() > stallMs;
  if (state != platform::AudioState::Stopped && !stalled) {
    OnPolled(playingUrl_);
    return;
  }
  QTreeWidgetItem* next = NextRow(lv->currentItem());
  if (next) {
    lv->setCurrentItem(next);
    btnplayClick();
  } else {
    btnstopClick();
  }
}

void PlaylistForm::Release() {
  Timer1.stop();
  // The stream reads the member in place: it goes before the bytes change.
  if (stream_) stream_->Stop();
  stream_.reset();
  playing_.clear();
}

// Accept, reject and the title bar's close button all end here, so the sound stops with the
// window.
void PlaylistForm::done(int result) {
  Release();
  memory_.Clear();
  QDialog::done(result);
}

}  // namespace media
