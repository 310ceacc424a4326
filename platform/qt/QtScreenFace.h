// QtScreenFace: the face the screen draws with. The configured face when
// it is installed; otherwise a fixed-pitch face found by one rule that holds
// with any set of fonts:
//   1. the desktop's fixed font and fontconfig's match for "monospace",
//      each taken only when it really is fixed pitch (a desktop with many
//      fonts can match "monospace" or a missing Windows face to a
//      proportional one);
//   2. else the first installed fixed-pitch face of a list of well-known
//      monospace families;
//   3. else the fixed-pitch family that covers most characters of the
//      screen's code page (a machine with only CJK fonts, say);
//   4. else the desktop's fixed font, whatever it is.
// The rule itself (chooseScreenFace) asks its questions of a FontFacts, so
// that it can be tried on any font set; screenFace answers them from Qt's
// font database and remembers its answers.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct ScreenFace {
    enum class Why {
        Configured,  // the configured face is installed
        Desktop,     // the desktop's fixed font or fontconfig's monospace match
        Known,       // a well-known monospace family
        Coverage,    // the fixed-pitch family covering most of the code page
        LastResort,  // no fixed-pitch family at all: the desktop's fixed font
    };
    QString family;
    Why why = Why::Configured;
    bool fallback() const { return why != Why::Configured; }
};

// What the rule asks of a font set.
struct FontFacts {
    std::function<bool(const QString& family)> installed;
    std::function<bool(const QString& family)> fixedPitch;
    // The families the desktop and fontconfig offer for fixed text, best first.
    std::function<QStringList()> desktopFixed;
    std::function<QStringList()> families;
    // How many characters of the screen's code page the family has.
    std::function<int(const QString& family)> coverage;
};

// The well-known monospace families, in the order they are tried.
const QStringList& knownMonospaceFamilies();

ScreenFace chooseScreenFace(const QString& configured, const FontFacts& facts);

// The face for a configured face and code page on this machine's fonts.
ScreenFace screenFace(const QString& configured, int codePage);

// A line for the operator and the trace: "Lucida Console is not installed:
// the screen uses DejaVu Sans Mono (a well-known monospace family)".
QString describeScreenFace(const QString& configured, const ScreenFace& face);
