// kestrelmoor-gallery <out-dir> [--only <view>]
//
// Draws every registered view in each of its states, light and dark, from
// the fixture organization, and writes one PNG per view, state and scheme
// into <out-dir>. Fails when a view draws nothing.

#include "Gallery.h"

#include "controls/Theme.h"

#include <QApplication>
#include <QLocale>
#include <QTextStream>

#include <cstdio>

// Checks the arguments and the view name before loading the fixture, then renders the chosen views
// once per appearance through one shared Gallery. That object collects the written images and the
// failures, which decide the exit code. Bad usage returns 2, and a failed setup or picture returns
// 1.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Fixes number and date formats, so the pictures do not vary with the machine's locale.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    QString only;
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    if (onlyAt >= 0) {
        if (onlyAt + 1 >= args.size()) {
            err << "--only needs a view name\n";
            return 2;
        }
        only = args.at(onlyAt + 1);
        // Removes the option and its value wherever they stand, leaving only the directory to
        // count.
        args.remove(onlyAt, 2);
    }
    if (args.size() != 1) {
        err << "usage: kestrelmoor-gallery <out-dir> [--only <view>]\n";
        return 2;
    }
    QDir out(args.first());
    if (!out.mkpath(QStringLiteral("."))) {
        err << "cannot make " << out.path() << '\n';
        return 1;
    }

    const std::vector<GalleryView> views = galleryViews();
    if (!only.isEmpty()
        && std::none_of(views.begin(), views.end(), [&](const GalleryView &v) { return v.name == only; })) {
        err << "no view named " << only << "; there are:";
        for (const GalleryView &v : views)
            err << ' ' << v.name;
        err << '\n';
        return 2;
    }

    GalleryFixture fixture;
    if (!fixture.ready()) {
        err << "the fixture did not load\n";
        return 1;
    }
    Gallery gallery(fixture, out);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Set before rendering, so widgets are built in the right scheme. Every view renders twice
        // on the same fixture and must leave it reusable.
        Theme::instance().setAppearance(appearance);
        for (const GalleryView &view : views) {
            if (!only.isEmpty() && view.name != only)
                continue;
            gallery.setView(view.name);
            view.render(gallery);
        }
    }

    QTextStream(stdout) << gallery.written().size() << " images in " << out.path() << '\n';
    for (const QString &name : gallery.failures())
        err << "blank or not written: " << name << '\n';
    // A run that wrote no image also fails, even without a recorded failure.
    return gallery.failures().empty() && !gallery.written().empty() ? 0 : 1;
}
