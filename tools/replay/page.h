// The page that plays a run back: one self-contained HTML file, its data and script inline, that
// asks nothing of any other address and works opened from disk.
#pragma once

#include <string>

#include "trace.h"

// The page built a game at a time, as the run is read: what it holds is the page itself.
class Page {
  public:
    Page();
    void Add(const RunGame& game);
    // The page whole; nothing is added after it.
    std::string& Finish();

  private:
    std::string page_;
    bool first_ = true;
};
