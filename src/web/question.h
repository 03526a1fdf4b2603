// Yes/No questions of the web windows, through one seam: the program asks
// with a message box, tests answer.
#pragma once

#include <QString>
#include <functional>

namespace web {

bool Ask(const QString& text);
// Replaces the asker; nullptr restores the message box.
void SetAsker(std::function<bool(const QString&)> asker);

}  // namespace web
