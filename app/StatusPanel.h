// TStatusPanel: one panel of the main window's status bar. A text longer
// than the panel is elided in the middle, so that its end (where the
// status texts say what comes next) stays visible; the tooltip holds the
// whole text, or what the panel is for when it is set. An announced panel
// (the status message) tells assistive technology each message it is given,
// as a screen reader's notification.
#pragma once

#include <QLabel>
#include <QString>

class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent);

    // The whole text; what is shown is fitted to the panel's width. detail,
    // when given, is what the tooltip says in place of the text.
    void setFullText(const QString& text, const QString& detail = {});
    const QString& fullText() const { return full_; }
    // What the panel is for: the tooltip then says it before the text.
    void setPurpose(const QString& purpose);
    // The text as shown now.
    QString shownText() const { return QLabel::text(); }
    // Each non-empty text set from now on is announced.
    void setAnnounced(bool announced) { announced_ = announced; }
    bool announced() const { return announced_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString full_;
    QString detail_;
    QString purpose_;
    bool announced_ = false;
};
