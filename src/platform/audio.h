// The audio library interface: streams from memory, from a file or from a
// URL, played through Qt Multimedia on GStreamer.
//
// What callers rely on:
// - A stream from memory reads the caller's bytes in place: they must outlive
//   the stream.
// - Play(true) starts from the beginning; Play(false) goes on from where the
//   stream stood (after Pause or Stop).
// - Stop keeps the position (it is not a rewind) and reports Stopped.
// - A stream that cannot be made or read plays nothing, and IsActive reports
//   Stopped; no call on it fails loudly.
// - Before AudioInit succeeds (or after AudioFree) every stream is silent and
//   stopped, so the engine goes on without sound.
// - GUI thread only; the media layer decodes on its own threads.
// - Players are kept for the run and handed from a finished stream to the
//   next one: the media layer tears a pipeline down on its own threads and
//   may call back into the player afterwards, so a player is never deleted
//   while the program runs; it rests a moment before it is lent again.
#pragma once

#include <QMetaObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QIODevice;
class QMediaPlayer;
class QVideoSink;

namespace platform {

class UrlDownload;

enum class AudioState { Stopped = 0, Playing = 1, Paused = 3 };

// Starts the audio layer; false when no media backend is available.
bool AudioInit();
// Shuts it down; streams made afterwards are silent.
void AudioFree();
bool AudioAvailable();

// A URL's bytes as one plain download from its first byte, read in order
// as they arrive: a device the media layer cannot seek, so it asks for no
// byte range and plays from any plain server as the audio streams do. The
// download ends with the device.
std::unique_ptr<QIODevice> OpenUrlDownload(const std::string& url);

// The sink to give a video player in place of a video widget's own: it
// stays the same for the whole stream and hands every frame on to `shown`
// (the widget's sink), which draws it.
//
// The media layer rebuilds a widget's sink when the widget's drawing has
// been set up, a moment after the window shows. Rebuilt while the frames
// already flow, the new sink refuses the first of them and every stream of
// the player stops; the media layer starts them again only by winding the
// source back, which a download cannot do, so a video from an address then
// stayed black for good. A sink that draws nothing is never rebuilt.
std::unique_ptr<QVideoSink> FeedVideo(QVideoSink* shown);

class AudioStream {
 public:
  // `data` is read in place and must outlive the stream.
  static std::unique_ptr<AudioStream> FromMemory(const char* data, size_t size);
  static std::unique_ptr<AudioStream> FromFile(const std::string& path);
  // One plain download from the start, played while it arrives: no byte
  // range is ever asked for, so a server that serves a file as a whole (with
  // or without its length) plays like one that serves ranges. A restart plays
  // the bytes already here again (a long stream is fetched anew).
  static std::unique_ptr<AudioStream> FromUrl(const std::string& url);
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // False when the stream could not be made (no audio, unreadable source).
  bool Valid() const;
  void Play(bool restart);
  void Stop();
  void Pause();
  AudioState IsActive() const;
  // A URL stream that has been asked to play and has had no byte yet from
  // its address (which may never answer): it plays once sound comes.
  bool Waiting() const;
  // The bytes of the URL's download that have reached this side so far (0
  // for other streams).
  int64_t Downloaded() const;
  // In milliseconds; 0 while unknown.
  int64_t Length() const;
  int64_t Position() const;
  static double ToSeconds(int64_t ms) { return static_cast<double>(ms) / 1000.0; }

 private:
  AudioStream();
  void Attach();
  // A fresh reader from the first byte of the URL's download.
  void RereadUrl();
  std::unique_ptr<QIODevice> device_;
  std::shared_ptr<UrlDownload> download_;
  // Readers the player was given before a restart: kept until the player
  // has let go of its source.
  std::vector<std::unique_ptr<QIODevice>> retired_;
  QMediaPlayer* player_ = nullptr;  // lent by the pool of players
  std::vector<QMetaObject::Connection> connections_;
  bool stopped_ = false;
  bool failed_ = false;
  bool starting_ = false;
};

}  // namespace platform
