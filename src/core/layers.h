// The core works in the terms of the layers below it: the book model's and
// the window machinery's names are the core's names too, so the core's code
// reads as it did when they lived here.
#pragma once

namespace book {}
namespace ui {}

namespace core {
using namespace ::book;
using namespace ::ui;
}  // namespace core
