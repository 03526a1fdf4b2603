// The screen view's ticker: the book's advertisement list loaded at start-up
// (download, then the book's offline list), one advertisement per shown
// screen or else the screen's description, the 4-second pause before it
// scrolls, and the click that opens the advertisement.
#pragma once

namespace core {

class TForm1;

void WireTickerFeed(TForm1& form);

}  // namespace core
