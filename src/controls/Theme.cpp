#include "controls/Theme.h"

#include "controls/ThemeStyle.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

std::optional<Appearance> appearanceFromRawValue(QStringView raw)
{
    if (raw == u"system")
        return Appearance::system;
    if (raw == u"dark")
        return Appearance::dark;
    if (raw == u"light")
        return Appearance::light;
    return std::nullopt;
}

QString rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        break;
    case Appearance::dark:
        return QStringLiteral("dark");
    case Appearance::light:
        return QStringLiteral("light");
    }
    return QStringLiteral("system");
}

Appearance appearanceSetting(const QSettings &settings)
{
    return appearanceFromRawValue(settings.value(QStringLiteral("appearance")).toString()).value_or(Appearance::system);
}

QColor colorOf(const DynColor &role, ColorScheme scheme)
{
    return dynamicColor(scheme, role.dark, role.light);
}

QColor colorOf(const DynColor &role)
{
    return colorOf(role, currentScheme());
}

QColor colorOf(const Rgba &color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// ---- the theme ----

namespace {

// The classes a platform theme may give a palette of their own.
constexpr const char *themedWidgetClasses[] = {"QToolButton", "QAbstractButton", "QCheckBox", "QRadioButton",
    "QHeaderView", "QAbstractItemView", "QMessageBoxLabel", "QTabBar", "QLabel", "QGroupBox", "QMenu", "QMenuBar",
    "QTextEdit", "QTextControl", "QLineEdit", "QComboBox", "QAbstractSpinBox", "QCalendarWidget"};

} // namespace

Theme &Theme::instance()
{
    // Parented to the application, so it goes before the application does.
    static QPointer<Theme> theme;
    if (!theme) {
        Q_ASSERT(qApp);
        theme = new Theme;
    }
    return *theme;
}

Theme::Theme()
    : QObject(qApp)
{
    m_systemScheme = schemeOf(QGuiApplication::palette());
    m_scheme = m_systemScheme;
    qApp->installEventFilter(this);
}

ColorScheme Theme::schemeOf(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? ColorScheme::Dark
                                                                                : ColorScheme::Light;
}

void Theme::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    apply();
}

void Theme::apply()
{
    const ColorScheme scheme = m_appearance == Appearance::dark ? ColorScheme::Dark
        : m_appearance == Appearance::light                     ? ColorScheme::Light
                                                                : m_systemScheme;
    const bool changed = scheme != m_scheme;
    m_scheme = scheme;

    m_applying = true;
    if (!m_applied && !qobject_cast<ThemeStyle *>(QApplication::style()))
        QApplication::setStyle(new ThemeStyle(QApplication::style()->name()));
    const QPalette palette = widgetPalette(scheme);
    QApplication::setPalette(palette);
    // A platform theme may give classes of widgets palettes of their own
    // (a message box's text, menus, labels, tabs), which would keep the
    // desktop's colours in our windows and dialogs: ours covers them all.
    for (const char *className : themedWidgetClasses)
        QApplication::setPalette(palette, className);
    QToolTip::setPalette(palette);
    m_applying = false;
    m_applied = true;

    // Widgets with a palette of their own get no palette event: repaint all.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets)
        widget->update();
    if (changed)
        emit schemeChanged(scheme);
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    // The desktop's theme changed: every window hears of it, one look is enough.
    if (event->type() == QEvent::ThemeChange && !m_applying && !m_rereadQueued) {
        m_rereadQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rereadQueued = false;
            rereadSystemScheme();
        });
    }
    return QObject::eventFilter(watched, event);
}

void Theme::rereadSystemScheme()
{
    if (m_applied) {
        // Our palette hides the platform's: an empty one lets it show for a
        // moment, and apply() puts ours back.
        m_applying = true;
        QApplication::setPalette(QPalette());
        m_applying = false;
    }
    m_systemScheme = schemeOf(QGuiApplication::palette());
    if (m_applied)
        apply();
    else if (m_appearance == Appearance::system && m_systemScheme != m_scheme) {
        m_scheme = m_systemScheme;
        emit schemeChanged(m_scheme);
    }
}

QPalette Theme::widgetPalette(ColorScheme scheme)
{
    const auto c = [scheme](const DynColor &role) { return colorOf(role, scheme); };
    QPalette p;
    const QColor surface = c(palette::surface);
    const QColor text = c(palette::textPrimary);
    p.setColor(QPalette::Window, c(palette::canvas));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, surface);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, c(palette::red));
    p.setColor(QPalette::PlaceholderText, c(palette::textTertiary));
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, c(palette::blue));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, c(palette::blue));
    p.setColor(QPalette::LinkVisited, c(palette::blue));
    // The bevel shades of the standard style, around the separator colour.
    const QColor line = c(palette::separator);
    p.setColor(QPalette::Light, scheme == ColorScheme::Dark ? line.lighter(130) : surface);
    p.setColor(QPalette::Midlight, line.lighter(115));
    p.setColor(QPalette::Mid, line);
    p.setColor(QPalette::Dark, line.darker(130));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 120));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(palette::textTertiary));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(palette::separator));
    return p;
}
