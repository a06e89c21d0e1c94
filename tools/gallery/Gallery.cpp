/*
 * Keeps a table of named render functions and supplies the window, timing and file writing that
 * turn each view into PNG files. A render function puts its widget on a GalleryStage; shoot() then
 * lets queued events run, refits the window, grabs it and passes the picture to Gallery::save. The
 * file name is built from the current view name, the state and the active scheme, so setView has
 * to come before the shots. Waiting is done by pumping the event loop, which lets widgets keep
 * laying out and repainting meanwhile.
 */
#include "Gallery.h"

#include "controls/Background.h"
#include "controls/Theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

namespace {

// Built on first call, so registrations made by static initialisers in other files work in
// whatever order those run. The map also keeps the views sorted by name.
std::map<QString, GalleryRender> &registry()
{
    static std::map<QString, GalleryRender> views;
    return views;
}

// The window a view is shot in: the canvas colour, or the full background.
class Stage : public QWidget {
public:
    explicit Stage(bool background)
        : QWidget(nullptr, Qt::FramelessWindowHint)
        , m_background(background)
    {
        // GalleryStage deletes this window itself, so closing must not delete it first.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_background)
            paintQuorvaneBackground(p, rect(), currentScheme());
        else
            p.fillRect(rect(), colorOf(palette::canvas));
    }

private:
    bool m_background;
};

// Not a picture: null, empty, or one colour throughout.
bool blank(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return true;
    // A picture with content usually returns at an early pixel; only a single-colour one is
    // scanned to the end.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

} // namespace

bool registerGalleryView(const char *name, GalleryRender render)
{
    // Registering a name twice keeps the later function.
    registry()[QString::fromLatin1(name)] = render;
    return true;
}

std::vector<GalleryView> galleryViews()
{
    std::vector<GalleryView> out;
    for (const auto &[name, render] : registry())
        out.push_back({name, render});
    return out;
}

Gallery::Gallery(GalleryFixture &fixture, QDir out)
    : m_fixture(fixture)
    , m_out(std::move(out))
{
}

ColorScheme Gallery::scheme() const
{
    return currentScheme();
}

void Gallery::settle(int milliseconds)
{
    // The loop tests the deadline last, so events are processed once even when the time is zero.
    QDeadlineTimer deadline(milliseconds);
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (!deadline.hasExpired());
}

QImage Gallery::withPopup(QWidget *window, QWidget *popup)
{
    // Both rectangles must be in screen coordinates. A window at (40,40) of 360x260 and a popup at
    // (300,200) of 240x100 unite to 500x260, and the popup is drawn at (260,160).
    const QRect area = window->geometry().united(popup->geometry());
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(colorOf(palette::canvas));
    QPainter p(&image);
    p.drawImage(window->geometry().topLeft() - area.topLeft(), window->grab().toImage());
    // Without a compositor the popup is cut to its shape by a mask, which a grab leaves out.
    const QPoint at = popup->geometry().topLeft() - area.topLeft();
    if (!popup->mask().isEmpty())
        p.setClipRegion(popup->mask().translated(at));
    p.drawImage(at, popup->grab().toImage());
    return image;
}

bool Gallery::focus(QWidget *widget)
{
    QWidget *window = widget->window();
    window->activateWindow();
    // A widget gets keyboard focus only in the active window, and activation arrives as an event.
    // After two seconds the attempt goes on regardless, and the result tells whether it worked.
    QDeadlineTimer deadline(2000);
    while (QApplication::activeWindow() != window && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    widget->setFocus(Qt::MouseFocusReason);
    settle();
    return widget->hasFocus();
}

bool Gallery::save(const QString &state, const QImage &image)
{
    const QString name = m_view + u'-' + state + u'-'
        + (currentScheme() == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
        + QStringLiteral(".png");
    const QString path = m_out.filePath(name);
    // The checks run in order: a blank picture is never written, and a written one is read back to
    // prove that the file decodes to a picture.
    if (blank(image) || !image.save(path) || blank(QImage(path))) {
        m_failures.push_back(name);
        return false;
    }
    m_written.push_back(name);
    return true;
}

GalleryStage::GalleryStage(Gallery &gallery, QWidget *view, QSize size, Backdrop backdrop, int margin)
    : m_gallery(gallery)
    , m_window(new Stage(backdrop == Backdrop::background))
    , m_view(view)
    , m_size(size)
    , m_margin(margin)
    , m_minimum(view->minimumSize())
{
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(margin, margin, margin, margin);
    // Keeps the layout from imposing its own minimum on the window, since fit() sets both sizes.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(view, 0, Qt::AlignLeft | Qt::AlignTop);
    fit();
    m_window->move(40, 40);
    m_window->show();
    Gallery::settle(60);
}

GalleryStage::~GalleryStage()
{
    m_window->hide();
    // The layout made the view a child of this window, so the view is deleted here too.
    delete m_window;
}

void GalleryStage::fit()
{
    // Uses the minimum recorded at construction, because setFixedSize below overwrites the view's
    // own and the view could then never shrink between shots. For a size of {360, 0}, margin 16
    // and a height for width of 48, the view becomes 360x48 and the window 392x80.
    const QSize hint = m_view->sizeHint().expandedTo(m_view->minimumSizeHint()).expandedTo(m_minimum);
    const int width = m_size.width() > 0 ? m_size.width() : hint.width();
    int height = m_size.height();
    if (height <= 0)
        height = m_view->hasHeightForWidth() ? m_view->heightForWidth(width) : hint.height();
    m_view->setFixedSize(width, height);
    m_window->setFixedSize(width + 2 * m_margin, height + 2 * m_margin);
}

void GalleryStage::shoot(const QString &state)
{
    // The first wait lets pending state changes reach the size hint that fit() reads; the second
    // lets the resized view lay out and repaint before the grab.
    Gallery::settle(30);
    fit();
    Gallery::settle(30);
    m_gallery.save(state, m_window->grab().toImage());
}
