#pragma once

// The application's look: the appearance the person chose, the palette of
// named colours with a dark and a light variant each, and the one theme
// object that resolves them and repaints every window when the scheme
// changes.
//
// Views name their colours only by the palette roles below and resolve them
// when they paint (colorOf), so a change of scheme needs nothing but a
// repaint. Project colours come from the model (AppModel::projectColor with
// currentScheme()); the grey shared with the domain is palette::grey.

#include "domain/ProjectColor.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

class QSettings;

// The "appearance" setting, in this order.
enum class Appearance { system, dark, light };

// "system", "dark" or "light"; any other text (also "Dark") gives none.
std::optional<Appearance> appearanceFromRawValue(QStringView raw);
QString rawValue(Appearance appearance);
// The setting "appearance" as stored; absent or unknown reads as system.
Appearance appearanceSetting(const QSettings &settings);

// A colour with one variant per scheme.
struct DynColor {
    QColor dark;
    QColor light;

    friend bool operator==(const DynColor &, const DynColor &) = default;
};

// The variant to draw in `scheme`: the dark one in a dark scheme, else the light one.
inline QColor dynamicColor(ColorScheme scheme, const QColor &dark, const QColor &light)
{
    return scheme == ColorScheme::Dark ? dark : light;
}

namespace palette {
// sRGB 0-255 per channel, with opacity 0-1.
inline QColor rgb(int red, int green, int blue, qreal alpha = 1)
{
    QColor c(red, green, blue);
    c.setAlphaF(float(alpha));
    return c;
}

inline const DynColor canvas {rgb(8, 9, 12), rgb(236, 238, 243)}; // opaque base of the window background
inline const DynColor glowBlue {rgb(52, 72, 170, 0.5), rgb(150, 170, 245, 0.5)}; // background glow, top left
inline const DynColor glowTeal {rgb(18, 110, 100, 0.38), rgb(150, 220, 205, 0.5)}; // background glow, bottom right
inline const DynColor glowAmber {rgb(140, 80, 30, 0.3), rgb(245, 205, 160, 0.5)}; // background glow, top
inline const DynColor surface {rgb(17, 18, 23), rgb(252, 252, 253)}; // cards, panels, popovers (often translucent)
inline const DynColor textPrimary {rgb(243, 244, 246), rgb(20, 22, 27)}; // titles, values, emphasis
inline const DynColor textSecondary {rgb(169, 173, 182), rgb(80, 85, 95)}; // labels, descriptions, hints
inline const DynColor textTertiary {rgb(108, 113, 123), rgb(138, 143, 153)}; // captions, placeholders, icons
inline const DynColor separator {rgb(63, 67, 75), rgb(194, 197, 204)}; // lines, outlines, list separators
inline const DynColor wash1 {rgb(255, 255, 255, 0.035), rgb(20, 24, 40, 0.03)}; // emphasised day column
inline const DynColor wash2 {rgb(255, 255, 255, 0.035), rgb(20, 24, 40, 0.035)}; // the timeline's large card
inline const DynColor wash3 {rgb(255, 255, 255, 0.045), rgb(20, 24, 40, 0.045)}; // fields and editable cells
inline const DynColor wash4 {rgb(255, 255, 255, 0.05), rgb(20, 24, 40, 0.04)}; // hover highlight
inline const DynColor wash5 {rgb(255, 255, 255, 0.06), rgb(20, 24, 40, 0.07)}; // half-point grid lines
inline const DynColor wash6 {rgb(255, 255, 255, 0.09), rgb(20, 24, 40, 0.07)}; // highlighted or selected row
inline const DynColor wash7 {rgb(255, 255, 255, 0.11), rgb(20, 24, 40, 0.13)}; // hairline borders and dividers
inline const DynColor amber {rgb(240, 194, 90), rgb(160, 106, 0)}; // billable time and money
inline const DynColor amberTint {rgb(240, 194, 90, 0.12), rgb(160, 106, 0, 0.10)}; // billable toggle when on
inline const DynColor red {rgb(255, 93, 93), rgb(229, 72, 77)}; // errors, destructive actions, the now line
inline const DynColor teal {rgb(72, 212, 189), rgb(18, 153, 138)}; // the synced state
inline const DynColor orange {rgb(255, 154, 90), rgb(217, 105, 31)}; // warnings, refusals, offline
inline const DynColor blue {rgb(110, 164, 255), rgb(47, 107, 224)}; // accent: focus, selection, links
// The 23rd role, palette::grey, is the domain's (the fallback project colour, the same in both schemes).
} // namespace palette

// The application's one theme: which appearance was chosen and which scheme
// that means now. Make it after the QApplication.
//
// "system" follows the lightness of the palette the platform gives (Qt 6.4
// has no colour-scheme hint). Applying an appearance sets the application
// palette of the standard widgets to the scheme's colours and repaints every
// widget; views that keep anything drawn ahead follow schemeChanged().
class Theme : public QObject {
    Q_OBJECT

public:
    static Theme &instance();

    Appearance appearance() const { return m_appearance; }
    // Applies `appearance`: the widget palette, a repaint of every window.
    void setAppearance(Appearance appearance);
    // The scheme views draw in.
    ColorScheme scheme() const { return m_scheme; }
    // The platform's own scheme, from its window colour.
    ColorScheme systemScheme() const { return m_systemScheme; }

    // The standard widgets' colours in a scheme.
    static QPalette widgetPalette(ColorScheme scheme);
    // Dark when a palette's window colour is dark.
    static ColorScheme schemeOf(const QPalette &palette);

signals:
    void schemeChanged(ColorScheme scheme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Theme();
    void apply();
    void rereadSystemScheme();

    Appearance m_appearance = Appearance::system;
    ColorScheme m_systemScheme = ColorScheme::Light;
    ColorScheme m_scheme = ColorScheme::Light;
    bool m_applied = false; // our palette is the application's
    bool m_applying = false; // palette events of our own making
    bool m_rereadQueued = false;
};

inline ColorScheme currentScheme()
{
    return Theme::instance().scheme();
}

// A role in the current scheme, or in a given one.
QColor colorOf(const DynColor &role);
QColor colorOf(const DynColor &role, ColorScheme scheme);
// A colour of the domain (palette::grey, a project colour).
QColor colorOf(const Rgba &color);
// The colour at `opacity` times its own alpha: blue at 60 %, surface at 85 %.
QColor withOpacity(QColor color, qreal opacity);
