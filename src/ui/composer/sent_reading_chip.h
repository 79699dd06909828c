#pragma once
// The chip on a sent turn that carried the pages the user read: "With 3 pages you read". A click
// shows the block that was sent in the reading sheet.

#include <memory>

#include <gtkmm/button.h>

#include "core/threads/agent_thread.h"

namespace vesk {

class ReadingBlockSheet;

class SentReadingChip : public Gtk::Button {
public:
    explicit SentReadingChip(SentReading reading);
    ~SentReadingChip() override;

    // The sheet while it shows.
    ReadingBlockSheet* sheet() const;

private:
    void show();

    SentReading reading_;
    std::unique_ptr<ReadingBlockSheet> sheet_;
    bool showing_ = false;
};

}  // namespace vesk
