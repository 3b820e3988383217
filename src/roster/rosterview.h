#pragma once

#include "roster/statusline.h"

#include <QString>

namespace tolva {

// What the roster needs of the window that shows it: the keyword box, the
// status line and arrows, the referral name, and the program's exit. The
// main window implements it; PlainRosterView stands in where there is none.
class RosterView {
public:
    virtual ~RosterView() = default;

    // The keyword box (TolvaBox).
    virtual QString keywordText() const = 0;
    virtual void setKeywordText(const QString& text) = 0;
    // The keyword filter moves the focus out of the keyword box to the
    // person's first field before it reads the group.
    virtual void leaveKeywordBox() = 0;
    // The position display: help line and RecLook, and the two arrows.
    virtual void showStatus(const StatusTexts& texts) = 0;
    virtual void showArrows(const ArrowVisibility& arrows) = 0;
    // The current person changed: the referrer's name shown may be stale.
    virtual void currentPersonMoved() = 0;
    // ExitEdit: true when the program is ending, false when the exit was
    // refused (a person that could not be written stays shown).
    virtual bool exitEdit() = 0;
};

// A view without a window: remembers what it was told.
class PlainRosterView final : public RosterView {
public:
    QString keywordText() const override { return keyword; }
    void setKeywordText(const QString& text) override { keyword = text; }
    void leaveKeywordBox() override {}
    void showStatus(const StatusTexts& texts) override { status = texts; }
    void showArrows(const ArrowVisibility& shown) override { arrows = shown; }
    void currentPersonMoved() override {}
    bool exitEdit() override {
        exitAsked = true;
        return true;
    }

    QString keyword = QStringLiteral("<all>");
    StatusTexts status;
    ArrowVisibility arrows;
    bool exitAsked = false;
};

} // namespace tolva
