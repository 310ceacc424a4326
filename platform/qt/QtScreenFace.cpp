/*
 * Chooses the font family the screen draws with for a code page, trying in order: the configured
 * name if installed, the desktop's fixed-pitch fonts, a list of well-known monospace families, the
 * fixed-pitch family covering most of the code page, and lastly the desktop's first font.
 * chooseScreenFace keeps only that order and asks FontFacts callbacks for every fact, while
 * screenFace fills those callbacks from the Qt font database and keeps each answer per configured
 * name, code page and number of installed families.
 */
#include "platform/qt/QtScreenFace.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <map>
#include <tuple>

#include "platform/CodePage.h"
#include "platform/qt/IconvCodePage.h"

const QStringList& knownMonospaceFamilies() {
    static const QStringList families = {
        QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
        QStringLiteral("Noto Sans Mono"),   QStringLiteral("Noto Mono"),
        QStringLiteral("Ubuntu Mono"),      QStringLiteral("Cousine"),
        QStringLiteral("Droid Sans Mono"),  QStringLiteral("Hack"),
        QStringLiteral("Source Code Pro"),  QStringLiteral("Inconsolata"),
        QStringLiteral("Consolas"),         QStringLiteral("Courier New"),
        QStringLiteral("Lucida Console"),   QStringLiteral("Menlo"),
        QStringLiteral("Monaco"),           QStringLiteral("Nimbus Mono PS"),
        QStringLiteral("FreeMono"),         QStringLiteral("Noto Sans Mono CJK JP"),
        QStringLiteral("MS Gothic"),        QStringLiteral("VL Gothic"),
        QStringLiteral("IPAGothic"),        QStringLiteral("WenQuanYi Zen Hei Mono"),
    };
    return families;
}

ScreenFace chooseScreenFace(const QString& configured, const FontFacts& facts) {
    // The configured family is taken on being installed alone, without the fixed-pitch measurement
    // the other steps need.
    if (!configured.isEmpty() && facts.installed(configured))
        return {configured, ScreenFace::Why::Configured};
    const QStringList desktop = facts.desktopFixed();
    for (const QString& family : desktop)
        if (!family.isEmpty() && facts.fixedPitch(family)) return {family, ScreenFace::Why::Desktop};
    // The list's order is the preference among well-known families.
    for (const QString& family : knownMonospaceFamilies())
        if (facts.installed(family) && facts.fixedPitch(family)) return {family, ScreenFace::Why::Known};
    QString widest;
    int most = 0;
    for (const QString& family : facts.families()) {
        if (!facts.fixedPitch(family)) continue;
        const int covered = facts.coverage(family);
        // The strict comparison keeps the first family reached on a tie, and a family covering
        // nothing is never chosen.
        if (covered > most) {
            most = covered;
            widest = family;
        }
    }
    if (!widest.isEmpty()) return {widest, ScreenFace::Why::Coverage};
    // Reached when no family passes; the result may not be fixed-pitch, and it is an empty family
    // when the desktop names none.
    return {desktop.isEmpty() ? QString() : desktop.front(), ScreenFace::Why::LastResort};
}

namespace {

// A face by this name itself, never a substitute or a fallback font.
QFont exactly(const QString& family) {
    QFont f(family);
    // Without font merging, missing characters are not drawn from other fonts, so measurements and
    // coverage describe this face only.
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setPixelSize(24);
    return f;
}

// Fixed pitch as the screen needs it: the family is itself (not a
// substitute), has the letters, and gives them one advance.
bool measuredFixedPitch(const QString& family) {
    const QFont f = exactly(family);
    // QFontInfo gives the family actually matched; a different name means a substitute stood in.
    if (QFontInfo(f).family().compare(family, Qt::CaseInsensitive) != 0) return false;
    const QFontMetricsF m(f);
    const qreal advance = m.horizontalAdvance(QLatin1Char('W'));
    if (advance <= 0) return false;
    // The space has no coverage check but must still have the same advance as W.
    for (char c : {'W', 'i', 'l', 'M', '.', '0', ' '}) {
        if (c != ' ' && !m.inFontUcs4(static_cast<uint>(c))) return false;
        if (m.horizontalAdvance(QLatin1Char(c)) != advance) return false;
    }
    return true;
}

// The characters of a code page: every single byte from 0x21 and, for a
// double-byte code page, a sample of the pairs (every third trail byte).
const std::vector<uint>& codePageCharacters(int codePage) {
    // Each code page's table is built once and kept for later calls.
    static std::map<int, std::vector<uint>> tables;
    auto found = tables.find(codePage);
    if (found != tables.end()) return found->second;
    static IconvCodePage convert;
    std::vector<uint> chars;
    auto take = [&chars](const std::string& utf8) {
        const QString s = QString::fromStdString(utf8);
        const QList<uint> ucs = s.toUcs4();
        // Only bytes converting to exactly one code point other than U+FFFD count; failed or
        // multi-character conversions are left out.
        if (ucs.size() == 1 && ucs.front() != 0xFFFD) chars.push_back(ucs.front());
    };
    const bool dbcs = isDoubleByteCodePage(codePage);
    for (int b = 0x21; b < 0x100; ++b) {
        if (b == 0x7F) continue;
        if (dbcs && convert.isLeadByte(codePage, static_cast<uint8_t>(b))) {
            // For example, trail bytes 0x40, 0x43, 0x46 and so on to 0xFD give 64 pairs for each
            // lead byte.
            for (int t = 0x40; t < 0x100; t += 3)
                take(convert.toUtf8(codePage, std::string{static_cast<char>(b), static_cast<char>(t)}));
        } else {
            take(convert.toUtf8(codePage, std::string(1, static_cast<char>(b))));
        }
    }
    return tables.emplace(codePage, std::move(chars)).first->second;
}

int coverageOf(const QString& family, int codePage) {
    const QFontMetricsF m(exactly(family));
    int covered = 0;
    for (uint c : codePageCharacters(codePage)) covered += m.inFontUcs4(c) ? 1 : 0;
    return covered;
}

}  // namespace

ScreenFace screenFace(const QString& configured, int codePage) {
    const QStringList families = QFontDatabase::families();
    // The answer holds until fonts come or go.
    using Key = std::tuple<QString, int, qsizetype>;
    static std::map<Key, ScreenFace> known;
    // The name is lowercased, so configured names differing only in case share one answer, and a
    // change in the number of installed families makes a new key.
    const Key key{configured.toLower(), codePage, families.size()};
    auto found = known.find(key);
    if (found != known.end()) return found->second;
    FontFacts facts;
    facts.installed = [&families](const QString& family) {
        return families.contains(family, Qt::CaseInsensitive);
    };
    facts.fixedPitch = measuredFixedPitch;
    // The desktop's candidates are the system fixed font and whatever "monospace" with a
    // typewriter hint resolves to.
    facts.desktopFixed = [] {
        QFont monospace(QStringLiteral("monospace"));
        monospace.setStyleHint(QFont::TypeWriter);
        return QStringList{QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(),
                           QFontInfo(monospace).family()};
    };
    facts.families = [&families] { return families; };
    facts.coverage = [codePage](const QString& family) { return coverageOf(family, codePage); };
    ScreenFace face = chooseScreenFace(configured, facts);
    // The configured name as the font database spells it.
    if (!face.fallback())
        for (const QString& family : families)
            if (family.compare(configured, Qt::CaseInsensitive) == 0) face.family = family;
    return known.emplace(key, face).first->second;
}

QString describeScreenFace(const QString& configured, const ScreenFace& face) {
    // A face that is not a fallback is described by its family name alone.
    if (!face.fallback()) return face.family;
    const char* why = "";
    switch (face.why) {
    case ScreenFace::Why::Desktop: why = "the desktop's fixed-pitch font"; break;
    case ScreenFace::Why::Known: why = "a well-known monospace family"; break;
    case ScreenFace::Why::Coverage: why = "the fixed-pitch family covering most of the code page"; break;
    // Every other reason, LastResort included, is reported as no fixed-pitch family being
    // installed.
    default: why = "no fixed-pitch family is installed"; break;
    }
    return QStringLiteral("%1 is not installed: the screen uses %2 (%3)")
        .arg(configured, face.family, QLatin1String(why));
}
