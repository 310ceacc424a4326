// TKeyinEdit: the smart keyin edit box, a borderless line edit laid over the
// field's cells in the terminal area. It edits nothing itself: every key
// goes to the keyin engine (as a key down, then the character it types),
// and the engine tells it what to show. Mouse clicks only give it the
// focus, so the engine's cursor is the one that counts. Caps Lock and Num
// Lock go through the terminal area as when no field is open, so that the
// operator's presses still set what the window keeps the lights at. The
// window's own keys (copy, paste, zoom) stay the window's while a field is
// open: they are no keys of the field.
#pragma once

#include <QLineEdit>

#include <functional>

#include "platform/KeyinBox.h"

class CodePage;

class TKeyinEdit : public QLineEdit, public KeyinBox {
    Q_OBJECT
public:
    // parent is the terminal area, which gets the focus back when a field ends.
    TKeyinEdit(QWidget* parent, const CodePage* codePage);

    // KeyinBox
    void setStyle(const CanvasFont& font, uint32_t textColor, uint32_t backColor) override;
    void place(int left, int top, int width, int height) override;
    void setMaxLength(int length) override;
    void setQuiet(bool quiet) override;
    void setText(const std::string& text, int cursor) override;
    std::string text() const override;
    void show() override;
    void hide() override;
    void takeFocus() override;
    void releaseFocus() override;

    // The terminal's cells changed size (a zoom, a resized window): the box
    // moves onto its cells in the new size and takes the new font, keeping
    // its colours.
    void followCells(const CanvasFont& font, QSize oldCell, QSize newCell);

    // The window's own keys: every key press is offered to it first; true
    // when the window took the key, which then goes no further (a paste
    // types into the field through the window's paste).
    std::function<bool(QKeyEvent* event)> windowKey;
    // Told when the engine hides the box: the field has ended.
    std::function<void()> onHidden;
    // The middle button on the box: the window pastes (into the field, as
    // the middle button anywhere on the terminal does).
    std::function<void()> middleClicked;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void contextMenuEvent(QContextMenuEvent*) override {}

private:
    // The terminal's font, spaced to whole cells.
    void setCellFont(const CanvasFont& font);
    void typeText(const QString& text);
    // Caps Lock and Num Lock keep the window's own handling.
    bool forwardLockKey(QKeyEvent* event);
    QString fromBytes(const std::string& bytes) const;
    const CodePage* codePage_;
};
