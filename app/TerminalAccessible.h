// The main window as assistive technology (a screen reader, a braille
// display) sees it. The terminal area is a painted surface; here it becomes
// a text object: the displayed page as lines of text (line graphics as
// box-drawing characters, as Copy Screen gives them), the caret at the
// host's cursor and the operator's selection. What changed is told once
// per painted frame: the rows that changed since the last frame as one
// text update, then the caret and the selection where they moved, so a
// host that draws a whole screen is heard once, not cell by cell. The open
// smart keyin field is named after the text to its left on its row
// ("Quantity"). The status message panel is a notification that is
// announced each time a message appears (errors, reconnects, print
// results, the keys a field refuses).
//
// Knows the terminal area, the keyin edit box and the status panel as
// widgets only; the text itself comes from the area's screen.
#pragma once

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>

class QLineEdit;
class TStatusPanel;
class TTerminalArea;

// Where the window's accessible events go: to assistive technology through
// the toolkit, and only while something listens; or to a test's recorder.
namespace accessibleEvents {
bool listening();
void send(QAccessibleEvent* event);
// Every event goes to recorder from now on, as if assistive technology
// listened; an empty recorder gives them back to the toolkit.
void record(std::function<void(QAccessibleEvent*)> recorder);
}  // namespace accessibleEvents

// The name of a field from the text of its row to the left of it: the last
// group of words, without the colon, dots or underscores that lead to the
// field ("  Item: 12    Quantity  :" gives "Quantity"). Groups are parted
// by two or more blanks or a line graphic. Empty when nothing is there.
QString fieldNameFrom(const QString& textLeftOfField);

// The page of a terminal area as text: its rows, each as wide as the page
// (blanks kept, so that a column is an offset), joined by line feeds.
class TTerminalText {
public:
    // Reads the displayed page of the area now.
    explicit TTerminalText(const TTerminalArea* area);
    TTerminalText() = default;

    const QStringList& rows() const { return rows_; }
    QString text() const { return rows_.join(QLatin1Char('\n')); }
    int characterCount() const;
    // The offset of a cell, and the cell of an offset (clamped to the page).
    int offsetOf(int row, int column) const;
    void cellOf(int offset, int& row, int& column) const;
    // The offset where a row starts.
    int rowStart(int row) const;
    // The host's cursor as an offset (0 when it has none).
    int cursor() const { return cursor_; }

private:
    QStringList rows_;
    int cursor_ = 0;
};

// The terminal area's accessible object: a terminal with the text interface.
class TTerminalAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TTerminalAccessible(TTerminalArea* area);

    using QAccessibleWidget::text;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TTerminalArea* area() const;
};

// A status panel's accessible object: its name is the whole text (the
// panel may show it elided); the announced panel is a notification.
class TStatusAccessible : public QAccessibleWidget {
public:
    explicit TStatusAccessible(TStatusPanel* panel);
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
};

// Tells assistive technology what changed on the terminal area, once per
// painted frame, and names the keyin field when it opens. Lives as a child
// of the area.
class TTerminalAccessibility : public QObject {
    Q_OBJECT
public:
    TTerminalAccessibility(TTerminalArea* area, QLineEdit* field);

    // Compares the page with the last one told and sends the events for
    // what changed (nothing when no assistive technology listens). Called
    // for every paint of the area; tests may call it themselves.
    void frame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameField();
    TTerminalArea* area_;
    QPointer<QLineEdit> field_;
    bool told_ = false;  // rows_, cursor_ and selection_ hold what was told
    QStringList rows_;
    int cursor_ = 0;
    int selectionStart_ = -1, selectionEnd_ = -1;
};

// Installs the accessible objects of the terminal area and the status
// panels, once for the program. Before the first of them is made: the
// toolkit keeps the object it made first for a widget.
void installAccessibleObjects();
// Tells what changes on the area, and names the field when it opens.
void watchTerminalForAccessibility(TTerminalArea* area, QLineEdit* field);
