// Plugs the ZIP and FTP upload widgets into the dispatcher's targets.
#pragma once

#include "book/actiontargets.h"
#include "ui/windowcontext.h"

namespace zipftp {

void WireZipFtp(book::ActionTargets& t, const ui::WindowContext& context);

}  // namespace zipftp
