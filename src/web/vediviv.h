// Tguidemefrm, "VedivIv Browser": the guided browser of "VEDIVIVBROWSER=".
// A web page below a notes document, with two buttons beside the notes: Show
// Image opens the picture popup and Show Video the Flash preview, both through
// the dispatcher's targets of the window context. One window for the run,
// shown modally by each click; closing hides it.
//
// The page is loaded again only when a click brings another URL; a trailing
// "/" does not make a URL another one ("http://h/a/" and "http://h/a" are
// the same page for this rule).
#pragma once

#include <string>

#include "rvf/RVStyle.h"
#include "ui/windowcontext.h"
#include "web/browserbase.h"

class QToolButton;

namespace textview {
class TRichText;
}

namespace web {

// What decides Show Video: the video field after, three times, the text up
// to and including its first ";" is removed (nothing when there is none).
// "mode;size;source" leaves the source, "mode;size;source;" leaves "".
std::string VideoFieldRest(const std::string& video);
// The URL without one trailing "/".
std::string WithoutTrailingSlash(const std::string& url);

class Tguidemefrm : public TBrowserBase {
  Q_OBJECT
 public:
  // The height of the notes part above the page.
  static constexpr int kNotesHeight = 124;

  explicit Tguidemefrm(const ui::WindowContext& context);
  ~Tguidemefrm() override;

  // url, picture member, video field (mode;size;source[;rest]), notes member
  // (an RVF document): the picture and the notes are read from the data
  // folder under their bare names.
  void FormInit(const std::string& url, const std::string& picture, const std::string& video,
                const std::string& notes);

  void btnimageClick();
  void btnvideoClick();

  textview::TRichText* rv = nullptr;
  QToolButton *btnimage, *btnvideo;
  QToolButton *btnhome, *btnback, *btnfor, *btnreload, *btnstop, *btnclose;
  QWidget* Panel5 = nullptr;  // the page

 protected:
  void OnCommandStateChange(int command, bool enable) override;

 private:
  ui::WindowContext context_;
  rvf::TRVStyle RVStyle1;
  std::string homeUrl_;
  std::string picture_;
  std::string video_;
  std::string notes_;
  std::string lastUrl_;  // without its trailing "/"
};

}  // namespace web
