/*
 * Fills the dispatcher's targets with lambdas that open the widget windows. All but the text clips
 * build a new window on the stack, initialise it, run it modally and drop it on return. The text
 * clips live in one kept window that is shown without a modal run.
 */
#include "widgets/wirewidgets.h"

#include <memory>

#include "platform/dialogs.h"
#include "ui/keptwindow.h"
#include "widgets/checklist.h"
#include "widgets/jpganimator.h"
#include "widgets/mycalendar.h"
#include "widgets/textclip.h"
#include "widgets/textmeuser.h"
#include "widgets/weblink.h"

namespace widgets {

void WireWidgets(book::ActionTargets& t, const ui::WindowContext& context) {
  QWidget* main = context.mainForm;
  // The context is captured by value, because the lambda is called after WireWidgets has returned.
  t.CheckListFormInit = [context](const std::string& param, int pos) {
    Tchecklistfrm w(context.DataFolder(), context.mainForm);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  // One text-clip window for the run, labelled by the first action; later
  // actions only bring it back with the reader's unsaved texts.
  auto clips = std::make_shared<ui::KeptWindow<Ttextclipfrm>>(
      [context] { return new Ttextclipfrm(context.DataFolder(), context.mainForm); });
  // Held by shared_ptr so that copies of the lambda see the same flag, just as they share the same
  // kept window.
  auto clipsLabelled = std::make_shared<bool>(false);
  t.TextClipFormInit = [clips, clipsLabelled](const std::string& param, int pos) {
    Ttextclipfrm& w = clips->Get();
    // Parameter and position count on the first call only; running FormInit again would set up
    // anew a window the reader may have typed in.
    if (!*clipsLabelled) {
      w.FormInit(param, pos);
      *clipsLabelled = true;
    }
    w.show();
    w.raise();
    w.activateWindow();
  };
  t.TextMeUserFormInit = [context](const std::string& param, int pos) {
    Ttextmeuserfrm w(context.DataFolder(), context.mainForm);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.WebLinkFormInit = [main](const book::WebLinkParam& p, const std::string& stored, int pos) {
    Tweblinkfrm w(main);
    w.FormInit(pos, p.colour, p.label, stored);
    platform::CurrentDialogs().RunModal(w);
    // Copied out before the window goes out of scope.
    return w.LinkEntered;
  };
  t.CalendarFormInit = [main](int pos) {
    Tmycalendarfrm w(main);
    w.FormInit(pos);
    platform::CurrentDialogs().RunModal(w);
  };
  t.JpgAnimatorFormInit = [context](const std::string& param, int pos) {
    Tjpganimatorfrm w(
        [context](const std::string& name, std::string& bytes) {
          base::MemoryStream stream;
          if (!context.GetFromZipAsStream(name, stream)) return false;
          bytes = stream.Bytes();
          return true;
        },
        context.mainForm);
    w.FormInit(param, pos);
    platform::CurrentDialogs().RunModal(w);
  };
}

}  // namespace widgets
