// Preloaded (LD_PRELOAD) into a Qt Widgets program, ends it the moment its
// first frame has been handed to the window system and the server has
// taken it. Lets wholeprocess.py time a start to its first painted window
// from outside, the same way for the viewer and for the floor program.

#include <QBackingStore>
#include <QGuiApplication>

#include <dlfcn.h>
#include <unistd.h>

void QBackingStore::flush(const QRegion &region, QWindow *window, const QPoint &offset)
{
    using Flush = void (*)(QBackingStore *, const QRegion &, QWindow *, const QPoint &);
    static const auto real = reinterpret_cast<Flush>(
        dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    real(this, region, window, offset);
    QGuiApplication::sync();
    _exit(0);
}
