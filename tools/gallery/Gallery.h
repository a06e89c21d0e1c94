#pragma once

// The gallery's registry and camera. A views folder adds its views in one
// file of its own (gallery_<folder>.cpp) with one call per view:
//
//   static void renderToastBar(Gallery &g)
//   {
//       GalleryStage stage(g, new ToastBar(&g.model()), {320, 0}, GalleryStage::Backdrop::background, 16);
//       stage.shoot("notice");
//   }
//   static const bool toastBarRegistered = registerGalleryView("toastBar", renderToastBar);
//
// The gallery runs every render function once per scheme (light, then dark)
// with the theme already switched, against one model that holds the fixture
// organization (GalleryFixture.h). A render function builds its widgets
// fresh on a stage, sets each state it wants to show and shoots it; the
// file is <view>-<state>-<light|dark>.png. Call fixture().reset() first when
// the view depends on the timer, the draft or the toast.

#include "GalleryFixture.h"

#include "domain/ProjectColor.h"

#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class AppModel;
class QWidget;
class UndoManager;

class Gallery {
public:
    Gallery(GalleryFixture &fixture, QDir out);

    AppModel &model() { return m_fixture.model(); }
    UndoManager &undoManager() { return m_fixture.undoManager(); }
    GalleryFixture &fixture() { return m_fixture; }
    ColorScheme scheme() const;

    // Gives `widget` (inside a shown window) the keyboard, for focused states.
    static bool focus(QWidget *widget);
    // Lets queued work (observations, deferred steps, repaints) run.
    static void settle(int milliseconds = 30);
    // A window with a popup over it, as the screen shows them together; the
    // picture grows where the popup reaches past the window.
    static QImage withPopup(QWidget *window, QWidget *popup);

    // ---- run by main and the stages ----
    void setView(const QString &name) { m_view = name; }
    // Writes the image of one state; false when it is blank or cannot be written.
    bool save(const QString &state, const QImage &image);
    const std::vector<QString> &written() const { return m_written; }
    const std::vector<QString> &failures() const { return m_failures; }

private:
    GalleryFixture &m_fixture;
    QDir m_out;
    QString m_view;
    std::vector<QString> m_written;
    std::vector<QString> m_failures;
};

// A window showing one view, shot once per state. The stage owns the view
// and closes with it when it goes out of scope.
class GalleryStage {
public:
    enum class Backdrop {
        canvas, // the plain canvas colour
        background, // the window background with its glows (for glass)
    };

    // `size`: the view's size; a width or height of 0 takes the view's own
    // (its height for that width when it has one). `margin`: backdrop
    // around the view.
    GalleryStage(
        Gallery &gallery, QWidget *view, QSize size = {}, Backdrop backdrop = Backdrop::canvas, int margin = 0);
    ~GalleryStage();
    GalleryStage(const GalleryStage &) = delete;
    GalleryStage &operator=(const GalleryStage &) = delete;

    QWidget *window() const { return m_window; }
    // Fits the window to the view as it is now, lets it paint, and saves it.
    void shoot(const QString &state);

private:
    void fit();

    Gallery &m_gallery;
    QWidget *m_window = nullptr;
    QWidget *m_view = nullptr;
    QSize m_size;
    int m_margin = 0;
    QSize m_minimum; // the view's own minimum, before the stage fixed its size
};

using GalleryRender = void (*)(Gallery &);

// Adds a view under `name` (the file name's first part, and what --only
// takes). Returns true, for a static initialiser.
bool registerGalleryView(const char *name, GalleryRender render);

struct GalleryView {
    QString name;
    GalleryRender render;
};
// In the order of their names.
std::vector<GalleryView> galleryViews();
